#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "processor/VolumeMatch.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

using namespace signals;

namespace
{
    constexpr double rate = 96000.0;   // 48 kHz oversampled twice
    constexpr int M = 1024;

    VolumeMatchState freshState (bool on)
    {
        VolumeMatchState s;
        s.rate = (float) rate;
        s.restart();
        s.wasOn = on;
        s.fade = on ? 1.0f : 0.0f;
        return s;
    }

    // One block through a stand-in rack of the given gain: measures the input,
    // applies the rack, then the output stage. Returns the block as it leaves.
    struct Rig
    {
        VolumeMatchState state = freshState (true);
        double signature = 1.0;
        float outputDb = 0.0f;
        bool crossfade = false;
        long long t = 0;

        Channels run (float amplitude, float rackGain, bool on = true)
        {
            // Whole periods in every block, so that a block's RMS is exact.
            Channels x { sine (937.5, rate, M, amplitude, 0.001 * (double) t),
                         sine (1406.25, rate, M, amplitude, 0.002 * (double) t) };
            t += M;
            float* ptrs[2] { x[0].data(), x[1].data() };
            VolumeMatchBlock b;
            b.on = on;
            b.measuring = volumeMatchMeasuring (state, on);
            b.inputMeanSquare = b.measuring ? meanSquare (ptrs, 2, M) : 0.0f;

            for (auto& ch : x)
                for (auto& v : ch)
                    v *= rackGain;

            b.crossfadeRan = crossfade;
            b.signature = signature;
            b.outputDb = outputDb;
            b.oversampledRate = (float) rate;
            processVolumeMatchOutput (state, ptrs, 2, M, b);
            return x;
        }

        void runFor (double seconds, float amplitude, float rackGain)
        {
            for (int n = 0; n < (int) (seconds * rate / M); ++n)
                run (amplitude, rackGain);
        }
    };
}

TEST (VolumeMatch, SettlesASixDecibelRackBackToTheInputLevelInsideItsWindow)
{
    Rig rig;
    const float amplitude = 0.3f;
    rig.runFor (2.5, amplitude, 2.0f);

    EXPECT_NEAR (rig.state.matchGain, 0.5f, 0.005f);
    EXPECT_GT (rig.state.windowRemaining, 0.0f);

    // What leaves is at the level that entered.
    const auto out = rig.run (amplitude, 2.0f);
    EXPECT_NEAR (toDb (rms (out[0])), toDb (amplitude / std::sqrt (2.0)), 0.1);

    // Once the three seconds are used up the gain holds, whatever the level does.
    rig.runFor (1.0, amplitude, 2.0f);
    EXPECT_LE (rig.state.windowRemaining, 0.0f);
    const float held = rig.state.matchGain;
    rig.runFor (1.0, amplitude, 4.0f);
    EXPECT_EQ (rig.state.matchGain, held);
}

TEST (VolumeMatch, WindowLastsThreeSecondsOfValidAudio)
{
    Rig rig;
    const float window = rig.state.windowRemaining;
    EXPECT_FLOAT_EQ (window, (float) rate * 3.0f);

    rig.run (0.3f, 2.0f);
    EXPECT_FLOAT_EQ (rig.state.windowRemaining, window - (float) M);

    // Silence freezes the gain and keeps the window.
    const float gain = rig.state.matchGain;
    const float remaining = rig.state.windowRemaining;
    rig.runFor (1.0, 0.0f, 2.0f);
    EXPECT_EQ (rig.state.matchGain, gain);
    EXPECT_EQ (rig.state.windowRemaining, remaining);

    // So does a block with a routing crossfade.
    rig.crossfade = true;
    rig.run (0.3f, 2.0f);
    EXPECT_EQ (rig.state.matchGain, gain);
    EXPECT_EQ (rig.state.windowRemaining, remaining);
    rig.crossfade = false;

    // Sound arriving later adapts.
    rig.run (0.3f, 2.0f);
    EXPECT_LT (rig.state.matchGain, gain);
}

