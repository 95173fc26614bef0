#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands.
void RuzaRezeProcessor::processSaturation (juce::AudioBuffer<float>&)
{
}
