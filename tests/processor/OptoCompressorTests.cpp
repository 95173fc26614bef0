#include <gtest/gtest.h>

#include "processor/OptoCompressor.h"
#include "tests/helpers/CompressorTestRig.h"

using namespace compressortest;
using signals::fromDb;
using signals::toDb;

namespace
{
    constexpr float rate = 96000.0f;

    // A detector as preparation leaves it for an oversampled rate.
    OptoDetector restingOptoDetector (float oversampledRate)
    {
        CompressorRig rig (Stage::opto, oversampledRate);
        return rig.access.optoDetectors()[0];
    }

    // Runs a detector on a constant level for a while; returns the last reduction.
    float hold (OptoDetector& d, float level, float thresholdDb, double seconds)
    {
        float reduction = 0.0f;

        for (int i = 0; i < (int) (seconds * rate); ++i)
            reduction = runOptoDetector (d, level, thresholdDb);

        return reduction;
    }
}

TEST (OptoDetector, SettlesOnTheStaticCurveWhateverTheMemory)
{
    const struct
    {
        float thresholdDb, levelDb;
    } cases[] {
        { -40.0f, 0.0f }, { -20.0f, -6.0f }, { -30.0f, -3.0f }, { -10.0f, -20.0f }, { 0.0f, -0.1f },
    };

    for (const auto& c : cases)
    {
        auto d = restingOptoDetector (rate);
        const float reduction = hold (d, (float) fromDb (c.levelDb), c.thresholdDb, 2.0);
        const double expected = c.levelDb > c.thresholdDb ? (c.thresholdDb - c.levelDb) * 2.0 / 3.0 : 0.0;
        EXPECT_NEAR (reduction, expected, 0.005) << c.thresholdDb << " / " << c.levelDb;
        EXPECT_EQ (d.reductionDb, reduction);
    }
}

TEST (OptoDetector, BallisticsFollowTheirTimeConstants)
{
    const auto samples = [] (double seconds) { return (int) std::lround (seconds * rate); };
    const double oneTau = std::exp (-1.0);

    // Peak follower: 1 ms up, 20 ms down.
    auto d = restingOptoDetector (rate);
    hold (d, 1.0f, 0.0f, samples (0.001) / rate);
    EXPECT_NEAR (d.peak, 1.0 - oneTau, 0.002);
    hold (d, 1.0f, 0.0f, 0.2);
    hold (d, 0.0f, 0.0f, samples (0.02) / rate);
    EXPECT_NEAR (d.peak, oneTau, 0.002);

    // Both gain envelopes go down in 10 ms; the fast one comes back in 60 ms.
    auto g = restingOptoDetector (rate);
    g.peak = 1.0f;
    hold (g, 1.0f, -40.0f, samples (0.01) / rate);
    const double target = -40.0 * 2.0 / 3.0;
    EXPECT_NEAR (g.fastDb, target * (1.0 - oneTau), 0.02);
    EXPECT_NEAR (g.slowDb, target * (1.0 - oneTau), 0.02);

    hold (g, 1.0f, -40.0f, 0.5);
    g.peak = 0.0f;
    hold (g, 0.0f, -40.0f, samples (0.06) / rate);
    EXPECT_NEAR (g.fastDb, target * oneTau, 0.03);
}

TEST (OptoDetector, ProgrammeMemoryRisesWithSustainedReductionAndFadesWithout)
{
    // Deep reduction: the memory heads for 1 with a 1 s time constant.
    auto d = restingOptoDetector (rate);
    hold (d, 1.0f, -40.0f, 1.0);
    EXPECT_NEAR (d.memory, 1.0 - std::exp (-1.0), 0.005);
    hold (d, 1.0f, -40.0f, 2.0);
    EXPECT_NEAR (d.memory, 1.0 - std::exp (-3.0), 0.005);

    // The slow release follows the memory: E = memory + 0.25 s, within 2 ms.
    EXPECT_NEAR (d.slowReleaseKey, d.memory + 0.25f, 0.002f);
    EXPECT_FLOAT_EQ (d.slowRelease, std::exp (-1.0f / (d.slowReleaseKey * rate)));

    // Without reduction deeper than 1 dB it fades with a 5 s time constant.
    int guard = 0;

    while (runOptoDetector (d, 0.0f, -40.0f) < -1.0f && ++guard < (int) (10 * rate))
    {
    }

    const float start = d.memory;
    hold (d, 0.0f, -40.0f, 2.0);
    EXPECT_NEAR (d.memory / start, std::exp (-2.0 / 5.0), 0.005);

    // 3 dB of reduction drives it towards 3 / 6 and no further.
    auto shallow = restingOptoDetector (rate);
    hold (shallow, 1.0f, -4.5f, 8.0);
    EXPECT_NEAR (shallow.reductionDb, -3.0f, 0.005f);
    EXPECT_NEAR (shallow.memory, 0.5 * (1.0 - std::exp (-8.0)), 0.003);
    EXPECT_LE (shallow.memory, 0.5f);
}

