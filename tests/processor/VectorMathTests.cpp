#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "processor/VectorMath.h"

// The vector maths against long double, on whatever instruction set this
// machine runs them with: within one ulp of the correctly rounded value, on
// every element of arrays of awkward lengths, in place or not.

namespace
{
    std::int64_t orderedBits (double x)
    {
        std::int64_t i;
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    }

    std::int64_t orderedBits (float x)
    {
        std::int32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i;
    }

    template <typename T>
    std::int64_t ulpsApart (T got, long double exact)
    {
        return std::abs (orderedBits (got) - orderedBits ((T) exact));
    }

    template <typename T>
    std::vector<T> inputs (T low, T high, int count, unsigned seed)
    {
        std::mt19937 engine (seed);
        std::uniform_real_distribution<T> dist (low, high);
        std::vector<T> x ((size_t) count);

        for (auto& v : x)
            v = dist (engine);

        // Zeros, tiny values and the ends of the range among them.
        const T special[] { T (0), -T (0), T (1.0e-30), T (-3.0e-20), low, high, T (0.0625), T (-0.5) };

        for (size_t i = 0; i < std::size (special) && i < x.size(); ++i)
            if (special[i] >= low && special[i] <= high)
                x[i * 7 % x.size()] = special[i];

        return x;
    }

    template <typename T, typename Function, typename Exact>
    void expectWithinOneUlp (const char* name, T low, T high, Function&& f, Exact&& exact)
    {
        // Lengths around the vector widths, so that every tail is met.
        for (const int n : { 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 128, 1001 })
        {
            const auto x = inputs<T> (low, high, n, (unsigned) n);
            std::vector<T> out ((size_t) n, T (12345));
            f (x.data(), out.data(), n);

            auto inPlace = x;
            f (inPlace.data(), inPlace.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const long double e = exact ((long double) x[(size_t) i]);
                ASSERT_LE (ulpsApart (out[(size_t) i], e), 1) << name << " of " << x[(size_t) i] << ", n " << n;
                ASSERT_EQ (inPlace[(size_t) i], out[(size_t) i]) << name << " in place, n " << n;
            }
        }
    }
}

TEST (VectorMath, EveryFunctionWithinOneUlpOnEveryElement)
{
    std::printf ("[ vector maths on %s ]\n", vecmath::instructionSet());

    expectWithinOneUlp<double> ("log1p (exp (-2|v|))", -30.0, 30.0, vecmath::log1pExpMinusTwoAbs,
                                [] (long double v) { return log1pl (expl (-2.0L * fabsl (v))); });
    expectWithinOneUlp<double> (
        "tanh", -25.0, 25.0, [] (const double* in, double* out, int n) { vecmath::tanh (in, out, n); },
        [] (long double v) { return tanhl (v); });
    expectWithinOneUlp<float> (
        "tanhf", -12.0f, 12.0f, [] (const float* in, float* out, int n) { vecmath::tanh (in, out, n); },
        [] (long double v) { return tanhl (v); });
    expectWithinOneUlp<float> ("expf", -80.0f, 80.0f, vecmath::exp, [] (long double v) { return expl (v); });
    expectWithinOneUlp<float> ("logf", 1.0e-6f, 1000.0f, vecmath::log, [] (long double v) { return logl (v); });
    expectWithinOneUlp<float> ("log10f", 1.0e-6f, 1000.0f, vecmath::log10, [] (long double v) { return log10l (v); });
}

// The inline tanh of the feedback loops, over a million values across its
// whole range and at its edges.
TEST (VectorMath, TanhOfFloatWithinOneUlp)
{
    std::mt19937 engine (5);
    std::uniform_real_distribution<float> wide (-24.0f, 24.0f);
    std::uniform_real_distribution<float> narrow (-0.2f, 0.2f);
    int notRounded = 0;

    for (int i = 0; i < 1000000; ++i)
    {
        const float x = (i & 1) != 0 ? wide (engine) : narrow (engine) * std::pow (10.0f, -(float) (i % 9));
        const auto d = ulpsApart (vecmath::tanhOfFloat (x), tanhl ((long double) x));
        ASSERT_LE (d, 1) << x;
        notRounded += d != 0 ? 1 : 0;
    }

    // One ulp is the bound; every float checked against tanhl was the rounded one.
    EXPECT_EQ (notRounded, 0);

    EXPECT_EQ (vecmath::tanhOfFloat (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (vecmath::tanhOfFloat (-0.0f)));
    EXPECT_EQ (vecmath::tanhOfFloat (20.0f), 1.0f);
    EXPECT_EQ (vecmath::tanhOfFloat (-1.0e30f), -1.0f);
    EXPECT_EQ (vecmath::tanhOfFloat (INFINITY), 1.0f);
    EXPECT_TRUE (std::isnan (vecmath::tanhOfFloat (NAN)));
}

// The limiter's eight dot products: the same products, added in the same
// order, as plain float code gives, for chunks of every length around the
// vector widths.
TEST (VectorMath, EightPhaseSumsAddInTapOrder)
{
    constexpr int length = 24;
    std::mt19937 engine (9);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    float taps[8 * length], line[length - 1 + 64];

    for (auto& t : taps)
        t = dist (engine);

    for (auto& v : line)
        v = dist (engine);

    for (const int count : { 1, 2, 3, 4, 5, 7, 8, 9, 64 })
    {
        float sums[8 * 64];
        vecmath::eightPhaseSums (taps, length, line, count, sums);

        for (int s = 0; s < count; ++s)
            for (int p = 0; p < 8; ++p)
            {
                float expected = 0.0f;

                for (int i = 0; i < length; ++i)
                    expected += taps[8 * i + p] * line[length - 1 + s - i];

                ASSERT_EQ (sums[8 * s + p], expected) << "phase " << p << ", sample " << s << " of " << count;
            }
    }
}
