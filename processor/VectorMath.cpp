/*
 * Picks one set of array kernels, plain C++, AVX2 or AVX-512, as the program loads and sends the
 * public vecmath calls through it. choose() fills a constant table of function pointers during
 * static initialisation, and the public functions forward their arguments to its entries. They
 * must not be called from a static initialiser that may run earlier, when those pointers are still
 * null. Afterwards the table is only read, so threads share it without locking.
 */
#include "processor/VectorMath.h"
#include "processor/VectorMathKernels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
    // The exp's argument is never positive, so no large input overflows it. log1p keeps results
    // that adding to 1 would lose: at 20 the exp is about 4e-18, and 1 + 4e-18 rounds to 1, whose
    // log is 0.
    void log1pExpMinusTwoAbsScalar (const double* in, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::log1p (std::exp (-2.0 * std::abs (in[i])));
    }

    template <typename T, T (*f) (T)>
    void mapScalar (const T* in, T* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = f (in[i]);
    }

    void differenceQuotientsScalar (const double* x, const double* f, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double d = x[i + 1] - x[i];
            out[i] = d * 0.5 + (f[i + 1] - f[i]) / d;
        }
    }

    // g is log (cosh (1.5 u)) / 2.25, written so that cosh cannot overflow. For u = 2, a = 3 and g
    // = (3 + 0.00248 - 0.69315) / 2.25, about 1.0264.
    void adaaIntegralsScalar (const float* in, double* u, double* g, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            u[i] = in[i];
            const double a = std::abs (1.5 * u[i]);
            g[i] = (a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453) / 2.25;
        }
    }

    // Each value is paired with the next one of its own channel: with stride 2, out[0] uses u[0]
    // and u[2]. The result is one flag for the whole call, so the caller has to find the affected
    // entries itself.
    bool adaaQuotientsScalar (const double* u, const double* g, float* out, int n, int stride) noexcept
    {
        bool tiny = false;

        for (int i = 0; i < n; ++i)
        {
            const double d = u[i + stride] - u[i];
            out[i] = (float) (d * 0.5 + (g[i + stride] - g[i]) / d);
            // The negated comparison also catches a NaN difference, which a plain "at most" test
            // would miss.
            tiny |= ! (std::abs (d) > 0.000001);
        }

        return tiny;
    }

    void eightPhaseSumsScalar (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            float acc[8] {};
            // line holds length - 1 older samples before the first position's own, so length - 1 +
            // count in all. With length 3 and s = 0, newest is line + 2 and the taps' rows meet
            // line[2], line[1] and line[0].
            const float* newest = line + length - 1 + s;

            for (int i = 0; i < length; ++i)
                for (int p = 0; p < 8; ++p)
                    acc[p] += taps[8 * i + p] * newest[-i];

            for (int p = 0; p < 8; ++p)
                sums[8 * s + p] = acc[p];
        }
    }

    // The std functions are overloaded; these wrappers give mapScalar one function of exactly the
    // type its template argument needs.
    double tanhD (double x) { return std::tanh (x); }
    float tanhF (float x) { return std::tanh (x); }
    float expF (float x) { return std::exp (x); }
    float logF (float x) { return std::log (x); }
    float log10F (float x) { return std::log10 (x); }

    // Both initialisers fill this by position. The four float functions share one type, so
    // swapping two of them in one place still compiles and silently computes the wrong function.
    struct Table
    {
        const char* name;
        void (*log1pExpMinusTwoAbs) (const double*, double*, int) noexcept;
        void (*tanhDouble) (const double*, double*, int) noexcept;
        void (*tanhFloat) (const float*, float*, int) noexcept;
        void (*expFloat) (const float*, float*, int) noexcept;
        void (*logFloat) (const float*, float*, int) noexcept;
        void (*log10Float) (const float*, float*, int) noexcept;
        void (*differenceQuotients) (const double*, const double*, double*, int) noexcept;
        void (*adaaIntegrals) (const float*, double*, double*, int) noexcept;
        bool (*adaaQuotients) (const double*, const double*, float*, int, int) noexcept;
        void (*eightPhaseSums) (const float*, int, const float*, int, float*) noexcept;
    };

    constexpr Table scalarTable { "scalar",
                                  log1pExpMinusTwoAbsScalar,
                                  mapScalar<double, tanhD>,
                                  mapScalar<float, tanhF>,
                                  mapScalar<float, expF>,
                                  mapScalar<float, logF>,
                                  mapScalar<float, log10F>,
                                  differenceQuotientsScalar,
                                  adaaIntegralsScalar,
                                  adaaQuotientsScalar,
                                  eightPhaseSumsScalar };

#define CORVANE_VECMATH_TABLE(ns)                                                                                      \
    Table                                                                                                              \
    {                                                                                                                  \
#ns, vecmath::ns::log1pExpMinusTwoAbs, vecmath::ns::tanhDouble, vecmath::ns::tanhFloat, vecmath::ns::expFloat, \
            vecmath::ns::logFloat, vecmath::ns::log10Float, vecmath::ns::differenceQuotients,                          \
            vecmath::ns::adaaIntegrals, vecmath::ns::adaaQuotients, vecmath::ns::eightPhaseSums                        \
    }

    // The widest the processor runs; CORVANE_VECTOR_MATH=avx2 or =scalar asks
    // for less (to compare the paths).
    Table choose() noexcept
    {
        // The table is built during static initialisation, so the processor data is set up before
        // the queries below read it.
        __builtin_cpu_init();
        const char* wanted = std::getenv ("CORVANE_VECTOR_MATH");
        // Unset, empty and "avx512" all mean the widest. Any other value but "avx2", a misspelt
        // one included, ends at the scalar table.
        const bool widest = wanted == nullptr || *wanted == 0 || std::strcmp (wanted, "avx512") == 0;
        // widest is true for a null pointer, so strcmp is not reached with one.
        const bool upToAvx2 = widest || std::strcmp (wanted, "avx2") == 0;

        if (widest && __builtin_cpu_supports ("avx512f"))
            return CORVANE_VECMATH_TABLE (avx512);

        // Both features are required because the compiler may use either anywhere in that kernel
        // file.
        if (upToAvx2 && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return CORVANE_VECMATH_TABLE (avx2);

        return scalarTable;
    }

    const Table table = choose();
}

namespace vecmath
{
    void log1pExpMinusTwoAbs (const double* v, double* out, int n) noexcept { table.log1pExpMinusTwoAbs (v, out, n); }
    void tanh (const double* in, double* out, int n) noexcept { table.tanhDouble (in, out, n); }
    void tanh (const float* in, float* out, int n) noexcept { table.tanhFloat (in, out, n); }
    void exp (const float* in, float* out, int n) noexcept { table.expFloat (in, out, n); }
    void log (const float* in, float* out, int n) noexcept { table.logFloat (in, out, n); }
    void log10 (const float* in, float* out, int n) noexcept { table.log10Float (in, out, n); }
    void differenceQuotients (const double* x, const double* f, double* out, int n) noexcept
    {
        table.differenceQuotients (x, f, out, n);
    }

    void adaaIntegrals (const float* in, double* u, double* g, int n) noexcept { table.adaaIntegrals (in, u, g, n); }

    bool adaaQuotients (const double* u, const double* g, float* out, int n, int stride) noexcept
    {
        return table.adaaQuotients (u, g, out, n, stride);
    }

    void eightPhaseSums (const float* taps, int length, const float* line, int count, float* sums) noexcept
    {
        table.eightPhaseSums (taps, length, line, count, sums);
    }

    const char* instructionSet() noexcept { return table.name; }
}
