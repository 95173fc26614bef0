#pragma once

#include "processor/Biquad.h"

// tanh(1.5 u) / 1.5 with first-order antiderivative anti-aliasing.
struct AdaaTanh
{
    double previousInput = 0.0;
    double previousIntegral = 0.0;
};

struct GlueChannel
{
    FloatBiquad preShelf, postShelf, lowPeak;
    DirectFormIState preShelfState, postShelfState, lowPeakState;
    AdaaTanh shaper;
};

struct SmearChannel
{
    float previousOutput = 0.0f;
    float smoothedFeedback = 0.0f;
    float coefficient = 0.0f;
};

struct PushChannel
{
    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    Biquad dcHighPass;
    AdaaTanh shaper;
};
