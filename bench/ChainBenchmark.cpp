/*
 * Each case wraps prepared processing in a closure and times it in place on a refreshed copy of
 * fixed test input, using the CPU clock of the calling thread. main builds a group of cases at 2x
 * and a group at 4x oversampling, trims them for --only, warms them up, then collects ratios that
 * the tables look up by name and factor. The name strings therefore tie construction, filtering
 * and printing together and must match in all three. Processors keep their internal state from one
 * run to the next.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/WholeChainSettings.h"

// The whole chain at 48 kHz, 512-sample stereo blocks with a stereo sidechain,
// against the bare oversampling round trip, a chain of JUCE's own oversampler,
// compressor and limiter, and the chain with one stage off at a time.
//
// Absolute speeds on a shared machine drift by more than the differences
// measured here, so the cases run in interleaved rounds: each round runs every
// case once, and each case's cost is divided by the round trip's of the same
// round. The medians of those ratios are printed.
//
//   corvane_bench [--rounds N] [--blocks N] [--only CASE]
//
// --only keeps one case (and the round trip), for a profiler.

using wholechain::blockSize;
using wholechain::rate;

namespace
{
    // CPU time of this thread, not wall time, so spells in which the scheduler runs something else
    // are not charged to a case. Only differences between two readings mean anything. Work that a
    // case handed to another thread would not be counted.
    double threadCpuSeconds()
    {
        timespec ts {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
    }

    // The seed is fixed, so runs and cases are fed the same samples. Channels are filled one after
    // another, which makes the first two channels of a four-channel source equal to a two-channel
    // source. Noise within 0.5 plus a sine of 0.3 keeps the peak at about 0.8, below full scale.
    juce::AudioBuffer<float> makeSource (int channels)
    {
        juce::AudioBuffer<float> source (channels, blockSize);
        std::mt19937 engine (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (ch, i, dist (engine) + 0.3f * std::sin (0.03f * (float) i + (float) ch));

        return source;
    }

    // One case: something that processes one block, and the buffer it works on.
    // Every block starts from the same input, so the copy costs every case the same.
    struct Case
    {
        std::string name;
        // Oversampling factor, 2 or 4. It is also used directly as an index into the five-element
        // round trip arrays in main.
        int factor;
        std::function<void (juce::AudioBuffer<float>&)> block;
        juce::AudioBuffer<float> source, buffer;
        // One entry per round, appended by main. It stays empty during warm-up.
        std::vector<double> ratios;

        // Returns the CPU seconds spent on the given number of blocks, input copies included. It
        // needs block to be set and at least one channel in buffer.
        double run (int blocks)
        {
            const double start = threadCpuSeconds();

            for (int b = 0; b < blocks; ++b)
            {
                // Processing overwrites buffer, so without this copy each block would be fed the
                // previous block's output and levels would wander.
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.copyFrom (ch, 0, source, ch, 0, blockSize);

                block (buffer);
            }

            const double seconds = threadCpuSeconds() - start;
            // The volatile store makes one output sample count as used. It comes after the clock
            // is read, so it adds nothing to the measured time.
            volatile float sink = buffer.getReadPointer (0)[blockSize - 1];
            (void) sink;
            return seconds;
        }
    };

    // Fills in everything except block, which the caller must set before run, since calling an
    // empty std::function throws. Four channels mean main signal in 0 and 1 and sidechain in 2 and
    // 3; two channels mean no sidechain.
    std::unique_ptr<Case> newCase (const std::string& name, bool fourTimes, int channels)
    {
        auto c = std::make_unique<Case>();
        c->name = name;
        c->factor = fourTimes ? 4 : 2;
        c->source = makeSource (channels);
        c->buffer.setSize (channels, blockSize);
        return c;
    }

    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (bool fourTimes)
    {
        // The second argument is a number of doubling stages, not the factor itself: 1 gives 2x
        // and 2 gives 4x. The last two arguments ask for maximum filter quality and leave the
        // latency fractional.
        auto os = std::make_unique<juce::dsp::Oversampling<float>> (
            2, fourTimes ? 2 : 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        // Allocates the work buffers for blocks of up to blockSize samples, so it has to come
        // before the first processSamplesUp.
        os->initProcessing (blockSize);
        return os;
    }

    // What the chain cannot avoid: main signal up and down, sidechain up.
    std::unique_ptr<Case> bareRoundTrip (bool fourTimes)
    {
        auto c = newCase ("round trip", fourTimes, 4);
        // Shared rather than unique pointers, because std::function needs a copyable closure. The
        // closure then keeps the oversamplers alive as long as the case.
        std::shared_ptr<juce::dsp::Oversampling<float>> main = makeOversampler (fourTimes);
        std::shared_ptr<juce::dsp::Oversampling<float>> sidechain = makeOversampler (fourTimes);

        c->block = [main, sidechain] (juce::AudioBuffer<float>& buffer) {
            // The block only refers to the buffer's memory, so the downsampled result lands in
            // channels 0 and 1 of the case's own buffer. The sidechain's upsampled data is left
            // unused and its channels stay as they were.
            juce::dsp::AudioBlock<float> all (buffer);
            auto mainBlock = all.getSubsetChannelBlock (0, 2);
            main->processSamplesUp (mainBlock);
            sidechain->processSamplesUp (all.getSubsetChannelBlock (2, 2));
            main->processSamplesDown (mainBlock);
        };

        return c;
    }

    // Oversampled compressor, then JUCE's limiter at the host rate.
    std::unique_ptr<Case> referenceChain (bool fourTimes)
    {
        auto c = newCase ("JUCE reference chain", fourTimes, 2);
        std::shared_ptr<juce::dsp::Oversampling<float>> os = makeOversampler (fourTimes);
        const double oversampledRate = rate * (fourTimes ? 4 : 2);

        auto compressor = std::make_shared<juce::dsp::Compressor<float>>();
        // The compressor runs between up and down, so it is prepared for the raised rate and block
        // length: at 4x that is 192000 Hz and 2048 samples. With the host rate here, its attack
        // and release would run four times too fast.
        compressor->prepare ({ oversampledRate, (juce::uint32) (blockSize * (fourTimes ? 4 : 2)), 2 });
        compressor->setThreshold (-18.0f);
        compressor->setRatio (4.0f);
        compressor->setAttack (5.0f);
        compressor->setRelease (80.0f);

        auto limiter = std::make_shared<juce::dsp::Limiter<float>>();
        limiter->prepare ({ rate, (juce::uint32) blockSize, 2 });
        limiter->setThreshold (-1.0f);
        limiter->setRelease (100.0f);

        c->block = [os, compressor, limiter] (juce::AudioBuffer<float>& buffer) {
            juce::dsp::AudioBlock<float> block (buffer);
            // This block points into the oversampler's internal memory. The compressor changes it
            // there, and processSamplesDown reads the changed samples from the same place.
            auto up = os->processSamplesUp (block);
            compressor->process (juce::dsp::ProcessContextReplacing<float> (up));
            os->processSamplesDown (block);
            limiter->process (juce::dsp::ProcessContextReplacing<float> (block));
        };

        return c;
    }

    // A parameter and the value that switches its stage off: 1 for a bypass parameter, 0 for an on
    // switch or an amount.
    struct StageOff
    {
        const char* stage;
        const char* id;
        float value;
    };

    // The benchmark's chain with the given stages off.
    std::unique_ptr<Case> chain (bool fourTimes, const std::string& name, std::initializer_list<StageOff> off)
    {
        // The order matters: all stages are engaged, the listed ones are then switched off over
        // that, and prepareToPlay comes last so that the processor is prepared with the case's
        // final settings. An empty list gives the whole chain.
        auto c = newCase (name, fourTimes, 4);

        auto proc = std::make_shared<RuzaRezeProcessor>();
        wholechain::engageEveryStage (*proc, fourTimes);

        for (const auto& s : off)
            testhelpers::setParameter (proc->apvts, s.id, s.value);

        proc->prepareToPlay (rate, blockSize);
        auto midi = std::make_shared<juce::MidiBuffer>();
        c->block = [proc, midi] (juce::AudioBuffer<float>& buffer) { proc->processBlock (buffer, *midi); };
        return c;
    }

    // main picks entries by index for the case with every stage off: 0 to 5, 9 and 10. It leaves
    // out 6 to 8, the parts of the character stage, which entry 5 switches off as a whole.
    // Inserting or moving an entry means updating those indices. The two leading spaces indent the
    // printed table, but they are also part of the case name that --only has to match.
    const StageOff stagesOff[] {
        { "saturation", ParamIds::satBypass, 1.0f },
        { "FET", ParamIds::fetBypass, 1.0f },
        { "opto", ParamIds::optoBypass, 1.0f },
        { "pre-width", ParamIds::preWidthBypass, 1.0f },
        { "post-width", ParamIds::postWidthBypass, 1.0f },
        { "character", ParamIds::fyxOn, 0.0f },
        { "  Glue", ParamIds::fyxGlue, 0.0f },
        { "  Smear", ParamIds::fyxSmear, 0.0f },
        { "  Push", ParamIds::fyxPush, 0.0f },
        { "limiter", ParamIds::limitOn, 0.0f },
        { "volume match", ParamIds::volMatch, 0.0f },
    };

    // Takes the vector by value because it sorts it. For 3, 1, 2 the result is 2; for 4, 1, 2, 3
    // it is the mean of the middle pair, 2.5. No values give 0.
    double median (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;

        std::sort (v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    int argument (int argc, char** argv, const char* name, int fallback)
    {
        // The loop stops one short of the end so that a value follows the name; a name given last
        // is ignored and the fallback applies. Text that is not a number reads as 0 and is raised
        // to 1.
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp (argv[i], name) == 0)
                return std::max (1, std::atoi (argv[i + 1]));

        return fallback;
    }
}

int main (int argc, char** argv)
{
    // Declared first so that JUCE is running before any processor is built and is shut down only
    // after the cases have been destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argument (argc, argv, "--rounds", 15);
    const int blocks = argument (argc, argv, "--blocks", 40);

    std::vector<std::unique_ptr<Case>> cases;

    for (const bool fourTimes : { false, true })
    {
        cases.push_back (bareRoundTrip (fourTimes));
        cases.push_back (chain (fourTimes, "whole chain", {}));
        cases.push_back (referenceChain (fourTimes));

        for (const auto& s : stagesOff)
            cases.push_back (chain (fourTimes, std::string ("without ") + s.stage, { s }));

        // What is left with every stage off: oversampling, mix and the block's own work.
        cases.push_back (chain (fourTimes, "every stage off",
                                { stagesOff[0], stagesOff[1], stagesOff[2], stagesOff[3], stagesOff[4], stagesOff[5],
                                  stagesOff[9], stagesOff[10] }));
    }

    // Matching is by name alone, so the chosen case stays at both 2x and 4x. The round trips stay
    // because the ratios are divided by them. An unknown name leaves just the round trips.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--only") == 0)
            cases.erase (std::remove_if (cases.begin(), cases.end(),
                                         [only = std::string (argv[i + 1])] (const auto& c) {
                                             return c->name != only && c->name != "round trip";
                                         }),
                         cases.end());

    // Warm up caches, ramps and detectors.
    for (auto& c : cases)
        c->run (8);

    std::printf ("%d interleaved rounds of %d blocks per case (48 kHz, %d-sample stereo blocks, stereo sidechain)\n",
                 rounds, blocks, blockSize);

    // Indexed by factor, with only 2 and 4 in use. The closing line divides the medians by the
    // length of audio processed: 40 blocks of 512 samples at 48 kHz last about 0.427 s, so 0.00427
    // s of CPU time is 1 % of a core.
    std::vector<double> roundTripSeconds[5];

    for (int r = 0; r < rounds; ++r)
    {
        double roundTrip[5] {};
        std::vector<double> seconds;

        for (auto& c : cases)
        {
            // Appended in case order, so seconds[k] belongs to cases[k] in the division below.
            seconds.push_back (c->run (blocks));

            if (c->name == "round trip")
                roundTrip[c->factor] = seconds.back();
        }

        roundTripSeconds[2].push_back (roundTrip[2]);
        roundTripSeconds[4].push_back (roundTrip[4]);

        // Done after the round, when both round trip times are known. A case that took 0.03 s
        // against a round trip of 0.01 s scores 3, and the round trip itself scores 1.
        for (size_t k = 0; k < cases.size(); ++k)
            cases[k]->ratios.push_back (seconds[k] / roundTrip[cases[k]->factor]);
    }

    // A case removed by --only is answered with an empty one, whose median is 0, so the first
    // table can still print its fixed rows.
    const auto find = [&cases] (const std::string& name, int factor) -> Case& {
        for (auto& c : cases)
            if (c->name == name && c->factor == factor)
                return *c;

        static Case missing;
        return missing;
    };

    std::printf ("\nMedian cost relative to the bare round trip (main up and down, sidechain up):\n\n");
    std::printf ("  %-24s %8s %8s\n", "case", "2x", "4x");

    for (const char* name : { "whole chain", "JUCE reference chain", "every stage off" })
        std::printf ("  %-24s %8.2f %8.2f\n", name, median (find (name, 2).ratios), median (find (name, 4).ratios));

    std::printf (
        "\nOne stage off at a time (chain cost relative to the round trip; the stage's share of the whole chain):\n\n");
    std::printf ("  %-24s %8s %8s %8s %8s\n", "stage off", "2x", "share", "4x", "share");

    for (const auto& s : stagesOff)
    {
        const std::string name = std::string ("without ") + s.stage;
        double ratio[2], share[2];

        for (int f = 0; f < 2; ++f)
        {
            const int factor = f == 0 ? 2 : 4;
            ratio[f] = median (find (name, factor).ratios);
            const double whole = median (find ("whole chain", factor).ratios);
            // With the whole chain at 5.0 and 4.0 without the stage, the share is 20 %. Noise can
            // make a cheap stage come out slightly negative.
            share[f] = 100.0 * (whole - ratio[f]) / whole;
        }

        std::printf ("  %-24s %8.2f %7.0f%% %8.2f %7.0f%%\n", s.stage, ratio[0], share[0], ratio[1], share[1]);
    }

    // For orientation only: this drifts with the machine's load.
    std::printf ("\nThe round trip itself in this run: %.2f %% of one core at 2x, %.2f %% at 4x.\n",
                 100.0 * median (roundTripSeconds[2]) / (blocks * blockSize / rate),
                 100.0 * median (roundTripSeconds[4]) / (blocks * blockSize / rate));
    return 0;
}
