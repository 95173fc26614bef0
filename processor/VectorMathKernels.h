/*
 * Declares the same set of kernels once per wide instruction set and supplies the loop that most
 * of them run on. The loop macro expects in, out and n in the enclosing function, and its body is
 * an expression in the vector x, loaded before the store so that in and out may be the same array.
 * With n = 10 and width 4 it does two whole vectors, then copies the last two values into a padded
 * one and copies two results back. Nothing past n is read or written, and the tail goes through
 * the same vector operations as the rest.
 */
#pragma once

// The kernels of one instruction set, each TU compiled for its own. No C++
// library code in them: an inline function instantiated with wider
// instructions could be picked by the linker for the baseline code too.
#define CORVANE_VECMATH_DECLARE(ns)                                                                              \
    namespace vecmath::ns                                                                                        \
    {                                                                                                            \
        void log1pExpMinusTwoAbs (const double* v, double* out, int n) noexcept;                                 \
        void tanhDouble (const double* in, double* out, int n) noexcept;                                         \
        void tanhFloat (const float* in, float* out, int n) noexcept;                                            \
        void expFloat (const float* in, float* out, int n) noexcept;                                             \
        void logFloat (const float* in, float* out, int n) noexcept;                                             \
        void log10Float (const float* in, float* out, int n) noexcept;                                           \
        void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept;                \
        void adaaIntegrals (const float* in, double* u, double* g, int n) noexcept;                              \
        bool adaaQuotients (const double* u, const double* g, float* out, int n, int stride) noexcept;           \
        void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept; \
    }

// Both namespaces get the same names and types, which lets the dispatcher fill its table from the
// namespace name alone. A signature changed in the macro must change in the kernel definitions and
// the table's pointer types too.
CORVANE_VECMATH_DECLARE (avx2)
CORVANE_VECMATH_DECLARE (avx512)

// Whole vectors straight from the arrays; the tail through a zero-padded
// vector on the stack.
#define CORVANE_VECMATH_LOOP(T, width, Vec, load, store, body) \
    {                                                          \
        int i = 0;                                             \
        for (; i + (width) <= n; i += (width))                 \
        {                                                      \
            const Vec x = load (in + i);                       \
            store (out + i, body);                             \
        }                                                      \
        if (i < n)                                             \
        {                                                      \
            T padded[width] {};                                \
            for (int j = 0; j < n - i; ++j)                    \
                padded[j] = in[i + j];                         \
            const Vec x = load (padded);                       \
            store (padded, body);                              \
            for (int j = 0; j < n - i; ++j)                    \
                out[i + j] = padded[j];                        \
        }                                                      \
    }
