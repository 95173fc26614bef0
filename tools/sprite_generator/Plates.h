#pragma once

#include "Raster.h"

// Faceplates and other sheet-metal parts shared by the module panels, the
// output column, the character strip and the window frame.
namespace gen
{
    struct PlateFinish
    {
        Rgba base;                // colour of the plate in the middle
        float brushing = 0.02f;   // amplitude of the brushed streaks
        float topLight = 0.03f;   // how much lighter the top is than the bottom
        bool verticalBrushing = true;
        bool light = false;   // a light plate: engravings and bevels reversed in strength
        juce::uint32 seed = 1;
    };

    PlateFinish darkAnodised (juce::uint32 seed);
    PlateFinish blackAnodised (juce::uint32 seed);
    PlateFinish lightAnodised (juce::uint32 seed);

    // Fills the rounded rectangle with the finish and gives it bevelled edges.
    void drawPlate (juce::Image& image, juce::Rectangle<float> area, float corner, const PlateFinish& finish);

    // A field of round vent holes punched through the plate.
    void drawGrille (juce::Image& image, juce::Rectangle<float> area, float pitch, float holeRadius,
                     const PlateFinish& finish);

    // The recess a display or a group of controls sits in.
    void drawRecess (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool light);
}   // namespace gen
