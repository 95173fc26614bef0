#pragma once

#include <cmath>

#include "processor/Biquad.h"

// Anti-aliased waveshaper state of one channel of the saturation stage.
struct SatShaperState
{
    double previousInput = 0.0;
    double previousArgument = 0.0;
    double previousIntegral = 0.0;
    float lastDrive = -1.0f;   // -1: no re-base yet
    bool lastCharacter = false;

    // Back to the start (and a fresh re-base) once an overflow got in.
    void resetIfNonFinite() noexcept
    {
        if (! allFinite (previousInput, previousArgument, previousIntegral))
            *this = {};
    }
};

// Antiderivative of the shaping curve: log cosh x for the plain tanh (second
// character), plus the integral of 0.2 tanh^2 for the first. The log cosh form
// stays finite for any x.
// The same from its transcendental parts, log1p (exp (-2 |x|)) and tanh x (the
// latter unused for the second character), which a caller may have computed
// for a whole block at once.
inline double logCoshAntiderivative (double x, double log1pTerm, double tanhX, bool secondCharacter) noexcept
{
    const double logCosh = log1pTerm + std::abs (x) - 0.6931471805599453;

    if (secondCharacter)
        return logCosh;

    return logCosh + (x - tanhX) * 0.20000000298023224;
}

inline double logCoshAntiderivative (double x, bool secondCharacter) noexcept
{
    return logCoshAntiderivative (x, std::log1p (std::exp (-2.0 * std::abs (x))), secondCharacter ? 0.0 : std::tanh (x),
                                  secondCharacter);
}
