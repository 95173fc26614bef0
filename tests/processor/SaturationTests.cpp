#include <gtest/gtest.h>

#include <cmath>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/StageFixture.h"
#include "tests/helpers/TestHelpers.h"

using signals::Channels;
using signals::Signal;
using testhelpers::setParameter;

namespace
{
    // 882 Hz at 88.2 kHz: exactly 100 samples per period.
    constexpr double toneHz = 882.0;
    constexpr int period = 100;

    float driveGain (float drive) { return std::pow (50.0f, drive / 100.0f) * 0.1f; }
    float normalisation (float k) { return 0.125f / std::tanh (k * 0.125f); }

    // The static curve that the anti-aliased shaper approximates, normalised.
    double staticCurve (double u, float drive, bool secondCharacter)
    {
        const float k = driveGain (drive);
        const double t = std::tanh ((double) k * u);
        return normalisation (k) * (secondCharacter ? t : t + 0.2 * t * t);
    }

    // The test's own model of the 5 Hz DC blocker.
    Signal dcBlocked (const Signal& y, float c)
    {
        Signal z (y.size());
        float x1 = 0.0f, y1 = 0.0f;

        for (size_t i = 0; i < y.size(); ++i)
        {
            z[i] = y[i] - x1 + c * y1;
            x1 = y[i];
            y1 = z[i];
        }

        return z;
    }

    double mean (const Signal& x, int start, int end)
    {
        double sum = 0.0;

        for (int i = start; i < end; ++i)
            sum += x[(size_t) i];

        return sum / (end - start);
    }
}

class SaturationStage : public StageFixture
{
protected:
    void SetUp() override
    {
        setParameter (proc.apvts, ParamIds::satBypass, 0.0f);
        StageFixture::SetUp();
        ASSERT_EQ (rate, 88200.0);
    }

    void setDrive (float drive) { setParameter (proc.apvts, ParamIds::drive, drive); }
    void setSecondCharacter (bool on) { setParameter (proc.apvts, ParamIds::satType, on ? 1.0f : 0.0f); }

    template <typename BeforeBlock>
    Channels run (Channels x, int blockSize, BeforeBlock&& beforeBlock)
    {
        signals::runInBlocks (
            x, blockSize, [this] (juce::AudioBuffer<float>& b) { access.processSaturation (b); }, beforeBlock);
        return x;
    }

    Channels run (Channels x, int blockSize)
    {
        return run (std::move (x), blockSize, [] (int) {});
    }

    float dcCoefficient() const { return std::exp (-31.415928f / (float) rate); }
};

// At drive 0 the plain curve is nearly linear (0.1 x input) and the
// normalisation restores unity gain; only the DC blocker remains.
TEST_F (SaturationStage, DriveZeroPassesTheInputUpToFullScale)
{
    setDrive (0.0f);
    setSecondCharacter (true);

    for (const float amplitude : { 0.01f, 0.1f, 0.5f, 1.0f })
    {
        prepare();
        const Channels in { signals::sine (toneHz, rate, 8000, amplitude),
                            signals::sine (1234.0, rate, 8000, amplitude * 0.7f, 0.3) };
        const Channels out = run (in, 512);

        for (size_t c = 0; c < 2; ++c)
        {
            const Signal expected = dcBlocked (in[c], dcCoefficient());
            const double peak = signals::peak (in[c]);
            EXPECT_LE (signals::maxAbsDifference (out[c], expected, 0, 8000), 0.004 * peak)
                << "amplitude " << amplitude << ", channel " << c;
        }
    }
}

