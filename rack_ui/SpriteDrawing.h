#pragma once

#include "rack_ui/AssetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Small pieces every rack look draws with.
namespace kit
{
    inline const juce::Colour amber { 0xffffc800 };

    // The manifest index of a named sprite, -1 when the manifest lacks it.
    int resolveSprite (const ui::AssetRef& assets, const juce::String& name);

    // The device pixels per logical pixel of the context.
    float physicalScale (juce::Graphics& g);

    // Moves a logical coordinate onto the nearest device pixel; left alone on a
    // context that reports no scale.
    float snapToDevicePixel (float v, float physicalScale) noexcept;

    // A key or button face drawn at the origin, scaled so that its face (the
    // sprite's width plus its offset on both sides) spans the button's width.
    void drawFace (const ui::AssetRef& assets, juce::Graphics& g, int index, float width);

    // The colour the component was given for the id, or the fallback.
    juce::Colour colourOr (const juce::Component& component, int colourId, juce::Colour fallback);
}
