// Compiled with -mavx512f; called only where the processor has it.
#include <immintrin.h>
#include <sleef.h>

#include "processor/VectorMathKernels.h"

#define CORVANE_VM_NS avx512
// Floats are handled eight at a time too, in a 256-bit vector, because they are widened to double
// for the computation.
#define CORVANE_VM_WIDTH 8
#define CORVANE_VM_D __m512d
#define CORVANE_VM_F __m256
#define CORVANE_VM_PD(op) _mm512_##op##_pd
#define CORVANE_VM_LOADF _mm256_loadu_ps
#define CORVANE_VM_STOREF _mm256_storeu_ps
#define CORVANE_VM_WIDEN _mm512_cvtps_pd
#define CORVANE_VM_NARROW _mm512_cvtpd_ps
#define CORVANE_VM_ABS(x) _mm512_abs_pd (x)
#define CORVANE_VM_SLEEF(f) Sleef_##f##d8_u10avx512f
#define CORVANE_VM_ALL_LESS(a, b) (_mm512_cmp_pd_mask (a, b, _CMP_LT_OQ) == 0xff)
// The blend takes its second vector where the mask bit is set, hence b before a; a NaN lane gets
// b.
#define CORVANE_VM_SELECT_BELOW(v, l, a, b) \
    _mm512_mask_blend_pd (_mm512_cmp_pd_mask (v, _mm512_set1_pd (l), _CMP_LT_OQ), b, a)

#include "processor/VectorMathKernelBody.h"

namespace vecmath::avx512
{
    // Eight lanes: the AVX2 kernel serves.
    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        // Both wide tables therefore give identical sums.
        avx2::eightPhaseSums (taps, length, line, count, sums);
    }
}
