#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "processor/RuzaRezeProcessor.h"
#include "processor/TwoLane.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/StageFixture.h"
#include "tests/helpers/TestHelpers.h"

using signals::Channels;
using signals::Signal;
using testhelpers::setParameter;

namespace
{
    const char* const amountIds[] { ParamIds::fyxGlue, ParamIds::fyxSmear, ParamIds::fyxPush };
    const Param amountParams[] { Param::fyxGlue, Param::fyxSmear, Param::fyxPush };

    // The +3 dB, Q 0.5 peaking filter at 50 Hz that ends the Glue mode.
    std::complex<double> lowPeakResponse (double frequency, double rate)
    {
        const double g = std::pow (10.0, 0.075);
        const double w = signals::twoPi * 50.0 / rate;
        const double s = std::sin (w);
        const double k = std::cos (w);
        const double l = s / g + 1.0;
        return signals::biquadResponse ((s * g + 1.0) / l, -2.0 * k / l, (1.0 - s * g) / l, -2.0 * k / l,
                                        (1.0 - s / g) / l, frequency, rate);
    }

    bool allFinite (const Channels& x)
    {
        for (const auto& ch : x)
            for (const float v : ch)
                if (! std::isfinite (v))
                    return false;

        return true;
    }
}

class CharacterStage : public StageFixture
{
protected:
    void setAmounts (float glue, float smear, float push)
    {
        setParameter (proc.apvts, amountIds[0], glue);
        setParameter (proc.apvts, amountIds[1], smear);
        setParameter (proc.apvts, amountIds[2], push);
    }

    template <typename BeforeBlock>
    Channels run (Channels x, int blockSize, BeforeBlock&& beforeBlock)
    {
        signals::runInBlocks (
            x, blockSize, [this] (juce::AudioBuffer<float>& b) { access.processCharacter (b); }, beforeBlock);
        return x;
    }

    Channels run (Channels x, int blockSize = 512)
    {
        return run (std::move (x), blockSize, [] (int) {});
    }

    Channels stereoNoise (int length) const
    {
        return { signals::noise (length, 11, 0.7f), signals::noise (length, 12, 0.5f) };
    }
};

// With no amount dialled in the stage is not there at all, switched on or off.
TEST_F (CharacterStage, AllAmountsZeroIsBitIdenticalToNoStage)
{
    for (const bool on : { true, false })
    {
        setParameter (proc.apvts, ParamIds::fyxOn, on ? 1.0f : 0.0f);
        prepare();
        const Channels in = stereoNoise (5000);
        const Channels out = run (in, 300);

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < 5000; ++i)
                ASSERT_EQ (out[c][i], in[c][i]) << (on ? "on" : "off") << ", channel " << c << ", sample " << i;
    }
}

// A host can hand over an amount that is not a number; it counts as 0, for the
// mix-in, the drive and the make-up table alike.
TEST_F (CharacterStage, NonFiniteAmountCountsAsZero)
{
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    const float others[] { 40.0f, 70.0f, 25.0f };
    const Channels in { signals::sine (882.0, rate, 6000, 0.6f), signals::sine (331.0, rate, 6000, 0.4f) };

    for (int bad = 0; bad < 3; ++bad)
    {
        for (const float value : badValues)
        {
            for (const bool othersOn : { false, true })
            {
                RuzaRezeProcessor reference;
                ProcessorTestAccess referenceAccess { reference };

                for (int k = 0; k < 3; ++k)
                {
                    const float amount = k == bad || ! othersOn ? 0.0f : others[k];
                    setParameter (reference.apvts, amountIds[k], amount);
                    setParameter (proc.apvts, amountIds[k], amount);
                }

                access.setRawValue (amountParams[bad], value);
                reference.prepareToPlay (44100.0, 512);
                prepare();

                Channels expected = in;
                signals::runInBlocks (expected, 256,
                                      [&] (juce::AudioBuffer<float>& b) { referenceAccess.processCharacter (b); });
                const Channels out = run (in, 256);

                ASSERT_TRUE (allFinite (out)) << amountIds[bad] << " = " << value;

                for (size_t c = 0; c < 2; ++c)
                    for (size_t i = 0; i < 6000; ++i)
                        ASSERT_EQ (out[c][i], expected[c][i])
                            << amountIds[bad] << " = " << value << (othersOn ? ", others on" : "");
            }
        }
    }
}

