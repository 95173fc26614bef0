/*
 * Proves with counting hooks that processBlock neither touches the heap nor takes a lock while
 * settings change around it. The first test feeds the hooks known operations, so that a zero in
 * the second one means something. The second runs four channel layouts through 300 blocks each,
 * moves parameters and resizes the buffer outside the counted lambda, sums the counts of the
 * processBlock calls alone and ends with an oversized block that has to allocate. Without
 * CORVANE_COUNTING_HOOKS both tests skip.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/AllocationHooks.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

using allocationhooks::Counts;
using allocationhooks::counted;

TEST (RealTime, CountingHooksSeeAllocationsAndLocks)
{
#if CORVANE_COUNTING_HOOKS
    std::mutex mutex;
    const auto c = counted ([&] {
        // Volatile, or the compiler drops an allocation nobody uses.
        int* volatile p = new int (3);
        delete p;
        void* volatile q = std::malloc (16);
        std::free (q);
        std::lock_guard<std::mutex> lock (mutex);
    });

    // One allocation from new and one from malloc, matched by delete and free. An operator new
    // that reaches malloc underneath must therefore still count once.
    EXPECT_EQ (c.allocations, 2);
    EXPECT_EQ (c.releases, 2);
    EXPECT_EQ (c.locks, 1);
#else
    GTEST_SKIP() << "allocator hooks are off under AddressSanitizer";
#endif
}

TEST (RealTime, ProcessingNeitherAllocatesNorLocks)
{
#if CORVANE_COUNTING_HOOKS
    struct Setup
    {
        int mainChannels, sidechainChannels;
    };
    const Setup setups[] { { 2, 2 }, { 2, 0 }, { 1, 1 }, { 2, 1 } };
    constexpr int prepared = 512;

    for (const auto& s : setups)
    {
        SCOPED_TRACE (testing::Message() << s.mainChannels << " main, " << s.sidechainChannels << " sidechain");
        RuzaRezeProcessor proc;
        ASSERT_TRUE (testhelpers::setLayout (proc, s.mainChannels, s.sidechainChannels));
        auto& apvts = proc.apvts;

        for (const char* id : { ParamIds::satBypass, ParamIds::fetBypass, ParamIds::optoBypass })
            testhelpers::setParameter (apvts, id, 0.0f);

        testhelpers::setParameter (apvts, ParamIds::limitOn, 1.0f);
        testhelpers::setParameter (apvts, ParamIds::volMatch, 1.0f);
        testhelpers::setParameter (apvts, ParamIds::drive, 30.0f);
        testhelpers::setParameter (apvts, ParamIds::fyxGlue, 40.0f);
        testhelpers::setParameter (apvts, ParamIds::fyxSmear, 30.0f);
        testhelpers::setParameter (apvts, ParamIds::fyxPush, 20.0f);
        proc.prepareToPlay (48000.0, prepared);

        // processBlock works in place, so the buffer needs room for main and sidechain inputs
        // together, or for the outputs if they are more.
        const int channels = juce::jmax (proc.getTotalNumInputChannels(), proc.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, prepared);
        juce::MidiBuffer midi;
        const auto source = signals::noise (prepared, 21, 0.8f);
        const int sizes[] { 512, 1, 77, 256, 511, 512, 128 };
        Counts total { 0, 0, 0 };

        // The periods below are different primes and the block sizes repeat every 7, so changes
        // meet each other and the sizes in shifting combinations. At b = 33, for example, the
        // routing goes to 111 and the limiter back on, just before a block of 512.
        for (int b = 0; b < 300; ++b)
        {
            // Parameter moves come from the host's threads, not the audio thread.
            if (b % 11 == 0)
                testhelpers::setParameter (apvts, ParamIds::routingState, (float) ((b * 7) % 120));
            if (b % 37 == 5)
                testhelpers::setParameter (apvts, ParamIds::osRender, (b / 37) % 2 == 0 ? 1.0f : 0.0f);
            if (b % 23 == 3)
            {
                testhelpers::setParameter (apvts, ParamIds::fetScExt, (b / 23) % 2 == 0 ? 1.0f : 0.0f);
                testhelpers::setParameter (apvts, ParamIds::optoScExt, (b / 23) % 2 == 1 ? 1.0f : 0.0f);
            }
            if (b % 29 == 7)
                testhelpers::setParameter (apvts, ParamIds::mix, (float) ((b * 13) % 101));
            if (b % 31 == 2)
                testhelpers::setParameter (apvts, ParamIds::limitOn, (b / 31) % 2 == 0 ? 0.0f : 1.0f);
            if (b % 41 == 9)
                testhelpers::setParameter (apvts, ParamIds::volMatch, (b / 41) % 2 == 0 ? 0.0f : 1.0f);
            if (b % 17 == 4)
                testhelpers::setParameter (apvts, ParamIds::satBypass, (b / 17) % 2 == 0 ? 1.0f : 0.0f);
            // Runs through -1 to 4, so that dragging starts, moves between modules and ends while
            // audio is running.
            if (b % 19 == 6)
                proc.dragModuleIndex.store ((b / 19) % 6 - 1);

            const int n = sizes[b % 7];
            // The last argument lets the buffer keep the memory of its first 512 samples for
            // shorter blocks.
            buffer.setSize (channels, n, false, false, true);

            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, source.data(), n, ch == 0 ? 1.0f : 0.5f);

            total += counted ([&] { proc.processBlock (buffer, midi); });
        }

        EXPECT_EQ (total.allocations, 0);
        EXPECT_EQ (total.releases, 0);
        EXPECT_EQ (total.locks, 0);

        // The one exception: a block larger than the prepared size grows the buffers.
        juce::AudioBuffer<float> large (channels, 4 * prepared);
        large.clear();
        // Counted on its own, as adding this call to the total would break the zeros checked
        // above.
        const auto grown = counted ([&] { proc.processBlock (large, midi); });
        EXPECT_GT (grown.allocations, 0);

        // Afterwards the new size is the prepared one.
        const auto again = counted ([&] { proc.processBlock (large, midi); });
        EXPECT_EQ (again.allocations, 0);
        EXPECT_EQ (again.locks, 0);
    }
#else
    GTEST_SKIP() << "allocator hooks are off under AddressSanitizer";
#endif
}
