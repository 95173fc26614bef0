#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "processor/ScopeRing.h"
#include "rack_ui/SampleRingReader.h"

// An audio-like writer thread against a display-like reader, for a few seconds.
// Run under ThreadSanitizer in the sanitizer stage: the protocol must be free of
// data races with no lock on either side.

namespace
{
    constexpr int N = scopeRingSize;
    constexpr std::int64_t valueLimit = 1 << 24;   // floats count exactly up to here

    struct Rings
    {
        ScopeRing mono;
        StereoScopeRing stereo;
        std::atomic<bool> stop { false };
        std::atomic<std::int64_t> written { 0 };   // relaxed: a rate hint, not a fence
    };

    // Sample number k (from 1) goes to slot (k - 1) mod 512 of both rings.
    void runWriter (Rings& rings, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_int_distribution<int> blockSize (0, 96);
        int idx = rings.mono.writeIndex.load (std::memory_order_relaxed);
        std::int64_t k = 0;

        while (! rings.stop.load (std::memory_order_relaxed) && k + 128 < valueLimit)
        {
            const int n = blockSize (rng);

            for (int i = 0; i < n; ++i)
            {
                const auto v = (float) ++k;
                ScopeRingWriter::store (rings.mono.samples, idx, v);
                ScopeRingWriter::store (rings.stereo.left, idx, v);
                ScopeRingWriter::store (rings.stereo.right, idx, -v);
                idx = (idx + 1) & scopeRingMask;
            }

            ScopeRingWriter::publish (rings.mono, idx);
            ScopeRingWriter::publish (rings.stereo, idx);
            rings.written.store (k, std::memory_order_relaxed);

            std::this_thread::sleep_for (std::chrono::microseconds (40));
        }
    }

    struct Tally
    {
        int spans = 0, overruns = 0, exact = 0, broken = 0;   // broken: lapped unnoticed or torn
        std::int64_t samples = 0;
    };

    // Follows one channel. Every value must be a sample the writer really put
    // in that slot; a span without overrun must continue where the last one
    // ended, unless the writer overwrote part of it during the copy.
    struct Follower
    {
        SampleRingReader reader { N };
        std::vector<float> values = std::vector<float> ((size_t) N);
        std::vector<float> mirror = std::vector<float> ((size_t) N);
        std::int64_t lastSeen = -1;   // -1: unknown (first look or after a tear)
        Tally tally;

        template <typename Ring>
        void look (const Ring& ring, const std::atomic<float>* channel, const std::atomic<float>* negated, int expected,
                   const std::string& where)
        {
            const auto pos = loadRingPosition (ring);
            const auto span = reader.read (pos.writeIndex, pos.generation, expected);

            ASSERT_GE (span.start, 0) << where;
            ASSERT_LT (span.start, N) << where;
            ASSERT_GE (span.count, 0) << where;
            ASSERT_LE (span.count, N) << where;
            ASSERT_GE (span.speed, 1.0f) << where;
            ASSERT_TRUE (! span.overrun || span.count == N) << where;

            copyRingSpan (channel, span, N, values.data());

            if (negated != nullptr)
                copyRingSpan (negated, span, N, mirror.data());

            if (span.count == 0)
                return;

            ++tally.spans;
            tally.samples += span.count;
            tally.overruns += span.overrun ? 1 : 0;
            bool exact = true;

            for (int i = 0; i < span.count; ++i)
            {
                const auto v = (std::int64_t) values[(size_t) i];
                const int slot = (span.start + i) % N;
                ASSERT_EQ ((float) v, values[(size_t) i]) << where;

                // Zero only where nothing was ever written yet.
                if (v != 0)
                {
                    ASSERT_EQ ((v - 1) % N, slot) << where << ", value " << v;
                }

                if (! span.overrun && lastSeen >= 0)
                {
                    ASSERT_GE (v, lastSeen + 1 + i) << where << ", sample " << i;
                    exact = exact && v == lastSeen + 1 + i;
                }

                if (i > 0)
                    exact = exact && v == (std::int64_t) values[(size_t) i - 1] + 1;
            }

            // The other channel is copied a moment later, so the writer may
            // have replaced a sample in between (in either order within a
            // slot); it must still be a sample of that slot.
            if (negated != nullptr)
                for (int i = 0; i < span.count; ++i)
                {
                    const auto m = -(std::int64_t) mirror[(size_t) i];
                    ASSERT_TRUE (m == 0 || (m - 1) % N == (span.start + i) % N) << where << ", value " << m;
                    exact = exact && m == (std::int64_t) values[(size_t) i];
                }

            tally.exact += exact ? 1 : 0;
            tally.broken += exact ? 0 : 1;
            lastSeen = exact ? (std::int64_t) values[(size_t) span.count - 1] : -1;
        }
    };
}

TEST (RingConcurrency, ReaderFollowsALiveWriterWithoutLocks)
{
    for (bool withExpectedCount : { false, true })
    {
        auto rings = std::make_unique<Rings>();
        std::thread writer (runWriter, std::ref (*rings), withExpectedCount ? 2u : 1u);

        Follower mono, stereo;
        std::int64_t writtenBefore = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
        int frame = 0;

        while (std::chrono::steady_clock::now() < end)
        {
            const auto written = rings->written.load (std::memory_order_relaxed);
            const int expected = withExpectedCount ? (int) (written - writtenBefore) : -1;
            writtenBefore = written;
            const std::string where = std::string (withExpectedCount ? "expected" : "count only") + ", frame "
                                      + std::to_string (frame++);

            mono.look (rings->mono, rings->mono.samples, nullptr, expected, where);
            stereo.look (rings->stereo, rings->stereo.left, rings->stereo.right, expected, where);

            if (testing::Test::HasFatalFailure())
                break;

            std::this_thread::sleep_for (std::chrono::microseconds (frame % 7 == 0 ? 3000 : 250));
        }

        rings->stop.store (true);
        writer.join();

        for (const auto* f : { &mono, &stereo })
        {
            const auto& t = f->tally;
            std::printf ("[ring] %s: %d spans, %lld samples, %d overruns, %d exact, %d broken\n",
                         withExpectedCount ? "expected count" : "count only", t.spans, (long long) t.samples,
                         t.overruns, t.exact, t.broken);
            // How often the reader laps or is lapped depends on the machine's
            // load; the branches themselves are pinned down by the scenario
            // table. Here it must only have followed the writer at all.
            EXPECT_GT (t.spans, 0);
            EXPECT_GT (t.exact, 0);
        }
    }
}
