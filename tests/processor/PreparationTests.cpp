/*
 * Checks the filter designs and what preparation sets up from them. The tests go from single
 * designs, through each stage's own prepare function, to a whole processor inspected through
 * ProcessorTestAccess. There, prepareToPlay has to leave the stages at rest, while a change of
 * oversampling factor, picked up inside processBlock, redesigns for the new rate and keeps part of
 * the running state. Most tests plant recognisable values first and then look at which of them
 * survive.
 */
#include <complex>

#include <gtest/gtest.h>

#include "processor/Biquad.h"
#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

namespace
{
    // Frequency response of a normalised second-order section.
    template <typename Coefficients>
    double magnitude (const Coefficients& c, double frequency, double rate)
    {
        // The casts let one helper serve sections that store doubles and sections that store
        // floats, as long as they name their coefficients b0 to a2.
        return std::abs (signals::biquadResponse ((double) c.b0, (double) c.b1, (double) c.b2, (double) c.a1,
                                                  (double) c.a2, frequency, rate));
    }
}

TEST (FilterDesign, HighPassIsDesignedOnceForTheSameInputs)
{
    // The design remembers its last inputs. Planting 12345 in b0 shows whether a call really
    // designed anew: a skipped design leaves the number, a new one overwrites it.
    Biquad f;
    f.designHighPass (100.0f, 96000.0, 0.7071067811865476);

    // A Butterworth high-pass: -3 dB at the corner, unity far above, deep below.
    EXPECT_NEAR (signals::toDb (magnitude (f, 100.0, 96000.0)), -3.0103, 0.01);
    EXPECT_NEAR (magnitude (f, 20000.0, 96000.0), 1.0, 1.0e-4);
    // A decade below the corner a second-order high-pass is down by about 40 dB.
    EXPECT_LT (signals::toDb (magnitude (f, 10.0, 96000.0)), -39.0);

    // Same inputs again: the coefficients are left as they are.
    f.b0 = 12345.0;
    f.s1 = 0.25;
    f.designHighPass (100.0f, 96000.0, 0.7071067811865476);
    EXPECT_EQ (f.b0, 12345.0);

    // Only Q changes: a new design, and the state stays.
    f.designHighPass (100.0f, 96000.0, 2.0);
    EXPECT_NE (f.b0, 12345.0);
    EXPECT_EQ (f.s1, 0.25);
    EXPECT_GT (signals::toDb (magnitude (f, 100.0, 96000.0)), 5.5);   // a peak of 20 log10 (2) at the corner

    // A NaN never matches the last design.
    f.designHighPass (std::numeric_limits<float>::quiet_NaN(), 96000.0, 2.0);
    // NaN is unequal even to itself, so comparing with the remembered frequency fails and the
    // design runs again. Whatever b0 becomes, even NaN, it is no longer 12345.
    f.b0 = 12345.0;
    f.designHighPass (std::numeric_limits<float>::quiet_NaN(), 96000.0, 2.0);
    EXPECT_NE (f.b0, 12345.0);
}

TEST (FilterDesign, ShelfPairHasUnityGainEverywhere)
{
    for (const double rate : { 88200.0, 96000.0, 192000.0 })
    {
        FloatBiquad up, down;
        // The gain argument is the square root of the shelf's final gain: 2 ends at 12.04 dB, a
        // factor of 4, and 0.5 is its exact inverse.
        designHighShelf (up, 2.0f, 4000.0f, rate);
        designHighShelf (down, 0.5f, 4000.0f, rate);

        EXPECT_NEAR (magnitude (up, 1.0, rate), 1.0, 1.0e-3);
        // At 0.45 of the rate, 43200 Hz for 96000, the shelf has flattened out close to its full
        // gain, hence the wider tolerance of 0.3 dB.
        EXPECT_NEAR (signals::toDb (magnitude (up, rate * 0.45, rate)), 12.04, 0.3);

        // Steps by a ratio to cover all octaves evenly up to half the rate. The two gains must
        // multiply to 1 even on the slope, so that one shelf undoes the other.
        for (double f = 10.0; f < rate / 2; f *= 1.3)
            EXPECT_NEAR (magnitude (up, f, rate) * magnitude (down, f, rate), 1.0, 1.0e-4) << f;
    }
}

