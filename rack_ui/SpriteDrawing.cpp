/*
 * Small helpers that look up sprites, align coordinates to device pixels and choose colours for
 * the rack looks.
 */
#include "rack_ui/SpriteDrawing.h"

#include <cmath>

namespace kit
{
    int resolveSprite (const ui::AssetRef& assets, const juce::String& name)
    {
        return assets.store->manifest.indexOf (name);
    }

    float physicalScale (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }

    // At s = 2, 10.3 becomes 20.6, rounds to 21 and returns 10.5.
    float snapToDevicePixel (float v, float s) noexcept { return s > 0.0f ? std::round (v * s) / s : v; }

    void drawFace (const ui::AssetRef& assets, juce::Graphics& g, int index, float width)
    {
        const auto* entry = assets.store->manifest.entryAt (index);

        if (entry == nullptr)
            return;

        // With w = 40 and x = 4 the face is 48, so a width of 96 draws at scale 2.
        const auto face = entry->w + 2 * entry->x;
        const auto scale = face > 0 ? width / (float) face : 1.0f;
        assets.drawAsset (g, index, {}, scale);
    }

    juce::Colour colourOr (const juce::Component& component, int colourId, juce::Colour fallback)
    {
        return component.isColourSpecified (colourId) ? component.findColour (colourId) : fallback;
    }
}
