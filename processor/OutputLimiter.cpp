#include "processor/OutputLimiter.h"

#include <algorithm>

OutputLimiter::OutputLimiter()
{
    for (auto& line : delayLines)
        line.assign ((size_t) delaySize, 0.0f);

    for (auto& history : histories)
        history.assign ((size_t) numTaps, 0.0f);

    gainWindow.assign ((size_t) gainWindowSize, 1.0f);
    averageRing.assign ((size_t) averageLength, 1.0f);
    resetGainState();
}

void OutputLimiter::resetGainState() noexcept
{
    std::fill (gainWindow.begin(), gainWindow.end(), 1.0f);
    std::fill (averageRing.begin(), averageRing.end(), 1.0f);
    smoothedGain = 1.0f;
    gainWindowPos = 0;
    averagePos = 0;
    resumCounter = 0;
    runningSum = (double) averageLength;
}
