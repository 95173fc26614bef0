/*
 * Shares one processor between an audio, a host and a window thread for a set time, then fails on
 * a non-finite value or on a thread that did too little. The audio loop feeds blocks of random
 * size, the host loop picks random actions, and the window loop reads the meters and copies spans
 * out of the sample rings. One stop flag ends all three loops, and shared atomic counters carry
 * their results back to the test. The processor must be prepared before the threads start, and the
 * counters are judged only after all three are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/SampleRingReader.h"
#include "tests/helpers/TestHelpers.h"

// The processor's three sides at once, as a host and an open window drive
// them: the audio thread processing, a host thread saving and restoring the
// state and moving parameters, presets and drags, and a window thread reading
// everything the processor publishes. Built with ThreadSanitizer in the
// sanitizer stage, where it runs for CORVANE_CONCURRENCY_SECONDS; any data race
// ends the run with a report.

#ifndef CORVANE_CONCURRENCY_SECONDS
#define CORVANE_CONCURRENCY_SECONDS 3
#endif

namespace
{
    // The first group is written by the audio thread, the second by the host and the third by the
    // window, while nonFinite is raised by both audio and window. Relaxed increments are enough,
    // because the joins make the totals visible to the test, and they add no ordering between
    // threads that could hide a race from ThreadSanitizer.
    struct Counters
    {
        std::atomic<long long> blocks { 0 }, samples { 0 };
        std::atomic<long long> saves { 0 }, restores { 0 }, parameterMoves { 0 }, presets { 0 }, drags { 0 };
        std::atomic<long long> looks { 0 }, spans { 0 }, ringSamples { 0 };
        std::atomic<long long> nonFinite { 0 };
    };

    void runAudio (RuzaRezeProcessor& proc, const std::atomic<bool>& stop, Counters& n)
    {
        constexpr int channels = 4;   // stereo main, stereo sidechain
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
        std::uniform_int_distribution<int> blockSize (1, 512);
        double phase = 0.0;

        while (! stop.load (std::memory_order_relaxed))
        {
            const int size = blockSize (rng);
            // The last argument lets the buffer reuse the storage allocated for 512 samples. Old
            // contents are not kept, so the loop below has to write all four channels in full.
            buffer.setSize (channels, size, false, false, true);

            for (int i = 0; i < size; ++i)
            {
                // The phase runs on across blocks, so random block sizes put no jumps into the
                // tone. A step of 0.013 rad is about 99 Hz at 48 kHz, and with its noise the left
                // channel stays within 0.8.
                phase += 0.013;
                const float tone = 0.7f * (float) std::sin (phase);
                buffer.setSample (0, i, tone + 0.1f * unit (rng));
                buffer.setSample (1, i, tone * 0.5f + 0.1f * unit (rng));
                buffer.setSample (2, i, 0.9f * unit (rng));
                buffer.setSample (3, i, 0.9f * unit (rng));
            }

            proc.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        n.nonFinite.fetch_add (1, std::memory_order_relaxed);

            n.blocks.fetch_add (1, std::memory_order_relaxed);
            n.samples.fetch_add (size, std::memory_order_relaxed);
        }
    }

    // Each pass draws one of six equally likely actions, and two of them move a parameter, so
    // moves come about twice as often as saves or drags.
    void runHost (RuzaRezeProcessor& proc, const std::atomic<bool>& stop, Counters& n)
    {
        std::mt19937 rng (23);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::vector<juce::MemoryBlock> saved;
        auto& params = proc.getParameters();

        while (! stop.load (std::memory_order_relaxed))
        {
            switch (rng() % 6)
            {
                case 0:
                    saved.push_back (testhelpers::saveState (proc));
                    if (saved.size() > 8)
                        saved.erase (saved.begin());
                    n.saves.fetch_add (1, std::memory_order_relaxed);
                    break;

                case 1:
                    // Nothing can be restored before the first save, and the modulo below would
                    // divide by zero on an empty list. Such a pass is not counted as a restore.
                    if (! saved.empty())
                    {
                        const auto& block = saved[rng() % saved.size()];
                        proc.setStateInformation (block.getData(), (int) block.getSize());
                        n.restores.fetch_add (1, std::memory_order_relaxed);
                    }
                    break;

                case 2:
                case 3:
                {
                    auto* p = params[(int) (rng() % (unsigned) params.size())];
                    p->beginChangeGesture();
                    p->setValueNotifyingHost (unit (rng));
                    p->endChangeGesture();
                    n.parameterMoves.fetch_add (1, std::memory_order_relaxed);
                    break;
                }

                case 4:
                    proc.setCurrentPreset ((int) (rng() % 10));
                    (void) proc.isPresetModified();
                    n.presets.fetch_add (1, std::memory_order_relaxed);
                    break;

                default:
                    // Gives -1 to 4, where -1 means no drag. The cast comes before the
                    // subtraction, so a drawn 0 becomes -1 and does not wrap round as an unsigned
                    // value.
                    proc.dragModuleIndex.store ((int) (rng() % 6) - 1);
                    n.drags.fetch_add (1, std::memory_order_relaxed);
                    break;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    // What the editor's timer and display refresh read, without a lock.
    void runWindow (RuzaRezeProcessor& proc, const std::atomic<bool>& stop, Counters& n)
    {
        SampleRingReader waveform, preWidth, postWidth;
        std::vector<float> copy ((size_t) scopeRingSize);

        const auto follow = [&] (SampleRingReader& reader, const auto& ring,
                                 std::initializer_list<const std::atomic<float>*> channels) {
            // The position is loaded once per ring, so the left and right channels of a width ring
            // are copied over the same span.
            const auto position = loadRingPosition (ring);
            const auto span = reader.read (position.writeIndex, position.generation, -1);

            for (const auto* channel : channels)
            {
                copyRingSpan (channel, span, scopeRingSize, copy.data());

                for (int i = 0; i < span.count; ++i)
                    if (! std::isfinite (copy[(size_t) i]))
                        n.nonFinite.fetch_add (1, std::memory_order_relaxed);
            }

            // Empty spans are left out, so a look that found no samples does not count. The length
            // is added once per ring, not per channel: 300 stereo samples add 300.
            if (span.count > 0)
            {
                n.spans.fetch_add (1, std::memory_order_relaxed);
                n.ringSamples.fetch_add (span.count, std::memory_order_relaxed);
            }
        };

        while (! stop.load (std::memory_order_relaxed))
        {
            for (const auto* gr : { &proc.fetGainReductionDb, &proc.optoGainReductionDb, &proc.limiterGainReductionDb })
                if (! std::isfinite (gr->load()))
                    n.nonFinite.fetch_add (1, std::memory_order_relaxed);

            (void) proc.sidechainPresent.load();
            (void) proc.currentPresetIndex.load();

            follow (waveform, proc.waveformRing, { proc.waveformRing.samples });
            follow (preWidth, proc.preWidthRing, { proc.preWidthRing.left, proc.preWidthRing.right });
            follow (postWidth, proc.postWidthRing, { proc.postWidthRing.left, proc.postWidthRing.right });

            n.looks.fetch_add (1, std::memory_order_relaxed);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
}

TEST (ProcessorConcurrency, AudioHostAndWindowThreadsShareTheProcessorWithoutRaces)
{
    RuzaRezeProcessor proc;
    // A fatal assertion has to come before the threads start, because leaving the test with a
    // joinable std::thread terminates the program.
    ASSERT_TRUE (testhelpers::setLayout (proc, 2, 2));

    // Every stage in, so that all three rings are written.
    for (const char* id : { ParamIds::satBypass, ParamIds::fetBypass, ParamIds::optoBypass, ParamIds::preWidthBypass,
                            ParamIds::postWidthBypass })
        testhelpers::setParameter (proc.apvts, id, 0.0f);

    testhelpers::setParameter (proc.apvts, ParamIds::limitOn, 1.0f);
    // The block size given here is the largest that runAudio draws, so no block exceeds what was
    // prepared.
    proc.prepareToPlay (48000.0, 512);

    std::atomic<bool> stop { false };
    Counters n;
    const auto started = std::chrono::steady_clock::now();

    std::thread audio (runAudio, std::ref (proc), std::cref (stop), std::ref (n));
    std::thread host (runHost, std::ref (proc), std::cref (stop), std::ref (n));
    std::thread window (runWindow, std::ref (proc), std::cref (stop), std::ref (n));

    std::this_thread::sleep_for (std::chrono::seconds (CORVANE_CONCURRENCY_SECONDS));
    stop.store (true);
    audio.join();
    host.join();
    window.join();

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf (
        "[concurrency] %.1f s: %lld blocks (%.1f s of audio at 48 kHz), %lld saves, %lld restores, "
        "%lld parameter moves, %lld presets, %lld drags; window: %lld looks, %lld ring spans, %lld ring samples\n",
        seconds, n.blocks.load(), (double) n.samples.load() / 48000.0, n.saves.load(), n.restores.load(),
        n.parameterMoves.load(), n.presets.load(), n.drags.load(), n.looks.load(), n.spans.load(),
        n.ringSamples.load());

    EXPECT_EQ (n.nonFinite.load(), 0);

    // Each side must really have run alongside the others.
    EXPECT_GT (n.blocks.load(), 100);
    // About one action in six is a restore, so passing takes some 66 actions, which the 200
    // microsecond sleeps alone stretch to 13 ms.
    EXPECT_GT (n.restores.load(), 10);
    EXPECT_GT (n.presets.load(), 10);
    EXPECT_GT (n.spans.load(), 10);
}
