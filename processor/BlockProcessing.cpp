#include "processor/RuzaRezeProcessor.h"

#include <cmath>

namespace
{
    void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (x[i]))
                    x[i] = 0.0f;
        }
    }
}

// Temporary: the chain passes audio through after the clean-up until the
// block processing lands.
void RuzaRezeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    replaceNonFiniteSamples (buffer);
}
