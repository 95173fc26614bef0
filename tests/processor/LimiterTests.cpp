#include <gtest/gtest.h>

#include "processor/OutputLimiter.h"
#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

using namespace signals;

namespace
{
    const float margin = std::pow (10.0f, -0.05f / 20.0f);   // 0.05 dB under the ceiling

    // Runs a whole signal through the limiter in blocks; returns the last
    // published reduction.
    float runLimiter (OutputLimiter& limiter, Channels& x, int block, bool on, float ceilingDb)
    {
        float published = 0.0f;
        const int length = (int) x[0].size();

        for (int start = 0; start < length; start += block)
        {
            float* ptrs[2] { nullptr, nullptr };

            for (size_t c = 0; c < x.size() && c < 2; ++c)
                ptrs[c] = x[c].data() + start;

            published = limiter.process (ptrs, (int) x.size(), std::min (block, length - start), on ? 1.0f : 0.0f,
                                         ceilingDb);
        }

        return published;
    }

    // 1 ms rounded, plus 13 samples.
    int lookaheadFor (double rate) { return (int) std::lround (rate / 1000.0) + 13; }
}

TEST (Limiter, OffIsAPureDelayOfTheLookahead)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        OutputLimiter limiter;
        limiter.prepare (rate, 2);
        const int M = lookaheadFor (rate);
        EXPECT_EQ (limiter.lookahead, M);

        Channels x { noise (5000, 1, 3.0f), noise (5000, 2, 3.0f) };
        const auto in = x;
        EXPECT_EQ (runLimiter (limiter, x, 256, false, -6.0f), 0.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < M; ++n)
                ASSERT_EQ (x[ch][n], 0.0f);

            for (int n = M; n < 5000; ++n)
                ASSERT_EQ (x[ch][n], in[ch][n - M]) << n;
        }
    }
}

TEST (Limiter, HoldsSamplePeaksUnderTheCeiling)
{
    struct Case
    {
        float ceilingDb;
        float drive;
        unsigned seed;
    };
    const Case cases[] { { 0.0f, 4.0f, 3 }, { -6.0f, 2.0f, 4 }, { -12.0f, 8.0f, 5 }, { -0.3f, 1.1f, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ceilingDb);
        OutputLimiter limiter;
        limiter.prepare (48000.0, 2);
        Channels x { noise (48000, c.seed, c.drive),
                     add (sine (97.0, 48000.0, 48000, c.drive), noise (48000, c.seed + 10, 0.2f)) };
        const float published = runLimiter (limiter, x, 512, true, c.ceilingDb);
        const double threshold = std::pow (10.0, c.ceilingDb / 20.0) * margin;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (peak (x[ch]), threshold * (1.0 + 1.0e-6));

        EXPECT_LT (published, -1.0f);
        EXPECT_GE (published, -80.0f);
    }
}

TEST (Limiter, HoldsTheCeilingUnderAHugeReduction)
{
    // Found by the state fuzzer: every gain of the chain at its top makes
    // peaks near +115 dBFS, and with the ceiling at -24 dB the limiter must
    // take off 140 dB. The running average then holds gains near 1e-7, far
    // below the rounding step of a single-precision difference from 1.
    struct Case
    {
        float ceilingDb;
        float level;
        double rate;
    };
    const Case cases[] { { -24.0f, 6.0e5f, 96000.0 },
                         { 0.0f, 1.0e6f, 48000.0 },
                         { -24.0f, 1.0e8f, 44100.0 },
                         { -12.0f, 3.0e3f, 192000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.level << " into a ceiling of " << c.ceilingDb << " dB at " << c.rate);
        OutputLimiter limiter;
        limiter.prepare (c.rate, 2);
        // Silence, then loud noise with a few clicks louder still.
        auto left = noise (20000, 7, c.level);
        auto right = noise (20000, 8, c.level * 0.5f);
        std::fill (left.begin(), left.begin() + 150, 0.0f);
        std::fill (right.begin(), right.begin() + 150, 0.0f);
        for (int n = 400; n < 20000; n += 1777)
            right[(size_t) n] = 4.0f * c.level;

        Channels x { left, right };
        runLimiter (limiter, x, 256, true, c.ceilingDb);
        const double threshold = std::pow (10.0, c.ceilingDb / 20.0) * margin;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (peak (x[ch]), threshold * (1.0 + 1.0e-4)) << "channel " << ch;
    }
}

