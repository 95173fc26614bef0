#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Transcendental functions over arrays, several samples per instruction where
// the processor has the vector units for it (chosen once, at load time). Every
// value is within one ulp of the correctly rounded result, like the C
// library's. Input and output may be the same array.
namespace vecmath
{
    // out[i] = log1p (exp (-2 |v[i]|)): the part of log cosh v that needs
    // transcendentals.
    void log1pExpMinusTwoAbs (const double* v, double* out, int n) noexcept;

    void tanh (const double* in, double* out, int n) noexcept;

    void tanh (const float* in, float* out, int n) noexcept;
    void exp (const float* in, float* out, int n) noexcept;
    void log (const float* in, float* out, int n) noexcept;
    void log10 (const float* in, float* out, int n) noexcept;

    // The anti-aliased shapers' quotients: for i < n, with d = x[i + 1] - x[i],
    // out[i] = d x 0.5 + (f[i + 1] - f[i]) / d (x and f hold n + 1 values).
    // Where d is zero or tiny the value is meaningless; the caller replaces it.
    void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept;

    // The tanh (1.5 u) / 1.5 shaper's antiderivative at n inputs: u[i] = in[i]
    // and g[i] = (|1.5 u| + log1p (exp (-2 |1.5 u|)) - ln 2) / 2.25.
    void adaaIntegrals (const float* in, double* u, double* g, int n) noexcept;

    // The shaper's outputs from its antiderivative: for i < n, with d =
    // u[i + stride] - u[i], out[i] = float (d x 0.5 + (g[i + stride] - g[i]) / d)
    // (stride interleaved channels; u and g hold n + stride values). Returns
    // whether some d was not above 1e-6 in magnitude: there the value is
    // meaningless and the caller replaces it.
    bool adaaQuotients (const double* u, const double* g, float* out, int n, int stride) noexcept;

    // For each s < count and p < 8: sums[8 s + p] = the sum over i = 0 ..
    // length - 1, in that order, of taps[8 i + p] x line[length - 1 + s - i]:
    // eight dot products of each of count successive sample positions, each a
    // separate multiply and add as in plain C++.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept;

    // "avx512", "avx2" or "scalar": what the functions above run on here.
    const char* instructionSet() noexcept;

    // tanh of a float for a loop that feeds its own output back and so cannot
    // batch: short enough to inline, so that two channels' chains overlap,
    // and correctly rounded for every float (checked against
    // a long-double tanh over all of them). Below 5 in magnitude, where nearly
    // every argument falls, it is the continued fraction x / (1 + x^2 / (3 +
    // x^2 / (5 + ...))) cut after fourteen terms, a ratio of two polynomials
    // in x^2 of degree 7 (relative error below 2e-15) that needs no range
    // reduction, so its wait is short. Beyond that, (e - 1) / (e + 1) in
    // double precision with e = exp (2x) = 2^k exp (r), |r| <= ln 2 / 2;
    // exp (r) - 1 comes from its Taylor series to r^8.
    // The continued fraction's coefficients: the numerator's in x^2 from the
    // constant term up, then the denominator's.
    inline constexpr double tanhFractionCoefficients[16] {
        1.0,
        0.14942528735632185,
        0.00561941251596424,
        8.0277321656632e-05,
        4.935803703086729e-07,
        1.2820269358666827e-09,
        1.1534205450892331e-12,
        1.6154349370997664e-16,
        1.0,
        0.4827586206896552,
        0.033205619412515965,
        0.0007492550021285653,
        6.9806366657940875e-06,
        2.8204592589067017e-08,
        4.4983401258480094e-11,
        1.9385219245197195e-14,
    };

    // The continued fraction below 5, for a double or for a vector of doubles
    // (each lane then gets the same operations in the same order); c (i) is
    // coefficient i in the argument's type.
    template <typename Double, typename Coefficient>
    inline Double tanhContinuedFraction (Double u, Coefficient c) noexcept
    {
        // Estrin's scheme; every coefficient is positive, so nothing cancels. A zero keeps its sign.
        const Double s = u * u;
        const Double s2 = s * s;
        const Double s4 = s2 * s2;
        const Double pLow = (c (0) + s * c (1)) + s2 * (c (2) + s * c (3));
        const Double pHigh = (c (4) + s * c (5)) + s2 * (c (6) + s * c (7));
        const Double qLow = (c (8) + s * c (9)) + s2 * (c (10) + s * c (11));
        const Double qHigh = (c (12) + s * c (13)) + s2 * (c (14) + s * c (15));
        const Double p = pLow + s4 * pHigh;
        const Double q = qLow + s4 * qHigh;
        return u * p / q;
    }

    inline float tanhOfFloat (float x) noexcept
    {
        if (std::abs (x) < 5.0f)
            return (float) tanhContinuedFraction ((double) x, [] (int i) { return tanhFractionCoefficients[i]; });

        // Beyond 20 the float is +-1; a NaN stays a NaN.
        if (! (std::abs (x) < 20.0f))
            return std::isnan (x) ? x : std::copysign (1.0f, x);

        // tanh is odd and (e - 1) / (e + 1) holds its accuracy for negative
        // arguments too, so the sign needs no handling. k = 2x / ln 2 rounded
        // to the nearest integer by the float unit itself (adding and taking
        // away 1.5 x 2^52), which also leaves k in the low bits.
        const double y = 2.0 * (double) x;
        const double shifter = 6755399441055744.0;
        const double shifted = y * 1.4426950408889634 + shifter;
        const double k = shifted - shifter;
        const double r = (y - k * 0.6931471803691238) - k * 1.9082149292705877e-10;

        // exp (r) - 1 = r (1 + r / 2 + ... + r^7 / 8!), the polynomial in Estrin's scheme.
        const double r2 = r * r;
        const double r4 = r2 * r2;
        const double q = ((1.0 + r * (1.0 / 2.0)) + r2 * (1.0 / 6.0 + r * (1.0 / 24.0)))
                         + r4 * ((1.0 / 120.0 + r * (1.0 / 720.0)) + r2 * (1.0 / 5040.0 + r * (1.0 / 40320.0)));

        std::uint64_t kBits;
        std::memcpy (&kBits, &shifted, sizeof kBits);
        const std::uint64_t bits = (std::uint64_t) ((std::int64_t) (std::int32_t) (std::uint32_t) kBits + 1023) << 52;
        double scale;
        std::memcpy (&scale, &bits, sizeof scale);

        // scale x r while the polynomial is still being summed.
        const double expMinusOne = (scale * r) * q + (scale - 1.0);
        return (float) (expMinusOne / (expMinusOne + 2.0));
    }
}
