#include <gtest/gtest.h>

#include "tests/helpers/CompressorTestRig.h"

// Behaviour that the FET and the opto stage share: bypass ramp, drag fade,
// the paths that publish no reduction, and detector listen.

using namespace compressortest;
using signals::fromDb;
using signals::toDb;

namespace
{
    // What one stage brings to the shared tests. The gains are linear factors that include the
    // stage's gain knobs, so engage, steadyGain and quietGain have to change together: a new opto
    // make-up in engageOpto must also reach optoSteadyGain and the suite's values.
    struct FrameCase
    {
        const char* name;
        Stage stage;
        void (*engage) (CompressorRig&);           // bypass off, settings that compress a loud tone
        double (*steadyGain) (double amplitude);   // settled gain of a half-rate tone (or key) of that amplitude
        double quietGain;                          // gain of the compressed half under the threshold
        const char* levelKnob;                     // a gain knob that listen must not follow
    };

    void PrintTo (const FrameCase& c, std::ostream* os) { *os << c.name; }

    void engageFet (CompressorRig& rig)
    {
        rig.set (ParamIds::fetBypass, 0.0f);
        rig.set (ParamIds::fetRatio, 1.0f);   // 8:1
        rig.set (ParamIds::fetAttack, 7.0f);
        rig.set (ParamIds::fetRelease, 7.0f);
        rig.set (ParamIds::fetInput, 6.0f);
        rig.set (ParamIds::fetOutput, -4.0f);
        rig.prepare();
    }

    // The curve is read 6 dB above the tone because the input knob comes ahead of the detector;
    // both knobs then add to the result. Amplitude 0.5 is -6.02 dB, so the curve is asked for
    // -0.02 dB. The 1 is the ratio index set in engageFet.
    double fetSteadyGain (double amplitude) { return fromDb (6.0 - 4.0 + fetTargetDb (toDb (amplitude) + 6.0, 1)); }

    void engageOpto (CompressorRig& rig)
    {
        rig.set (ParamIds::optoBypass, 0.0f);
        rig.set (ParamIds::optoPeak, 50.0f);   // threshold -20 dB
        rig.set (ParamIds::optoGain, 3.0f);
        rig.prepare();
    }

    // Make-up comes after the curve and does not shift the threshold. Amplitude 0.5 is 13.98 dB
    // over -20 dB; at 3:1 that is -9.32 dB of reduction, or -6.32 dB with make-up, a gain of about
    // 0.48.
    double optoSteadyGain (double amplitude) { return fromDb (3.0 + optoTargetDb (toDb (amplitude), 50.0)); }

    class CompressorFrame : public ::testing::TestWithParam<FrameCase>
    {
    protected:
        CompressorRig rig { GetParam().stage };
        const float loud = 0.5f;

        // Settles the stage on a loud tone and returns the gain it settled at.
        double settle() { return settle (rig); }

        double settle (CompressorRig& r) const
        {
            GetParam().engage (r);
            auto b = halfRateStereo (r.samples (0.2), loud);
            r.process (b);
            const double g = GetParam().steadyGain (loud);
            const double sign = lastSign ((int) b[0].size());
            const double settled = b[0].back() * sign / loud;
            EXPECT_NEAR (settled, g, 2.0e-4 * g);
            EXPECT_LT (r.published().load(), -3.0f);
            return settled;
        }

        // Largest deviation of the wet share, read from the output of a
        // settled tone, from the expected share of each sample.
        template <class Share>
        static double wetShareError (const Channels& in, const Channels& out, double g, Share share)
        {
            // The output is taken as dry plus share times (wet - dry), so out / in = 1 + share *
            // (g - 1), solved here for the share: with g = 0.5 a ratio of 0.75 means a share of
            // 0.5. This needs non-zero input samples, which a half-rate tone gives, a g away from
            // 1, and a gain that stays at g throughout.
            double worst = 0.0;

            for (size_t c = 0; c < in.size(); ++c)
                for (size_t i = 0; i < in[c].size(); ++i)
                {
                    const double ratio = (double) out[c][i] / in[c][i];
                    worst = std::max (worst, std::abs ((ratio - 1.0) / (g - 1.0) - share ((int) i)));
                }

            return worst;
        }
    };
}

