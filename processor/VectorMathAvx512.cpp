// Compiled with -mavx512f; called only where the processor has it.
#include <immintrin.h>
#include <sleef.h>

#include "processor/VectorMathKernels.h"

// The float functions work in double precision and round once at the end,
// so that their results are nearly always the correctly rounded floats, as
// the C library's expf and logf give.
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
        CORVANE_VECMATH_LOOP (float, 8, __m256, _mm256_loadu_ps, _mm256_storeu_ps, _mm512_cvtpd_ps (Sleef_tanhd8_u10avx512f (_mm512_cvtps_pd (x))))
    }

    void expFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 8, __m256, _mm256_loadu_ps, _mm256_storeu_ps, _mm512_cvtpd_ps (Sleef_expd8_u10avx512f (_mm512_cvtps_pd (x))))
    }

    void logFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 8, __m256, _mm256_loadu_ps, _mm256_storeu_ps, _mm512_cvtpd_ps (Sleef_logd8_u10avx512f (_mm512_cvtps_pd (x))))
    }

    void log10Float (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 8, __m256, _mm256_loadu_ps, _mm256_storeu_ps, _mm512_cvtpd_ps (Sleef_log10d8_u10avx512f (_mm512_cvtps_pd (x))))
    }

    // Eight lanes: the AVX2 kernel serves.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        avx2::eightPhaseSums (taps, length, line, count, sums);
    }
}
