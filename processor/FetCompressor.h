#pragma once

#include <algorithm>
#include <cmath>

#include "processor/Decibels.h"

// The FET compressor's curves, free of the processor so that they can be
// driven on their own.

constexpr float fetThresholdDb = -10.0f;
constexpr float fetRatios[] { 4.0f, 8.0f, 12.0f, 20.0f, 100.0f };   // "All" is 100:1

// The knob runs 1..7: 800 us down to 20 us.
inline float fetAttackSeconds (float knob) noexcept { return 0.0008f - (knob - 1.0f) * 0.00078f / 6.0f; }

// The knob runs 1..7: 1.1 s down to 50 ms.
inline float fetReleaseSeconds (float knob) noexcept { return 1.1f - (knob - 1.0f) * 1.05f / 6.0f; }

// One-pole coefficient of a time constant at the given rate.
inline float fetCoefficient (float seconds, float rate) noexcept { return std::exp (-1.0f / (rate * seconds)); }

// The raw list value truncated towards zero; clamping first keeps the cast defined.
inline int fetRatioIndex (float rawChoice) noexcept { return (int) std::clamp (rawChoice, 0.0f, 4.0f); }

inline float fetSlope (int ratioIndex) noexcept { return 1.0f - 1.0f / fetRatios[ratioIndex]; }

// One envelope step: the static curve gives the reduction the level asks for,
// the envelope moves towards it at the attack rate while the reduction grows
// and at the release rate otherwise.
struct FetGainComputer
{
    const float& thresholdDb;
    const float& slope;
    const float& attack;
    const float& release;

    // The level floored as the detector floors it, before its log is taken.
    static float flooredLevel (float level) noexcept { return std::max (level, 0.000001f); }

    void operator() (float& envelopeDb, float level) const noexcept
    {
        stepFromLog (envelopeDb, std::log (flooredLevel (level)));
    }

    // The same step from the natural log of the floored level.
    void stepFromLog (float& envelopeDb, float logOfLevel) const noexcept
    {
        const float levelDb = decibelsFromLog (logOfLevel);
        const float target = levelDb > thresholdDb ? (thresholdDb - levelDb) * slope : 0.0f;
        const float k = envelopeDb > target ? attack : release;
        envelopeDb = (1.0f - k) * target + k * envelopeDb;
    }
};
