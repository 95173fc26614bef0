#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rack_ui/AssetStore.h"
#include "rack_ui/NeedleBallistics.h"
#include "rack_ui/PhosphorRenderer.h"
#include "rack_ui/SampleRingReader.h"

// The stereo vector scope of the width panels: a half disc of light (amber for
// points whose mid signal is positive, red for the mirrored negative ones) and
// a correlation marker below it. No timer: the editor pushes the ring's newest
// samples and ticks it every display frame.
class PhosphorImager : public juce::Component
{
public:
    explicit PhosphorImager (const ui::AssetRef& assetRef);
    ~PhosphorImager() override;

    // The ring's two channels as the audio thread writes them, its write index
    // and generation as loaded by loadRingPosition, and the host-rate samples
    // expected this frame (-1 when unknown).
    void pushSamples (const std::atomic<float>* leftRing, const std::atomic<float>* rightRing, int writeIndex,
                      std::uint32_t generation, int expected);

    void tick (double dt, bool repaintAllowed);

    void paint (juce::Graphics& g) override;

private:
    friend struct ScopeTestAccess;

    void drawMarker (juce::Graphics& g, float s);

    struct Scope
    {
        SampleRingReader reader { scopeRingSize };
        std::array<float, scopeRingSize> left {};
        std::array<float, scopeRingSize> right {};
        PhosphorRenderer renderer { true };
        NeedleBallistics marker;
        float markerBrightness = 0.0f;
        bool wasVisible = false;
        juce::Path markerPath;
    };

    const ui::AssetRef* assets;
    Scope scope;
    int bezelIndex = -1;
    int glassIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhosphorImager)
};
