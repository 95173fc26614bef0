#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

// One run of a saved-state block through a fresh processor: restore it, check
// what the restore left, process a few blocks and check the output. Shared by
// the fuzzer and by the unit test that replays its corpus and every crash it
// ever found.
namespace statefuzz
{
    // Empty when every check held, else what broke, for the report.
    std::string runSavedState (const std::uint8_t* data, std::size_t size);

    // The state reader: what it returns keeps within its limits and holds no
    // text, and a processor restored from it saves a state that reads back the
    // same. Cheaper than runSavedState, for inputs up to and past the size
    // limit.
    std::string checkStateReader (const std::uint8_t* data, std::size_t size);

    // Empty when a tree keeps within the state reader's depth and counts and
    // holds no text, else what it breaks.
    std::string checkReaderLimits (const juce::XmlElement& xml);

    // The seeds: the default state, each factory preset, and a few damaged
    // blocks (cut short, wrong length, wrong magic, foreign root, odd values).
    std::vector<std::pair<std::string, juce::MemoryBlock>> makeSeedStates();

    // Seeds for the reader alone: depth, width and size at the limits and
    // past them, too large for the whole-processor fuzzer's inputs.
    std::vector<std::pair<std::string, juce::MemoryBlock>> makeReaderSeedStates();

    // Tokens the mutator may splice in: every parameter id and the pieces of
    // the envelope and the XML, in libFuzzer's dictionary syntax.
    std::string makeDictionary();

    // The text of a block in the state envelope (all of it up to the closing
    // NUL, whatever the length field says), or an empty block when it is not
    // one. testhelpers::makeStateBlock wraps text again.
    juce::MemoryBlock envelopeText (const std::uint8_t* data, std::size_t size);
}