// Each stage's design on its own, at rates of both factors: the time constants
// and corners from their definitions, the memories cleared.
TEST (StageDesign, EachStageDesignsForTheRateItIsGiven)
{
    // Inverts coefficient = exp (-1 / (seconds * rate)). At 96000 Hz a coefficient of exp (-1 /
    // 96) comes back as 0.001 s. Reading seconds back allows the same expected value at each rate.
    const auto timeConstant = [] (double coefficient, double rate) { return -1.0 / (std::log (coefficient) * rate); };

    for (const double R : { 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (R);

        OptoDetector d;
        // Starts every memory away from zero, since a detector that was already clear could not
        // show that preparation clears it.
        d.peak = d.fastDb = d.slowDb = d.memory = d.reductionDb = 0.5f;
        d.slowReleaseKey = 3.0f;
        prepareOptoDetector (d, (float) R);
        EXPECT_EQ (d.rate, (float) R);
        // Each of these four tolerances is a thousandth of its time constant.
        EXPECT_NEAR (timeConstant (d.peakAttack, R), 0.001, 1.0e-6);
        EXPECT_NEAR (timeConstant (d.peakRelease, R), 0.02, 2.0e-5);
        EXPECT_NEAR (timeConstant (d.gainAttack, R), 0.01, 1.0e-5);
        EXPECT_NEAR (timeConstant (d.fastRelease, R), 0.06, 6.0e-5);
        // 1 and 5 s: steps so small that their single-precision rounding is the test.
        EXPECT_FLOAT_EQ (d.memoryRise, 1.0f - std::exp (-1.0f / (float) R));
        // These two are stored as steps, one minus the coefficient. At 96000 Hz the 5 s step is
        // about 2.1e-6, only some 35 times the float spacing just below 1, so the expected value
        // has to be worked out in float in the same way.
        EXPECT_FLOAT_EQ (d.memoryDecay, 1.0f - std::exp (-1.0f / ((float) R * 5.0f)));
        EXPECT_EQ (d.peak + d.fastDb + d.slowDb + d.memory + d.reductionDb, 0.0f);
        // The key is otherwise the memory plus 0.25 s and so never negative; -1 forces the first
        // sample to compute the slow release.
        EXPECT_EQ (d.slowReleaseKey, -1.0f);

        GlueChannel glue;
        glue.lowPeakState.y1 = 0.5;
        glue.shaper.previousInput = 0.5;
        prepareGlueChannel (glue, R);
        EXPECT_NEAR (signals::toDb (magnitude (glue.lowPeak, 50.0, R)), 3.0, 0.02);
        EXPECT_NEAR (signals::toDb (magnitude (glue.lowPeak, 15000.0, R)), 0.0, 0.02);
        EXPECT_NEAR (signals::toDb (magnitude (glue.preShelf, 20.0, R)), 0.0, 0.01);
        // The shelves before and after the shaper are a pair: their gains cancel, here checked at
        // 9 kHz.
        EXPECT_NEAR (magnitude (glue.preShelf, 9000.0, R) * magnitude (glue.postShelf, 9000.0, R), 1.0, 1.0e-4);
        EXPECT_EQ (glue.lowPeakState.y1, 0.0);
        EXPECT_EQ (glue.shaper.previousInput, 0.0);

        SmearChannel smear;
        smear.previousOutput = smear.smoothedFeedback = 0.5f;
        prepareSmearChannel (smear, R);
        // Reads the corner frequency back from a one-pole coefficient exp (-2 pi f / R). For 200
        // Hz at 96000 Hz that coefficient is about 0.987.
        EXPECT_NEAR (-std::log (smear.coefficient) * R / signals::twoPi, 200.0, 0.2);
        EXPECT_EQ (smear.previousOutput + smear.smoothedFeedback, 0.0f);

        PushChannel push;
        push.envelope = 0.5f;
        push.dcHighPass.s1 = 0.5;
        preparePushChannel (push, R);
        EXPECT_NEAR (timeConstant (push.attack, R), 0.002, 2.0e-6);
        EXPECT_NEAR (timeConstant (push.release, R), 0.05, 5.0e-5);
        EXPECT_NEAR (signals::toDb (magnitude (push.dcHighPass, 25.0, R)), -3.01, 0.02);
        EXPECT_EQ (push.envelope, 0.0f);
        EXPECT_EQ (push.dcHighPass.s1, 0.0);

        WidthState width;
        // Marks a different state variable in each of the two side filters, so clearing only one
        // filter is not enough to pass.
        width.sideFilterA.s1 = width.sideFilterB.s2 = 0.5;
        width.hpfActive = true;
        prepareWidthState (width, R);
        EXPECT_EQ (width.rate, R);
        EXPECT_FALSE (width.hpfActive);
        EXPECT_EQ (width.sideFilterA.s1 + width.sideFilterB.s2, 0.0);
    }
}

TEST (Preparation, ReportsTheSameLatencyInEveryMode)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // 60 samples of oversampling plus a 1 ms + 13 samples lookahead.
    const Case cases[] { { 44100.0, 117 }, { 48000.0, 121 }, { 96000.0, 169 } };

    for (const auto& c : cases)
        for (const bool fourTimes : { false, true })
            for (const bool limiterOn : { false, true })
            {
                SCOPED_TRACE (testing::Message()
                              << c.rate << (fourTimes ? " 4x" : " 2x") << (limiterOn ? " on" : " off"));
                RuzaRezeProcessor proc;
                testhelpers::setParameter (proc.apvts, ParamIds::osRender, fourTimes ? 1.0f : 0.0f);
                testhelpers::setParameter (proc.apvts, ParamIds::limitOn, limiterOn ? 1.0f : 0.0f);
                proc.prepareToPlay (c.rate, 512);
                // At 44100 Hz the millisecond is 44 whole samples: 60 + 44 + 13 = 117. Neither the
                // factor nor a switched-off limiter may change this, or the host's delay
                // compensation would be wrong after a switch.
                EXPECT_EQ (proc.getLatencySamples(), c.latency);

                ProcessorTestAccess access (proc);
                EXPECT_DOUBLE_EQ (access.oversampledRate(), c.rate * (fourTimes ? 4.0 : 2.0));
                // The alignment delay does depend on the factor, 22 at 2x and 2 at 4x, while the
                // latency reported above stays the same.
                EXPECT_EQ (access.alignmentDelay(), fourTimes ? 2 : 22);
            }
}

