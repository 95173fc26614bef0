#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bold sans of captions and titles ("Segoe UI" Bold).
juce::Font makeRackFont (float height, float horizontalScale, float kerning);

// The monospaced face of the displays and menus ("Consolas").
juce::Font makeMonoFont (float height);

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
