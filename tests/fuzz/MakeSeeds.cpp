#include <cstdio>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/fuzz/StateHarness.h"

// Writes the fuzzer's seed states (one file each) into the folder given as the
// first argument; the optional second argument names the dictionary file, the
// third a folder for the reader fuzzer's larger seeds.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder> [dictionary file] [reader corpus folder]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto writeSeeds = [] (const char* path, const auto& seeds) {
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! folder.createDirectory())
        {
            std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
            return false;
        }

        for (const auto& [name, block] : seeds)
            if (! folder.getChildFile (juce::String (name) + ".state")
                      .replaceWithData (block.getData(), block.getSize()))
                return false;

        return true;
    };

    if (! writeSeeds (argv[1], statefuzz::makeSeedStates()))
        return 1;

    if (argc > 3 && ! writeSeeds (argv[3], statefuzz::makeReaderSeedStates()))
        return 1;

    if (argc > 2)
    {
        const auto dictionary = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        if (! dictionary.replaceWithText (statefuzz::makeDictionary()))
            return 1;
    }

    return 0;
}
