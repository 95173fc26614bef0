/*
 * Checks the FET compressor stage against its static curve and its envelope timing. The stage
 * tests build their own CompressorRig, switch the bypass off, set the knobs, call prepare and then
 * process buffers in place, so envelope state carries over only between process calls on one rig.
 * Results are read in two ways: from the samples, as output over input, and from the published
 * reduction in dB. Expected reductions come from fetTargetDb, the same curve the code under test
 * supplies, while slopes and times are written out here as plain numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "processor/FetCompressor.h"
#include "tests/helpers/CompressorTestRig.h"

using namespace compressortest;
using signals::fromDb;
using signals::toDb;

namespace
{
    // Index of the first sample, from 'from' on, at which the envelope read off
    // the output of a half-rate tone has covered 63.2 % of the way from start to goal.
    int timeConstantSample (const Signal& in, const Signal& out, int from, double startDb, double goalDb)
    {
        // A run from 0 towards -20 dB has its mark at -20 + 20 * 0.368, about -12.6 dB.
        const double mark = goalDb + (startDb - goalDb) * std::exp (-1.0);

        for (int i = from; i < (int) in.size(); ++i)
        {
            // A half-rate tone alternates between plus and minus its amplitude, so each sample
            // sits at full level and the signs cancel in the quotient. The result is the gain at
            // that very sample, with no zero crossings to divide by. Stage gains must cancel to 0
            // dB for it to equal the envelope.
            const double e = toDb (out[(size_t) i] / in[(size_t) i]);

            // An attack falls towards its goal and a release rises, so the side of the mark to
            // test depends on the direction.
            if (goalDb < startDb ? e <= mark : e >= mark)
                return i - from;
        }

        return -1;
    }
}

TEST (FetCurves, RatioChoiceGivesTheSlope)
{
    // The slope is the reduction in dB per dB over the threshold, 1 - 1 / ratio: 0.75 stands for
    // 4:1 and 0.95 for 20:1. Fractions are cut, not rounded (0.99 gives index 0, 2.5 gives 2), and
    // values outside 0 to 4 land on the nearest end.
    const struct
    {
        float raw;
        double slope;
    } cases[] {
        { 0.0f, 0.75 }, { 0.99f, 0.75 }, { 1.0f, 0.875 }, { 2.5f, 1.0 - 1.0 / 12.0 },
        { 3.0f, 0.95 }, { 4.0f, 0.99 },  { -1.0f, 0.75 }, { 9.0f, 0.99 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (fetSlope (fetRatioIndex (c.raw)), c.slope, 1.0e-6) << c.raw;
}

TEST (FetCompressor, QuietToneUnderTheThresholdPassesAtTheStageGainsOnly)
{
    // The level that counts is the one after the input gain, and the threshold is at -10 dB. An
    // amplitude of 0.07 is -23.1 dB, so 12 dB of input brings it to -11.1 dB, just under. The
    // output gain plays no part in this.
    const struct
    {
        float inputDb, outputDb, amplitude;
    } cases[] {
        { 0.0f, 6.0f, 0.25f },
        { 12.0f, -12.0f, 0.07f },
        { -12.0f, 3.0f, 1.0f },
        { -24.0f, 24.0f, 0.9f },
    };

    for (const auto& c : cases)
    {
        CompressorRig rig (Stage::fet);
        rig.set (ParamIds::fetBypass, 0.0f);
        rig.set (ParamIds::fetInput, c.inputDb);
        rig.set (ParamIds::fetOutput, c.outputDb);
        rig.set (ParamIds::fetRatio, 4.0f);
        rig.prepare();

        const int n = rig.samples (0.2);
        // Different tones in the two channels make a swap or a mix between them show up as an
        // error.
        const Channels in { signals::sine (1000.0, rig.rate, n, c.amplitude),
                            signals::sine (1300.0, rig.rate, n, c.amplitude, 1.0) };
        auto out = in;
        rig.process (out);

        const double gain = fromDb (c.inputDb + c.outputDb);
        double worst = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                worst = std::max (worst, std::abs (out[ch][i] - gain * in[ch][i]));

        // The tolerance scales with the gain because rounding errors grow with the output level.
        EXPECT_LT (worst, 1.0e-5 * gain) << c.inputDb << " / " << c.outputDb;
        EXPECT_EQ (rig.published().load(), 0.0f);
    }
}

TEST (FetCompressor, LoudToneSettlesAtTheStaticCurvesReduction)
{
    const struct
    {
        int ratio;
        float inputDb, outputDb, amplitude;
    } cases[] {
        { 0, 0.0f, 0.0f, 0.5f },  { 1, 6.0f, -6.0f, 1.0f }, { 2, 12.0f, 0.0f, 0.5f },
        { 3, -6.0f, 3.0f, 1.0f }, { 4, 10.0f, 0.0f, 1.0f },   // "All", 20 dB over the threshold: -19.8 dB
        { 4, 0.0f, 0.0f, 0.3f },                              // under the threshold
    };

    for (const auto& c : cases)
    {
        CompressorRig rig (Stage::fet);
        rig.set (ParamIds::fetBypass, 0.0f);
        rig.set (ParamIds::fetRatio, (float) c.ratio);
        rig.set (ParamIds::fetInput, c.inputDb);
        rig.set (ParamIds::fetOutput, c.outputDb);
        rig.set (ParamIds::fetRelease, 7.0f);
        rig.prepare();

        const int n = rig.samples (0.3);
        // The constant magnitude of a half-rate tone gives the envelope a steady goal, so it can
        // rest on the static curve without ripple.
        auto b = halfRateStereo (n, c.amplitude);
        rig.process (b);

        // For ratio 4 with 10 dB of input and amplitude 1 the target is -19.8 dB, so the whole
        // gain is 10 + 0 - 19.8 = -9.8 dB.
        const double target = fetTargetDb (toDb (c.amplitude) + c.inputDb, c.ratio);
        const double gainDb = c.inputDb + c.outputDb + target;

        // A single-precision envelope can rest up to an ulp / (1 - release) short of its goal.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (toDb (b[ch].back() * lastSign (n) / c.amplitude), gainDb, 0.005) << c.ratio;

        // The published value is the reduction alone, without the input and output gains.
        EXPECT_NEAR (rig.published().load(), target, 0.01) << c.ratio;
    }
}

TEST (FetCompressor, FastAttackOnASineSettlesNearItsPeakReduction)
{
    CompressorRig rig (Stage::fet);
    rig.set (ParamIds::fetBypass, 0.0f);
    rig.set (ParamIds::fetAttack, 7.0f);
    rig.set (ParamIds::fetRelease, 1.0f);
    rig.prepare();

    const int n = rig.samples (0.5);
    const int window = rig.samples (0.1);
    const auto tone = signals::sine (1000.0, rig.rate, n);
    Channels out { tone, tone };
    rig.process (out);

    // With a 20 us attack and a 1.1 s release the envelope rides the peaks.
    const double target = fetTargetDb (0.0, 0);
    // Both RMS values cover the same last 0.1 s, so the sine's own peak-to-RMS ratio cancels and
    // only the gain remains.
    const double gainDb = toDb (signals::rms (out[0].data() + n - window, window)
                                / signals::rms (tone.data() + n - window, window));
    EXPECT_NEAR (gainDb, target, 0.15);
    EXPECT_NEAR (rig.published().load(), target, 0.15);
}

TEST (FetCompressor, AttackAndReleaseTimesFollowTheKnobs)
{
    // Attack: 800 us at 1 down to 20 us at 7; release: 1.1 s at 1 down to 50 ms at 7; both linear in the knob.
    const auto attackSeconds = [] (double knob) { return 0.0008 + (knob - 1.0) / 6.0 * (0.00002 - 0.0008); };
    const auto releaseSeconds = [] (double knob) { return 1.1 + (knob - 1.0) / 6.0 * (0.05 - 1.1); };

    for (const float knob : { 1.0f, 2.5f, 4.0f, 5.5f, 7.0f })
    {
        CompressorRig rig (Stage::fet);
        rig.set (ParamIds::fetBypass, 0.0f);
        rig.set (ParamIds::fetRatio, 4.0f);
        // The two gains cancel, so output over input is the reduction itself, as
        // timeConstantSample needs. The input gain still lifts the loud tone to 12 dB, 22 dB over
        // the threshold.
        rig.set (ParamIds::fetInput, 12.0f);
        rig.set (ParamIds::fetOutput, -12.0f);
        rig.set (ParamIds::fetAttack, knob);
        rig.set (ParamIds::fetRelease, knob);
        rig.prepare();

        // Loud from silence, then quiet (under the threshold) once settled.
        const int loudLength = rig.samples (0.1);
        const double releaseSamples = releaseSeconds (knob) * rig.rate;
        // The quiet part lasts two release time constants, so the mark at one time constant falls
        // well inside the buffer.
        const int n = loudLength + (int) (2.0 * releaseSamples);
        auto tone = signals::halfRateTone (loudLength, 1.0f);
        const auto quiet = signals::halfRateTone (n - loudLength, 0.01f, loudLength);
        tone.insert (tone.end(), quiet.begin(), quiet.end());
        Channels out { tone, tone };
        rig.process (out, 4096);

        const double target = fetTargetDb (12.0, 4);
        const double attackSamples = attackSeconds (knob) * rig.rate;
        const int attackMark = timeConstantSample (tone, out[0], 0, 0.0, target);
        // The envelope has already taken one step at index 0, so index + 1 is the number of steps
        // taken.
        EXPECT_NEAR (attackMark + 1, attackSamples, 1.01) << "attack " << knob;

        // The release is timed from the level actually reached, so a small settling error does not
        // shift its mark.
        const double settled = toDb (out[0][(size_t) loudLength - 1] / tone[(size_t) loudLength - 1]);
        ASSERT_NEAR (settled, target, 0.01);
        const int releaseMark = timeConstantSample (tone, out[0], loudLength, settled, 0.0);
        // Single-precision coefficients near 1 carry a fraction of a percent.
        EXPECT_NEAR (releaseMark + 1, releaseSamples, std::max (1.01, 0.01 * releaseSamples)) << "release " << knob;
    }
}

TEST (FetCompressor, MonoBufferRunsLinkedWhateverTheStereoMode)
{
    CompressorRig rig (Stage::fet);
    rig.set (ParamIds::fetBypass, 0.0f);
    // Mode 3 is "Side", which would leave the common part of a stereo signal at unity. Seeing the
    // full reduction here shows that a single channel ignores the mode.
    rig.set (ParamIds::fetStereo, 3.0f);
    rig.set (ParamIds::fetRelease, 7.0f);
    rig.prepare();

    const int n = rig.samples (0.3);
    Channels b { signals::halfRateTone (n, 1.0f) };
    rig.process (b);

    EXPECT_NEAR (b[0].back() * lastSign (n), fromDb (fetTargetDb (0.0, 0)), 2.0e-4);
}

TEST (FetCompressor, SwitchingBetweenMidAndSideRestartsTheEnvelopeFromRest)
{
    CompressorRig rig (Stage::fet);
    rig.set (ParamIds::fetBypass, 0.0f);
    rig.set (ParamIds::fetAttack, 1.0f);
    // With a 1.1 s release the reduction would barely fade during the 480 samples spent in "Side",
    // so an envelope that was kept would be plain to see on return.
    rig.set (ParamIds::fetRelease, 1.0f);
    rig.set (ParamIds::fetStereo, 2.0f);
    rig.prepare();

    auto settle = halfRateStereo (rig.samples (0.2), 1.0f);
    rig.process (settle);
    ASSERT_NEAR (rig.published().load(), fetTargetDb (0.0, 0), 0.05);

    // In "Side" the mid passes at unity; back in "Mid" its envelope starts
    // again from no reduction instead of where it was left.
    rig.set (ParamIds::fetStereo, 3.0f);
    auto side = halfRateStereo (480, 1.0f);
    rig.process (side);
    // The tone starts at +1 and alternates, so the last of 480 samples is -1.
    EXPECT_FLOAT_EQ (side[0].back(), -1.0f);

    rig.set (ParamIds::fetStereo, 2.0f);
    auto back = halfRateStereo (480, 1.0f);
    rig.process (back);
    // One step of the one-pole attack covers 1 - attack of the way, about 2.6 % at 48 kHz. The
    // first sample back must show just that much reduction; a kept envelope would show nearly all
    // of it.
    const double attack = std::exp (-1.0 / (0.0008 * rig.rate));
    EXPECT_NEAR (toDb (back[0][0]), (1.0 - attack) * fetTargetDb (0.0, 0), 0.01);
}

// A key that overflowed leaves an envelope of minus infinity; the call ends by
// setting it back to 0, so the next block passes a quiet tone at unity gain
// instead of muting it for good. Each stereo mode's envelopes.
TEST (FetCompressor, ANonFiniteEnvelopeReturnsToRestAfterTheCall)
{
    for (const float mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        SCOPED_TRACE (mode);
        CompressorRig rig (Stage::fet);
        rig.set (ParamIds::fetBypass, 0.0f);
        rig.set (ParamIds::fetStereo, mode);
        rig.prepare();

        // The infinities have opposite signs, so the sum of the channels is NaN at that sample
        // while their difference is infinite. The output of this block is not checked, only that
        // of the next one.
        Channels overflow { Signal (480, 0.1f), Signal (480, -0.1f) };
        overflow[0][200] = std::numeric_limits<float>::infinity();
        overflow[1][200] = -std::numeric_limits<float>::infinity();
        rig.process (overflow);

        const int n = rig.samples (0.05);
        // Both tones stay far under the threshold, so a deviation from the input can only be
        // reduction left over from the previous call.
        const Channels quiet { signals::sine (1000.0, rig.rate, n, 0.02f),
                               signals::sine (1300.0, rig.rate, n, 0.015f) };
        auto out = quiet;
        rig.process (out);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], quiet[(size_t) ch][(size_t) i], 1.0e-6) << ch << ":" << i;
    }
}
