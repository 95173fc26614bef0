/*
 * Computes coefficients for the second-order filters, divided by a0 so that the processing code
 * needs no division. The sample rate must be that of the samples being filtered, and must not be
 * zero.
 */
#include "processor/Biquad.h"

#include <cmath>

void Biquad::designHighPass (float frequency, double sampleRate, double q) noexcept
{
    // Exact comparison is enough, since the stored values are copies of the last arguments.
    if (frequency == lastFrequency && sampleRate == lastRate && q == lastQ)
        return;

    lastFrequency = frequency;
    lastRate = sampleRate;
    lastQ = q;

    const double w = 6.283185307179586 * (double) frequency / sampleRate;
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    // b0 + b1 + b2 comes to zero, so a constant input is removed completely.
    b0 = (1.0 + cw) * 0.5 / a0;
    b1 = -(1.0 + cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

void designHighShelf (FloatBiquad& shelf, float A, float frequency, double sampleRate) noexcept
{
    const float w = 6.2831855f * frequency / (float) sampleRate;
    const float cw = std::cos (w);
    const float sw = std::sin (w);
    const float r = std::sqrt (A);
    // Dividing by 1.414 fixes the shelf's Q at about 0.707.
    const float t = (sw / 1.414f) * 2.0f * r;
    const float a0 = (A + 1.0f) - (A - 1.0f) * cw + t;

    shelf.b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + t) / a0;
    shelf.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    shelf.b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - t) / a0;
    shelf.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    shelf.a2 = ((A + 1.0f) - (A - 1.0f) * cw - t) / a0;
}
