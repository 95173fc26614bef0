#pragma once

#include <emmintrin.h>

#include "processor/Biquad.h"
#include "processor/VectorMath.h"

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

    // Two interleaved channels (channel 0, channel 1, channel 0, ...) from p.
    inline Floats loadPair (const float* p) noexcept
    {
        return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p));
    }

    inline void storePair (float* p, Floats v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    inline Doubles loadPair (const double* p) noexcept { return _mm_loadu_pd (p); }
    inline void storePair (double* p, Doubles v) noexcept { _mm_storeu_pd (p, v); }

    // n samples of two channels interleaved into out (2 n values), and back.
    inline void interleave (const float* c0, const float* c1, float* out, int n) noexcept
    {
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const Floats a = _mm_loadu_ps (c0 + i), b = _mm_loadu_ps (c1 + i);
            _mm_storeu_ps (out + 2 * i, _mm_unpacklo_ps (a, b));
            _mm_storeu_ps (out + 2 * i + 4, _mm_unpackhi_ps (a, b));
        }

        for (; i < n; ++i)
        {
            out[2 * i] = c0[i];
            out[2 * i + 1] = c1[i];
        }
    }

    inline void deinterleave (const float* in, float* c0, float* c1, int n) noexcept
    {
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const Floats lo = _mm_loadu_ps (in + 2 * i), hi = _mm_loadu_ps (in + 2 * i + 4);
            _mm_storeu_ps (c0 + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (c1 + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        for (; i < n; ++i)
        {
            c0[i] = in[2 * i];
            c1[i] = in[2 * i + 1];
        }
    }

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

    // The continued fraction's coefficients, each twice.
    alignas (16) inline constexpr double tanhFractionPairs[16][2] {
#define CORVANE_PAIR(i) { vecmath::tanhFractionCoefficients[i], vecmath::tanhFractionCoefficients[i] }
        CORVANE_PAIR (0),  CORVANE_PAIR (1),  CORVANE_PAIR (2),  CORVANE_PAIR (3),
        CORVANE_PAIR (4),  CORVANE_PAIR (5),  CORVANE_PAIR (6),  CORVANE_PAIR (7),
        CORVANE_PAIR (8),  CORVANE_PAIR (9),  CORVANE_PAIR (10), CORVANE_PAIR (11),
        CORVANE_PAIR (12), CORVANE_PAIR (13), CORVANE_PAIR (14), CORVANE_PAIR (15),
#undef CORVANE_PAIR
    };

    // vecmath::tanhOfFloat of each lane: the continued fraction for both at
    // once where both are below 5 in magnitude, as nearly always.
    inline Floats tanhOfFloat (Floats x) noexcept
    {
        if ((_mm_movemask_ps (_mm_cmplt_ps (abs (x), floats (5.0f))) & 3) == 3)
        {
            // The coefficients are read as whole vectors from a table whose
            // address the compiler cannot see through; left to itself it
            // builds each from its scalar, two instructions per use.
            const double* pairs = &tanhFractionPairs[0][0];
            asm("" : "+r"(pairs));
            return narrow (
                vecmath::tanhContinuedFraction (widen (x), [pairs] (int i) { return _mm_load_pd (pairs + 2 * i); }));
        }

        return floats (vecmath::tanhOfFloat (lane0 (x)), vecmath::tanhOfFloat (lane1 (x)));
    }

    // Lanes of floats or of doubles: two values into them (each converted as a
    // cast does), a float pair into them and back.
    struct FloatLanes
    {
        using Vector = Floats;
        static Vector pair (double c0, double c1) noexcept { return floats ((float) c0, (float) c1); }
        static Vector from (Floats v) noexcept { return v; }
        static Floats toFloats (Vector v) noexcept { return v; }
    };

    struct DoubleLanes
    {
        using Vector = Doubles;
        static Vector pair (double c0, double c1) noexcept { return doubles (c0, c1); }
        static Vector from (Floats v) noexcept { return widen (v); }
        static Floats toFloats (Vector v) noexcept { return narrow (v); }
    };

    // The coefficients of two channels' second-order sections.
    template <typename Lanes>
    struct SectionCoefficients
    {
        using V = typename Lanes::Vector;
        V b0, b1, b2, a1, a2;

        template <typename Section>
        SectionCoefficients (const Section& c0, const Section& c1) noexcept
            : b0 (Lanes::pair (c0.b0, c1.b0)),
              b1 (Lanes::pair (c0.b1, c1.b1)),
              b2 (Lanes::pair (c0.b2, c1.b2)),
              a1 (Lanes::pair (c0.a1, c1.a1)),
              a2 (Lanes::pair (c0.a2, c1.a2))
        {
        }
    };

    // Two channels of the double-precision section (transposed direct form II),
    // with each channel's own coefficients.
    struct BiquadPair : SectionCoefficients<DoubleLanes>
    {
        Doubles s1, s2;

        BiquadPair (const Biquad& c0, const Biquad& c1) noexcept
            : SectionCoefficients (c0, c1),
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

    // Two sections in series over one float signal, each output rounded to
    // float as the scalar code's casts do: for every sample,
    //   x = (float) second.process ((double) (float) first.process ((double) x)).
    // Lane 0 runs the first section on sample i while lane 1 runs the second
    // on sample i - 2, whose input the first gave two steps before: the two
    // recursions in one register, the handover off their critical paths.
    inline void cascadeInPlace (Biquad& first, Biquad& second, float* x, int n) noexcept
    {
        // The first section's first samples alone; their outputs wait for the second.
        const int lead = n < 2 ? n : 2;
        double waiting[2] {};

        for (int k = 0; k < lead; ++k)
            waiting[k] = (double) (float) first.process ((double) x[k]);

        if (n > 2)
        {
            BiquadPair pair (first, second);
            Doubles older = doubles (waiting[0]), old = doubles (waiting[1]);

            for (int i = 2; i < n; ++i)
            {
                const Doubles out = pair.process (_mm_unpacklo_pd (_mm_set_sd ((double) x[i]), older));
                const Floats rounded = narrow (out);
                older = old;
                old = widen (rounded);
                x[i - 2] = lane1 (rounded);
            }

            pair.storeState (first, second);
            waiting[0] = lane0 (older);
            waiting[1] = lane0 (old);
        }

        for (int k = 0; k < lead; ++k)
            x[n - lead + k] = (float) second.process (waiting[k]);
    }

    // Two channels of a direct-form-I section with single-precision
    // coefficients and input, its memories and arithmetic in float lanes or
    // (as WideDirectFormIState) in double lanes.
    template <typename Lanes, typename State>
    struct DirectFormIPairOf : SectionCoefficients<Lanes>
    {
        using V = typename Lanes::Vector;
        using SectionCoefficients<Lanes>::b0, SectionCoefficients<Lanes>::b1, SectionCoefficients<Lanes>::b2,
            SectionCoefficients<Lanes>::a1, SectionCoefficients<Lanes>::a2;
        V x1, x2, y1, y2;

        DirectFormIPairOf (const FloatBiquad& c0, const FloatBiquad& c1, const State& s0, const State& s1) noexcept
            : SectionCoefficients<Lanes> (c0, c1),
              x1 (Lanes::pair (s0.x1, s1.x1)),
              x2 (Lanes::pair (s0.x2, s1.x2)),
              y1 (Lanes::pair (s0.y1, s1.y1)),
              y2 (Lanes::pair (s0.y2, s1.y2))
        {
        }

        Floats process (Floats in) noexcept
        {
            const V x = Lanes::from (in);
            const V out = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = out;
            return Lanes::toFloats (out);
        }

        void storeState (State& s0, State& s1) const noexcept
        {
            s0 = { lane0 (x1), lane0 (x2), lane0 (y1), lane0 (y2) };
            s1 = { lane1 (x1), lane1 (x2), lane1 (y1), lane1 (y2) };
        }
    };

    using DirectFormIPair = DirectFormIPairOf<FloatLanes, DirectFormIState>;
    using WideDirectFormIPair = DirectFormIPairOf<DoubleLanes, WideDirectFormIState>;
}
