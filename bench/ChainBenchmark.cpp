#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/RuzaRezeProcessor.h"
#include "tests/WholeChainSettings.h"

// processBlock of the whole chain at 48 kHz, 512-sample stereo blocks with a
// stereo sidechain, against a chain of JUCE's oversampler, compressor and
// limiter and against the bare oversampling round trip.

namespace
{
    using wholechain::rate;
    using wholechain::blockSize;

    // Real-time factor of each case's final run: seconds of audio per second of CPU.
    std::map<std::string, double> realTimeFactors;

    double threadCpuSeconds()
    {
        timespec ts {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
    }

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

    // Every block starts from the same input, so the cost of the copy is the
    // same in every case.
    template <typename Body>
    void timeBlocks (benchmark::State& state, const std::string& name, juce::AudioBuffer<float>& buffer,
                     const juce::AudioBuffer<float>& source, Body&& body)
    {
        int64_t blocks = 0;
        const double start = threadCpuSeconds();

        for (auto _ : state)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.copyFrom (ch, 0, source, ch, 0, blockSize);

            body();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
            ++blocks;
        }

        const double cpu = threadCpuSeconds() - start;
        const double rtf = (double) blocks * blockSize / rate / cpu;
        state.counters["RTF"] = rtf;
        realTimeFactors[name] = rtf;
    }

    void fullChain (benchmark::State& state)
    {
        const bool fourTimes = state.range (0) == 4;
        RuzaRezeProcessor proc;

        wholechain::engageEveryStage (proc, fourTimes);
        proc.prepareToPlay (rate, blockSize);

        auto source = makeSource (4);
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        timeBlocks (state, fourTimes ? "chain 4x" : "chain 2x", buffer, source, [&] { proc.processBlock (buffer, midi); });
    }

    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (bool fourTimes)
    {
        auto os = std::make_unique<juce::dsp::Oversampling<float>> (
            2, fourTimes ? 2 : 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        os->initProcessing (blockSize);
        return os;
    }

    // Oversampled compressor, then JUCE's limiter at the host rate.
    void referenceChain (benchmark::State& state)
    {
        const bool fourTimes = state.range (0) == 4;
        auto os = makeOversampler (fourTimes);
        const double oversampledRate = rate * (fourTimes ? 4 : 2);

        juce::dsp::Compressor<float> compressor;
        compressor.prepare ({ oversampledRate, (juce::uint32) (blockSize * (fourTimes ? 4 : 2)), 2 });
        compressor.setThreshold (-18.0f);
        compressor.setRatio (4.0f);
        compressor.setAttack (5.0f);
        compressor.setRelease (80.0f);

        juce::dsp::Limiter<float> limiter;
        limiter.prepare ({ rate, (juce::uint32) blockSize, 2 });
        limiter.setThreshold (-1.0f);
        limiter.setRelease (100.0f);

        auto source = makeSource (2);
        juce::AudioBuffer<float> buffer (2, blockSize);
        timeBlocks (state, fourTimes ? "reference 4x" : "reference 2x", buffer, source, [&] {
            juce::dsp::AudioBlock<float> block (buffer);
            auto up = os->processSamplesUp (block);
            compressor.process (juce::dsp::ProcessContextReplacing<float> (up));
            os->processSamplesDown (block);
            limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
        });
    }

    // What the chain cannot avoid: main signal up and down, sidechain up.
    void bareRoundTrip (benchmark::State& state)
    {
        const bool fourTimes = state.range (0) == 4;
        auto main = makeOversampler (fourTimes);
        auto sidechain = makeOversampler (fourTimes);

        auto source = makeSource (4);
        juce::AudioBuffer<float> buffer (4, blockSize);
        timeBlocks (state, fourTimes ? "round trip 4x" : "round trip 2x", buffer, source, [&] {
            juce::dsp::AudioBlock<float> all (buffer);
            auto mainBlock = all.getSubsetChannelBlock (0, 2);
            main->processSamplesUp (mainBlock);
            sidechain->processSamplesUp (all.getSubsetChannelBlock (2, 2));
            main->processSamplesDown (mainBlock);
        });
    }
}

BENCHMARK (fullChain)->Arg (2)->Arg (4)->MinTime (2.0);
BENCHMARK (referenceChain)->Arg (2)->Arg (4)->MinTime (2.0);
BENCHMARK (bareRoundTrip)->Arg (2)->Arg (4)->MinTime (2.0);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf ("\nReal-time factor (seconds of audio per CPU second), 48 kHz, %d-sample stereo blocks:\n", blockSize);

    for (const auto& [name, rtf] : realTimeFactors)
        std::printf ("  %-14s %10.1f\n", name.c_str(), rtf);

    std::printf ("\nCost relative to the bare round trip (main up/down + sidechain up):\n");

    for (const char* factor : { "2x", "4x" })
    {
        const auto find = [&] (const std::string& what) {
            const auto it = realTimeFactors.find (what + " " + factor);
            return it == realTimeFactors.end() ? 0.0 : it->second;
        };

        const double bare = find ("round trip"), chain = find ("chain"), reference = find ("reference");

        if (bare > 0.0 && chain > 0.0 && reference > 0.0)
            std::printf ("  %s: chain %.2f x, reference %.2f x; chain / reference %.2f x\n", factor, bare / chain,
                         bare / reference, reference / chain);
    }

    return 0;
}
