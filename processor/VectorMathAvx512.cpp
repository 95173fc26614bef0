// Compiled with -mavx512f; called only where the processor has it.
#include <immintrin.h>
#include <sleef.h>

#include "processor/VectorMathKernels.h"

namespace vecmath::avx512
{
    void log1pExpMinusTwoAbs (const double* in, double* out, int n) noexcept
    {
        const __m512d minusTwo = _mm512_set1_pd (-2.0);
        CORVANE_VECMATH_LOOP (double, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd,
                              Sleef_log1pd8_u10avx512f (Sleef_expd8_u10avx512f (_mm512_mul_pd (minusTwo, _mm512_abs_pd (x)))))
    }

    void tanhDouble (const double* in, double* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (double, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd, Sleef_tanhd8_u10avx512f (x))
    }

    void tanhFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 16, __m512, _mm512_loadu_ps, _mm512_storeu_ps, Sleef_tanhf16_u10avx512f (x))
    }

    void expFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 16, __m512, _mm512_loadu_ps, _mm512_storeu_ps, Sleef_expf16_u10avx512f (x))
    }

    void logFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 16, __m512, _mm512_loadu_ps, _mm512_storeu_ps, Sleef_logf16_u10avx512f (x))
    }

    void log10Float (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 16, __m512, _mm512_loadu_ps, _mm512_storeu_ps, Sleef_log10f16_u10avx512f (x))
    }

    // Eight lanes: the AVX2 kernel serves.
    void eightPhaseSums (const float* taps, const float* ring, int newest, int length, float* sums) noexcept
    {
        avx2::eightPhaseSums (taps, ring, newest, length, sums);
    }
}