TEST_P (CompressorFrame, EngagedBypassLeavesTheAudioBitIdentical)
{
    // Set before prepare, so that the stage starts out bypassed and no ramp touches the first
    // samples.
    rig.set (rig.ids.bypass, 1.0f);
    rig.prepare();

    const int n = rig.samples (0.1);
    const Channels in { signals::noise (n, 1), signals::noise (n, 2) };
    auto out = in;

    // Plants a stale reading, so that the 0 checked below must have been written by this process
    // call.
    rig.published() = -5.0f;
    rig.process (out);

    EXPECT_EQ (in, out);
    EXPECT_EQ (rig.published().load(), 0.0f);
}

TEST_P (CompressorFrame, BypassRampsTheStageOutAndBackIn)
{
    const double g = settle();
    const int steps = rig.rampSteps();   // JUCE adds its step in single precision: a few 1e-5 of drift

    rig.set (rig.ids.bypass, 1.0f);
    const auto in = halfRateStereo (steps, loud);
    auto out = in;
    rig.process (out);
    // The first sample is already one step down and the last one arrives at 0: with 4 steps the
    // shares would be 0.75, 0.5, 0.25 and 0. The block is exactly one ramp long, so the next one
    // starts fully out.
    EXPECT_LT (wetShareError (in, out, g, [&] (int i) { return 1.0 - (i + 1.0) / steps; }), 5.0e-5);

    // Ramped out: untouched, nothing published.
    const auto idleIn = halfRateStereo (rig.samples (0.05), loud);
    auto idleOut = idleIn;
    rig.process (idleOut);
    EXPECT_EQ (idleIn, idleOut);
    EXPECT_EQ (rig.published().load(), 0.0f);

    // Back in over the same ramp, from the held detector state.
    rig.set (rig.ids.bypass, 0.0f);
    out = in;
    rig.process (out);
    EXPECT_LT (wetShareError (in, out, g, [&] (int i) { return (i + 1.0) / steps; }), 5.0e-5);
}

TEST_P (CompressorFrame, DragFadeMovesTheWetShareLinearlyAndSkipsTheStageAtZero)
{
    const double g = settle();
    auto& fade = rig.dragFade();
    const int length = fade.length;
    // The share formulas divide by this length and the blocks span it exactly, so any other length
    // has to stop the test here.
    ASSERT_EQ (length, rig.samples (0.15));

    fade.fadingOut = true;
    const auto in = halfRateStereo (length, loud);
    auto out = in;
    rig.process (out);
    EXPECT_LT (wetShareError (in, out, g, [&] (int i) { return (length - 1.0 - i) / length; }), 1.0e-5);
    EXPECT_EQ (fade.position, 0);

    // Dragged out: untouched and publishing nothing; the bypass ramp still
    // runs, so a bypass switched meanwhile is where it should be on return.
    rig.set (rig.ids.bypass, 1.0f);
    const int idle = rig.rampSteps() / 2;
    const auto idleIn = halfRateStereo (idle, loud);
    auto idleOut = idleIn;
    rig.process (idleOut);
    EXPECT_EQ (idleIn, idleOut);
    EXPECT_EQ (rig.published().load(), 0.0f);
    // The ramp reads 1 with the stage in and 0 when bypassed, so half a ramp of idle samples
    // should bring it to about 0.5.
    EXPECT_NEAR (rig.bypassRamp().getCurrentValue(), 1.0f - (float) idle / (float) rig.rampSteps(), 1.0e-4f);

    rig.set (rig.ids.bypass, 0.0f);
    // Clearing the parameter alone would leave the ramp climbing from about 0.5 and mix its share
    // into the one measured next. Jumping it to 1 leaves the drag fade as the only thing moving.
    rig.bypassRamp().setCurrentAndTargetValue (1.0f);
    fade.fadingOut = false;
    out = in;
    rig.process (out);
    // The same g is expected from the first sample on, so the detector has to hold its state while
    // the stage is skipped.
    EXPECT_LT (wetShareError (in, out, g, [&] (int i) { return (i + 1.0) / length; }), 1.0e-5);
    EXPECT_EQ (fade.position, length);
}

