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

    void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept
    {
        const __m512d half = _mm512_set1_pd (0.5);
        int i = 0;

        for (; i + 8 <= n; i += 8)
        {
            const __m512d d = _mm512_sub_pd (_mm512_loadu_pd (x + i + 1), _mm512_loadu_pd (x + i));
            const __m512d q = _mm512_div_pd (_mm512_sub_pd (_mm512_loadu_pd (f + i + 1), _mm512_loadu_pd (f + i)), d);
            _mm512_storeu_pd (out + i, _mm512_add_pd (_mm512_mul_pd (d, half), q));
        }

        for (; i < n; ++i)
        {
            const double d = x[i + 1] - x[i];
            out[i] = d * 0.5 + (f[i + 1] - f[i]) / d;
        }
    }

    // Eight lanes: the AVX2 kernel serves.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        avx2::eightPhaseSums (taps, length, line, count, sums);
    }
}
