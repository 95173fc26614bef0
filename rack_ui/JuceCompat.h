#pragma once

// The few places where this code is written for a newer JUCE than the 7.0.5
// it builds against. Each shim keeps the newer call's behaviour.

#include <juce_gui_basics/juce_gui_basics.h>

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

    // A popup list is meant to draw with the look of the component it opens
    // for; 7.0.5 takes only the menu's own look, so hand it that one.
    inline void useTargetLook (juce::PopupMenu& menu, juce::Component& target)
    {
        menu.setLookAndFeel (&target.getLookAndFeel());
    }
}