TEST_P (CompressorFrame, ListenAndEmptyCallsPublishNoReduction)
{
    settle();
    rig.set (rig.ids.listen, 1.0f);
    auto b = halfRateStereo (480, loud);
    rig.process (b);
    EXPECT_EQ (rig.published().load(), 0.0f);

    rig.set (rig.ids.listen, 0.0f);
    // Settled again so that a reduction is published before the empty call; otherwise the 0 left
    // by listen would satisfy the last check.
    settle();
    juce::AudioBuffer<float> empty (2, 0);
    rig.processCall (empty);
    EXPECT_EQ (rig.published().load(), 0.0f);
}

TEST_P (CompressorFrame, StereoModesCompressTheirHalfAndPassTheOtherAtUnity)
{
    // The stage's gains (FET input and output, opto make-up) act on the compressed half only.
    const auto compressed = GetParam().steadyGain;
    const double under = GetParam().quietGain;
    const float quiet = 0.02f;

    // Left is mid + side and right is mid - side, so in mode 0 a mid of 0.5 with a side of 0.02
    // puts 0.52 on the left and 0.48 on the right, and 0.52 sets the gain of both. Modes 1 to 3
    // detect mid and side apart. A gain of 0.0 goes with a silent half, whose expected output is 0
    // whatever the gain.
    const struct
    {
        int mode;
        float mid, side;
        double midGain, sideGain;
    } cases[] {
        { 0, loud, 0.0f, compressed (loud), 0.0 },
        { 0, 0.0f, loud, 0.0, compressed (loud) },
        { 0, loud, quiet, compressed (loud + quiet), compressed (loud + quiet) },    // linked on the louder channel,
        { 0, loud, -quiet, compressed (loud + quiet), compressed (loud + quiet) },   // left or right
        { 1, loud, 0.0f, compressed (loud), 0.0 },
        { 1, 0.0f, loud, 0.0, compressed (loud) },
        { 1, loud, quiet, compressed (loud), under },
        { 2, loud, 0.0f, compressed (loud), 0.0 },
        { 2, 0.0f, loud, 0.0, 1.0 },
        { 2, loud, quiet, compressed (loud), 1.0 },
        { 2, quiet, loud, under, 1.0 },
        { 3, loud, 0.0f, 1.0, 0.0 },
        { 3, 0.0f, loud, 0.0, compressed (loud) },
        { 3, quiet, loud, 1.0, compressed (loud) },
        { 3, loud, quiet, 1.0, under },
    };

    for (const auto& c : cases)
    {
        // A rig of its own for each case, so no envelope carries over from the previous mode.
        // engage() prepares it before the mode is chosen, hence the second prepare below.
        CompressorRig r (GetParam().stage);
        GetParam().engage (r);
        r.set (r.ids.stereo, (float) c.mode);
        r.prepare();

        // A single-precision envelope can rest an ulp / (1 - release) short of its goal.
        const auto out = settledMidSide (r, c.mid, c.side);
        // The tolerance scales with the half's amplitude; the added 1e-6 leaves a little room for
        // a silent half, where leakage from the other half would show.
        EXPECT_NEAR (out.mid, c.mid * c.midGain, 5.0e-4 * std::abs (c.mid) + 1.0e-6)
            << "mode " << c.mode << ", mid " << c.mid;
        EXPECT_NEAR (out.side, c.side * c.sideGain, 5.0e-4 * std::abs (c.side) + 1.0e-6)
            << "mode " << c.mode << ", side " << c.side;
    }
}

