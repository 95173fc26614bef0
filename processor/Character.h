#pragma once

#include <cmath>

#include "processor/Biquad.h"
#include "processor/VectorMath.h"

// tanh(1.5 u) / 1.5 with first-order antiderivative anti-aliasing.
struct AdaaTanh
{
    double previousInput = 0.0;
    double previousIntegral = 0.0;

    // Near-equal successive inputs: g at the midpoint instead of a quotient
    // of tiny differences.
    static double midpoint (double u, double previous) noexcept
    {
        const float m = (float) ((u + previous) * 0.5);
        return 0.6666667f * std::tanh (1.5f * m);
    }

    static constexpr int maxChunk = 128;

    // Two shapers, one per channel, over up to maxChunk samples of both
    // channels interleaved (in and out may be the same): the antiderivative's
    // difference quotient of successive inputs plus half the input step, which
    // keeps small signals free of the half-sample smoothing. The
    // transcendentals and quotients go through the vector maths.
    static void processPair (AdaaTanh& left, AdaaTanh& right, const float* in, float* out, int n) noexcept
    {
        constexpr int C = 2;
        double u[C * (maxChunk + 1)], g[C * (maxChunk + 1)];
        u[0] = left.previousInput;
        u[1] = right.previousInput;
        g[0] = left.previousIntegral;
        g[1] = right.previousIntegral;

        vecmath::adaaIntegrals (in, u + C, g + C, C * n);

        if (vecmath::adaaQuotients (u, g, out, C * n, C))
            for (int j = 0; j < C * n; ++j)
            {
                const double step = u[j + C] - u[j];

                if (! (std::abs (step) > 0.000001))
                    out[j] = (float) (step * 0.5 + midpoint (u[j + C], u[j]));
            }

        left.previousInput = u[C * n];
        right.previousInput = u[C * n + 1];
        left.previousIntegral = g[C * n];
        right.previousIntegral = g[C * n + 1];
    }

    void resetIfNonFinite() noexcept
    {
        if (! allFinite (previousInput, previousIntegral))
            *this = {};
    }
};

struct GlueChannel
{
    FloatBiquad preShelf, postShelf, lowPeak;
    DirectFormIState preShelfState, postShelfState;
    WideDirectFormIState lowPeakState;
    AdaaTanh shaper;

    void resetIfNonFinite() noexcept
    {
        preShelfState.clearIfNonFinite();
        postShelfState.clearIfNonFinite();
        lowPeakState.clearIfNonFinite();
        shaper.resetIfNonFinite();
    }
};

struct SmearChannel
{
    float previousOutput = 0.0f;
    float smoothedFeedback = 0.0f;
    float coefficient = 0.0f;

    void resetIfNonFinite() noexcept
    {
        if (! allFinite (previousOutput, smoothedFeedback))
            previousOutput = smoothedFeedback = 0.0f;
    }
};

struct PushChannel
{
    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    Biquad dcHighPass;
    AdaaTanh shaper;

    void resetIfNonFinite() noexcept
    {
        if (! std::isfinite (envelope))
            envelope = 0.0f;

        dcHighPass.clearStateIfNonFinite();
        shaper.resetIfNonFinite();
    }
};

// Each mode's coefficients for the oversampled rate, its memories cleared.
// Glue: a +12 dB shelf above 4 kHz before the shaper and its exact inverse
// after, and +3 dB at 50 Hz (Q 0.5). Smear: a 200 Hz one-pole. Push: 2 ms
// attack, 50 ms release and a 25 Hz high-pass.
void prepareGlueChannel (GlueChannel& glue, double rate) noexcept;
void prepareSmearChannel (SmearChannel& smear, double rate) noexcept;
void preparePushChannel (PushChannel& push, double rate) noexcept;

namespace CharacterModes
{
    constexpr int glue = 0;
    constexpr int smear = 1;
    constexpr int push = 2;
    constexpr int count = 3;
}

// Make-up in decibels at amounts 0, 0.25, 0.5, 0.75 and 1, by mode.
inline constexpr float characterMakeupTableDb[CharacterModes::count][5] {
    { 0.0f, -0.1f, 0.0f, 0.3f, 0.8f },
    { 0.0f, -0.1f, 0.2f, 0.65f, 1.4f },
    { 0.0f, 0.3f, 0.85f, 1.6f, 2.5f },
};

// A raw amount (0..100) as a share; a host can send a value that is not a
// number, and that counts as no amount at all.
float characterAmount (float rawValue) noexcept;

// Make-up of one mode in decibels: its table row read at its amount, shared
// out with the amounts of the other two modes.
float characterMakeupDb (int mode, const float (&amounts)[CharacterModes::count]) noexcept;
