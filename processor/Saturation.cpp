#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands; it keeps the stage's duties
// towards the chain (drag fade, scope ring).
void RuzaRezeProcessor::processSaturation (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    dragFades[ModuleIds::saturation].advance (n);

    const float* x = buffer.getReadPointer (0);
    int idx = waveformRing.writeIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i, ++idx)
        ScopeRingWriter::store (waveformRing.samples, idx, x[i]);

    ScopeRingWriter::publish (waveformRing, idx);
}
