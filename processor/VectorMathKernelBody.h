// The kernels every wide instruction set shares, written once; the including
// file defines, for its own instruction set:
//   CORVANE_VM_NS              the namespace under vecmath
//   CORVANE_VM_WIDTH           doubles per vector (as many floats go in and out)
//   CORVANE_VM_D, CORVANE_VM_F the vector of doubles and the vector of as many floats
//   CORVANE_VM_PD(op)          the double intrinsic for op (loadu, storeu, add, ...)
//   CORVANE_VM_LOADF, CORVANE_VM_STOREF, CORVANE_VM_WIDEN, CORVANE_VM_NARROW
//   CORVANE_VM_ABS(x)          |x| of a vector of doubles
//   CORVANE_VM_SLEEF(f)        SLEEF's double-precision f, within one ulp
//   CORVANE_VM_ALL_LESS(a, b)  whether every lane of a is below b's (false for a NaN)
//   CORVANE_VM_SELECT_BELOW(v, l, a, b)  a where v is below l, else b
// No header guard: each kernel file includes it once.

// The float functions work in double precision and round once at the end,
// so that their results are nearly always the correctly rounded floats, as
// the C library's expf and logf give.
#define CORVANE_VM_FLOAT_FUNCTION(name, f)                                                                \
    void name (const float* in, float* out, int n) noexcept                                               \
    {                                                                                                     \
        CORVANE_VECMATH_LOOP (float, CORVANE_VM_WIDTH, CORVANE_VM_F, CORVANE_VM_LOADF, CORVANE_VM_STOREF, \
                              CORVANE_VM_NARROW (CORVANE_VM_SLEEF (f) (CORVANE_VM_WIDEN (x))));           \
    }                                                                                                     \
    static_assert (true, "a use of the macro ends with a semicolon")

// Only data and templates from it: no inline function of it is compiled here.
#include "processor/VectorMath.h"

namespace vecmath::CORVANE_VM_NS
{
    void log1pExpMinusTwoAbs (const double* in, double* out, int n) noexcept
    {
        const CORVANE_VM_D minusTwo = CORVANE_VM_PD (set1) (-2.0);
        CORVANE_VECMATH_LOOP (double, CORVANE_VM_WIDTH, CORVANE_VM_D, CORVANE_VM_PD (loadu), CORVANE_VM_PD (storeu),
                              CORVANE_VM_SLEEF (log1p) (
                                  CORVANE_VM_SLEEF (exp) (CORVANE_VM_PD (mul) (minusTwo, CORVANE_VM_ABS (x)))));
    }

    void tanhDouble (const double* in, double* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (double, CORVANE_VM_WIDTH, CORVANE_VM_D, CORVANE_VM_PD (loadu), CORVANE_VM_PD (storeu),
                              CORVANE_VM_SLEEF (tanh) (x));
    }

    // tanh of widened floats, to be rounded to float. Below 5 in magnitude the
    // continued fraction of vecmath::tanhOfFloat at a fraction of the
    // library's cost: rounded, it gives the same float as the library's tanh
    // for every float (checked over all of them, on both instruction sets).
    inline CORVANE_VM_D tanhOfWidened (CORVANE_VM_D x) noexcept
    {
        const CORVANE_VM_D fraction = tanhContinuedFraction (x, [] (int i) {
            return CORVANE_VM_PD (set1) (tanhFractionCoefficients[i]);
        });
        const CORVANE_VM_D magnitude = CORVANE_VM_ABS (x);

        if (CORVANE_VM_ALL_LESS (magnitude, CORVANE_VM_PD (set1) (5.0)))
            return fraction;

        return CORVANE_VM_SELECT_BELOW (magnitude, 5.0, fraction, CORVANE_VM_SLEEF (tanh) (x));
    }

    void tanhFloat (const float* in, float* out, int n) noexcept
    {
        CORVANE_VECMATH_LOOP (float, CORVANE_VM_WIDTH, CORVANE_VM_F, CORVANE_VM_LOADF, CORVANE_VM_STOREF,
                              CORVANE_VM_NARROW (tanhOfWidened (CORVANE_VM_WIDEN (x))));
    }

    CORVANE_VM_FLOAT_FUNCTION (expFloat, exp);
    CORVANE_VM_FLOAT_FUNCTION (logFloat, log);
    CORVANE_VM_FLOAT_FUNCTION (log10Float, log10);