TEST (Preparation, StageCoefficientsFollowTheOversampledRate)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.prepareToPlay (44100.0, 256);

    // Reads everything through the accessor when called, so the same checks run once after
    // preparation and again after the factor change.
    const auto check = [&] (double R) {
        SCOPED_TRACE (R);
        EXPECT_DOUBLE_EQ (access.oversampledRate(), R);
        EXPECT_EQ (access.optoDetectors()[0].rate, (float) R);
        EXPECT_EQ (access.optoDetectors()[1].rate, (float) R);
        EXPECT_EQ (access.preWidthState().rate, R);
        EXPECT_EQ (access.postWidthState().rate, R);
        EXPECT_EQ (access.volumeMatch().rate, (float) R);

        // 5 Hz DC blockers: the pole sits at exp (-2 pi 5 / R).
        EXPECT_NEAR (access.satDcBlocker().coefficient, std::exp (-signals::twoPi * 5.0 / R), 1.0e-6);
        EXPECT_NEAR (access.characterDcBlocker().coefficient, std::exp (-signals::twoPi * 5.0 / R), 1.0e-6);

        // Ramps: 10 ms routing, 150 ms drag, 20 ms bypass.
        EXPECT_EQ (access.routingRampLength(), (int) std::lround (R * 0.01));
        // At 88200 Hz the routing ramp is 882 samples and the drag fade 13230; both double at
        // 176400 Hz.
        EXPECT_EQ (access.dragFades()[2].length, (int) std::lround (R * 0.15));

        // The Glue low peak gives +3 dB at 50 Hz; the Push high-pass is at 25 Hz.
        EXPECT_NEAR (signals::toDb (magnitude (access.glueChannels()[1].lowPeak, 50.0, R)), 3.0, 0.02);
        EXPECT_NEAR (signals::toDb (magnitude (access.glueChannels()[1].lowPeak, 15000.0, R)), 0.0, 0.02);
        EXPECT_NEAR (signals::toDb (magnitude (access.pushChannels()[0].dcHighPass, 25.0, R)), -3.01, 0.02);
        EXPECT_NEAR (std::pow (access.smearChannels()[0].coefficient, R), std::exp (-signals::twoPi * 200.0), 1.0e-3);
        // Raised to the number of samples in 2 ms, 176.4 at 88200 Hz, the coefficient must have
        // decayed to 1/e.
        EXPECT_NEAR (std::pow (access.pushChannels()[1].attack, R * 0.002), std::exp (-1.0), 1.0e-3);
    };

    check (88200.0);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
    // No second prepareToPlay: setting the parameter and running one silent block has to be enough
    // to move every stage to the new rate.
    proc.processBlock (buffer, midi);
    check (176400.0);
    EXPECT_EQ (proc.getLatencySamples(), 117);
}

