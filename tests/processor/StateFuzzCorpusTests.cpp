/*
 * Feeds stored and freshly made state blocks to two checks in statefuzz and expects an empty
 * failure text from each. expectHolds runs the reader check and then the saved-state run on the
 * same block, while expectReaderHolds stops after the reader check. A failure prints the block's
 * name beside the returned text, which leads back to the file or seed.
 */
#include <gtest/gtest.h>

#include "tests/fuzz/StateHarness.h"

// The state fuzzers' checks, replayed on their committed seeds, on every input
// that ever failed (tests/fuzz/regressions, one file per fault found) and on
// the seeds as the code makes them now. The sanitizer stage runs these too.

namespace
{
    juce::Array<juce::File> stateFiles (const char* folder)
    {
        return juce::File (CORVANE_FUZZ_DIR)
            .getChildFile (folder)
            .findChildFiles (juce::File::findFiles, false, "*.state");
    }

    void expectReaderHolds (const juce::String& what, const juce::MemoryBlock& block)
    {
        const auto failure = statefuzz::checkStateReader (static_cast<const std::uint8_t*> (block.getData()),
                                                          block.getSize());
        EXPECT_TRUE (failure.empty()) << what << ": " << failure;
    }

    void expectHolds (const juce::String& what, const juce::MemoryBlock& block)
    {
        expectReaderHolds (what, block);
        const auto failure = statefuzz::runSavedState (static_cast<const std::uint8_t*> (block.getData()),
                                                       block.getSize());
        EXPECT_TRUE (failure.empty()) << what << ": " << failure;
    }
}

TEST (StateFuzzCases, CommittedSeedsAndFoundFaultsHoldUp)
{
    const auto seeds = stateFiles ("corpus");
    const auto regressions = stateFiles ("regressions");
    // With an empty list the loops below would pass without checking anything, so both folders
    // must yield at least one file.
    ASSERT_FALSE (seeds.isEmpty()) << "no seed corpus under " << CORVANE_FUZZ_DIR;
    ASSERT_FALSE (regressions.isEmpty());

    for (const auto& list : { seeds, regressions })
        for (const auto& file : list)
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
            expectHolds (file.getFileName(), block);
        }
}

TEST (StateFuzzCases, SeedsAsMadeNowHoldUp)
{
    expectHolds ("no bytes", {});

    for (const auto& [name, block] : statefuzz::makeSeedStates())
        expectHolds (name, block);

    // These seeds go through the reader check alone; runSavedState does not see them.
    for (const auto& [name, block] : statefuzz::makeReaderSeedStates())
        expectReaderHolds (name, block);
}
