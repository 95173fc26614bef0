/*
 * Feeds the same seeded random signal to the scalar filter sections and to their two-lane
 * counterparts, and demands identical bits after each sample or chunk. The scalar sections advance
 * alongside as the reference, so their memories at the end are also what the two-lane forms must
 * hand back. Starting memories and coefficients differ between lanes or sections, and huge samples
 * are mixed in at intervals. The last test covers the small lane helpers with hand-picked values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "processor/TwoLane.h"

// The two-lane forms against the scalar code they stand in for: the same
// bits, lane by lane, or a stage that uses them would no longer sound as the
// scalar loop did.

namespace
{
    // Compares memory because == would take -0.0 and 0.0 as equal and would never accept a NaN,
    // even against the same NaN.
    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
}

TEST (TwoLane, BiquadPairMatchesTwoScalarSectionsBitForBit)
{
    Biquad left, right;
    left.designHighPass (25.0f, 192000.0, 0.7071067811865476);
    right.designHighPass (180.0f, 96000.0, 1.30656296);

    // Different memories per lane, so that a swapped lane shows.
    left.s1 = 0.25;
    right.s2 = -0.125;

    // Built while both sections still hold their starting memories; from here on the loop advances
    // left and right as the reference.
    twolane::BiquadPair pair (left, right);
    std::mt19937 engine (7);
    std::uniform_real_distribution<double> signal (-1.0, 1.0);

    for (int i = 0; i < 4096; ++i)
    {
        // At i = 0, 97, 194 and so on the right lane alone gets a huge value, so anything leaking
        // into the left lane would show.
        const double a = signal (engine), b = i % 97 == 0 ? 3.0e30 : signal (engine);
        const auto out = pair.process (twolane::doubles (a, b));
        // The scalar process call moves its section on, so it has to run exactly once per sample.
        // Stopping at the first mismatch keeps later ones, which would only follow from it, out of
        // the log.
        ASSERT_TRUE (sameBits (twolane::lane0 (out), left.process (a))) << "sample " << i;
        ASSERT_TRUE (sameBits (twolane::lane1 (out), right.process (b))) << "sample " << i;
    }

    Biquad storedLeft = left, storedRight = right;
    // Zeroed so that storeState has to write all four memories; the copies would otherwise already
    // hold the right answer.
    storedLeft.s1 = storedLeft.s2 = storedRight.s1 = storedRight.s2 = 0.0;
    pair.storeState (storedLeft, storedRight);
    EXPECT_TRUE (sameBits (storedLeft.s1, left.s1) && sameBits (storedLeft.s2, left.s2));
    EXPECT_TRUE (sameBits (storedRight.s1, right.s1) && sameBits (storedRight.s2, right.s2));
}

// Every short length (the lead-in and drain without the pair loop) and
// longer ones, continuing across calls as a stage's chunks do.
TEST (TwoLane, CascadeMatchesTwoScalarSectionsInSeriesBitForBit)
{
    Biquad first, second;
    first.designHighPass (120.0f, 192000.0, 0.5411961);
    second.designHighPass (310.0f, 96000.0, 1.30656296);
    first.s2 = 0.0625;   // memories of their own, so that a mix-up shows
    second.s1 = -0.5;
    // Copied after the memories are set, so that both sides start from the same state.
    Biquad modelFirst = first, modelSecond = second;

    std::mt19937 engine (11);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);
    // Counts on across the chunks, so the large samples at multiples of 61 fall at changing places
    // within a chunk.
    int sample = 0;

    for (int n : { 0, 1, 2, 3, 4, 5, 1, 2, 17, 256, 3, 1000 })
    {
        // With n = 0 both vectors are empty and the model does not move, so the memory checks
        // below demand that the cascade leaves its sections alone too.
        std::vector<float> x ((size_t) n), expected ((size_t) n);

        for (int i = 0; i < n; ++i, ++sample)
        {
            x[(size_t) i] = sample % 61 == 0 ? 1.0e30f : signal (engine);
            // The value passed from the first section to the second is rounded to float. A cascade
            // that carried the double across would differ in the low bits.
            expected[(size_t) i] = (float) modelSecond.process (
                (double) (float) modelFirst.process ((double) x[(size_t) i]));
        }

        twolane::cascadeInPlace (first, second, x.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (sameBits (x[(size_t) i], expected[(size_t) i])) << "length " << n << ", sample " << i;

        ASSERT_TRUE (sameBits (first.s1, modelFirst.s1) && sameBits (first.s2, modelFirst.s2)) << "length " << n;
        ASSERT_TRUE (sameBits (second.s1, modelSecond.s1) && sameBits (second.s2, modelSecond.s2)) << "length " << n;
    }
}

// The direct-form-I pairs against DirectFormIState and WideDirectFormIState:
// Glue's shelves and low peak, each channel with its own coefficients.
template <typename Pair, typename State>
void expectDirectFormIPairAsScalar()
{
    FloatBiquad left, right;
    designHighShelf (left, 2.0f, 4000.0f, 176400.0);
    designHighShelf (right, 0.5f, 3000.0f, 192000.0);
    State scalarLeft, scalarRight;
    scalarLeft.y1 = 0.25f;
    scalarRight.x2 = -0.5f;

    Pair pair (left, right, scalarLeft, scalarRight);
    std::mt19937 engine (11);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

    for (int i = 0; i < 4096; ++i)
    {
        const float a = signal (engine), b = i % 89 == 0 ? 1.0e30f : signal (engine);
        const auto out = pair.process (twolane::floats (a, b));
        ASSERT_TRUE (sameBits (twolane::lane0 (out), scalarLeft.process (left, a))) << "sample " << i;
        ASSERT_TRUE (sameBits (twolane::lane1 (out), scalarRight.process (right, b))) << "sample " << i;
    }

    State storedLeft, storedRight;
    pair.storeState (storedLeft, storedRight);

    // The list holds copies of both channels as (stored, scalar), so one check of the four
    // memories serves left and right.
    for (const auto& [stored, scalar] : { std::pair (storedLeft, scalarLeft), std::pair (storedRight, scalarRight) })
        EXPECT_TRUE (sameBits (stored.x1, scalar.x1) && sameBits (stored.x2, scalar.x2)
                     && sameBits (stored.y1, scalar.y1) && sameBits (stored.y2, scalar.y2));
}

TEST (TwoLane, DirectFormIPairsMatchTheScalarSectionsBitForBit)
{
    expectDirectFormIPairAsScalar<twolane::DirectFormIPair, DirectFormIState>();
    expectDirectFormIPairAsScalar<twolane::WideDirectFormIPair, WideDirectFormIState>();
}

TEST (TwoLane, LanesAbsSelectAndConversionsAsScalar)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float a, b;
    };

    // The cases bring both signed zeros, a NaN in either lane, a subnormal (1.0e-40f) and a value
    // close to the largest float.
    for (const Case c : { Case { 0.5f, -0.25f }, Case { -0.0f, 0.0f }, Case { nan, 1.0f }, Case { 1.0f, nan },
                          Case { 1.0e-40f, -3.4e38f } })
    {
        const auto v = twolane::floats (c.a, c.b);
        EXPECT_TRUE (sameBits (twolane::lane0 (twolane::abs (v)), std::abs (c.a)));
        EXPECT_TRUE (sameBits (twolane::lane1 (twolane::abs (v)), std::abs (c.b)));

        // The second operand is v with its lanes swapped, so lane 0 asks a > b and lane 1 asks b >
        // a. For 0.5 and -0.25 that gives 1 and 2; a NaN or two equal zeros make both comparisons
        // false and give 2 in both lanes.
        const auto chosen = twolane::selectGreater (v, twolane::floats (c.b, c.a), twolane::floats (1.0f),
                                                    twolane::floats (2.0f));
        EXPECT_EQ (twolane::lane0 (chosen), c.a > c.b ? 1.0f : 2.0f);
        EXPECT_EQ (twolane::lane1 (chosen), c.b > c.a ? 1.0f : 2.0f);

        const auto wide = twolane::widen (v);
        EXPECT_TRUE (sameBits (twolane::lane0 (wide), (double) c.a) || std::isnan (c.a));
        EXPECT_TRUE (sameBits (twolane::lane1 (wide), (double) c.b) || std::isnan (c.b));

        // The factors produce doubles that mostly have no exact float, such as 1.0 / 3.0, so
        // narrow must round as the cast does.
        const double x = (double) c.a * 1.0000001, y = (double) c.b / 3.0;
        const auto narrow = twolane::narrow (twolane::doubles (x, y));
        EXPECT_TRUE (sameBits (twolane::lane0 (narrow), (float) x) || std::isnan (x));
        EXPECT_TRUE (sameBits (twolane::lane1 (narrow), (float) y) || std::isnan (y));

        // No case contains 9, so a lane that store failed to write would be noticed.
        float out0 = 9.0f, out1 = 9.0f;
        twolane::store (twolane::load (&c.a, &c.b, 0), &out0, &out1, 0);
        EXPECT_TRUE (sameBits (out0, c.a) && sameBits (out1, c.b));
    }
}
