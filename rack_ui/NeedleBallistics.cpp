/*
 * Integrates a damped spring towards target, updating velocity before position in each step and
 * carrying the unstepped remainder over to the next call.
 */
#include "rack_ui/NeedleBallistics.h"

#include <algorithm>
#include <cmath>

void NeedleBallistics::reset (float angle) noexcept
{
    const double a = std::isfinite (angle) ? (double) angle : 0.0;
    target = a;
    position = a;
    velocity = 0.0;
    accumulator = 0.0;
}

void NeedleBallistics::advance (double dt) noexcept
{
    if (! std::isfinite (dt) || ! (dt > 0.0))
        return;

    constexpr double step = 0.001;
    constexpr double stiffness = 182.25;   // 13.5 squared
    // 2 * 0.81 * 13.5, a damping ratio of 0.81: the needle overshoots slightly, then settles.
    constexpr double damping = 21.87;

    accumulator += std::min (dt, 0.25);

    while (accumulator >= step)
    {
        accumulator -= step;
        velocity += ((target - position) * stiffness - velocity * damping) * step;
        position += velocity * step;
    }
}