TEST_P (CompressorFrame, ExternalKeyDucksAQuietSignalOnlyWhenSwitchedOnAndPresent)
{
    const auto ducked = GetParam().steadyGain;
    const double under = GetParam().quietGain;
    const float quiet = 0.02f, key = loud;

    // In M/S the key is split into (L + R) / 2 and (L - R) / 2. Equal channels give a mid of 0.5
    // and no side, opposite ones a side of 0.5 and no mid, and a key on the left alone gives 0.25
    // to each, hence key * 0.5. A mono key counts as the same signal on both channels, so in M/S
    // it ducks the mid and leaves the side alone.
    const struct
    {
        const char* what;
        int mode;
        bool external;
        int keyChannels;
        float keyLeft, keyRight;
        double midGain, sideGain;
    } cases[] {
        { "stereo key", 0, true, 2, key, key, ducked (key), ducked (key) },
        { "switch off", 0, false, 2, key, key, under, under },
        { "no sidechain", 0, true, 0, key, key, under, under },
        { "mono key", 0, true, 1, key, 0.0f, ducked (key), ducked (key) },
        { "mono key keys both in M/S", 1, true, 1, key, 0.0f, ducked (key), under },
        { "side key in M/S", 1, true, 2, key, -key, under, ducked (key) },
        { "one-sided key in M/S", 1, true, 2, key, 0.0f, ducked (key * 0.5), ducked (key * 0.5) },
    };

    for (const auto& c : cases)
    {
        CompressorRig r (GetParam().stage);
        GetParam().engage (r);
        r.set (r.ids.stereo, (float) c.mode);
        r.set (r.ids.externalKey, c.external ? 1.0f : 0.0f);
        r.prepare();

        const auto out = settledMidSide (r, quiet, quiet, c.keyChannels, c.keyLeft, c.keyRight);
        // Dividing by the input leaves the gain. Key audio leaking into the output would fail here
        // too, as the key is 25 times larger than the signal.
        EXPECT_NEAR (out.mid / quiet, c.midGain, 5.0e-4 * c.midGain) << c.what;
        EXPECT_NEAR (out.side / quiet, c.sideGain, 5.0e-4 * c.sideGain) << c.what;
    }
}

TEST_P (CompressorFrame, ListenPlaysTheHighPassedKeyAtItsOwnLevelWhileBypassed)
{
    rig.set (rig.ids.bypass, 1.0f);
    rig.set (rig.ids.listen, 1.0f);
    rig.set (rig.ids.keyHighPass, 200.0f);
    // 12 dB is about a factor of 4, so a listen path that ran through this knob would miss the
    // expected level by far.
    rig.set (GetParam().levelKnob, 12.0f);
    rig.prepare();

    const float amplitude = 0.5f;

    // One rig takes the tones in turn, below, at and above the 200 Hz corner. Only the last 0.1 s
    // of each 0.3 s is measured, so that the filter has settled on the new tone.
    for (const double frequency : { 50.0, 200.0, 800.0, 5000.0 })
    {
        const int n = rig.samples (0.3);
        const int window = rig.samples (0.1);
        const auto tone = signals::sine (frequency, rig.rate, n, amplitude);
        Channels b { tone, tone };
        rig.process (b);

        const double expected = amplitude
                                * std::abs (signals::highPassResponse (frequency, 200.0, rig.rate, std::sqrt (0.5)));

        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (signals::toneAmplitude (signals::slice (b[c], n - window, window), frequency, rig.rate),
                         expected, 1.0e-3 * expected)
                << frequency << " Hz, channel " << c;

        EXPECT_EQ (rig.published().load(), 0.0f);
    }
}

