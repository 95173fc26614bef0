#pragma once

#include <cmath>

// The two decibel conversions as the chain computes them everywhere: one exp
// or one log of single-precision values, so that every stage agrees to the
// last bit.
inline float gainFromDecibels (float decibels) noexcept
{
    return std::exp (decibels * 0.115129255f);
}

// The caller floors the gain above 0 first.
inline float decibelsFromGain (float gain) noexcept
{
    return 8.685889f * std::log (gain);
}
