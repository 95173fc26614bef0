/*
 * Checks the needle's motion against the closed-form solution of a damped spring. stepResponse
 * gives the exact position for a step from rest, and the tests compare it with what advance
 * reaches by adding up fixed 1 ms steps. A test parks the needle with reset and then writes target
 * directly, since reset puts target and position on the same angle. The tolerances leave room for
 * the gap between stepped and continuous motion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "rack_ui/NeedleBallistics.h"

namespace
{
    // Continuous model of the needle: x'' = 182.25 (target - x) - 21.87 x',
    // an underdamped spring with w0 = 13.5 rad/s and zeta = 0.81.
    constexpr double w0 = 13.5;
    constexpr double zeta = 21.87 / (2.0 * w0);

    // Position after t seconds of a step from `from` to `to`, starting at rest.
    double stepResponse (double from, double to, double t)
    {
        const double wd = w0 * std::sqrt (1.0 - zeta * zeta);
        const double decay = std::exp (-zeta * w0 * t);
        // The sine term cancels the slope that the decay gives the cosine at t = 0, so the curve
        // starts with zero velocity.
        const double shape = std::cos (wd * t) + zeta / std::sqrt (1.0 - zeta * zeta) * std::sin (wd * t);
        return to + (from - to) * decay * shape;
    }
}

TEST (NeedleBallistics, ResetParksTheNeedle)
{
    struct Case
    {
        float angle;
        double want;
    };
    const Case cases[] { { 23.0f, 23.0 },
                         { -45.0f, -45.0 },
                         { std::numeric_limits<float>::quiet_NaN(), 0.0 },
                         { std::numeric_limits<float>::infinity(), 0.0 } };

    for (const auto& c : cases)
    {
        NeedleBallistics n;
        // Leftover motion and a partial step are planted first, so the zeros below have to come
        // from reset.
        n.velocity = 5.0;
        n.accumulator = 0.0007;
        n.reset (c.angle);
        EXPECT_EQ (n.target, c.want);
        EXPECT_EQ (n.position, c.want);
        EXPECT_EQ (n.velocity, 0.0);
        EXPECT_EQ (n.accumulator, 0.0);

        // At rest on its target it stays there.
        n.advance (0.5);
        EXPECT_EQ (n.position, c.want);
    }
}

TEST (NeedleBallistics, StepsInWholeMilliseconds)
{
    NeedleBallistics n;
    n.reset (0.0f);
    n.target = 10.0;

    // Half a millisecond is less than one step, so it waits in the accumulator; the next 0.6 ms
    // makes 1.1 ms, which is one step with 0.1 ms left over.
    n.advance (0.0005);
    EXPECT_EQ (n.position, 0.0);
    EXPECT_EQ (n.velocity, 0.0);
    EXPECT_NEAR (n.accumulator, 0.0005, 1e-15);

    // One step: v = 10 * 182.25 * 0.001, then x = v * 0.001.
    n.advance (0.0006);
    EXPECT_NEAR (n.velocity, 1.8225, 1e-12);
    EXPECT_NEAR (n.position, 0.0018225, 1e-15);
    EXPECT_NEAR (n.accumulator, 0.0001, 1e-12);

    // Steps that are not forward in time are ignored.
    const auto before = n;

    for (double dt : { 0.0, -0.1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        n.advance (dt);
        EXPECT_EQ (n.position, before.position) << dt;
        EXPECT_EQ (n.velocity, before.velocity) << dt;
        EXPECT_EQ (n.accumulator, before.accumulator) << dt;
    }
}

TEST (NeedleBallistics, LongGapsCountAsAQuarterSecond)
{
    NeedleBallistics gap, quarter;
    gap.reset (23.0f);
    quarter.reset (23.0f);
    gap.target = quarter.target = -45.0;

    gap.advance (2.0);
    quarter.advance (0.25);

    // Exact equality holds because the 2 s gap is cut to 0.25 s, so both needles run the same
    // steps.
    EXPECT_EQ (gap.position, quarter.position);
    EXPECT_EQ (gap.velocity, quarter.velocity);
    EXPECT_NEAR (gap.position, stepResponse (23.0, -45.0, 0.25), 0.5);
}

TEST (NeedleBallistics, MotionDoesNotDependOnTheFrameRate)
{
    const double frameRates[] { 24.0, 60.0, 144.0, 1000.0 };
    std::vector<double> endPositions;

    for (double rate : frameRates)
    {
        NeedleBallistics n;
        n.reset (23.0f);
        n.target = -45.0;

        // Rounding to whole frames ends the runs at slightly different times: 24 Hz runs 14
        // frames, 0.583 s, and 1000 Hz runs 600, 0.6 s. By then the needle is within about 0.2
        // degrees of its target.
        for (int i = 0; i < (int) std::lround (rate * 0.6); ++i)
            n.advance (1.0 / rate);

        endPositions.push_back (n.position);
    }

    for (double p : endPositions)
        EXPECT_NEAR (p, endPositions.front(), 0.05);   // at most a 1 ms step apart

    EXPECT_NEAR (endPositions.front(), stepResponse (23.0, -45.0, 0.6), 0.3);
}

TEST (NeedleBallistics, StepResponseFollowsTheDampedSpring)
{
    NeedleBallistics n;
    n.reset (23.0f);
    n.target = -45.0;

    double lowest = 23.0, worstAfterSettle = 0.0, lastOutside = 0.0;

    for (int ms = 1; ms <= 2000; ++ms)
    {
        n.advance (0.001);
        const double t = ms * 0.001;
        lowest = std::min (lowest, n.position);

        // The overshoot of about 0.89 degrees stays inside this 1 degree band, so the last time
        // outside it is also the moment the needle first comes within it.
        if (std::abs (n.position + 45.0) > 1.0)
            lastOutside = t;

        if (t >= 0.3)
            worstAfterSettle = std::max (worstAfterSettle, std::abs (n.position + 45.0));

        if (ms % 50 == 0)
        {
            EXPECT_NEAR (n.position, stepResponse (23.0, -45.0, t), 0.6) << "t " << t;
        }
    }

    // Overshoot of the continuous spring: exp(-zeta pi / sqrt(1 - zeta^2)) of the step.
    const double overshoot = 68.0 * std::exp (-zeta * M_PI / std::sqrt (1.0 - zeta * zeta));
    EXPECT_NEAR (lowest, -45.0 - overshoot, 0.15);
    EXPECT_NEAR (lowest, -45.8, 0.15);
    EXPECT_NEAR (lastOutside, 0.29, 0.02);
    EXPECT_LT (worstAfterSettle, 1.0);
    std::printf ("[needle] overshoot to %.3f deg, within 1 deg from %.3f s\n", lowest, lastOutside);
}