// The make-up table read at the amount, divided by 1 + 0.175 x the other amounts.
TEST (CharacterMakeup, TableInterpolatedAndSharedOut)
{
    struct Case
    {
        float glue, smear, push;
        int mode;
        double expectedDb;
    };
    const Case cases[] {
        { 1.0f, 0.0f, 0.0f, CharacterModes::glue, 0.8 },
        { 1.0f, 1.0f, 0.0f, CharacterModes::glue, 0.8 / 1.175 },
        { 0.0f, 0.6f, 0.0f, CharacterModes::smear, 0.2 + (0.65 - 0.2) * 0.4 },
        { 0.0f, 0.25f, 0.0f, CharacterModes::smear, -0.1 },
        { 0.0f, 0.0f, 0.875f, CharacterModes::push, 1.6 + (2.5 - 1.6) * 0.5 },
        { 0.5f, 0.5f, 0.1f, CharacterModes::push, 0.3 * 0.4 / (1.0 + 0.175) },
        { 0.3f, 0.0f, 0.0f, CharacterModes::glue, -0.1 + 0.1 * 0.2 },
        // Out-of-range amounts read the ends of the row.
        { 3.0f, 0.0f, 0.0f, CharacterModes::glue, 0.8 },
        { 0.0f, 0.0f, 1000.0f, CharacterModes::push, 2.5 },
        { 0.0f, -2.0f, 0.0f, CharacterModes::smear, 0.0 },
    };

    for (const auto& c : cases)
    {
        const float amounts[] { c.glue, c.smear, c.push };
        EXPECT_NEAR (characterMakeupDb (c.mode, amounts), c.expectedDb, 1.0e-5)
            << c.glue << " " << c.smear << " " << c.push << ", mode " << c.mode;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (characterAmount (nan), 0.0f);
    EXPECT_EQ (characterAmount (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (characterAmount (42.0f), 0.42f);
}

// On a small signal the shaper is linear and the two shelves cancel, so Glue
// is its 50 Hz low peak, mixed in by its amount, times its make-up, followed
// by the 5 Hz DC blocker.
TEST_F (CharacterStage, GlueSmallSignalGainFollowsTheLowPeak)
{
    struct Case
    {
        float amount;
        double frequency;
    };
    const Case cases[] { { 100.0f, 50.0 }, { 100.0f, 1000.0 }, { 50.0f, 50.0 }, { 50.0f, 1000.0 }, { 20.0f, 50.0 } };

    constexpr int length = 88200;
    constexpr int window = 5 * 1764;   // whole periods of 50 Hz and of 1 kHz
    constexpr float amplitude = 0.001f;

    for (const auto& c : cases)
    {
        setAmounts (c.amount, 0.0f, 0.0f);
        prepare();
        const Signal out = run ({ signals::sine (c.frequency, rate, length, amplitude) }, 512)[0];
        const double gain = signals::toneAmplitude (signals::slice (out, length - window, window), c.frequency, rate)
                            / amplitude;

        const double a = c.amount / 100.0;
        const double table[] { 0.0, -0.1, 0.0, 0.3, 0.8 };
        const double position = a * 4.0;
        const int i = std::min ((int) position, 3);
        const double makeupDb = table[i] + (table[i + 1] - table[i]) * (position - i);
        const auto mixed = 1.0 + (lowPeakResponse (c.frequency, rate) - 1.0) * a;
        const double expected =
            std::abs (mixed * signals::dcBlockerResponse (std::exp (-31.415928 / rate), c.frequency, rate))
            * signals::fromDb (makeupDb);

        EXPECT_NEAR (signals::toDb (gain), signals::toDb (expected), 0.01)
            << "Glue " << c.amount << " at " << c.frequency << " Hz";
    }

    // The low peak lifts 50 Hz by 3 dB and leaves 1 kHz nearly alone.
    EXPECT_NEAR (signals::toDb (std::abs (lowPeakResponse (50.0, 88200.0))), 3.0, 1.0e-6);
    EXPECT_LT (signals::toDb (std::abs (lowPeakResponse (1000.0, 88200.0))), 0.1);
}

// "FYX_ON" moves the stage's share linearly over 20 ms. With Glue at 50 the
// make-up is exactly 1 and the mode's output does not depend on the share, so
// against a run that stays on, (out - in) / (on - in) is the share itself.
TEST_F (CharacterStage, OnOffSwitchFadesLinearlyOverTwentyMilliseconds)
{
    constexpr int blockSize = 128;
    constexpr int change = 20 * blockSize;
    constexpr int length = 8000;
    const float step = 1.0f / ((float) rate * 0.02f);
    const int fadeSamples = (int) std::ceil (1.0f / step);
    const Signal tone = signals::sine (882.0, rate, length, 0.5f);

    setAmounts (50.0f, 0.0f, 0.0f);

    for (const bool switchingOn : { false, true })
    {
        // The reference stays on; for the switch-on case it starts at the switch,
        // where the switched stage starts to run.
        RuzaRezeProcessor reference;
        ProcessorTestAccess referenceAccess { reference };
        setParameter (reference.apvts, ParamIds::fyxGlue, 50.0f);
        reference.prepareToPlay (44100.0, 512);
        referenceAccess.characterDcBlocker().coefficient = 1.0f;   // a plain copy
        const int referenceStart = switchingOn ? change : 0;
        Channels onRun { signals::slice (tone, referenceStart, length - referenceStart) };
        signals::runInBlocks (onRun, blockSize,
                              [&] (juce::AudioBuffer<float>& b) { referenceAccess.processCharacter (b); });

        setParameter (proc.apvts, ParamIds::fyxOn, switchingOn ? 0.0f : 1.0f);
        prepare();
        access.characterDcBlocker().coefficient = 1.0f;
        const Signal out = run ({ tone }, blockSize, [&] (int start) {
            if (start == change)
                setParameter (proc.apvts, ParamIds::fyxOn, switchingOn ? 1.0f : 0.0f);
        })[0];

        if (switchingOn)
        {
            for (int i = 0; i < change; ++i)
                ASSERT_EQ (out[(size_t) i], tone[(size_t) i]) << "off: the stage is skipped";
        }

        int checked = 0;

        for (int j = 0; j < fadeSamples + 200; ++j)
        {
            const int i = change + j;
            const double wet = onRun[0][(size_t) (i - referenceStart)];
            const double effect = wet - tone[(size_t) i];

            if (std::abs (effect) > 0.01)
            {
                const double progress = std::min (1.0, (j + 1.0) * step);
                const double expected = switchingOn ? progress : 1.0 - progress;
                ASSERT_NEAR ((out[(size_t) i] - tone[(size_t) i]) / effect, expected, 2.0e-3)
                    << (switchingOn ? "on" : "off") << ", sample " << j << " of the fade";
                ++checked;
            }
        }

        EXPECT_GT (checked, fadeSamples / 2);

        if (! switchingOn)
        {
            // Once the level has reached 0 the next block is skipped entirely.
            const int firstSkipped = ((change + fadeSamples) / blockSize + 1) * blockSize;

            for (int i = firstSkipped; i < length; ++i)
                ASSERT_EQ (out[(size_t) i], tone[(size_t) i]) << "sample " << i;
        }

        setParameter (proc.apvts, ParamIds::fyxOn, 1.0f);
    }
}

// A steady input with all three modes in leaves as silence once the 5 Hz
// blocker has settled. Push biases its shaper by the envelope; its own
// high-pass, not the final blocker, keeps that from leaving a lasting offset.
TEST_F (CharacterStage, NoLastingOffset)
{
    setAmounts (80.0f, 60.0f, 100.0f);
    prepare();
    const Signal dc = run ({ Signal (4 * 88200, 0.3f) })[0];
    EXPECT_LT (signals::peak (signals::slice (dc, 3 * 88200, 88200)), 1.0e-4);

    setAmounts (0.0f, 0.0f, 100.0f);
    prepare();
    access.characterDcBlocker().coefficient = 1.0f;   // a plain copy
    const Signal tone = run ({ signals::sine (882.0, rate, 2 * 88200, 0.7f) })[0];
    double sum = 0.0;

    for (int i = 88200; i < 2 * 88200; ++i)
        sum += tone[(size_t) i];

    EXPECT_LT (std::abs (sum / 88200.0), 1.0e-4);
}

// Through the whole chain at 48 kHz (96 kHz inside): Glue's small-signal gain
// is its low peak at the oversampled rate, and an amount that is not a number
// leaves the output as if it were 0.
TEST (CharacterChain, GlueGainAndNonFiniteAmountThroughTheChain)
{
    constexpr double hostRate = 48000.0;
    constexpr double rate = 2.0 * hostRate;
    constexpr int length = 48000;
    constexpr int window = 4 * 960;   // whole periods of 50 Hz and 1 kHz
    constexpr float amplitude = 0.001f;

    for (const double frequency : { 50.0, 1000.0 })
    {
        RuzaRezeProcessor proc;
        setParameter (proc.apvts, ParamIds::fyxGlue, 100.0f);
        proc.prepareToPlay (hostRate, 512);
        const Signal tone = signals::sine (frequency, hostRate, length, amplitude);
        const Signal out = signals::process (proc, { tone, tone }, 512, 2)[0];
        const double gain = signals::toneAmplitude (signals::slice (out, length - window, window), frequency, hostRate)
                            / amplitude;
        const double expected = std::abs (lowPeakResponse (frequency, rate)
                                          * signals::dcBlockerResponse (std::exp (-31.415928 / rate), frequency, rate))
                                * signals::fromDb (0.8);

        EXPECT_NEAR (signals::toDb (gain), signals::toDb (expected), 0.02) << frequency << " Hz";
    }

    RuzaRezeProcessor withNaN, withZero;

    for (auto* p : { &withNaN, &withZero })
    {
        setParameter (p->apvts, ParamIds::fyxGlue, 60.0f);
        setParameter (p->apvts, ParamIds::fyxPush, 30.0f);
        p->prepareToPlay (hostRate, 512);
    }

    ProcessorTestAccess (withNaN).setRawValue (Param::fyxSmear, std::numeric_limits<float>::quiet_NaN());
    const Channels in { signals::sine (220.0, hostRate, 8000, 0.5f), signals::sine (330.0, hostRate, 8000, 0.5f) };
    const Channels a = signals::process (withNaN, in, 512, 2);
    const Channels b = signals::process (withZero, in, 512, 2);

    ASSERT_TRUE (allFinite (a));

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            ASSERT_EQ (a[c][i], b[c][i]) << "channel " << c << ", sample " << i;
}

// Glue's low peak sits at 50 Hz with the poles hard against z = 1 at four
// times the host rate. With the stored coefficients taken as exact, its own
// rounding must stay far below the signal: checked against the same section
// in long double on full-scale signals rich in lows, for the scalar section
// and for the two-lane pair the stage runs, which it builds from the stored
// memories for every block and stores back after it.
TEST (CharacterGlue, LowPeakRoundingStaysFarBelowTheSignalAtFourTimes)
{
    for (const double hostRate : { 44100.0, 48000.0 })
    {
        RuzaRezeProcessor proc;
        testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
        proc.prepareToPlay (hostRate, 512);
        ProcessorTestAccess access (proc);
        const double rate = 4.0 * hostRate;
        ASSERT_EQ (access.oversampledRate(), rate);

        GlueChannel* glue = access.glueChannels();
        WideDirectFormIState scalar = glue[0].lowPeakState;
        WideDirectFormIState laneStates[2] { glue[0].lowPeakState, glue[1].lowPeakState };

        struct Reference
        {
            long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

            long double process (const FloatBiquad& c, float x)
            {
                const long double y = (long double) c.b0 * x + (long double) c.b1 * x1 + (long double) c.b2 * x2
                                      - (long double) c.a1 * y1 - (long double) c.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }
        } references[2];

        const int length = (int) (rate * 2.0);   // two seconds
        const signals::Signal in[2] {
            signals::add (signals::add (signals::sine (50.0, rate, length, 0.6f),
                                        signals::sine (3100.0, rate, length, 0.15f)),
                          signals::noise (length, 3, 0.2f)),
            signals::add (signals::add (signals::sine (35.0, rate, length, 0.5f),
                                        signals::sine (70.0, rate, length, 0.3f)),
                          signals::noise (length, 4, 0.15f)),
        };

        const auto below = [] (double peak, double error) { return signals::toDb (peak) - signals::toDb (error); };
        double peak[2] {}, scalarError = 0.0, laneError[2] {};
        const int blockLengths[] { 2048, 64, 4, 1000, 4096, 1 };   // the stage's calls: host blocks times four
        int i = 0;

        for (int b = 0; i < length; ++b)
        {
            const int end = std::min (length, i + blockLengths[b % std::size (blockLengths)]);
            twolane::WideDirectFormIPair pair (glue[0].lowPeak, glue[1].lowPeak, laneStates[0], laneStates[1]);

            for (; i < end; ++i)
            {
                const float x0 = in[0][(size_t) i], x1 = in[1][(size_t) i];
                const long double y[2] { references[0].process (glue[0].lowPeak, x0),
                                         references[1].process (glue[1].lowPeak, x1) };
                const auto out = pair.process (twolane::floats (x0, x1));
                const float got[2] { twolane::lane0 (out), twolane::lane1 (out) };

                for (int c = 0; c < 2; ++c)
                {
                    peak[c] = std::max (peak[c], (double) std::abs (y[c]));
                    laneError[c] = std::max (laneError[c], (double) std::abs ((long double) got[c] - y[c]));
                }

                const float scalarOut = scalar.process (glue[0].lowPeak, x0);
                scalarError = std::max (scalarError, (double) std::abs ((long double) scalarOut - y[0]));
            }

            pair.storeState (laneStates[0], laneStates[1]);
        }

        std::printf ("[ glue low peak at %.0f Hz ] rounding %.1f dB below the signal, two lanes %.1f and %.1f dB\n",
                     rate, below (peak[0], scalarError), below (peak[0], laneError[0]), below (peak[1], laneError[1]));
        EXPECT_GE (below (peak[0], scalarError), 120.0) << hostRate << ", the scalar section";

        for (int c = 0; c < 2; ++c)
            EXPECT_GE (below (peak[c], laneError[c]), 120.0) << hostRate << ", lane " << c;
    }
}

namespace
{
    using ModeOrder = std::array<int, CharacterModes::count>;
    constexpr ModeOrder glueSmearPush { CharacterModes::glue, CharacterModes::smear, CharacterModes::push };

    // One channel of the character stage written out from the stage's
    // formulas: the modes that are in, in the order given, each mixed in by its
    // amount and followed by its make-up, drive and make-up gliding over each
    // block, the switch level, the 5 Hz blocker. Glue's filters use the
    // coefficients the stage was prepared with.
    struct CharacterModel
    {
        CharacterModel (double oversampledRate, const GlueChannel& designed)
            : rate ((float) oversampledRate),
              preShelf (designed.preShelf),
              postShelf (designed.postShelf),
              lowPeak (designed.lowPeak)
        {
            const double w = signals::twoPi * 25.0 / oversampledRate;
            const double cw = std::cos (w), alpha = std::sin (w) / (2.0 * 0.7071067811865476), a0 = 1.0 + alpha;
            hp[0] = (1.0 + cw) * 0.5 / a0;
            hp[1] = -(1.0 + cw) / a0;
            hp[2] = hp[0];
            hp[3] = -2.0 * cw / a0;
            hp[4] = (1.0 - alpha) / a0;
        }

        static float makeupFor (int mode, const float (&amounts)[3])
        {
            const float table[3][5] { { 0.0f, -0.1f, 0.0f, 0.3f, 0.8f },
                                      { 0.0f, -0.1f, 0.2f, 0.65f, 1.4f },
                                      { 0.0f, 0.3f, 0.85f, 1.6f, 2.5f } };
            const float c = std::clamp (amounts[mode], 0.0f, 1.0f) * 4.0f;
            const int i = std::min ((int) c, 3);
            const float* row = table[mode];
            const float others = amounts[0] + amounts[1] + amounts[2] - amounts[mode];
            const float db = (row[i] + (row[i + 1] - row[i]) * (c - (float) i)) / (others * 0.175f + 1.0f);
            return std::pow (10.0f, db / 20.0f);
        }

        // tanh (1.5 u) / 1.5, anti-aliased with its antiderivative.
        struct Shaper
        {
            double input = 0.0, integral = 0.0;

            float operator() (float in)
            {
                const double u = in, a = std::abs (1.5 * u);
                const double g = (a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453) / 2.25;
                const double step = u - input;
                const double q = std::abs (step) > 0.000001
                                     ? (g - integral) / step
                                     : 0.6666667f * std::tanh (1.5f * (float) ((u + input) * 0.5));
                input = u;
                integral = g;
                return (float) (step * 0.5 + q);
            }
        };

        // Direct form I, out = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, in T.
        template <typename T>
        struct Section
        {
            T x1 {}, x2 {}, y1 {}, y2 {};

            float operator() (const FloatBiquad& c, float in)
            {
                const T x = in;
                const T out = (T) c.b0 * x + (T) c.b1 * x1 + (T) c.b2 * x2 - (T) c.a1 * y1 - (T) c.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = out;
                return (float) out;
            }
        };

        float modeSample (int mode, float x, float drive)
        {
            if (mode == CharacterModes::glue)
            {
                const float u = preState (preShelf, x);
                const float v = glueShaper (drive * u) / drive;
                return lowState (lowPeak, postState (postShelf, v));
            }

            if (mode == CharacterModes::smear)
            {
                const float c = std::exp (-1256.6371f / rate);
                feedback = c * feedback + (1.0f - c) * previous;
                previous = std::tanh ((feedback * 0.29f + x) * drive * 1.5f) * 0.6666667f / drive;
                return previous;
            }

            const float attack = std::exp (-1.0f / (rate * 0.002f)), release = std::exp (-1.0f / (rate * 0.05f));
            const float magnitude = std::abs (x);
            envelope = magnitude + (envelope - magnitude) * (magnitude > envelope ? attack : release);
            const float b = envelope * 0.5f;
            const double h = (pushShaper ((x + b) * drive) - std::tanh (drive * b * 1.5f) * 0.6666667f) / drive - x;
            const double out = hp[0] * h + s1;
            s1 = hp[1] * h - hp[3] * out + s2;
            s2 = hp[2] * h - hp[4] * out;
            return x + (float) out;
        }

        void block (float* x, int n, const float (&amounts)[3], bool on, const ModeOrder& order = glueSmearPush)
        {
            if (level <= 0.0f && ! on)
                return;   // off: skipped

            const float target = on ? 1.0f : 0.0f;

            if (amounts[0] < 0.001f && amounts[1] < 0.001f && amounts[2] < 0.001f)
            {
                level = target;
                return;
            }

            float drive[3], makeup[3];

            for (int k = 0; k < 3; ++k)
            {
                drive[k] = amounts[k] * 1.5f + 1.0f;
                makeup[k] = makeupFor (k, amounts);
            }

            const float step = 1.0f / (rate * 0.02f);
            const float dc = std::exp (-31.415928f / rate);

            for (int j = 0; j < n; ++j)
            {
                level = target > level ? std::min (level + step, target) : std::max (level - step, target);
                const float t = (float) (j + 1) / (float) n;
                float v = x[j];

                for (const int k : order)
                {
                    if (amounts[k] <= 0.001f)
                        continue;

                    const float d = prevDrive[k] + (drive[k] - prevDrive[k]) * t;
                    const float g = prevMakeup[k] + (makeup[k] - prevMakeup[k]) * t;
                    const float y = modeSample (k, v, d);
                    v = (v + (y - v) * amounts[k] * level) * ((g - 1.0f) * level + 1.0f);
                }

                x[j] = v - dcX + dc * dcY;
                dcX = v;
                dcY = x[j];
            }

            std::copy (drive, drive + 3, prevDrive);
            std::copy (makeup, makeup + 3, prevMakeup);
        }

        float rate;
        FloatBiquad preShelf, postShelf, lowPeak;
        Section<float> preState, postState;
        Section<double> lowState;
        Shaper glueShaper, pushShaper;
        double hp[5] {};
        double s1 = 0.0, s2 = 0.0;
        float feedback = 0.0f, previous = 0.0f, envelope = 0.0f;
        float level = 1.0f, dcX = 0.0f, dcY = 0.0f;
        float prevDrive[3] { 1.0f, 1.0f, 1.0f }, prevMakeup[3] { 1.0f, 1.0f, 1.0f };
    };
}

// Smear's tail, Push's attack and release, the per-sample glides of drive and
// make-up after a change and the make-up following the switch level, each
// against the written-out model sample by sample.
TEST_F (CharacterStage, SmearAndPushFollowTheirFormulasThroughChangesAndTails)
{
    constexpr int blockSize = 128;
    constexpr int length = 96 * blockSize;
    constexpr int change = 40 * blockSize;

    // A tone that stops: what follows is the tail. Then a second burst.
    Signal bursts = signals::sine (441.0, rate, length, 0.8f);

    for (int i = 0; i < length; ++i)
        if ((i >= 20 * blockSize && i < change + 10 * blockSize) || i >= change + 40 * blockSize)
            bursts[(size_t) i] = 0.0f;

    const struct
    {
        const char* what;
        int mode;
        float amountBefore, amountAfter;
        bool onAfter;
        int checkFrom, checkTo;   // where the behaviour shows
    } cases[] {
        { "Smear's tail after the tone", CharacterModes::smear, 1.0f, 1.0f, true, 20 * blockSize, change },
        { "Smear's drive and make-up glide", CharacterModes::smear, 0.3f, 0.9f, true, change + 10 * blockSize,
          change + 11 * blockSize },
        { "Smear's make-up follows the switch", CharacterModes::smear, 1.0f, 1.0f, false, change + 10 * blockSize,
          change + 30 * blockSize },
        { "Push's attack on the second burst", CharacterModes::push, 1.0f, 1.0f, true, change + 10 * blockSize,
          change + 11 * blockSize },
        { "Push's release after the first", CharacterModes::push, 1.0f, 1.0f, true, 20 * blockSize, change },
        { "Push's drive and make-up glide", CharacterModes::push, 0.4f, 0.8f, true, change + 10 * blockSize,
          change + 11 * blockSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto setAmount = [&] (float a) {
            setAmounts (0.0f, c.mode == CharacterModes::smear ? a * 100.0f : 0.0f,
                        c.mode == CharacterModes::push ? a * 100.0f : 0.0f);
        };

        setAmount (c.amountBefore);
        setParameter (proc.apvts, ParamIds::fyxOn, 1.0f);
        prepare();

        const int changeAt = change + 10 * blockSize;   // where the second burst starts
        const Signal out = run ({ bursts }, blockSize, [&] (int start) {
            if (start == changeAt)
            {
                setAmount (c.amountAfter);
                setParameter (proc.apvts, ParamIds::fyxOn, c.onAfter ? 1.0f : 0.0f);
            }
        })[0];

        CharacterModel model (rate, access.glueChannels()[0]);
        Signal expected = bursts;

        for (int start = 0; start < length; start += blockSize)
        {
            const bool after = start >= changeAt;
            float amounts[3] {};
            amounts[c.mode] = after ? c.amountAfter : c.amountBefore;
            model.block (expected.data() + start, blockSize, amounts, after ? c.onAfter : true);
        }

        double largest = 0.0, differs = 0.0;

        for (int i = c.checkFrom; i < c.checkTo; ++i)
        {
            largest = std::max (largest, (double) std::abs (expected[(size_t) i] - bursts[(size_t) i]));
            differs = std::max (differs, (double) std::abs (out[(size_t) i] - expected[(size_t) i]));
        }

        EXPECT_GT (largest, 1.0e-3) << "the stage shapes this stretch";
        EXPECT_LT (differs, 2.0e-5);
    }
}

// The modes run in series, Glue, then Smear, then Push, each on what the one
// before it made. With two or three of them in, the stage follows the model in
// that order, on both channels, and clearly not the model in any other order.
TEST_F (CharacterStage, ModesRunGlueThenSmearThenPush)
{
    constexpr int blockSize = 128;
    constexpr int length = 40 * blockSize;
    const Channels in { signals::add (signals::sine (441.0, rate, length, 0.7f), signals::noise (length, 21, 0.2f)),
                        signals::add (signals::sine (3100.0, rate, length, 0.5f), signals::noise (length, 22, 0.3f)) };

    const struct
    {
        const char* what;
        float amounts[3];
    } cases[] {
        { "Glue and Smear", { 1.0f, 1.0f, 0.0f } },
        { "Glue and Push", { 0.8f, 0.0f, 1.0f } },
        { "Smear and Push", { 0.0f, 0.9f, 1.0f } },
        { "all three", { 0.7f, 0.6f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setAmounts (c.amounts[0] * 100.0f, c.amounts[1] * 100.0f, c.amounts[2] * 100.0f);
        prepare();
        const Channels out = run (in, blockSize);

        ModeOrder order = glueSmearPush;

        do
        {
            double largest = 0.0;

            for (size_t ch = 0; ch < 2; ++ch)
            {
                CharacterModel model (rate, access.glueChannels()[ch]);
                Signal expected = in[ch];

                for (int start = 0; start < length; start += blockSize)
                    model.block (expected.data() + start, blockSize, c.amounts, true, order);

                largest = std::max (largest, signals::maxAbsDifference (out[ch], expected, 0, length));
            }

            // Only the order of the modes that are in counts.
            ModeOrder engaged {};
            const auto end = std::copy_if (order.begin(), order.end(), engaged.begin(),
                                           [&] (int k) { return c.amounts[k] > 0.001f; });
            const bool specified = std::is_sorted (engaged.begin(), end);
            const auto trace = testing::Message() << "order " << order[0] << order[1] << order[2];

            if (specified)
                EXPECT_LT (largest, 2.0e-5) << trace;
            else
                EXPECT_GT (largest, 0.02) << trace;
        } while (std::next_permutation (order.begin(), order.end()));
    }
}