TEST_P (CompressorFrame, ListenTurnsEachStereoModesKeyBackIntoLeftAndRight)
{
    struct ModeCase
    {
        int mode;
        double leftFromMid, leftFromSide, rightFromMid, rightFromSide;
    };

    const ModeCase cases[] {
        { 0, 1.0, 1.0, 1.0, -1.0 },   // L/R: each channel's own key
        { 1, 1.0, 1.0, 1.0, -1.0 },   // M/S: mid and side keys back to left and right
        { 2, 1.0, 0.0, 1.0, 0.0 },    // Mid: the mid key on both channels
        { 3, 0.0, 1.0, 0.0, 1.0 },    // Side: the side key on both channels
    };

    // Mid and side carry different frequencies, so the part each plays in an output channel can be
    // read from its own bin.
    const double midFrequency = 1000.0, sideFrequency = 3000.0;

    for (const auto& c : cases)
    {
        CompressorRig r (GetParam().stage);
        r.set (r.ids.bypass, 1.0f);
        r.set (r.ids.listen, 1.0f);
        r.set (r.ids.stereo, (float) c.mode);
        r.set (GetParam().levelKnob, 12.0f);
        r.prepare();

        const int n = r.samples (0.3);
        const int window = r.samples (0.1);
        const auto mid = signals::sine (midFrequency, r.rate, n, 0.3f);
        const auto side = signals::sine (sideFrequency, r.rate, n, 0.2f);
        auto b = signals::fromMidSide (mid, side);
        r.process (b);

        // The bin is complex and covers the same window in input and output, so phases line up and
        // a side with the wrong sign fails even at the right amplitude.
        const auto bin = [&] (const Signal& x, double f) {
            return signals::toneBin (x.data() + n - window, window, f, r.rate);
        };
        // Puts the key filter's gain and phase shift into the expected value. The test leaves
        // keyHighPass unset and so relies on a default of 20 Hz.
        const auto hMid = signals::highPassResponse (midFrequency, 20.0, r.rate, std::sqrt (0.5))
                          * bin (mid, midFrequency);
        const auto hSide = signals::highPassResponse (sideFrequency, 20.0, r.rate, std::sqrt (0.5))
                           * bin (side, sideFrequency);

        EXPECT_LT (std::abs (bin (b[0], midFrequency) - c.leftFromMid * hMid), 1.0e-4) << "mode " << c.mode;
        EXPECT_LT (std::abs (bin (b[0], sideFrequency) - c.leftFromSide * hSide), 1.0e-4) << "mode " << c.mode;
        EXPECT_LT (std::abs (bin (b[1], midFrequency) - c.rightFromMid * hMid), 1.0e-4) << "mode " << c.mode;
        EXPECT_LT (std::abs (bin (b[1], sideFrequency) - c.rightFromSide * hSide), 1.0e-4) << "mode " << c.mode;
    }
}

// Listening does not hold the bypass ramp: a bypass switched meanwhile is as
// far along on return as the time listened says, and done once a whole ramp
// has gone by.
TEST_P (CompressorFrame, BypassRampKeepsMovingWhileListening)
{
    const struct
    {
        bool bypassOn;        // where the switch goes while listening
        double listenRamps;   // time spent listening, in ramp lengths
    } cases[] { { true, 0.5 }, { true, 1.5 }, { false, 0.5 }, { false, 1.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bypass " << c.bypassOn << ", " << c.listenRamps << " ramps");
        CompressorRig r (GetParam().stage);
        const double g = settle (r);
        const int steps = r.rampSteps();

        if (! c.bypassOn)
        {
            // Ramped out first; the detectors hold meanwhile.
            r.set (r.ids.bypass, 1.0f);
            auto rampedOut = halfRateStereo (2 * steps, loud);
            r.process (rampedOut);
        }

        r.set (r.ids.listen, 1.0f);
        r.set (r.ids.bypass, c.bypassOn ? 1.0f : 0.0f);
        const int listened = 2 * (int) (c.listenRamps * steps / 2.0);   // even: the tone goes on in phase
        auto heard = halfRateStereo (listened, loud);
        r.process (heard);

        r.set (r.ids.listen, 0.0f);
        const auto in = halfRateStereo (steps, loud);
        auto out = in;
        r.process (out);

        const auto share = [&] (int i) {
            const double moved = std::min (1.0, (listened + i + 1.0) / steps);
            return c.bypassOn ? 1.0 - moved : moved;
        };
        EXPECT_LT (wetShareError (in, out, g, share), 5.0e-5);

        if (c.bypassOn && listened >= steps)
        {
            EXPECT_EQ (in, out);
            EXPECT_EQ (r.published().load(), 0.0f);
        }
    }
}

// While listening, a drag fades the heard key in and out of both channels by
// the same share, sample for sample, in every stereo mode.
TEST_P (CompressorFrame, DragFadeWhileListeningActsOnBothChannelsAlike)
{
    for (const int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        CompressorRig faded (GetParam().stage), steady (GetParam().stage);

        for (auto* r : { &faded, &steady })
        {
            GetParam().engage (*r);
            r->set (r->ids.listen, 1.0f);
            r->set (r->ids.externalKey, 1.0f);
            r->set (r->ids.keyHighPass, 200.0f);
            r->set (r->ids.stereo, (float) mode);
            r->prepare();
        }

        // The key comes from the sidechain, so the heard signal differs from
        // the audio it fades against on both channels.
        const int length = faded.dragFade().length;
        const int n = length + length / 2;
        const Channels key { signals::noise (n, 3, 0.5f), signals::noise (n, 4, 0.3f) };
        const Channels in { signals::sine (300.0, faded.rate, n, 0.4f),
                            signals::sine (700.0, faded.rate, n, 0.3f, 1.0) };

        auto heard = in;
        steady.process (heard, 480, &key, 2);

        // Out over the whole fade, then halfway back in.
        Channels out;
        const int segments[][2] { { 0, length }, { length, n - length } };

        for (const auto& [start, count] : segments)
        {
            faded.dragFade().fadingOut = start == 0;
            Channels part { signals::slice (in[0], start, count), signals::slice (in[1], start, count) };
            const Channels partKey { signals::slice (key[0], start, count), signals::slice (key[1], start, count) };
            faded.process (part, 480, &partKey, 2);
            out.resize (2);

            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), part[(size_t) c].begin(), part[(size_t) c].end());
        }

        for (int c = 0; c < 2; ++c)
        {
            double worst = 0.0;

            for (int i = 0; i < n; ++i)
            {
                const double t = i < length ? (length - 1.0 - i) / length : (i - length + 1.0) / length;
                const auto at = [i] (const Channels& x, int ch) { return (double) x[(size_t) ch][(size_t) i]; };
                worst = std::max (worst, std::abs (at (out, c) - ((1.0 - t) * at (in, c) + t * at (heard, c))));
            }

            EXPECT_LT (worst, 1.0e-6) << "channel " << c;
        }
    }
}

