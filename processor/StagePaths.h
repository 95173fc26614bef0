#pragma once

#include <algorithm>

#include <juce_audio_basics/juce_audio_basics.h>

// What every stage shares with the chain that runs it, below the processor so
// that stage code needs nothing above it.

// One module's 150 ms fade out of the chain while its panel is dragged.
struct DragFadeRamp
{
    int length = 7200;     // oversampled samples
    int position = 7200;   // wet share x length
    bool fadingOut = false;

    // One sample towards the goal; a stage steps before it uses the share.
    void step() noexcept
    {
        if (fadingOut)
            position -= position > 0 ? 1 : 0;
        else
            position += position < length ? 1 : 0;
    }

    // The shares of the next n samples, each after its step: the steps in
    // order, then the divisions four at a time.
    void stepShares (float* share, int n) noexcept
    {
        // At rest, the usual case, every share is the same quotient.
        if (! fadingOut && position >= length)
        {
            std::fill (share, share + n, (float) position / (float) length);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            step();
            share[i] = (float) position;
        }

        const float total = (float) length;

        for (int i = 0; i < n; ++i)
            share[i] /= total;
    }

    // n samples at once, for a call that leaves the audio untouched.
    void advance (int n) noexcept
    {
        if (fadingOut)
            position = position <= n ? 0 : position - n;
        else
            position = length - position <= n ? length : position + n;
    }
};

// The ramp's next n values, as n calls of getNextValue give them (a ramp at
// rest returns its target without moving).
inline void nextRampValues (juce::SmoothedValue<float>& ramp, float* values, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (values, values + n, ramp.getTargetValue());
        return;
    }

    for (int i = 0; i < n; ++i)
        values[i] = ramp.getNextValue();
}

// The upsampled sidechain of the current block, as the compressors read it.
struct SidechainKey
{
    const float* channels[2] { nullptr, nullptr };
    int numChannels = 0;
    int offset = 0;   // first sample of the sub-block being processed
};

// A call on which a stage leaves its audio alone: switched off (bypassed with
// its ramp at rest) or faded out of the chain by a drag. The ramp that is not
// at rest still moves on by the call's length. Returns true for such a call.
inline bool leavesAudioAlone (bool offAtRest, juce::SmoothedValue<float>& bypassRamp, DragFadeRamp& fade,
                              int n) noexcept
{
    if (offAtRest)
    {
        fade.advance (n);
        return true;
    }

    if (fade.fadingOut && fade.position == 0)
    {
        bypassRamp.skip (n);
        return true;
    }

    return false;
}
