#pragma once

#include <cmath>

// Decibels to a linear gain as the chain computes it everywhere: one exp of a
// single-precision product, so that every stage agrees to the last bit.
inline float gainFromDecibels (float decibels) noexcept
{
    return std::exp (decibels * 0.115129255f);
}
