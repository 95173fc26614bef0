/*
 * Tests how SampleRingReader turns a write index, a publication counter and an optional expected
 * count into the span of ring samples to show. The reader keeps state between looks, so the order
 * of calls matters, and its first valid look only records the position. A table pins down single
 * decisions with exact spans, two tests check the pending count and its average, and a randomised
 * run compares copied samples with a full record of what was written. Everything runs on one
 * thread, which makes the outcomes repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "processor/ScopeRing.h"
#include "rack_ui/SampleRingReader.h"

namespace
{
    constexpr int N = scopeRingSize;
    // A negative expectation means the reader gets no sample count and has to judge from the index
    // and the generation alone.
    constexpr int countOnly = -1;

    struct Look
    {
        int writeIndex;
        // Unsigned, so the step from 0xffffffff to 0 still counts as one publication.
        std::uint32_t generation;
        int expected;
        RingSpan want;
    };

    // The looks of a scenario go to the same reader in order, so inserting or removing one changes
    // what the later ones should return.
    struct Scenario
    {
        const char* name;
        std::vector<Look> looks;
        // Used by the speed cap case. By the limit formula in the average test, an average of 1000
        // gives 4 x 1000 = 4000, which leaves an expected count of 3000 unclipped; from an average
        // of zero the limit would be 2048.
        double pendingAverageAfterPriming = -1.0;   // < 0: leave it as it is
    };

    constexpr RingSpan none { 0, 0, false, 1.0f };

    RingSpan span (int start, int count, bool overrun = false, float speed = 1.0f)
    {
        return { start, count, overrun, speed };
    }

    const std::vector<Scenario>& scenarios()
    {
        // A normal span starts at the previous index and runs to the new one: from 480 to 30 that
        // is 512 - 480 + 30 = 62 samples. An overrun starts at the write index, where the oldest
        // sample lies, and covers the whole ring. Its speed is the pending count over the ring
        // size: two looks expecting 300 give 600 / 512, about 1.17. Without an expected count, the
        // last single-block size is multiplied by the number of publications, so 300 x 2 no longer
        // fits into 512.
        static const std::vector<Scenario> table {
            { "first look only notes the position", { { 300, 7, 100, none }, { 300, 7, 100, none } } },
            { "first look with a full ring and a large expectation", { { 0, 123456, 100000, none } } },
            { "nothing new, count only", { { 100, 5, countOnly, none }, { 100, 5, countOnly, none } } },
            { "same generation keeps the pending count",
              { { 40, 5, countOnly, none },
                { 140, 5, 300, none },   // index moved, counter not yet: nothing
                { 140, 6, 300, span (140, N, true, 600.0f / N) } } },
            { "a few samples with an expected count",
              { { 50, 0, countOnly, none }, { 150, 1, 100, span ((N - 100 + 150) % N, 100) } } },
            { "a few samples, count only",
              { { 50, 0, countOnly, none },
                { 150, 1, countOnly, span (50, 100) },
                { 170, 2, countOnly, span (150, 20) } } },
            { "a wrap past the end of the ring",
              { { 480, 10, countOnly, none },
                { 30, 11, countOnly, span (480, (N - 480 + 30) % N) },
                { 100, 12, 70, span (30, 70) } } },
            { "overrun from the expected count",
              { { 100, 0, countOnly, none }, { 200, 1, 1300, span (200, N, true, 1300.0f / N) } } },
            { "overrun speed is capped at four",
              { { 100, 0, countOnly, none }, { 200, 1, 3000, span (200, N, true, 4.0f) } },
              1000.0 },
            { "expected count far beyond the usual update is a stall, not an overrun",
              { { 0, 0, countOnly, none }, { 64, 1, 5000, span (0, 64) } } },
            { "writer came full circle, count only",
              { { 100, 0, countOnly, none }, { 100, 1, countOnly, span (100, N, true) } } },
            { "several blocks of the last size cannot fit, count only",
              { { 0, 0, countOnly, none },
                { 300, 1, countOnly, span (0, 300) },
                { 88, 3, countOnly, span (88, N, true) } } },
            { "several small blocks fit, count only",
              { { 0, 0, countOnly, none },
                { 100, 1, countOnly, span (0, 100) },
                { 400, 4, countOnly, span (100, 300) } } },
            { "only a single-block look teaches the block size, count only",
              { { 0, 0, countOnly, none },
                { 200, 1, countOnly, span (0, 200) },
                { 260, 3, countOnly, span (200, 60) },            // 200 x 2 < 512
                { 300, 6, countOnly, span (300, N, true) } } },   // 200 x 3 >= 512
            { "zero-sample publication with an expected count shows nothing and waits",
              { { 200, 4, countOnly, none }, { 200, 5, 100, none }, { 260, 6, 100, span (200, 60) } } },
            { "zero-sample publication, count only, looks like a full lap",
              { { 200, 4, countOnly, none }, { 200, 5, countOnly, span (200, N, true) } } },
            { "write index outside the ring changes nothing",
              { { -1, 3, 100, none },
                { N, 3, 100, none },
                { 10, 3, countOnly, none },   // this look primes
                { N + 5, 9, 100, none },
                { 20, 4, countOnly, span (10, 10) } } },
            { "generation counter wraps around",
              { { 0, 0xffffffffu, countOnly, none }, { 10, 0, countOnly, span (0, 10) } } },
        };
        return table;
    }

    // EXPECT is used throughout so that one wrong look reports all its differing fields. The speed
    // is a computed ratio and gets a tolerant comparison.
    void expectSpan (const RingSpan& got, const RingSpan& want, const std::string& where)
    {
        EXPECT_EQ (got.start, want.start) << where;
        EXPECT_EQ (got.count, want.count) << where;
        EXPECT_EQ (got.overrun, want.overrun) << where;
        EXPECT_FLOAT_EQ (got.speed, want.speed) << where;
    }
}

TEST (SampleRingReader, ScenarioTable)
{
    for (const auto& scenario : scenarios())
    {
        SampleRingReader reader (N);

        for (size_t i = 0; i < scenario.looks.size(); ++i)
        {
            const auto& look = scenario.looks[i];
            const auto got = reader.read (look.writeIndex, look.generation, look.expected);
            expectSpan (got, look.want, std::string (scenario.name) + ", look " + std::to_string (i));

            // The average is set after the first look, so that the reader is already primed and
            // the next look is the first to use it.
            if (i == 0 && scenario.pendingAverageAfterPriming >= 0.0)
                reader.pendingAverage = scenario.pendingAverageAfterPriming;
        }
    }
}

TEST (SampleRingReader, PendingAverageFollowsExpectedCounts)
{
    // limit = 4 * max(capacity, average); average += (min(pending, limit) - average) / 4
    SampleRingReader reader (N);
    // This look primes the reader and must leave the average at zero, where the model below
    // starts.
    reader.read (0, 0, countOnly);

    double average = 0.0;
    int writeIndex = 0;
    std::uint32_t generation = 0;

    // The averages run 25, 68.75, 64.06, 198.05, and then 3000 is clipped to 4 x 512 = 2048,
    // giving about 660.5. That exceeds the capacity, so for the last value the limit comes from
    // the average instead.
    for (int expected : { 100, 200, 50, 600, 3000, 10 })
    {
        writeIndex = (writeIndex + 37) % N;
        // The generation has to advance on each look; with an unchanged one the reader would keep
        // adding to the pending count instead of using it up.
        ++generation;
        reader.read (writeIndex, generation, expected);

        const double limit = 4.0 * std::max ((double) N, average);
        average += (std::min ((double) expected, limit) - average) * 0.25;
        EXPECT_DOUBLE_EQ (reader.pendingAverage, average) << "expected " << expected;
        EXPECT_EQ (reader.pendingSamples, 0.0);
    }
}

TEST (SampleRingReader, PendingSamplesAreCappedWhileNothingArrives)
{
    SampleRingReader reader (N);
    reader.read (0, 0, countOnly);

    // Index and generation stay the same, so nothing is ever consumed. 3000 looks of a million
    // would add up to 3e9, and the cap of 1e9 is reached after 1000 of them.
    for (int i = 0; i < 3000; ++i)
        reader.read (0, 0, 1000000);

    EXPECT_EQ (reader.pendingSamples, 1.0e9);
}

namespace
{
    // A writer and a reader on a real ring, the way the audio thread and the
    // display refresh meet, but on one thread so every outcome is repeatable.
    struct RingHarness
    {
        std::unique_ptr<StereoScopeRing> ring = std::make_unique<StereoScopeRing>();
        std::vector<float> written;   // every left sample in order; right = -left
        int idx = 0;

        // A size of zero is allowed: it publishes the unchanged index and still counts as a
        // publication.
        void writeBlock (int n)
        {
            for (int i = 0; i < n; ++i)
            {
                // Values count up from 1, so a sample identifies its place in the sequence and 0
                // can only be a slot not yet written. The random run stays below about 1.6
                // million, which a float holds exactly.
                const auto v = (float) (written.size() + 1);
                ScopeRingWriter::store (ring->left, idx, v);
                ScopeRingWriter::store (ring->right, idx, -v);
                written.push_back (v);
                idx = (idx + 1) & scopeRingMask;
            }

            // Published after the samples are stored, so the announced index never runs ahead of
            // the data.
            ScopeRingWriter::publish (*ring, idx);
        }
    };

    struct PropertyCase
    {
        unsigned seed;
        bool withExpectedCount;
    };
}

TEST (SampleRingReader, SpansWithoutOverrunReproduceTheWrittenSequence)
{
    const PropertyCase cases[] { { 1, false }, { 2, false }, { 3, false }, { 4, true }, { 5, true }, { 6, true } };

    for (const auto& c : cases)
    {
        RingHarness h;
        SampleRingReader reader (N);
        std::mt19937 rng (c.seed);

        // Something already in the ring before the first look is never shown;
        // more than a ring's worth, so a whole-ring span has history to show.
        h.writeBlock (400);
        h.writeBlock (300);
        // Number of written samples that count as dealt with, which is also the position in the
        // record where the next span must begin.
        size_t shownUpTo = h.written.size();

        std::vector<float> left (N), right (N);
        int exactSpans = 0, overruns = 0;
        size_t carried = 0;   // written since the last span that showed something

        for (int frame = 0; frame < 3000; ++frame)
        {
            const size_t before = h.written.size();
            const int blocks = std::uniform_int_distribution<int> (0, 4) (rng);

            for (int b = 0; b < blocks; ++b)
            {
                // Keeps the samples since the last shown span at 511 or fewer. A full 512 would
                // bring the index back to where it was, and the distance could no longer be told
                // from none. With 200 carried over and 150 written in this frame, 161 are left.
                const int room = (int) (N - 1 - carried - (h.written.size() - before));
                const int n = std::uniform_int_distribution<int> (0, std::min (room, 160)) (rng);
                h.writeBlock (n);
            }

            // Covers only this frame's blocks; samples from earlier frames are left to the
            // reader's own pending count.
            const int expected = c.withExpectedCount ? (int) (h.written.size() - before) : countOnly;
            const auto pos = loadRingPosition (*h.ring);
            const auto s = reader.read (pos.writeIndex, pos.generation, expected);
            copyRingSpan (h.ring->left, s, N, left.data());
            copyRingSpan (h.ring->right, s, N, right.data());

            carried += h.written.size() - before;
            const std::string where = "seed " + std::to_string (c.seed) + ", frame " + std::to_string (frame);

            // The first look shows nothing, so the record skips ahead past everything written so
            // far, including this frame's blocks.
            if (frame == 0)
            {
                EXPECT_EQ (s.count, 0) << where;
                carried = 0;
                shownUpTo = h.written.size();
                continue;
            }

            if (s.count == 0)
                continue;

            ASSERT_GE (s.start, 0) << where;
            ASSERT_LT (s.start, N) << where;

            if (s.overrun)
            {
                // A whole ring: the newest 512 samples.
                ++overruns;
                ASSERT_EQ (s.count, N) << where;

                for (int i = 0; i < N; ++i)
                    ASSERT_EQ (left[(size_t) i], h.written[h.written.size() - N + (size_t) i]) << where;
            }
            else
            {
                ++exactSpans;
                // The length must match everything written since the last span, so nothing is
                // dropped or shown twice.
                ASSERT_EQ ((size_t) s.count, h.written.size() - shownUpTo) << where;

                for (int i = 0; i < s.count; ++i)
                {
                    ASSERT_EQ (left[(size_t) i], h.written[shownUpTo + (size_t) i]) << where << ", sample " << i;
                    ASSERT_EQ (right[(size_t) i], -left[(size_t) i]) << where;
                }
            }

            // Applies after an overrun as well: the reader has then caught up with the writer and
            // older samples are given up.
            shownUpTo = h.written.size();
            carried = 0;
        }

        // Overruns come only from the count-only guess about block sizes.
        EXPECT_GT (exactSpans, 1000) << "seed " << c.seed;

        // With a count, at most 511 samples are ever outstanding, so an overrun would be a false
        // alarm. Without one, an empty block or several blocks after a large one can look like a
        // full lap, and that is accepted.
        if (c.withExpectedCount)
        {
            EXPECT_EQ (overruns, 0) << "seed " << c.seed;
        }
    }
}