TEST (Limiter, CatchesPeaksBetweenSamples)
{
    // A full-scale sine at a quarter of the rate sampled at +-0.707: the
    // eight phases sit at odd sixteenths, the nearest to the crest at 7/16,
    // so the estimated peak is sin (15 pi / 32), just above the threshold.
    const double rate = 48000.0;
    OutputLimiter limiter;
    limiter.prepare (rate, 1);
    // Two seconds, so that the overshoot of the abrupt start has long been released.
    Channels x { sine (rate / 4.0, rate, 96000, 1.0f, 0.25 * 3.141592653589793) };
    const float published = runLimiter (limiter, x, 480, true, 0.0f);

    const double estimated = std::sin (15.0 * 3.141592653589793 / 32.0);
    const double expectedDb = 20.0 * std::log10 ((double) margin / estimated);
    // The single-precision release settles up to about 0.0013 dB deeper: its
    // last steps towards the held gain round away.
    EXPECT_LE (published, expectedDb + 0.0003);
    EXPECT_GE (published, expectedDb - 0.002);

    // The reduction is applied: the samples leave at 0.707 less that much.
    const double expectedSample = std::sqrt (0.5) * std::pow (10.0, published / 20.0);
    EXPECT_NEAR (peak (slice (x[0], 84000, 12000)), expectedSample, 2.0e-5);
}

TEST (Limiter, ReducesASingleImpulseBeforeItLeavesTheDelay)
{
    const double rate = 48000.0;
    const int W = 48, M = 61;
    OutputLimiter limiter;
    limiter.prepare (rate, 2);

    // A small steady carrier shows the gain at every sample.
    const float carrier = 0.01f;
    const int length = 20000, at = 1000;
    Channels x { Signal (length, carrier), Signal (length, carrier) };
    x[0][at] = 2.0f;
    runLimiter (limiter, x, 300, true, 0.0f);

    const double threshold = margin;
    const auto gainAt = [&] (int n) { return (double) x[1][n] / carrier; };

    // The impulse leaves exactly at the threshold; its gain reached it first.
    EXPECT_NEAR (x[0][at + M], threshold, 1.0e-5);
    const double full = threshold / 2.0;
    EXPECT_NEAR (gainAt (at + M), full, 1.0e-4);
    EXPECT_NEAR (gainAt (at + M - 1), full, 1.0e-4);

    // Unity until the estimator sees the impulse come near the middle of its
    // history, then a linear fall over W + 1 samples.
    EXPECT_EQ (gainAt (at + M - W - 3), 1.0);
    double previous = 1.0;

    for (int n = at + M - W - 2; n < at + M - 1; ++n)
    {
        EXPECT_LE (gainAt (n), previous + 1.0e-7) << n;
        previous = gainAt (n);
    }

    EXPECT_NEAR (gainAt (at + M - 1 - W / 2), 0.5 * (1.0 + full), 0.03);

    // Held for the window, then a 100 ms release.
    EXPECT_NEAR (gainAt (at + M + 2), full, 1.0e-4);
    const int releaseStart = at + 12 + W + 3;
    const double afterOneTimeConstant = 1.0 - (1.0 - full) * std::exp (-1.0);
    EXPECT_NEAR (gainAt (releaseStart + 4800 + M), afterOneTimeConstant, 0.01);
    EXPECT_GT (gainAt (length - 1), 0.98);
}

