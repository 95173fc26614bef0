#pragma once

// A needle on a spring with a damper, stepped in fixed 1 ms steps so that its
// motion depends only on the time that passed, not on the display's frame
// rate. Units are the caller's: degrees for the VU needle, correlation for the
// imager's marker.
struct NeedleBallistics
{
    // Parks the needle at rest on the angle (0 when it is not finite).
    void reset (float angle) noexcept;

    // Simulates dt seconds; a gap longer than 0.25 s counts as 0.25 s.
    void advance (double dt) noexcept;

    double target = 0.0;
    double position = 0.0;
    double velocity = 0.0;
    double accumulator = 0.0;   // time not yet stepped, below 1 ms after a step
};
