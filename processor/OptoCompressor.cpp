#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands; it keeps the stage's duties
// towards the chain (drag fade, published reduction).
void RuzaRezeProcessor::processOpto (juce::AudioBuffer<float>& buffer)
{
    dragFades[ModuleIds::opto].advance (buffer.getNumSamples());
    optoGainReductionDb.exchange (0.0f);
}