// The first character adds 0.2 tanh^2: a DC offset before the blocker and even
// harmonics after it. The second is odd-symmetric: no DC, no even harmonics.
TEST_F (SaturationStage, EvenHarmonicsOnlyFromTheFirstCharacter)
{
    struct Case
    {
        bool secondCharacter;
        float drive;
    };
    const Case cases[] { { false, 60.0f }, { false, 100.0f }, { true, 60.0f }, { true, 100.0f } };

    constexpr int length = 88200;
    constexpr int window = 88 * period;
    constexpr float amplitude = 0.5f;
    const Signal tone = signals::sine (toneHz, rate, length, amplitude);

    for (const auto& c : cases)
    {
        setDrive (c.drive);
        setSecondCharacter (c.secondCharacter);

        // Model: the static curve on the same tone, the DC blocker's effect on
        // the harmonics neglected (it is 0.0001 dB at 1.8 kHz).
        Signal model (tone.size());

        for (size_t i = 0; i < tone.size(); ++i)
            model[i] = (float) staticCurve (tone[i], c.drive, c.secondCharacter);

        const Signal modelTail = signals::slice (model, length - window, window);
        const double modelH1 = signals::toneAmplitude (modelTail, toneHz, rate);
        const double modelH2 = signals::toneAmplitude (modelTail, 2.0 * toneHz, rate);

        // Without the DC blocker (a coefficient of 1 turns it into a plain copy).
        prepare();
        access.satDcBlocker().coefficient = 1.0f;
        const Signal raw = run ({ tone }, 441)[0];
        EXPECT_NEAR (mean (raw, length - window, length), mean (model, length - window, length), 0.002)
            << "drive " << c.drive << (c.secondCharacter ? " second" : " first");

        prepare();
        const Signal out = run ({ tone }, 441)[0];
        const Signal tail = signals::slice (out, length - window, window);
        const double h1 = signals::toneAmplitude (tail, toneHz, rate);
        const double h2 = signals::toneAmplitude (tail, 2.0 * toneHz, rate);

        EXPECT_NEAR (h1, modelH1, 0.01 * modelH1);
        EXPECT_LT (std::abs (mean (out, length - window, length)), 1.0e-4) << "the blocker removes the offset";

        if (c.secondCharacter)
        {
            EXPECT_LT (signals::toDb (h2 / h1), -100.0) << "drive " << c.drive;
        }
        else
        {
            EXPECT_GT (signals::toDb (h2 / h1), -30.0) << "drive " << c.drive;
            EXPECT_NEAR (signals::toDb (h2 / h1), signals::toDb (modelH2 / modelH1), 0.5) << "drive " << c.drive;
        }
    }
}

// A drive or character change re-bases the anti-aliasing state, so the output
// steps at most by the difference of the two static curves. The change lands on
// a peak of the tone, where consecutive inputs are nearly equal and a stale
// difference quotient would spike.
TEST_F (SaturationStage, NoClickWhenDriveOrCharacterChange)
{
    struct Case
    {
        float driveBefore;
        bool secondBefore;
        float driveAfter;
        bool secondAfter;
    };
    const Case cases[] {
        { 0.0f, true, 100.0f, true },    { 100.0f, true, 0.0f, true },    { 30.0f, false, 80.0f, false },
        { 100.0f, false, 100.0f, true }, { 100.0f, true, 100.0f, false }, { 20.0f, true, 90.0f, false },
    };

    constexpr int blockSize = 25;
    constexpr int change = 81 * blockSize;   // 2025: a quarter period past a zero crossing, the peak
    constexpr int length = 4000;
    constexpr float amplitude = 0.125f;
    const Signal tone = signals::sine (toneHz, rate, length, amplitude);

    for (const auto& c : cases)
    {
        prepare();
        setDrive (c.driveBefore);
        setSecondCharacter (c.secondBefore);

        const Signal out = run ({ tone }, blockSize, [&] (int start) {
            if (start == change)
            {
                setDrive (c.driveAfter);
                setSecondCharacter (c.secondAfter);
            }
        })[0];

        auto maxStep = [&out] (int from, int to) {
            double m = 0.0;

            for (int i = from; i < to; ++i)
                m = std::max (m, std::abs ((double) out[(size_t) i] - (double) out[(size_t) i - 1]));

            return m;
        };

        const double steady = std::max (maxStep (change - 400, change - 10), maxStep (change + 10, change + 400));
        const double curveJump = std::abs (staticCurve (tone[change], c.driveAfter, c.secondAfter)
                                           - staticCurve (tone[change - 1], c.driveBefore, c.secondBefore));
        const double atChange = maxStep (change - 2, change + 6);

        EXPECT_LE (atChange, 1.1 * (steady + curveJump)) << "drive " << c.driveBefore << " -> " << c.driveAfter
                                                         << ", second " << c.secondBefore << " -> " << c.secondAfter;
    }
}

