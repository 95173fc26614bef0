#pragma once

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

    // Four values at once (the rest of a vector may be padding).
    void tanhFour (const float* in, float* out) noexcept;

    // sums[p] = sum over i = 0..length-1, in that order, of taps[8 i + p] x
    // ring[(newest - i) mod length]: eight dot products against one circular
    // history, each a separate multiply and add as in plain C++.
    void eightPhaseSums (const float* taps, const float* ring, int newest, int length, float* sums) noexcept;

    // "avx512", "avx2" or "scalar": what the functions above run on here.
    const char* instructionSet() noexcept;
}
