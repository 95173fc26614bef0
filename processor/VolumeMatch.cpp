/*
 * Scales the processed channels in place by the output gain times a make-up gain that brings their
 * level to that of the input. Each block updates smoothed input and output levels, moves the
 * make-up gain towards the root of their ratio while a measuring window is open, and fades the
 * make-up in or out with the on switch. The state carries levels, window, fade and last applied
 * gain between blocks, so blocks must arrive in order with one state per stream.
 */
#include "processor/VolumeMatch.h"
#include "processor/Decibels.h"

#include <algorithm>
#include <cmath>

#include "processor/Biquad.h"

float meanSquare (float* const* channels, int numChannels, int numSamples) noexcept
{
    double sum = 0.0;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = channels[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float square = x[i] * x[i];
            sum += (double) square;
        }
    }

    // The divisor is at least 1, so an empty block gives 0 and not a NaN.
    return (float) (sum / (double) std::max (1, numChannels * numSamples));
}

void processVolumeMatchOutput (VolumeMatchState& s, float* const* channels, int numChannels, int numSamples,
                               const VolumeMatchBlock& block) noexcept
{
    using V = VolumeMatchState;
    const float m = (float) numSamples;

    // Only the change from off to on restarts, so this test must come before wasOn is updated.
    if (block.on && ! s.wasOn)
        s.restart();

    s.wasOn = block.on;

    // A NaN never equals itself, so it counts as a change.
    if (! (block.signature == s.lastSignature))
    {
        // A new signature reopens the window but keeps levels and gain, so the match moves on from
        // where it stands.
        s.lastSignature = block.signature;
        s.windowRemaining = s.rate * V::windowSeconds;
    }

    if (block.measuring)
    {
        const float outMS = meanSquare (channels, numChannels, numSamples);
        // The share of the old level kept, computed from the block length so that the time
        // constant does not depend on it: 441 samples at 44100 Hz give exp (-0.01 / 0.4), about
        // 0.975.
        const float a = std::exp (-m / (s.rate * V::levelSeconds));
        s.inputLevel += (block.inputMeanSquare - s.inputLevel) * (1.0f - a);
        s.outputLevel += (outMS - s.outputLevel) * (1.0f - a);

        const bool valid = block.inputMeanSquare > V::levelFloor && outMS > V::levelFloor
                           && s.inputLevel > V::levelFloor && s.outputLevel > V::levelFloor;

        // A routing dip would pull the gain up for nothing.
        if (! block.crossfadeRan && valid && s.windowRemaining > 0.0f)
        {
            // The levels are powers, so the gain is the square root of their ratio: 0.04 against
            // 0.01 asks for 2.
            const float target = std::clamp (std::sqrt (s.inputLevel / s.outputLevel), V::minGain, V::maxGain);
            const float b = std::exp (-m / (s.rate * V::gainSeconds));
            s.matchGain += (target - s.matchGain) * (1.0f - b);
            // Only blocks that adapt the gain use up the window; silence does not.
            s.windowRemaining -= m;
        }

        // An overflow in the measured signal starts the match afresh.
        if (! allFinite (s.inputLevel, s.outputLevel, s.matchGain))
            s.restart();
    }

    const float c = std::exp (-m / (block.oversampledRate * V::fadeSeconds));
    s.fade += ((block.on ? 1.0f : 0.0f) - s.fade) * (1.0f - c);

    // The fade blends between 1 and the make-up: matchGain 2 at fade 0.5 gives 1.5, before the
    // output gain.
    const float total = gainFromDecibels (block.outputDb) * ((s.matchGain - 1.0f) * s.fade + 1.0f);
    const float start = s.outputGain;
    const float step = (total - start) / m;

    // From 1 to 2 over four samples the gains are 1, 1.25, 1.5 and 1.75; the next block starts at
    // 2, so the ramp has no repeated step.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = channels[ch];

        if (step == 0.0f)
        {
            if (start != 1.0f)
                for (int i = 0; i < numSamples; ++i)
                    x[i] *= start;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                x[i] *= start + (float) i * step;
        }
    }

    s.outputGain = total;
}