    void adaaIntegrals (const float* in, double* u, double* g, int n) noexcept
    {
        const CORVANE_VM_D oneAndHalf = CORVANE_VM_PD (set1) (1.5), minusTwo = CORVANE_VM_PD (set1) (-2.0);
        const CORVANE_VM_D ln2 = CORVANE_VM_PD (set1) (0.6931471805599453), scale = CORVANE_VM_PD (set1) (2.25);

        const auto integrals = [&] (CORVANE_VM_D x) {
            const CORVANE_VM_D a = CORVANE_VM_ABS (CORVANE_VM_PD (mul) (oneAndHalf, x));
            const CORVANE_VM_D softplus = CORVANE_VM_SLEEF (log1p) (
                CORVANE_VM_SLEEF (exp) (CORVANE_VM_PD (mul) (minusTwo, a)));
            return CORVANE_VM_PD (div) (CORVANE_VM_PD (sub) (CORVANE_VM_PD (add) (a, softplus), ln2), scale);
        };

        int i = 0;

        for (; i + CORVANE_VM_WIDTH <= n; i += CORVANE_VM_WIDTH)
        {
            const CORVANE_VM_D x = CORVANE_VM_WIDEN (CORVANE_VM_LOADF (in + i));
            CORVANE_VM_PD (storeu) (u + i, x);
            CORVANE_VM_PD (storeu) (g + i, integrals (x));
        }

        if (i < n)
        {
            float padded[CORVANE_VM_WIDTH] {};
            double wideU[CORVANE_VM_WIDTH], wideG[CORVANE_VM_WIDTH];

            for (int j = 0; j < n - i; ++j)
                padded[j] = in[i + j];

            const CORVANE_VM_D x = CORVANE_VM_WIDEN (CORVANE_VM_LOADF (padded));
            CORVANE_VM_PD (storeu) (wideU, x);
            CORVANE_VM_PD (storeu) (wideG, integrals (x));

            for (int j = 0; j < n - i; ++j)
            {
                u[i + j] = wideU[j];
                g[i + j] = wideG[j];
            }
        }
    }

    bool adaaQuotients (const double* u, const double* g, float* out, int n, int stride) noexcept
    {
        const CORVANE_VM_D half = CORVANE_VM_PD (set1) (0.5), tiny = CORVANE_VM_PD (set1) (0.000001);
        bool someTiny = false;
        int i = 0;

        for (; i + CORVANE_VM_WIDTH <= n; i += CORVANE_VM_WIDTH)
        {
            const CORVANE_VM_D d = CORVANE_VM_PD (sub) (CORVANE_VM_PD (loadu) (u + i + stride),
                                                        CORVANE_VM_PD (loadu) (u + i));
            const CORVANE_VM_D q = CORVANE_VM_PD (
                div) (CORVANE_VM_PD (sub) (CORVANE_VM_PD (loadu) (g + i + stride), CORVANE_VM_PD (loadu) (g + i)), d);
            CORVANE_VM_STOREF (out + i, CORVANE_VM_NARROW (CORVANE_VM_PD (add) (CORVANE_VM_PD (mul) (d, half), q)));
            someTiny |= ! CORVANE_VM_ALL_LESS (tiny, CORVANE_VM_ABS (d));
        }

        for (; i < n; ++i)
        {
            const double d = u[i + stride] - u[i];
            out[i] = (float) (d * 0.5 + (g[i + stride] - g[i]) / d);
            someTiny |= ! (d > 0.000001 || d < -0.000001);
        }

        return someTiny;
    }

    void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept
    {
        const CORVANE_VM_D half = CORVANE_VM_PD (set1) (0.5);
        int i = 0;

        for (; i + CORVANE_VM_WIDTH <= n; i += CORVANE_VM_WIDTH)
        {
            const CORVANE_VM_D d = CORVANE_VM_PD (sub) (CORVANE_VM_PD (loadu) (x + i + 1),
                                                        CORVANE_VM_PD (loadu) (x + i));
            const CORVANE_VM_D q = CORVANE_VM_PD (
                div) (CORVANE_VM_PD (sub) (CORVANE_VM_PD (loadu) (f + i + 1), CORVANE_VM_PD (loadu) (f + i)), d);
            CORVANE_VM_PD (storeu) (out + i, CORVANE_VM_PD (add) (CORVANE_VM_PD (mul) (d, half), q));
        }

        for (; i < n; ++i)
        {
            const double d = x[i + 1] - x[i];
            out[i] = d * 0.5 + (f[i + 1] - f[i]) / d;
        }
    }
}

#undef CORVANE_VM_FLOAT_FUNCTION
