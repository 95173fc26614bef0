#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands; it keeps the stage's duties
// towards the chain (drag fade, scope ring).
namespace
{
    void passThroughWidth (juce::AudioBuffer<float>& buffer, DragFadeRamp& fade, StereoScopeRing& ring)
    {
        const int n = buffer.getNumSamples();
        fade.advance (n);

        if (buffer.getNumChannels() < 2)
            return;

        const float* l = buffer.getReadPointer (0);
        const float* r = buffer.getReadPointer (1);
        int idx = ring.writeIndex.load (std::memory_order_relaxed);

        for (int i = 0; i < n; ++i, ++idx)
        {
            ScopeRingWriter::store (ring.left, idx, l[i]);
            ScopeRingWriter::store (ring.right, idx, r[i]);
        }

        ScopeRingWriter::publish (ring, idx);
    }
}

void RuzaRezeProcessor::processPreWidth (juce::AudioBuffer<float>& buffer)
{
    passThroughWidth (buffer, dragFades[ModuleIds::preWidth], preWidthRing);
}

void RuzaRezeProcessor::processPostWidth (juce::AudioBuffer<float>& buffer)
{
    passThroughWidth (buffer, dragFades[ModuleIds::postWidth], postWidthRing);
}
