#pragma once

#include "processor/Biquad.h"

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
