#pragma once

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

    // n samples at once, for a call that leaves the audio untouched.
    void advance (int n) noexcept
    {
        if (fadingOut)
            position = position <= n ? 0 : position - n;
        else
            position = length - position <= n ? length : position + n;
    }
};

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
