#include "processor/RuzaRezeProcessor.h"

// Temporary pass-through until the stage lands.
void RuzaRezeProcessor::processOpto (juce::AudioBuffer<float>&)
{
}
