#pragma once

#include "Raster.h"

#include <functional>
#include <map>

namespace gen
{
    // One manifest entry: the sheet must be 2w x (2h x frames) pixels.
    struct ManifestEntry
    {
        juce::String name, file;
        int x = 0, y = 0, w = 0, h = 0, frames = 1;
    };

    using SpriteDrawer = std::function<juce::Image (const ManifestEntry&)>;
    using DrawerTable = std::map<juce::String, SpriteDrawer>;

    void addControlSprites (DrawerTable&);   // knobs, fader, buttons, keys, LEDs, bat toggles
    void addDisplaySprites (DrawerTable&);   // VU meter and scope parts
    void addPanelSprites (DrawerTable&);     // module faceplates, lifted shadows, empty slot
    void addFrameSprites (DrawerTable&);     // window frame, output faceplate, character strip and badge

    // The sheets by asset name, as drawn.
    using SheetSet = std::map<juce::String, std::pair<ManifestEntry, juce::Image>>;

    // The whole window composed from the sheets at the editor's positions, with
    // stand-ins for what the code draws on top (texts, ticks, needles, traces).
    // With a dragged slot, that slot shows the empty-slot sprite and its panel
    // hangs lifted over the hovered slot.
    juce::Image composePreview (const SheetSet& sheets, float scale, int draggedSlot = -1, int hoveredSlot = -1);
}   // namespace gen