// The ring gets exactly the channel-0 samples that leave the stage, on every
// path, and one publication per call, also for an empty slice.
TEST_F (SaturationStage, RingHoldsTheOutputAndPublishesOncePerCall)
{
    enum class Path
    {
        active,
        off,
        draggedOut,
        fadingIn,
        bypassRamping
    };
    const Path paths[] { Path::active, Path::off, Path::draggedOut, Path::fadingIn, Path::bypassRamping };
    const int callSizes[] { 300, 0, 400, 1, 700, 0 };

    setDrive (70.0f);

    for (const auto path : paths)
    {
        setParameter (proc.apvts, ParamIds::satBypass, path == Path::off || path == Path::bypassRamping ? 1.0f : 0.0f);
        prepare();
        auto& fade = access.dragFades()[ModuleIds::saturation];

        if (path == Path::bypassRamping)
            access.bypassRamp (ModuleIds::saturation).setCurrentAndTargetValue (1.0f);

        if (path == Path::draggedOut)
        {
            fade.fadingOut = true;
            fade.position = 0;
        }

        if (path == Path::fadingIn)
            fade.position = fade.length / 3;

        int offset = 0;

        for (const int n : callSizes)
        {
            const int idxBefore = proc.waveformRing.writeIndex.load();
            const int genBefore = proc.waveformRing.generation.load();

            Channels io { signals::sine (toneHz, rate, n, 0.8f, 0.01 * offset),
                          signals::sine (555.0, rate, n, 0.3f, 0.02 * offset) };
            const Channels in = io;
            juce::AudioBuffer<float> slice (2, n);

            for (int c = 0; c < 2 && n > 0; ++c)
                slice.copyFrom (c, 0, io[(size_t) c].data(), n);

            access.processSaturation (slice);

            EXPECT_EQ (proc.waveformRing.generation.load(), genBefore + 1) << "path " << (int) path << ", n " << n;
            EXPECT_EQ (proc.waveformRing.writeIndex.load(), (idxBefore + n) % scopeRingSize);

            const int kept = std::min (n, scopeRingSize);

            for (int i = n - kept; i < n; ++i)
                ASSERT_EQ (proc.waveformRing.samples[(idxBefore + i) % scopeRingSize].load(), slice.getSample (0, i))
                    << "path " << (int) path << ", sample " << i;

            if (path == Path::off || path == Path::draggedOut)
            {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (slice.getSample (1, i), in[1][(size_t) i]) << "audio untouched off the active path";
            }

            offset += n;
        }
    }
}

// Turning the bypass on fades the stage's share linearly to 0 over 20 ms;
// from then on the input passes bit for bit.
TEST_F (SaturationStage, BypassFadesOutOverTwentyMilliseconds)
{
    setDrive (100.0f);
    const int rampSamples = (int) std::floor (rate * 0.02);
    const Signal tone = signals::sine (toneHz, rate, 6000, 0.6f);

    const Signal wet = run ({ tone }, 64)[0];

    prepare();
    setParameter (proc.apvts, ParamIds::satBypass, 1.0f);
    const Signal out = run ({ tone }, 64)[0];

    for (int i = 0; i < rampSamples; ++i)
    {
        const double difference = (double) wet[(size_t) i] - tone[(size_t) i];

        if (std::abs (difference) > 0.02)
        {
            const double share = ((double) out[(size_t) i] - tone[(size_t) i]) / difference;
            ASSERT_NEAR (share, 1.0 - (i + 1.0) / rampSamples, 1.0e-3) << "sample " << i;
        }
    }

    for (int i = rampSamples; i < 6000; ++i)
        ASSERT_EQ (out[(size_t) i], tone[(size_t) i]) << "sample " << i;
}

