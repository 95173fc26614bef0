#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/Biquad.h"
#include "processor/ScopeRing.h"
#include "processor/StagePaths.h"

// State of one mid/side width instance (pre or post).
struct WidthState
{
    Biquad sideFilterA;   // Q 0.5411961
    Biquad sideFilterB;   // Q 1.30656296; with A a fourth-order Butterworth high-pass
    double rate = 44100.0;
    float sideGain = 1.0f;
    float normGain = 1.0f;
    bool hpfActive = false;
};

// A fresh start at the oversampled rate: side filters cleared, the high-pass
// designed again by the next call.
void prepareWidthState (WidthState& state, double rate) noexcept;

// The mid/side processor both width modules share: side gain with level
// normalisation, a side high-pass above 20.5 Hz, side listen, bypass ramp,
// drag fade and the instance's scope ring. A mono buffer passes untouched.
void processWidthCore (juce::AudioBuffer<float>& buffer, WidthState& state, juce::SmoothedValue<float>& bypassRamp,
                       DragFadeRamp& fade, float width, float hpfFrequency, bool bypass, bool listen,
                       StereoScopeRing& ring) noexcept;
