#include "processor/RuzaRezeProcessor.h"

// Temporary: preparation only records the rate and block size until the
// signal chain lands.
void RuzaRezeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostSampleRate = sampleRate;
    preparedBlockSize = samplesPerBlock;
    resetDragFades();
}

void RuzaRezeProcessor::updateFilterCoefficients()
{
}
