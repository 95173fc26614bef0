#pragma once

#include "processor/RuzaRezeProcessor.h"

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