// Through the whole chain at 48 kHz: each block publishes once, with its 960
// oversampled samples, and the first character's second harmonic reaches the
// output while the second character's does not.
TEST (SaturationChain, PublishesOncePerBlockAndKeepsItsHarmonics)
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int length = 48000;
    constexpr int window = 24000;   // whole periods of 1 and 2 kHz
    constexpr float amplitude = 0.5f;

    for (const bool secondCharacter : { false, true })
    {
        RuzaRezeProcessor proc;
        setParameter (proc.apvts, ParamIds::satBypass, 0.0f);
        setParameter (proc.apvts, ParamIds::drive, 100.0f);
        setParameter (proc.apvts, ParamIds::satType, secondCharacter ? 1.0f : 0.0f);
        proc.prepareToPlay (hostRate, blockSize);

        const Signal tone = signals::sine (1000.0, hostRate, length, amplitude);
        int blocks = 0;
        const int idxBefore = proc.waveformRing.writeIndex.load();
        const int genBefore = proc.waveformRing.generation.load();
        const Signal out = signals::process (proc, { tone, tone }, blockSize, 2, [&] (int) { ++blocks; })[0];

        EXPECT_EQ (proc.waveformRing.generation.load(), genBefore + blocks);
        EXPECT_EQ (proc.waveformRing.writeIndex.load(), (idxBefore + blocks * 2 * blockSize) % scopeRingSize);

        Signal model (tone.size());

        for (size_t i = 0; i < tone.size(); ++i)
            model[i] = (float) staticCurve (tone[i], 100.0f, secondCharacter);

        const Signal tail = signals::slice (out, length - window, window);
        const Signal modelTail = signals::slice (model, length - window, window);
        const double ratioDb = signals::toDb (signals::toneAmplitude (tail, 2000.0, hostRate)
                                              / signals::toneAmplitude (tail, 1000.0, hostRate));
        const double modelDb = signals::toDb (signals::toneAmplitude (modelTail, 2000.0, hostRate)
                                              / signals::toneAmplitude (modelTail, 1000.0, hostRate));

        if (secondCharacter)
            EXPECT_LT (ratioDb, -90.0);
        else
            EXPECT_NEAR (ratioDb, modelDb, 0.5);
    }
}

// Dragging the panel fades the stage out of the audio over 150 ms, sample by
// sample, as (1 - share) x input + share x the stage's own output; the shaper
// and the blocker run on regardless, so an undragged run gives that output.
TEST_F (SaturationStage, DragFadeMixesInputAndOutputSampleBySample)
{
    setDrive (80.0f);
    constexpr int blockSize = 64;
    const int fadeLength = (int) std::lround (rate * 0.15);
    const int start = 10 * blockSize;
    const int length = start + fadeLength + 20 * blockSize;
    const Signal tone = signals::sine (toneHz, rate, length, 0.6f);

    const Signal wet = run ({ tone }, blockSize)[0];

    prepare();
    const Signal out = run ({ tone }, blockSize, [&] (int s) {
        if (s == start)
            access.dragFades()[ModuleIds::saturation].fadingOut = true;
    })[0];

    double largestEffect = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double share = i < start ? 1.0 : std::max (0.0, 1.0 - (i - start + 1.0) / fadeLength);
        const double expected = (1.0 - share) * tone[(size_t) i] + share * wet[(size_t) i];
        largestEffect = std::max (largestEffect, std::abs ((double) wet[(size_t) i] - tone[(size_t) i]));
        ASSERT_NEAR (out[(size_t) i], expected, 2.0e-6) << "sample " << i;
    }

    EXPECT_GT (largestEffect, 0.05);
}
