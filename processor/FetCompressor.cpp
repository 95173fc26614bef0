#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands; it keeps the stage's duties
// towards the chain (drag fade, published reduction).
void RuzaRezeProcessor::processFet (juce::AudioBuffer<float>& buffer)
{
    dragFades[ModuleIds::fet].advance (buffer.getNumSamples());
    fetGainReductionDb.exchange (0.0f);
}
