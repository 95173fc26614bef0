#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands.
void RuzaRezeProcessor::processPreWidth (juce::AudioBuffer<float>&)
{
}

void RuzaRezeProcessor::processPostWidth (juce::AudioBuffer<float>&)
{
}