// The meter gets a call's deepest reduction: a burst shorter than the call
// shows at the depth it reached, however far the stage has let go by the end
// of the call; the next call shows its own.
TEST_P (CompressorFrame, MeterShowsTheDeepestReductionOfEachCall)
{
    const float quiet = 0.02f;
    const int callLength = 9001, burstLength = 480;

    const struct
    {
        int mode;
        bool midBurst, sideBurst;
        int burstStart;
    } cases[] {
        { 0, true, false, 0 },   { 0, true, false, 301 }, { 0, false, true, 1100 }, { 1, true, false, 700 },
        { 1, false, true, 700 }, { 1, false, true, 0 },   { 2, true, false, 301 },  { 3, false, true, 301 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", burst on " << (c.midBurst ? "mid" : "side")
                                         << " at " << c.burstStart);
        CompressorRig r (GetParam().stage);
        GetParam().engage (r);
        r.set (r.ids.stereo, (float) c.mode);
        r.prepare();

        const auto half = [&] (bool burst) {
            auto x = signals::halfRateTone (2 * callLength, quiet);

            for (int i = c.burstStart; burst && i < c.burstStart + burstLength; ++i)
                x[(size_t) i] *= loud / quiet;

            return x;
        };
        const auto mid = half (c.midBurst), side = half (c.sideBurst);
        auto lr = signals::fromMidSide (mid, side);
        const bool midCompressed = c.mode != 3, sideCompressed = c.mode == 1 || c.mode == 3;

        // Reduction of sample i, read off the output of each compressed half.
        const auto reductionAt = [&] (int i) {
            const double l = lr[0][(size_t) i], rr = lr[1][(size_t) i];
            const double gQuiet = GetParam().quietGain;

            if (c.mode == 0)
                return toDb (l / (mid[(size_t) i] + side[(size_t) i]) / gQuiet);

            double deepest = 0.0;

            if (midCompressed)
                deepest = std::min (deepest, toDb ((l + rr) * 0.5 / mid[(size_t) i] / gQuiet));

            if (sideCompressed)
                deepest = std::min (deepest, toDb ((l - rr) * 0.5 / side[(size_t) i] / gQuiet));

            return deepest;
        };

        for (int call = 0; call < 2; ++call)
        {
            const int start = call * callLength;
            float* data[] { lr[0].data() + start, lr[1].data() + start };
            juce::AudioBuffer<float> slice (data, 2, callLength);
            r.processCall (slice);

            double deepest = 0.0;

            for (int i = start; i < start + callLength; ++i)
                deepest = std::min (deepest, reductionAt (i));

            if (call == 0)
            {
                ASSERT_LT (deepest, -3.0);
                ASSERT_GT (reductionAt (callLength - 1), deepest + 2.0);   // let go well before the end
            }

            EXPECT_NEAR (r.published().load(), deepest, 1.0e-4) << "call " << call;
        }
    }
}

