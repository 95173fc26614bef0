#include "editor/EditorFactory.h"

#include "processor/RuzaRezeProcessor.h"

// Temporary: JUCE's generic editor stands in until the rack window exists.
juce::AudioProcessorEditor* createCorvaneEditor (RuzaRezeProcessor& processor)
{
    return new juce::GenericAudioProcessorEditor (processor);
}
