#pragma once

#include <algorithm>
#include <cmath>

#include "processor/Biquad.h"

// Level detector of one opto channel (linked or mid, and side).
struct OptoDetector
{
    float rate = 44100.0f;
    float peakAttack = 0.0f;
    float peakRelease = 0.0f;
    float gainAttack = 0.0f;
    float fastRelease = 0.0f;
    float slowRelease = 0.0f;
    float memoryRise = 0.0f;
    float memoryDecay = 0.0f;
    float slowReleaseKey = -1.0f;
    float peak = 0.0f;
    float fastDb = 0.0f;
    float slowDb = 0.0f;
    float memory = 0.0f;
    float reductionDb = 0.0f;

    // The followers (and the release that the memory keys) start afresh once
    // an overflow got in; the rate and coefficients stay.
    void resetFollowersIfNonFinite() noexcept
    {
        if (allFinite (peak, fastDb, slowDb, memory, reductionDb))
            return;

        slowReleaseKey = -1.0f;
        peak = fastDb = slowDb = memory = reductionDb = 0.0f;
    }
};

// The detector's time constants for the oversampled rate, its memories
// cleared; the slow release is worked out again on the next sample.
void prepareOptoDetector (OptoDetector& d, float rate) noexcept;

// "Peak Reduction" 0..100 lowers the threshold from 0 dB to -40 dB.
inline float optoThresholdDb (float peakReduction) noexcept { return -(peakReduction * 40.0f / 100.0f); }

// The peak follower, the first part of a detector step; returns the level
// whose log10 the rest of the step takes, floored.
inline float optoPeakStep (float& peak, float attack, float release, float level) noexcept
{
    peak = (peak - level) * (level > peak ? attack : release) + level;
    return std::max (peak, 0.000001f);
}

inline float optoPeakStep (OptoDetector& d, float level) noexcept
{
    return optoPeakStep (d.peak, d.peakAttack, d.peakRelease, level);
}

// The rest of the step, from log10 of the floored peak; returns the reduction
// in dB (0 or below). The longer and deeper the compression, the more the slow
// envelope weighs and the longer its release: that is the programme memory.
inline float optoDetectorFromLog (OptoDetector& d, float log10OfPeak, float thresholdDb) noexcept
{
    const float levelDb = 20.0f * log10OfPeak;
    const float target = levelDb > thresholdDb ? (thresholdDb - levelDb) * 0.6666666f : 0.0f;

    const float releaseSeconds = d.memory + 0.25f;

    if (std::abs (releaseSeconds - d.slowReleaseKey) > 0.002f)
    {
        d.slowReleaseKey = releaseSeconds;
        d.slowRelease = std::exp (-1.0f / (releaseSeconds * d.rate));
    }

    d.fastDb = (d.fastDb - target) * (d.fastDb > target ? d.gainAttack : d.fastRelease) + target;
    d.slowDb = (d.slowDb - target) * (d.slowDb > target ? d.gainAttack : d.slowRelease) + target;

    const float reduction = (1.0f - d.memory * 0.5f) * d.fastDb + (d.memory * 0.5f) * d.slowDb;
    d.reductionDb = reduction;

    if (reduction < -1.0f)
    {
        // From 6 dB on the quotient is 1 or more; deciding that before dividing
        // keeps the division off the memory's sample-to-sample recursion.
        const float wanted = reduction <= -6.0f ? 1.0f : std::min (-reduction / 6.0f, 1.0f);

        if (wanted > d.memory)
            d.memory = d.memory + (wanted - d.memory) * d.memoryRise;
    }
    else
    {
        d.memory = d.memory - d.memory * d.memoryDecay;
    }

    return reduction;
}

// One detector step on a linear level; returns the reduction in dB.
inline float runOptoDetector (OptoDetector& d, float level, float thresholdDb) noexcept
{
    return optoDetectorFromLog (d, std::log10 (optoPeakStep (d, level)), thresholdDb);
}
