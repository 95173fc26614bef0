#pragma once

#include <cmath>

#include <juce_core/juce_core.h>

// The meter's scale: degrees from straight up (clockwise positive) for a level
// in dB, linear between the printed marks; -45 for anything not finite. The
// sprite generator prints the face from the same curve, so the needle always
// meets its marks.
inline float vuDbToAngle (float db)
{
    if (! std::isfinite (db))
        return -45.0f;

    static constexpr float marksDb[] { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f };
    static constexpr float marksDeg[] { -45.0f, -30.0f, -20.0f, -11.0f, 0.0f, 7.0f, 15.0f, 23.0f, 30.0f, 36.0f, 42.0f };

    const auto v = juce::jlimit (-20.0f, 3.0f, db);
    int upper = 1;

    // A mark belongs to the segment that ends on it.
    while (upper < 10 && marksDb[upper] < v)
        ++upper;

    const auto lower = upper - 1;
    return marksDeg[lower]
           + (v - marksDb[lower]) / (marksDb[upper] - marksDb[lower]) * (marksDeg[upper] - marksDeg[lower]);
}