// The quiet gains are the knobs without any reduction: 6 - 4 = 2 dB for the FET, 3 dB for the
// opto. The lambda makes the case name part of the test name, so GoogleTest needs it unique and
// free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (
    BothCompressors, CompressorFrame,
    ::testing::Values (FrameCase { "Fet", Stage::fet, engageFet, fetSteadyGain, fromDb (2.0), ParamIds::fetInput },
                       FrameCase { "Opto", Stage::opto, engageOpto, optoSteadyGain, fromDb (3.0), ParamIds::optoGain }),
    [] (const auto& test) { return std::string (test.param.name); });

// ---- through the whole chain -------------------------------------------------

namespace
{
    using signals::Channels;

    struct ChainCase
    {
        const char* name;
        Stage stage;
        // Whatever is not listed stays at the processor's default; the opto case lists only its
        // peak knob and so depends on the default bypass states.
        std::vector<std::pair<const char*, float>> settings;   // the stage engaged, the other one bypassed
        double keyedReductionDb;                               // for the key's peak, from the stage's curve
        double detectorSag;                                    // how far short of it the detector may settle on a sine
    };

    void PrintTo (const ChainCase& c, std::ostream* os) { *os << c.name; }

    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr float keyAmplitude = 0.5f;     // a 10 kHz key at -6 dB
    constexpr float mainAmplitude = 0.05f;   // a 300 Hz signal under both thresholds

    class CompressorInTheChain : public ::testing::TestWithParam<ChainCase>
    {
    protected:
        // Runs one second through a processor with the given sidechain layout
        // and returns the main output's 300 Hz amplitude over the last 0.2 s;
        // the stage's published reduction is kept in lastPublished.
        double mainLevel (int sidechainChannels, bool externalKey)
        {
            RuzaRezeProcessor proc;
            EXPECT_TRUE (testhelpers::setLayout (proc, 2, sidechainChannels));

            for (const auto& [id, value] : GetParam().settings)
                testhelpers::setParameter (proc.apvts, id, value);

            testhelpers::setParameter (proc.apvts, idsFor (GetParam().stage).externalKey, externalKey ? 1.0f : 0.0f);
            proc.prepareToPlay (hostRate, blockSize);

            const int n = (int) hostRate;
            Channels in { signals::sine (300.0, hostRate, n, mainAmplitude),
                          signals::sine (300.0, hostRate, n, mainAmplitude) };

            for (int c = 0; c < sidechainChannels; ++c)
                in.push_back (signals::sine (10000.0, hostRate, n, keyAmplitude));

            const auto out = signals::process (proc, in, blockSize, std::max (2 + sidechainChannels, 2));
            // 9600 samples hold 60 whole cycles of 300 Hz and 2000 of the 10 kHz key, so key audio
            // in the output would add nothing to the 300 Hz reading.
            const int window = (int) (0.2 * hostRate);

            lastPublished =
                (GetParam().stage == Stage::fet ? proc.fetGainReductionDb : proc.optoGainReductionDb).load();

            return signals::toneAmplitude (signals::slice (out[0], n - window, window), 300.0, hostRate);
        }

        // Overwritten by each mainLevel() call, so it has to be read before the next one.
        float lastPublished = 0.0f;
    };
}

