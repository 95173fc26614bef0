#pragma once

#include "rack_ui/AssetStore.h"
#include "rack_ui/NeedleBallistics.h"
#include "rack_ui/VuScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// The rack's gain-reduction needle meter. The housing, face and glass are
// rendered once per size and scale; each paint draws the needle and its hood
// live. It has no timer: the owner sets the target and calls tick.
class RenderedVUMeter : public juce::Component
{
public:
    RenderedVUMeter (const ui::AssetRef& assets, const juce::String& faceName);
    ~RenderedVUMeter() override;

    // Gain reduction in dB (0 down to -20); anything not finite reads as 0.
    void setGainReductionDb (float db);

    // Advances the needle by dt seconds; repaints only when allowed and moved.
    void tick (double dt, bool allowRepaint);

    void paint (juce::Graphics& g) override;

private:
    juce::Image renderLayer (float physicalScale, std::initializer_list<int> indices) const;

    const ui::AssetRef* assets;
    int housingIndex;
    int faceIndex;
    int glassIndex;
    NeedleBallistics needle;
    float lastPaintedAngle = 0.0f;
    juce::Image baseLayer;
    juce::Image glassLayer;
    int layerWidth = 0;
    int layerHeight = 0;
    float layerScale = 0.0f;

    friend struct KitTestAccess;
    JUCE_DECLARE_NON_COPYABLE (RenderedVUMeter)
};
