#include "rack_ui/EmbeddedResources.h"

namespace EmbeddedResources
{
    const char* find (const char* identifier, int& size) noexcept
    {
        // The generated switch hashes each byte as a char, signed on every target
        // we build for: hash x 31 + byte, wrapping in 32 bits.
        if (identifier == nullptr || *identifier == 0)
        {
            size = 0;
            return nullptr;
        }

        return getNamedResource (identifier, size);
    }

    const char* sourceFileName (const char* identifier) noexcept
    {
        // The generated lookup hands a null name to strcmp.
        return identifier != nullptr ? getNamedResourceOriginalFilename (identifier) : nullptr;
    }
}

namespace
{
    // The bytes of the resource whose file name equals `fileName` exactly.
    const char* findByFileName (const juce::String& fileName, int& size)
    {
        for (int i = 0; i < EmbeddedResources::count; ++i)
            if (fileName == juce::String::fromUTF8 (EmbeddedResources::sourceFileNames[i]))
                return EmbeddedResources::find (EmbeddedResources::identifiers[i], size);

        size = 0;
        return nullptr;
    }
}

namespace ui
{
    juce::Image loadEmbeddedImage (const juce::String& fileName)
    {
        int size = 0;
        const auto* data = findByFileName (fileName, size);

        if (data == nullptr)
            return {};

        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    juce::String loadEmbeddedText (const juce::String& fileName)
    {
        int size = 0;
        const auto* data = findByFileName (fileName, size);

        if (data == nullptr || size == 0)
            return {};

        return juce::String::fromUTF8 (data, size);
    }
}
