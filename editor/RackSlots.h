#pragma once

#include "processor/RoutingCodec.h"

#include <juce_graphics/juce_graphics.h>

// Where the five rack slots sit in the window.
namespace rackSlots
{
    inline juce::Rectangle<int> bounds (int slot) { return { 68 + 198 * slot, 68, 190, 600 }; }

    // The hover outline is drawn 4 px inside this area.
    inline juce::Rectangle<int> highlightArea (int slot) { return { 66 + 198 * slot, 66, 194, 604 }; }

    // Only x counts: the rack's slots are full height.
    inline int under (int x) { return juce::jlimit (0, ModuleIds::count - 1, (x - 64) / 198); }
}
