// Compiled with -mavx2 -mfma; called only where the processor has both.
#include <immintrin.h>
#include <sleef.h>

#include "processor/VectorMathKernels.h"

// These must be defined before the kernel body is included, since it builds its namespace, types
// and intrinsics from them.
#define CORVANE_VM_NS avx2
#define CORVANE_VM_WIDTH 4
#define CORVANE_VM_D __m256d
#define CORVANE_VM_F __m128
#define CORVANE_VM_PD(op) _mm256_##op##_pd
#define CORVANE_VM_LOADF _mm_loadu_ps
#define CORVANE_VM_STOREF _mm_storeu_ps
#define CORVANE_VM_WIDEN _mm256_cvtps_pd
#define CORVANE_VM_NARROW _mm256_cvtpd_ps
// Clears only the sign bit, the one bit set in -0.0.
#define CORVANE_VM_ABS(x) _mm256_andnot_pd (_mm256_set1_pd (-0.0), x)
#define CORVANE_VM_SLEEF(f) Sleef_##f##d4_u10avx2
#define CORVANE_VM_ALL_LESS(a, b) (_mm256_movemask_pd (_mm256_cmp_pd (a, b, _CMP_LT_OQ)) == 0xf)
// blendv takes its second vector where the comparison holds, hence b before a. A NaN compares
// false and so gets b.
#define CORVANE_VM_SELECT_BELOW(v, l, a, b) _mm256_blendv_pd (b, a, _mm256_cmp_pd (v, _mm256_set1_pd (l), _CMP_LT_OQ))

#include "processor/VectorMathKernelBody.h"

namespace vecmath::avx2
{
    // Four sample positions at a time, so that four chains of additions overlap.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        int s = 0;

        // With count 6 this loop does positions 0 to 3 and the one below does 4 and 5. The bound
        // also keeps newest[3] inside the samples that the last position needs.
        for (; s + 4 <= count; s += 4)
        {
            __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
            __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
            const float* newest = line + length - 1 + s;

            for (int i = 0; i < length; ++i)
            {
                // One row holds the taps of all eight phases for delay i, so a single load serves
                // four positions, each multiplying it by its own sample.
                const __m256 t = _mm256_loadu_ps (taps + 8 * i);
                a0 = _mm256_add_ps (a0, _mm256_mul_ps (t, _mm256_set1_ps (newest[0 - i])));
                a1 = _mm256_add_ps (a1, _mm256_mul_ps (t, _mm256_set1_ps (newest[1 - i])));
                a2 = _mm256_add_ps (a2, _mm256_mul_ps (t, _mm256_set1_ps (newest[2 - i])));
                a3 = _mm256_add_ps (a3, _mm256_mul_ps (t, _mm256_set1_ps (newest[3 - i])));
            }

            // Position s owns eight consecutive floats, so the four results lie 8 apart. The
            // unaligned store asks nothing of the caller's buffer.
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