TEST (Preparation, DragFadeHalfwayStaysHalfwayAcrossAFactorChange)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.prepareToPlay (48000.0, 480);
    // A reference, so the checks at the end see what the block did to this very fade.
    auto& fade = access.dragFades()[ModuleIds::fet];
    const int length2x = fade.length;
    // At 96000 Hz the fade is 14400 samples long, so it starts from 7200.
    fade.position = length2x / 2;
    fade.fadingOut = true;

    testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
    // Keeps the FET as the dragged module, so the fade carries on downwards during the block.
    access.proc.dragModuleIndex.store (ModuleIds::fet);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    buffer.clear();
    proc.processBlock (buffer, midi);

    // The length becomes 28800 and the position 14400, still halfway; 480 host samples at 4x then
    // take off 1920, leaving 12480.
    EXPECT_EQ (fade.length, 2 * length2x);
    // Doubled with the length, then one block of 4x samples further down.
    EXPECT_EQ (fade.position, length2x - 4 * 480);
}

TEST (Preparation, LeavesEveryStageAtRest)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    // The bypasses alternate, so a ramp that took a neighbouring module's setting would end at the
    // wrong value.
    testhelpers::setParameter (proc.apvts, ParamIds::satBypass, 1.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::fetBypass, 0.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::optoBypass, 1.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::preWidthBypass, 0.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::postWidthBypass, 1.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::fyxOn, 0.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::routingState, 42.0f);

    // Junk everywhere preparation is meant to clear.
    access.satDcBlocker().x1[0] = access.satDcBlocker().y1[1] = 0.5f;
    access.characterDcBlocker().x1[1] = access.characterDcBlocker().y1[0] = 0.5f;
    access.fetEnvelopeDb()[0] = access.fetEnvelopeDb()[1] = -10.0f;
    access.characterPrevDrive()[1] = access.characterPrevMakeup()[2] = 3.0f;
    access.setApplyRoutingImmediately (true);
    access.limiter().smoothedGain = 0.1f;
    proc.dragModuleIndex.store (ModuleIds::opto);
    access.dragFades()[ModuleIds::opto].position = 3;

    // The only call under test: it has to replace all the junk above and also take up the
    // parameters set before it.
    proc.prepareToPlay (48000.0, 512);

    const bool bypassed[] { true, false, true, false, true };

    for (int k = 0; k < ModuleIds::count; ++k)
    {
        auto& ramp = access.bypassRamp (k);
        EXPECT_FALSE (ramp.isSmoothing()) << k;
        // 1 means the module is heard, 0 that it is bypassed. The ramps start settled at that
        // value, so the first block has no fade.
        EXPECT_EQ (ramp.getCurrentValue(), bypassed[k] ? 0.0f : 1.0f) << k;
        // A drag fade at its full length is at rest.
        EXPECT_EQ (access.dragFades()[k].position, access.dragFades()[k].length);
        EXPECT_FALSE (access.dragFades()[k].fadingOut);
    }

    // The ramp takes 20 ms once it moves.
    auto& fetRamp = access.bypassRamp (ModuleIds::fet);
    fetRamp.setTargetValue (0.0f);
    // 20 ms at 96000 Hz is 1920 steps. After 1919 the ramp must still be moving, and one more ends
    // it, which fixes the length to the sample.
    fetRamp.skip ((int) std::floor (96000.0 * 0.02) - 1);
    EXPECT_TRUE (fetRamp.isSmoothing());
    fetRamp.skip (1);
    EXPECT_FALSE (fetRamp.isSmoothing());

    EXPECT_EQ (proc.dragModuleIndex.load(), ModuleIds::none);
    EXPECT_FALSE (access.applyRoutingImmediately());
    EXPECT_EQ (access.activeRoutingIndex(), 42);
    EXPECT_EQ (access.targetRoutingIndex(), 42);
    // A position equal to the length means the ramp is over, so the routing read from the
    // parameter applies at once, without a crossfade.
    EXPECT_EQ (access.routingRampPosition(), access.routingRampLength());
    EXPECT_EQ (access.satDcBlocker().x1[0], 0.0f);
    EXPECT_EQ (access.satDcBlocker().y1[1], 0.0f);
    EXPECT_EQ (access.characterDcBlocker().x1[1], 0.0f);
    EXPECT_EQ (access.characterDcBlocker().y1[0], 0.0f);
    EXPECT_EQ (access.fetEnvelopeDb()[0], 0.0f);
    EXPECT_EQ (access.fetEnvelopeDb()[1], 0.0f);
    EXPECT_EQ (access.characterOnLevel(), 0.0f);
    // These previous values rest at 1 and not at 0, like the limiter's gain below.
    EXPECT_EQ (access.characterPrevDrive()[1], 1.0f);
    EXPECT_EQ (access.characterPrevMakeup()[2], 1.0f);
    EXPECT_EQ (access.limiter().smoothedGain, 1.0f);
}