TEST_P (CompressorInTheChain, SidechainKeysTheStageOnlyWhenSwitchedOnAndEnabled)
{
    // The loud key is connected here but switched off. The ratio to this run therefore holds the
    // keyed reduction alone, and level changes elsewhere in the chain cancel.
    const double reference = mainLevel (2, false);
    // Reductions are negative, so the deepest one allowed is the lower bound. FET: the key is 3.98
    // dB over -10 dB, times 0.75 gives -2.98, so -3.03 to -2.68 dB passes. Opto: 13.98 dB over,
    // times 2/3 gives -9.32, so -9.37 to -8.65 dB passes.
    const double deepest = GetParam().keyedReductionDb - 0.05;
    const double shallowest = GetParam().keyedReductionDb + GetParam().detectorSag;

    // Stereo and mono sidechains duck by the curve's reduction for the key.
    for (const int channels : { 2, 1 })
    {
        const double ducked = mainLevel (channels, true);
        const double reductionDb = toDb (ducked / reference);
        EXPECT_GE (reductionDb, deepest) << channels << " sidechain channels";
        EXPECT_LE (reductionDb, shallowest) << channels << " sidechain channels";
        EXPECT_NEAR (lastPublished, reductionDb, 0.05);
    }

    // A disabled sidechain leaves the stage keyed by its own quiet input.
    EXPECT_EQ (mainLevel (0, true), reference);
}

// A ratio of R takes away 1 - 1/R of the level over the threshold: 0.75 at 4:1, 2/3 at 3:1. The
// opto's sag is that 2/3 applied to the 1 dB its follower may stay under the crest.
INSTANTIATE_TEST_SUITE_P (BothCompressors, CompressorInTheChain,
                          ::testing::Values (
                              // FET 4:1, -10 dB threshold; a 20 us attack and a 1.1 s release ride the key's peaks.
                              ChainCase { "Fet",
                                          Stage::fet,
                                          { { ParamIds::fetBypass, 0.0f },
                                            { ParamIds::fetAttack, 7.0f },
                                            { ParamIds::fetRelease, 1.0f },
                                            { ParamIds::optoBypass, 1.0f } },
                                          (-10.0 - toDb (keyAmplitude)) * 0.75,
                                          0.3 },
                              // Opto at -20 dB, 3:1; its 1 ms peak follower settles within a dB under the crest.
                              ChainCase { "Opto",
                                          Stage::opto,
                                          { { ParamIds::optoPeak, 50.0f } },
                                          (-20.0 - toDb (keyAmplitude)) * 2.0 / 3.0,
                                          2.0 / 3.0 }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_P (CompressorInTheChain, ListenPlaysTheHighPassedSignalWhileBypassed)
{
    const auto ids = idsFor (GetParam().stage);
    const int n = (int) hostRate;
    // The channels hold different amounts of each tone, so swapped or mixed channels would upset
    // the ratios checked below.
    const Channels in {
        signals::add (signals::sine (200.0, hostRate, n, 0.2f), signals::sine (2000.0, hostRate, n, 0.2f)),
        signals::add (signals::sine (200.0, hostRate, n, 0.1f), signals::sine (2000.0, hostRate, n, 0.3f))
    };

    Channels outputs[2];

    // outputs[0] is the plain bypassed sound and outputs[1] the listened key. Dividing one by the
    // other removes what the chain does to both and leaves the key filter's response.
    for (const bool listen : { false, true })
    {
        RuzaRezeProcessor proc;
        testhelpers::setParameter (proc.apvts, ParamIds::fetBypass, 1.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::optoBypass, 1.0f);
        testhelpers::setParameter (proc.apvts, ids.keyHighPass, 200.0f);
        testhelpers::setParameter (proc.apvts, ids.listen, listen ? 1.0f : 0.0f);
        proc.prepareToPlay (hostRate, blockSize);
        outputs[listen] = signals::process (proc, in, blockSize, 2);
        EXPECT_EQ ((GetParam().stage == Stage::fet ? proc.fetGainReductionDb : proc.optoGainReductionDb).load(), 0.0f);
    }

    // The key filter runs at the oversampled rate.
    const int window = (int) (0.2 * hostRate);

    for (const double f : { 200.0, 2000.0 })
    {
        const double expectedDb = toDb (
            std::abs (signals::highPassResponse (f, 200.0, 2.0 * hostRate, std::sqrt (0.5))));

        for (int c = 0; c < 2; ++c)
        {
            const double heard = signals::toneAmplitude (signals::slice (outputs[1][c], n - window, window), f,
                                                         hostRate);
            const double passed = signals::toneAmplitude (signals::slice (outputs[0][c], n - window, window), f,
                                                          hostRate);
            EXPECT_NEAR (toDb (heard / passed), expectedDb, 0.02) << f << " Hz, channel " << c;
        }
    }
}
