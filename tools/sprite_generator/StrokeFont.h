#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gen
{
    // A small engraving-style single-stroke alphabet, so that the lettering inside
    // sprites never depends on the fonts of the machine that draws them. Glyphs
    // sit on a 6-unit cap height; unknown characters advance like a space.
    struct StrokeText
    {
        float capHeight = 6.0f;     // logical pixels
        float strokeWidth = 1.0f;   // logical pixels
        float tracking = 0.35f;     // extra space between glyphs, in cap heights

        // Outline of the stroked text whose baseline starts at `origin`.
        juce::Path outline (const juce::String& text, juce::Point<float> origin) const;
        // Outline centred horizontally on `centre` (baseline at centre.y + capHeight / 2).
        juce::Path outlineCentred (const juce::String& text, juce::Point<float> centre) const;
        float width (const juce::String& text) const;
    };
}   // namespace gen