TEST (Preparation, FactorChangeClearsFilterMemoriesButKeepsLevels)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.prepareToPlay (48000.0, 512);

    // Memories that a factor change clears...
    access.satShapers()[1] = { 0.1, 0.2, 0.3, 0.5f, true };
    // The junk is spread over both channels here and below, so a loop that cleared only the first
    // one would be caught.
    access.optoDetectors()[0].peak = access.optoDetectors()[1].memory = 0.5f;
    access.optoDetectors()[0].slowReleaseKey = 3.0f;
    access.fetKeyFilters()[1].s1 = access.optoKeyFilters()[0].s2 = 0.5;
    access.preWidthState().sideFilterB.s1 = access.postWidthState().sideFilterA.s2 = 0.5;
    access.preWidthState().hpfActive = true;
    access.glueChannels()[0].lowPeakState.y1 = 0.5f;
    access.glueChannels()[1].shaper.previousInput = 0.5;
    access.smearChannels()[1].previousOutput = 0.5f;
    access.pushChannels()[0].envelope = 0.5f;
    access.pushChannels()[1].dcHighPass.s1 = 0.5;
    access.volumeMatch().matchGain = 2.0f;
    access.volumeMatch().inputLevel = 0.5f;

    // ...and values it keeps.
    access.volumeMatch().fade = 0.3f;
    access.volumeMatch().outputGain = 0.7f;
    access.setCharacterOnLevel (0.4f);
    access.characterPrevDrive()[0] = 2.0f;
    access.satDcBlocker().y1[0] = 0.25f;

    // Called directly and with the factor unchanged, so the clearing must not depend on the rate
    // really being different.
    access.updateFilterCoefficients();

    EXPECT_EQ (access.satShapers()[1].previousIntegral, 0.0);
    EXPECT_EQ (access.satShapers()[1].lastDrive, -1.0f);
    EXPECT_EQ (access.optoDetectors()[0].peak, 0.0f);
    EXPECT_EQ (access.optoDetectors()[1].memory, 0.0f);
    EXPECT_EQ (access.optoDetectors()[0].slowReleaseKey, -1.0f);
    EXPECT_EQ (access.fetKeyFilters()[1].s1, 0.0);
    EXPECT_EQ (access.optoKeyFilters()[0].s2, 0.0);
    EXPECT_EQ (access.preWidthState().sideFilterB.s1, 0.0);
    EXPECT_EQ (access.postWidthState().sideFilterA.s2, 0.0);
    EXPECT_FALSE (access.preWidthState().hpfActive);
    EXPECT_EQ (access.glueChannels()[0].lowPeakState.y1, 0.0f);
    EXPECT_EQ (access.glueChannels()[1].shaper.previousInput, 0.0);
    EXPECT_EQ (access.smearChannels()[1].previousOutput, 0.0f);
    EXPECT_EQ (access.pushChannels()[0].envelope, 0.0f);
    EXPECT_EQ (access.pushChannels()[1].dcHighPass.s1, 0.0);
    // The match gain goes back to 1, not 0, as it is a factor on the signal.
    EXPECT_EQ (access.volumeMatch().matchGain, 1.0f);
    EXPECT_EQ (access.volumeMatch().inputLevel, 0.0f);

    // These fade and output values must come through exactly, although the levels and the match
    // gain in the same object were just reset.
    EXPECT_EQ (access.volumeMatch().fade, 0.3f);
    EXPECT_EQ (access.volumeMatch().outputGain, 0.7f);
    // Here the two paths differ: prepareToPlay puts the character level and the DC blocker
    // memories back to 0 and the previous drives to 1, while a factor change during playback has
    // to carry them over.
    EXPECT_EQ (access.characterOnLevel(), 0.4f);
    EXPECT_EQ (access.characterPrevDrive()[0], 2.0f);
    EXPECT_EQ (access.satDcBlocker().y1[0], 0.25f);
}