TEST (VolumeMatch, ReopensOnAParameterChangeFromTheCurrentGain)
{
    Rig rig;
    rig.runFor (4.0, 0.3f, 2.0f);
    const float held = rig.state.matchGain;
    EXPECT_LE (rig.state.windowRemaining, 0.0f);

    rig.signature = 2.0;
    rig.run (0.3f, 4.0f);
    // Moving on from the held gain (towards 0.25), not from 1.
    EXPECT_LT (rig.state.matchGain, held);
    EXPECT_GT (rig.state.matchGain, 0.25f);
    EXPECT_FLOAT_EQ (rig.state.windowRemaining, (float) rate * 3.0f - (float) M);

    rig.signature = std::numeric_limits<double>::quiet_NaN();
    rig.state.windowRemaining = 0.0f;
    rig.run (0.3f, 4.0f);
    EXPECT_GT (rig.state.windowRemaining, 0.0f) << "a NaN signature counts as a change";
}

TEST (VolumeMatch, GainStaysInsideTwelveDecibels)
{
    for (const float rackGain : { 100.0f, 0.01f })
    {
        Rig rig;
        rig.runFor (3.0, 0.3f, rackGain);
        EXPECT_GE (rig.state.matchGain, 0.25f);
        EXPECT_LE (rig.state.matchGain, 4.0f);
        EXPECT_NEAR (rig.state.matchGain, rackGain > 1.0f ? 0.25f : 4.0f, 1.0e-3f);
    }
}

TEST (VolumeMatch, SwitchingOffFadesTheMakeUpOutAndOnRestartsIt)
{
    Rig rig;
    rig.runFor (4.0, 0.3f, 2.0f);
    const float gain = rig.state.matchGain;

    // 50 ms time constant, block by block.
    const int blocks = (int) std::lround (0.05 * rate / M);
    for (int n = 0; n < blocks; ++n)
        rig.run (0.3f, 2.0f, false);

    EXPECT_NEAR (rig.state.fade, std::exp (-(double) blocks * M / (rate * 0.05)), 1.0e-4);
    EXPECT_EQ (rig.state.matchGain, gain);

    // Once faded out the output is the rack alone (here with "OUTPUT" at 0 dB).
    rig.runFor (1.0, 0.3f, 2.0f);
    for (int n = 0; n < 100; ++n)
        rig.run (0.3f, 2.0f, false);
    EXPECT_LE (rig.state.fade, 1.0e-4f);
    const auto out = rig.run (0.3f, 2.0f, false);
    EXPECT_NEAR (toDb (rms (out[0])), toDb (0.6 / std::sqrt (2.0)), 0.01);

    rig.run (0.3f, 2.0f, true);
    EXPECT_GT (rig.state.matchGain, 0.9f) << "switch-on starts again from unity";
}

TEST (VolumeMatch, RampsLinearlyFromTheLastBlocksGain)
{
    VolumeMatchState state = freshState (false);
    state.outputGain = 1.0f;
    Channels x { Signal (M, 1.0f), Signal (M, -1.0f) };
    float* ptrs[2] { x[0].data(), x[1].data() };
    VolumeMatchBlock b;
    b.outputDb = 6.0f;
    b.oversampledRate = (float) rate;
    processVolumeMatchOutput (state, ptrs, 2, M, b);

    const double target = std::exp (6.0 * 0.115129255);

    for (int i = 0; i < M; i += 97)
    {
        EXPECT_NEAR (x[0][i], 1.0 + i * (target - 1.0) / M, 1.0e-5) << i;
        EXPECT_NEAR (x[1][i], -(1.0 + i * (target - 1.0) / M), 1.0e-5) << i;
    }

    EXPECT_NEAR (state.outputGain, target, 1.0e-5);

    // Constant settings: constant gain.
    Channels y { Signal (M, 1.0f), Signal (M, 1.0f) };
    float* yp[2] { y[0].data(), y[1].data() };
    processVolumeMatchOutput (state, yp, 2, M, b);
    EXPECT_NEAR (y[0].front(), target, 1.0e-5);
    EXPECT_EQ (y[0].front(), y[0].back());
}

