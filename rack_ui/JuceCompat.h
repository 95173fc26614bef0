#pragma once

// The few places where this code is written for a newer JUCE than the 7.0.5
// it builds against. Each shim keeps the newer call's behaviour.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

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

    // Newer JUCE hands the vertical-blank callback the frame's timestamp in
    // seconds; 7.0.5's callback takes nothing, so the time is read from the
    // high-resolution clock the moment it fires.
    class VBlankAttachment
    {
    public:
        VBlankAttachment (juce::Component* component, std::function<void (double)> callbackIn)
            : callback (std::move (callbackIn)),
              attachment (component, [this] { callback (juce::Time::getMillisecondCounterHiRes() * 0.001); })
        {
        }

    private:
        std::function<void (double)> callback;
        juce::VBlankAttachment attachment;

        JUCE_DECLARE_NON_COPYABLE (VBlankAttachment)
    };
}
