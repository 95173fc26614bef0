#pragma once

// The few places where this code is written for a newer JUCE than the 7.0.5
// it builds against. Each shim keeps the newer call's behaviour.

#include <juce_graphics/juce_graphics.h>

namespace compat
{
    // Newer JUCE builds a font from FontOptions (name, style, height,
    // horizontal scale, kerning factor); 7.0.5 sets the same on a Font.
    inline juce::Font makeFont (const juce::String& typefaceName, const juce::String& style, float height,
                                float horizontalScale = 1.0f, float kerningFactor = 0.0f)
    {
        juce::Font font (typefaceName, style, height);
        font.setHorizontalScale (horizontalScale);
        font.setExtraKerningFactor (kerningFactor);
        return font;
    }

    // Newer JUCE measures a line with GlyphArrangement::getStringWidth; 7.0.5
    // has the font measure it.
    inline float stringWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }
}
