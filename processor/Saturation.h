#pragma once

#include <cmath>

// Anti-aliased waveshaper state of one channel of the saturation stage.
struct SatShaperState
{
    double previousInput = 0.0;
    double previousArgument = 0.0;
    double previousIntegral = 0.0;
    float lastDrive = -1.0f;      // -1: no re-base yet
    bool lastCharacter = false;
};

// Antiderivative of the shaping curve: log cosh x for the plain tanh (second
// character), plus the integral of 0.2 tanh^2 for the first. The log cosh form
// stays finite for any x.
inline double logCoshAntiderivative (double x, bool secondCharacter) noexcept
{
    const double a = std::abs (x);
    const double logCosh = std::log1p (std::exp (-2.0 * a)) + a - 0.6931471805599453;

    if (secondCharacter)
        return logCosh;

    return logCosh + (x - std::tanh (x)) * 0.20000000298023224;
}
