/*
 * Gives tests the meter's needle as a mutable reference, its two cached images as read-only
 * references, and its last painted angle and layer scale as copies.
 */
#pragma once

#include "rack_ui/RenderedVUMeter.h"

// The tests' window into the meter's private state.
struct KitTestAccess
{
    static NeedleBallistics& needle (RenderedVUMeter& m) { return m.needle; }
    static float lastPaintedAngle (const RenderedVUMeter& m) { return m.lastPaintedAngle; }
    static const juce::Image& baseLayer (const RenderedVUMeter& m) { return m.baseLayer; }
    static const juce::Image& glassLayer (const RenderedVUMeter& m) { return m.glassLayer; }
    static float layerScale (const RenderedVUMeter& m) { return m.layerScale; }
};
