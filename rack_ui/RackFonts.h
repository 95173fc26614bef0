#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bold sans of captions and titles ("Segoe UI" Bold).
juce::Font makeRackFont (float height, float horizontalScale, float kerning);

// The monospaced face of the displays and menus ("Consolas").
juce::Font makeMonoFont (float height);

// A line of text that a look or a component draws in a box of its own:
// drawText drops the glyphs that do not fit its width, so each text's font
// and box are kept together where both the drawing and the tests read them.
struct BoxedText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification;
};

// Draws it in the context's colour, on one line, with an ellipsis in place
// of what does not fit only when asked for.
void drawBoxedText (juce::Graphics& g, const BoxedText& t, bool useEllipsis = false);

// A small backlit amber display window; the text only when lit, squeezed
// sideways when it is wider than the window. Leaves the context's colour,
// fill and font as it last set them.
void drawLcdText (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, const juce::Font& font,
                  juce::Justification justification, bool lit);

// Marks a component tree as lifted out of the rack: lamps off, displays blank,
// meters and scopes idle. Only its presence counts, not its value.
const juce::Identifier& rackUnpluggedId();
bool isRackUnplugged (const juce::Component* component);
void clearRackUnplugged (juce::Component& component);
