#include <cstdio>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/fuzz/StateHarness.h"

// Writes the fuzzer's seed states (one file each) and its dictionary into the
// folder given as the first argument, the second optional argument naming the
// dictionary file.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder> [dictionary file]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& [name, block] : statefuzz::makeSeedStates())
        if (! folder.getChildFile (juce::String (name) + ".state").replaceWithData (block.getData(), block.getSize()))
            return 1;

    if (argc > 2)
    {
        const auto dictionary = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        if (! dictionary.replaceWithText (statefuzz::makeDictionary()))
            return 1;
    }

    return 0;
}