TEST (VolumeMatch, InTheChainKnobsReopenTheWindowButOutputDoesNot)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    testhelpers::setParameter (proc.apvts, ParamIds::volMatch, 1.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::output, -6.0f);
    proc.prepareToPlay (48000.0, 512);

    auto& vm = access.volumeMatch();
    EXPECT_EQ (vm.fade, 1.0f);
    EXPECT_EQ (vm.matchGain, 1.0f);
    EXPECT_FLOAT_EQ (vm.windowRemaining, 96000.0f * 3.0f);
    EXPECT_NEAR (vm.outputGain, std::pow (10.0, -6.0 / 20.0), 1.0e-4);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto runBlocks = [&] (int count) {
        for (int n = 0; n < count; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (n * 512 + i) + (float) ch));
            proc.processBlock (buffer, midi);
        }
    };

    runBlocks (20);
    const float afterRunning = vm.windowRemaining;
    EXPECT_FLOAT_EQ (afterRunning, 96000.0f * 3.0f - 20.0f * 1024.0f);

    testhelpers::setParameter (proc.apvts, ParamIds::output, 3.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::limitCeil, -1.0f);
    runBlocks (1);
    EXPECT_FLOAT_EQ (vm.windowRemaining, afterRunning - 1024.0f);

    testhelpers::setParameter (proc.apvts, ParamIds::drive, 40.0f);
    runBlocks (1);
    EXPECT_FLOAT_EQ (vm.windowRemaining, 96000.0f * 3.0f - 1024.0f);

    // An oversampling change restarts the gain for the new rate but keeps the fade.
    vm.matchGain = 0.7f;
    testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
    runBlocks (1);
    EXPECT_EQ (vm.rate, 192000.0f);
    EXPECT_FLOAT_EQ (vm.windowRemaining, 192000.0f * 3.0f - 2048.0f);
    EXPECT_NEAR (vm.matchGain, 1.0f, 0.01f);
    EXPECT_EQ (vm.fade, 1.0f);
}

// A host's NaN in a sound-shaping parameter reads as its default in the chain,
// and so it does in the signature: the window closes after its three seconds
// as it does without the NaN, and the gain then holds through a level change.
TEST (VolumeMatch, ANaNParameterLetsTheWindowClose)
{
    const double rate48 = 48000.0;
    const int block = 512;
    const int length = (int) (4.5 * rate48);
    Channels in { sine (300.0, rate48, length, 0.05f), sine (450.0, rate48, length, 0.05f) };

    // Louder after 3.5 s: a compressor lets less of it through, which an open
    // window would make up for.
    for (auto& ch : in)
        for (int i = (int) (3.5 * rate48); i < length; ++i)
            ch[(size_t) i] *= 4.0f;

    Channels outputs[2];

    for (int run = 0; run < 2; ++run)
    {
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        testhelpers::setParameter (proc.apvts, ParamIds::volMatch, 1.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::fetBypass, 0.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::fetInput, 18.0f);
        proc.prepareToPlay (rate48, block);

        if (run == 1)
            access.setRawValue (Param::width, std::numeric_limits<float>::quiet_NaN());

        outputs[run] = process (proc, in, block, 2);
    }

    const int last = (int) (0.5 * rate48);
    const double heldDb = toDb (rms (outputs[0][0].data() + length - last, last));
    EXPECT_NEAR (toDb (rms (outputs[1][0].data() + length - last, last)), heldDb, 0.05);
    EXPECT_LT (maxAbsDifference (outputs[0][0], outputs[1][0], 0, length), 1.0e-6);
}
