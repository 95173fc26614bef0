#pragma once

#include <cmath>

// Filter primitives shared by several stages.

// For the once-per-block check that no overflow got into a feedback path.
template <typename... Values>
bool allFinite (Values... values) noexcept
{
    return (std::isfinite (values) && ...);
}

// Second-order section in double precision, transposed direct form II.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Inputs of the last design; the sentinel frequency forces the first one.
    float lastFrequency = -1.0f;
    double lastRate = 0.0;
    double lastQ = 0.0;

    // High-pass with quality q; skips the trigonometry when nothing changed.
    void designHighPass (float frequency, double sampleRate, double q) noexcept;

    double process (double in) noexcept
    {
        const double out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        return out;
    }

    void clearState() noexcept { s1 = s2 = 0.0; }

    // A sample that overflowed would otherwise stay in the feedback for good;
    // checked once per block.
    void clearStateIfNonFinite() noexcept
    {
        if (! allFinite (s1, s2))
            clearState();
    }
};

// Coefficient set in single precision; the user keeps the state (direct form I).
struct FloatBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// Memories of one direct-form-I section.
struct DirectFormIState
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process (const FloatBiquad& c, float in) noexcept
    {
        const float out = c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }

    void clearIfNonFinite() noexcept
    {
        if (! allFinite (x1, x2, y1, y2))
            *this = {};
    }
};

// The same section with its memories and arithmetic in double precision, for
// a corner so low against the rate that single-precision rounding noise would
// rise to within some 60 dB of the signal.
struct WideDirectFormIState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    float process (const FloatBiquad& c, float in) noexcept
    {
        const double x = in;
        const double out = (double) c.b0 * x + (double) c.b1 * x1 + (double) c.b2 * x2 - (double) c.a1 * y1
                           - (double) c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
        return (float) out;
    }

    void clearIfNonFinite() noexcept
    {
        if (! allFinite (x1, x2, y1, y2))
            *this = {};
    }
};

// High shelf whose gain above the corner is A squared.
void designHighShelf (FloatBiquad& shelf, float A, float frequency, double sampleRate) noexcept;

// One-pole DC blocker for two channels: z = y - x1 + coefficient * y1.
struct DcBlocker
{
    float x1[2] {};
    float y1[2] {};
    float coefficient = 0.995f;

    float process (int channel, float in) noexcept
    {
        const float z = in - x1[channel] + coefficient * y1[channel];
        x1[channel] = in;
        y1[channel] = z;
        return z;
    }

    void clearMemories() noexcept { x1[0] = x1[1] = y1[0] = y1[1] = 0.0f; }

    void clearMemoriesIfNonFinite() noexcept
    {
        for (int c = 0; c < 2; ++c)
            if (! allFinite (x1[c], y1[c]))
                x1[c] = y1[c] = 0.0f;
    }
};
