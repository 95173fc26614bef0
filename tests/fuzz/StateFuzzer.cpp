#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rack_ui/AssetStore.h"
#include "tests/helpers/TestHelpers.h"
#include "tests/fuzz/StateHarness.h"

// libFuzzer entry points: every input is a saved-state block. Built twice:
// through a whole processor, and (CORVANE_FUZZ_READER_ONLY) through the state
// reader alone, which is fast enough for inputs past its size limit.

extern "C"
{
    size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);
    int LLVMFuzzerInitialize (int* argc, char*** argv);
    int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);
    size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed);
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the life of the process and never destroyed: the processors
    // need JUCE's message manager for their parameter timers, and holding the
    // shared sprite store spares every input the parse of its manifest. Shut
    // down from a static destructor, JUCE would find its own statics gone.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* assetStore = new std::shared_ptr<ui::EmbeddedAssetStore> (ui::getSharedAssetStore());
    juce::ignoreUnused (juceInitialiser, assetStore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
#if CORVANE_FUZZ_READER_ONLY
    const auto failure = statefuzz::checkStateReader (data, size);
#else
    const auto failure = statefuzz::runSavedState (data, size);
#endif

    if (! failure.empty())
    {
        std::fprintf (stderr, "state fuzzer: %s\n", failure.c_str());
        std::abort();
    }

    return 0;
}

// Half the mutations work on the raw bytes. The other half edit the XML inside
// the envelope and write a length field that matches, since a stale length
// would cut off (or ignore) most text edits and keep the fuzzer outside the
// parser.
extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    const auto text = statefuzz::envelopeText (data, size);

    if ((seed & 1u) == 0 || maxSize < 10 || text.getSize() == 0)
        return LLVMFuzzerMutate (data, size, maxSize);

    juce::MemoryBlock edited (maxSize - 9);
    const size_t textSize = std::min (text.getSize(), edited.getSize());
    std::memcpy (edited.getData(), text.getData(), textSize);
    const size_t editedSize = LLVMFuzzerMutate (static_cast<std::uint8_t*> (edited.getData()), textSize,
                                                edited.getSize());

    const auto wrapped = testhelpers::makeStateBlock (edited.getData(), editedSize);
    std::memcpy (data, wrapped.getData(), wrapped.getSize());
    return wrapped.getSize();
}
