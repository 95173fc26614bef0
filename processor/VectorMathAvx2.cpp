// Compiled with -mavx2 -mfma; called only where the processor has both.
#include <immintrin.h>
#include <sleef.h>

#include "processor/VectorMathKernels.h"

// The float functions work in double precision and round once at the end,
// so that their results are nearly always the correctly rounded floats, as
// the C library's expf and logf give.
namespace vecmath::avx2
{
    void log1pExpMinusTwoAbs (const double* in, double* out, int n) noexcept
    {
        const __m256d minusTwo = _mm256_set1_pd (-2.0);
        const __m256d sign = _mm256_set1_pd (-0.0);
        CORVANE_VECMATH_LOOP (double, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd,
                              Sleef_log1pd4_u10avx2 (Sleef_expd4_u10avx2 (_mm256_mul_pd (minusTwo, _mm256_andnot_pd (sign, x)))))
    }

    void tanhDouble (const double* in, double* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (double, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd, Sleef_tanhd4_u10avx2 (x))
    }

    void tanhFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 4, __m128, _mm_loadu_ps, _mm_storeu_ps, _mm256_cvtpd_ps (Sleef_tanhd4_u10avx2 (_mm256_cvtps_pd (x))))
    }

    void expFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 4, __m128, _mm_loadu_ps, _mm_storeu_ps, _mm256_cvtpd_ps (Sleef_expd4_u10avx2 (_mm256_cvtps_pd (x))))
    }

    void logFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 4, __m128, _mm_loadu_ps, _mm_storeu_ps, _mm256_cvtpd_ps (Sleef_logd4_u10avx2 (_mm256_cvtps_pd (x))))
    }

    void log10Float (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, 4, __m128, _mm_loadu_ps, _mm_storeu_ps, _mm256_cvtpd_ps (Sleef_log10d4_u10avx2 (_mm256_cvtps_pd (x))))
    }


    void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept
    {
        const __m256d half = _mm256_set1_pd (0.5);
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const __m256d d = _mm256_sub_pd (_mm256_loadu_pd (x + i + 1), _mm256_loadu_pd (x + i));
            const __m256d q = _mm256_div_pd (_mm256_sub_pd (_mm256_loadu_pd (f + i + 1), _mm256_loadu_pd (f + i)), d);
            _mm256_storeu_pd (out + i, _mm256_add_pd (_mm256_mul_pd (d, half), q));
        }

        for (; i < n; ++i)
        {
            const double d = x[i + 1] - x[i];
            out[i] = d * 0.5 + (f[i + 1] - f[i]) / d;
        }
    }

    // Four sample positions at a time, so that four chains of additions overlap.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        int s = 0;

        for (; s + 4 <= count; s += 4)
        {
            __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
            __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
            const float* newest = line + length - 1 + s;

            for (int i = 0; i < length; ++i)
            {
                const __m256 t = _mm256_loadu_ps (taps + 8 * i);
                a0 = _mm256_add_ps (a0, _mm256_mul_ps (t, _mm256_set1_ps (newest[0 - i])));
                a1 = _mm256_add_ps (a1, _mm256_mul_ps (t, _mm256_set1_ps (newest[1 - i])));
                a2 = _mm256_add_ps (a2, _mm256_mul_ps (t, _mm256_set1_ps (newest[2 - i])));
                a3 = _mm256_add_ps (a3, _mm256_mul_ps (t, _mm256_set1_ps (newest[3 - i])));
            }

            _mm256_storeu_ps (sums + 8 * s, a0);
            _mm256_storeu_ps (sums + 8 * s + 8, a1);
            _mm256_storeu_ps (sums + 8 * s + 16, a2);
            _mm256_storeu_ps (sums + 8 * s + 24, a3);
        }

        for (; s < count; ++s)
        {
            __m256 a = _mm256_setzero_ps();
            const float* newest = line + length - 1 + s;

            for (int i = 0; i < length; ++i)
                a = _mm256_add_ps (a, _mm256_mul_ps (_mm256_loadu_ps (taps + 8 * i), _mm256_set1_ps (newest[-i])));

            _mm256_storeu_ps (sums + 8 * s, a);
        }
    }
}
