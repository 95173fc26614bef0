#pragma once

#include <cmath>

// The two decibel conversions as the chain computes them everywhere: one exp
// or one log of single-precision values, so that every stage agrees to the
// last bit.
// The argument of the exp, for a caller that takes the exps of a whole block at once.
inline float decibelsToExpArgument (float decibels) noexcept { return decibels * 0.115129255f; }

inline float gainFromDecibels (float decibels) noexcept { return std::exp (decibelsToExpArgument (decibels)); }

// From the natural log of the gain, for a caller that takes the logs of a
// whole block at once.
inline float decibelsFromLog (float naturalLog) noexcept { return 8.685889f * naturalLog; }

// The caller floors the gain above 0 first.
inline float decibelsFromGain (float gain) noexcept { return decibelsFromLog (std::log (gain)); }
