#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rack_ui/AssetStore.h"
#include "rack_ui/PhosphorRenderer.h"
#include "rack_ui/SampleRingReader.h"

// The triggered waveform scope of the saturation panel: a 256-point sweep that
// starts on an upward zero crossing (or runs free after 256 samples without
// one), drawn as a line of phosphor dots. No timer: the editor pulls the
// ring's newest samples and ticks it every display frame.
class PhosphorWaveScope : public juce::Component
{
public:
    explicit PhosphorWaveScope (const ui::AssetRef& assetRef);
    ~PhosphorWaveScope() override;

    // The ring's samples, its write index and generation as loaded by
    // loadRingPosition, and the host-rate samples expected this frame.
    void pullFromRing (const std::atomic<float>* ring, int writeIndex, std::uint32_t generation, int expected);

    // One span of samples, oldest first, with the span's overrun and speed.
    void pushSamples (const float* samples, int count, bool overrun, float speed);

    void tick (double dt, bool repaintAllowed);

    void paint (juce::Graphics& g) override;

private:
    friend struct ScopeTestAccess;

    struct Scope
    {
        SampleRingReader reader { scopeRingSize };
        std::array<float, scopeRingSize> samples {};
        PhosphorRenderer renderer { false };
        bool wasVisible = false;
        int sweepIndex = -1;   // next point of the sweep, -1 while waiting for a trigger
        int waitCount = 0;
        bool armed = false;   // dipped below -0.001 since the wait began
        bool hasLastPoint = false;
        float previousSample = 0.0f;
        float lastX = 0.0f;
        float lastY = 0.0f;
        float energy = 0.14f;

        void restartTrigger() noexcept;
    };

    const ui::AssetRef* assets;
    Scope scope;
    int bezelIndex = -1;
    int glassIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhosphorWaveScope)
};