// The gain window is 1 ms, W samples. A lone overshoot is estimated on two
// samples (the interpolated phase beside it overshoots too): the gain starts
// to fall with the first, reaches its full depth once the W + 1 samples of
// the average hold only the second's, W + 1 samples on, holds it for the 3
// samples by which the W + 3 of the hold outlast the average (the overshoot
// leaving in the middle of them) and starts to recover on the next.
TEST (Limiter, LoneOvershootFallsOverTheWindowAndHoldsThreeSamples)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int W = (int) std::lround (rate / 1000.0);
        const int M = lookaheadFor (rate);
        OutputLimiter limiter;
        limiter.prepare (rate, 2);

        // The second channel's carrier shows the gain of every sample exactly.
        const float carrier = 0.5f;
        const int at = 300, length = at + M + 400;
        Channels x { Signal (length, 0.0f), Signal (length, carrier) };
        x[0][at] = 4.0f;
        runLimiter (limiter, x, 100, true, 0.0f);
        const auto gainAt = [&] (int n) { return x[1][(size_t) n] / carrier; };

        // The carrier has left the delay from M on.
        int firstReduced = M;

        while (firstReduced < length && gainAt (firstReduced) == 1.0f)
            ++firstReduced;

        const float full = gainAt (at + M);
        EXPECT_NEAR (x[0][(size_t) (at + M)], margin, 1.0e-5) << "the overshoot leaves at the threshold";
        EXPECT_NEAR (full, margin / 4.0f, 1.0e-5);

        int firstFull = firstReduced;

        while (firstFull < length && gainAt (firstFull) != full)
            ++firstFull;

        int held = 0;

        while (firstFull + held < length && gainAt (firstFull + held) == full)
            ++held;

        EXPECT_EQ (firstReduced, at + M - W - 2) << "the estimator sees the overshoot coming";
        EXPECT_EQ (firstFull - firstReduced, W + 1) << "samples between unity and the full depth";
        EXPECT_EQ (firstFull, at + M - 1);
        EXPECT_EQ (held, 3) << "samples at the full depth";

        // The release then starts from the held gain.
        const float released = gainAt (firstFull + held);
        EXPECT_GT (released, full);
        EXPECT_LT (released, full + 1.0e-3f);
    }
}

TEST (Limiter, SwitchingOffAndOnStartsAgainFromUnity)
{
    const double rate = 48000.0;
    OutputLimiter limiter;
    limiter.prepare (rate, 2);
    Channels loud { noise (4800, 7, 4.0f), noise (4800, 8, 4.0f) };
    EXPECT_LT (runLimiter (limiter, loud, 480, true, 0.0f), -6.0f);

    Channels quiet { noise (480, 9, 0.1f), noise (480, 10, 0.1f) };
    runLimiter (limiter, quiet, 480, false, 0.0f);

    // On again with a quiet signal: nothing of the old reduction remains, so
    // the output is the input of one lookahead earlier.
    Channels next { noise (960, 11, 0.1f), noise (960, 12, 0.1f) };
    const auto in = next;
    EXPECT_EQ (runLimiter (limiter, next, 960, true, 0.0f), 0.0f);
    const int M = limiter.lookahead;

    for (int n = M; n < 960; ++n)
        ASSERT_EQ (next[0][n], in[0][n - M]) << n;
}

TEST (Limiter, MonoRunsOneChannel)
{
    OutputLimiter limiter;
    limiter.prepare (48000.0, 1);
    Channels x { noise (2000, 13, 4.0f), noise (2000, 14, 4.0f) };
    const auto second = x[1];
    runLimiter (limiter, x, 500, true, -3.0f);
    EXPECT_EQ (x[1], second);
    EXPECT_LE (peak (x[0]), std::pow (10.0, -3.0 / 20.0) * margin * (1.0 + 1.0e-6));
}

TEST (Limiter, ThroughTheChain)
{
    const double rate = 44100.0;
    const int block = 441;
    const int length = 44100;
    Channels in { sine (440.0, rate, length, 0.9f), sine (660.0, rate, length, 0.9f) };

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        RuzaRezeProcessor proc;
        testhelpers::setParameter (proc.apvts, ParamIds::input, 12.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::limitOn, on ? 1.0f : 0.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::limitCeil, -3.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::optoBypass,
                                   1.0f);   // its 0 dB threshold would take the peaks first
        proc.prepareToPlay (rate, block);
        EXPECT_EQ (proc.getLatencySamples(), 60 + lookaheadFor (rate));
        auto out = process (proc, in, block, 2);
        const double threshold = std::pow (10.0, -3.0 / 20.0) * margin;

        if (on)
        {
            EXPECT_LE (peak (out[0]), threshold * (1.0 + 1.0e-6));
            EXPECT_LE (peak (out[1]), threshold * (1.0 + 1.0e-6));
            EXPECT_NEAR (proc.limiterGainReductionDb.load(), 20.0 * std::log10 (threshold / (0.9 * 4.0)), 0.3);
        }
        else
        {
            EXPECT_NEAR (peak (out[0]), 0.9 * std::pow (10.0, 12.0 / 20.0), 0.01);
            EXPECT_EQ (proc.limiterGainReductionDb.load(), 0.0f);
        }
    }
}
