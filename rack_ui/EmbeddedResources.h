#pragma once

#include <juce_graphics/juce_graphics.h>

// The generated table (namespace EmbeddedResources): one entry per file under
// assets/, sorted by identifier.
#include "EmbeddedResourceTable.h"

namespace EmbeddedResources
{
    constexpr int count = namedResourceListSize;

    // Parallel arrays of `count` entries: identifier i belongs to file name i.
    inline const char* const* const identifiers = namedResourceList;
    inline const char* const* const sourceFileNames = originalFilenames;

    // The bytes (followed by one zero byte the size leaves out) of the resource
    // whose identifier hashes like `identifier`; null and size 0 otherwise.
    const char* find (const char* identifier, int& size) noexcept;

    // The file name of the resource whose identifier equals `identifier`
    // exactly; null when there is none, null included.
    const char* sourceFileName (const char* identifier) noexcept;
}

namespace ui
{
    // Exact, case-sensitive lookups by file name under assets/.
    juce::Image loadEmbeddedImage (const juce::String& fileName);
    juce::String loadEmbeddedText (const juce::String& fileName);
}
