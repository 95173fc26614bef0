#pragma once

#include <emmintrin.h>

#include "processor/Biquad.h"

// Two channels side by side in one SSE2 register (lanes 0 and 1), for the
// recursive loops that cannot batch across samples. Each lane does exactly
// the scalar code's operations in the scalar code's order, so the results are
// the same to the bit; the gain is half the instructions.
namespace twolane
{
    using Doubles = __m128d;   // { channel 0, channel 1 }
    using Floats = __m128;     // { channel 0, channel 1, unused, unused }

    inline Doubles doubles (double c0, double c1) noexcept { return _mm_set_pd (c1, c0); }
    inline Doubles doubles (double both) noexcept { return _mm_set1_pd (both); }
    inline Floats floats (float c0, float c1) noexcept { return _mm_setr_ps (c0, c1, 0.0f, 0.0f); }
    inline Floats floats (float both) noexcept { return _mm_set1_ps (both); }

    inline double lane0 (Doubles v) noexcept { return _mm_cvtsd_f64 (v); }
    inline double lane1 (Doubles v) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    inline float lane0 (Floats v) noexcept { return _mm_cvtss_f32 (v); }
    inline float lane1 (Floats v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    // Lanes 0 and 1 of a float pair widened, and back (each value rounded once, as a cast does).
    inline Doubles widen (Floats v) noexcept { return _mm_cvtps_pd (v); }
    inline Floats narrow (Doubles v) noexcept { return _mm_cvtpd_ps (v); }

    // Sample i of two channels, and back.
    inline Floats load (const float* c0, const float* c1, int i) noexcept { return floats (c0[i], c1[i]); }

    inline void store (Floats v, float* c0, float* c1, int i) noexcept
    {
        _mm_store_ss (c0 + i, v);
        _mm_store_ss (c1 + i, _mm_shuffle_ps (v, v, 1));
    }

    // |v|, as std::abs: the sign bit cleared.
    inline Floats abs (Floats v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
    inline Doubles abs (Doubles v) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }

    // a > b ? ifGreater : otherwise, lane by lane (false for NaN, as the scalar comparison).
    inline Floats selectGreater (Floats a, Floats b, Floats ifGreater, Floats otherwise) noexcept
    {
        const Floats mask = _mm_cmpgt_ps (a, b);
        return _mm_or_ps (_mm_and_ps (mask, ifGreater), _mm_andnot_ps (mask, otherwise));
    }

    // Two channels of the double-precision section (transposed direct form II),
    // with each channel's own coefficients.
    struct BiquadPair
    {
        Doubles b0, b1, b2, a1, a2, s1, s2;

        BiquadPair (const Biquad& c0, const Biquad& c1) noexcept
            : b0 (doubles (c0.b0, c1.b0)),
              b1 (doubles (c0.b1, c1.b1)),
              b2 (doubles (c0.b2, c1.b2)),
              a1 (doubles (c0.a1, c1.a1)),
              a2 (doubles (c0.a2, c1.a2)),
              s1 (doubles (c0.s1, c1.s1)),
              s2 (doubles (c0.s2, c1.s2))
        {
        }

        Doubles process (Doubles in) noexcept
        {
            const Doubles out = b0 * in + s1;
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            return out;
        }

        // The memories back into the scalar sections.
        void storeState (Biquad& c0, Biquad& c1) const noexcept
        {
            c0.s1 = lane0 (s1);
            c1.s1 = lane1 (s1);
            c0.s2 = lane0 (s2);
            c1.s2 = lane1 (s2);
        }
    };
}
