#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gen
{
    // Writes the image as an 8-bit RGBA PNG (colour type 6) at the strongest zlib
    // setting. JUCE's own writer picks RGB for images without alpha and a middling
    // compression level; the sheets need the alpha channel always and should stay
    // small inside the plug-in binary.
    bool writeRgbaPng (const juce::Image& image, const juce::File& file);
}   // namespace gen