TEST (OptoDetector, RecomputesTheSlowReleaseOnlyWhenTheMemoryHasMoved)
{
    // Straight after a coefficient update (key -1) the first sample computes it for the rate.
    for (const float r : { 88200.0f, 176400.0f })
    {
        auto d = restingOptoDetector (r);
        runOptoDetector (d, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ (d.slowReleaseKey, 0.25f);
        EXPECT_FLOAT_EQ (d.slowRelease, std::exp (-1.0f / (0.25f * r)));
    }

    const struct
    {
        float memoryShift;
        bool recomputed;
    } cases[] { { 0.0015f, false }, { 0.0025f, true } };

    for (const auto& c : cases)
    {
        auto d = restingOptoDetector (rate);
        runOptoDetector (d, 0.0f, 0.0f);
        const float before = d.slowRelease;
        d.memory = c.memoryShift;
        runOptoDetector (d, 0.0f, 0.0f);
        EXPECT_EQ (d.slowRelease != before, c.recomputed) << c.memoryShift;
    }
}

TEST (OptoCompressor, NoReductionAtZeroPeakReductionOnlyTheGain)
{
    for (const float gainDb : { 0.0f, 6.0f, 24.0f })
    {
        CompressorRig rig (Stage::opto);
        rig.set (ParamIds::optoPeak, 0.0f);
        rig.set (ParamIds::optoGain, gainDb);
        rig.prepare();

        const int n = rig.samples (0.2);
        const Channels in { signals::sine (1000.0, rig.rate, n, 0.9f), signals::sine (700.0, rig.rate, n, 0.8f, 2.0) };
        auto out = in;
        rig.process (out);

        const double gain = fromDb (gainDb);
        double worst = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                worst = std::max (worst, std::abs (out[ch][i] - gain * in[ch][i]));

        EXPECT_LT (worst, 1.0e-5 * gain) << gainDb;
        EXPECT_EQ (rig.published().load(), 0.0f);
    }
}

TEST (OptoCompressor, LoudToneSettlesAtTheStaticCurvesReduction)
{
    const struct
    {
        float peak, amplitude, gainDb;
    } cases[] {
        { 100.0f, 1.0f, 0.0f },   // -40 dB threshold, 0 dB level: -26.67 dB
        { 50.0f, 0.5f, 6.0f },
        { 25.0f, 1.0f, 10.0f },
        { 10.0f, 0.5f, 3.0f },   // under the threshold
    };

    for (const auto& c : cases)
    {
        CompressorRig rig (Stage::opto);
        rig.set (ParamIds::optoPeak, c.peak);
        rig.set (ParamIds::optoGain, c.gainDb);
        rig.prepare();

        const int n = rig.samples (1.0);
        auto b = halfRateStereo (n, c.amplitude);
        rig.process (b);

        const double target = optoTargetDb (toDb (c.amplitude), c.peak);
        const double gain = fromDb (target + c.gainDb);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (b[ch].back() * lastSign (n) / c.amplitude, gain, 2.0e-4 * gain) << c.peak;

        EXPECT_NEAR (rig.published().load(), target, 0.01) << c.peak;
    }
}

TEST (OptoCompressor, SustainedReductionLengthensTheRelease)
{
    // A quiet signal ducked by a full-scale key at 40 dB over the threshold;
    // after the key stops, the reduction is read off the output.
    struct Recovery
    {
        double secondsToMinusOneDb;
        double tailTimeConstant;   // from the decay between 1.5 s and 2.5 s after the key stopped
    };

    const auto release = [] (double burstSeconds) {
        CompressorRig rig (Stage::opto);
        rig.set (ParamIds::optoPeak, 100.0f);
        rig.set (ParamIds::optoScExt, 1.0f);
        rig.prepare();

        const int burst = rig.samples (burstSeconds);
        const int n = burst + rig.samples (4.0);
        const auto in = halfRateStereo (n, 0.01f);
        auto keyTone = signals::halfRateTone (burst, 1.0f);
        keyTone.resize ((size_t) n, 0.0f);
        const Channels key { keyTone, keyTone };
        auto b = in;
        rig.process (b, 480, &key, 2);

        const auto reductionAt = [&] (int i) { return toDb (b[0][(size_t) i] / in[0][(size_t) i]); };
        int i = burst;

        while (i < n && reductionAt (i) < -1.0)
            ++i;

        const double r1 = reductionAt (burst + rig.samples (1.5)), r2 = reductionAt (burst + rig.samples (2.5));
        return Recovery { (i - burst) / rig.rate, 1.0 / std::log (r1 / r2) };
    };

    // After 30 ms the memory has barely moved: the fast 60 ms release, behind
    // the 20 ms fall of the peak follower, carries nearly all the weight, and
    // the memory gathered on the way down adds only a slow tail of a dB or two.
    const auto brief = release (0.03);
    EXPECT_LT (brief.secondsToMinusOneDb, 0.6);

    // After 3 s the memory is near 1: the slow envelope carries half the
    // weight with a release of memory + 0.25 s, and recovery takes seconds.
    const auto sustained = release (3.0);
    EXPECT_GT (sustained.secondsToMinusOneDb, 2.5);
    EXPECT_GT (sustained.secondsToMinusOneDb, 5.0 * brief.secondsToMinusOneDb);
    EXPECT_GT (sustained.tailTimeConstant, (1.0 - std::exp (-3.0)) + 0.25 - 0.01);
    EXPECT_LT (sustained.tailTimeConstant, 1.25 + 0.01);
}

// "Mid" and "Side" leave the other half's detector exactly where it was, even
// with that half gone silent; back in M/S the half goes on from it, so its
// gain carries on without a jump.
TEST (OptoCompressor, OneSidedModeFreezesTheIdleDetectorAndResumesFromIt)
{
    const struct
    {
        int mode;
        int idle;   // detector 0 is the mid's, 1 the side's
    } cases[] { { 2, 1 }, { 3, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        CompressorRig rig (Stage::opto);
        rig.set (ParamIds::optoPeak, 100.0f);   // -40 dB threshold
        rig.set (ParamIds::optoGain, 4.0f);
        rig.set (ParamIds::optoStereo, 1.0f);
        rig.prepare();

        // Half-rate tones that carry on in phase from one call to the next.
        int played = 0;
        const auto play = [&] (double seconds, float mid, float side) {
            const int n = rig.samples (seconds);
            auto lr = signals::fromMidSide (signals::halfRateTone (n, mid, played),
                                            signals::halfRateTone (n, side, played));
            const auto in = lr;
            rig.process (lr);
            played += n;
            return std::pair { in, lr };
        };

        // The idle half's gain at sample i, without the make-up.
        const auto idleGainDb = [&] (const std::pair<Channels, Channels>& io, int i) {
            const auto half = [&] (const Channels& x) {
                const double l = x[0][(size_t) i], r = x[1][(size_t) i];
                return c.idle == 0 ? l + r : l - r;
            };
            return toDb (half (io.second) / half (io.first)) - 4.0;
        };

        const float midLevel = 0.5f, sideLevel = 0.25f;
        const auto settled = play (0.5, midLevel, sideLevel);
        const double before = idleGainDb (settled, (int) settled.first[0].size() - 1);
        ASSERT_LT (before, -15.0);
        const OptoDetector frozen = rig.access.optoDetectors()[c.idle];

        rig.set (ParamIds::optoStereo, (float) c.mode);
        play (0.3, c.idle == 0 ? 0.0f : midLevel, c.idle == 1 ? 0.0f : sideLevel);

        const auto& d = rig.access.optoDetectors()[c.idle];
        EXPECT_EQ (d.peak, frozen.peak);
        EXPECT_EQ (d.fastDb, frozen.fastDb);
        EXPECT_EQ (d.slowDb, frozen.slowDb);
        EXPECT_EQ (d.memory, frozen.memory);
        EXPECT_EQ (d.reductionDb, frozen.reductionDb);

        rig.set (ParamIds::optoStereo, 1.0f);
        const auto resumed = play (0.01, midLevel, sideLevel);
        EXPECT_NEAR (idleGainDb (resumed, 0), before, 1.0e-4);

        double drift = 0.0;

        for (int i = 0; i < (int) resumed.first[0].size(); ++i)
            drift = std::max (drift, std::abs (idleGainDb (resumed, i) - before));

        EXPECT_LT (drift, 0.01);
    }
}

TEST (OptoCompressor, OptoModeChangesNoSound)
{
    const double hostRate = 48000.0;
    const int n = (int) hostRate;
    const Channels in { signals::noise (n, 11, 0.9f), signals::noise (n, 12, 0.6f) };
    Channels outputs[2];
    float published[2] {};

    for (int m = 0; m < 2; ++m)
    {
        RuzaRezeProcessor proc;
        testhelpers::setParameter (proc.apvts, ParamIds::optoMode, (float) m);
        testhelpers::setParameter (proc.apvts, ParamIds::optoPeak, 70.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::optoGain, 5.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::optoStereo, 1.0f);
        proc.prepareToPlay (hostRate, 512);
        outputs[m] = signals::process (proc, in, 512, 2);
        published[m] = proc.optoGainReductionDb.load();
    }

    EXPECT_LT (published[0], -3.0f);
    EXPECT_EQ (published[0], published[1]);
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (OptoCompressor, SwitchingTheOversamplingRecomputesTheSlowReleaseForTheNewRate)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.prepareToPlay (48000.0, 256);

    const Channels quiet { signals::sine (500.0, 48000.0, 256, 0.01f), signals::sine (500.0, 48000.0, 256, 0.01f) };
    signals::process (proc, quiet, 256, 2);
    EXPECT_FLOAT_EQ (access.optoDetectors()[0].slowRelease, std::exp (-1.0f / (0.25f * 96000.0f)));

    testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
    signals::process (proc, quiet, 256, 2);
    EXPECT_FLOAT_EQ (access.optoDetectors()[0].slowRelease, std::exp (-1.0f / (0.25f * 192000.0f)));
}
