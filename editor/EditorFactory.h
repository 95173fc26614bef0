/*
 * Declares the function that builds the editor for a processor.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class RuzaRezeProcessor;

juce::AudioProcessorEditor* createCorvaneEditor (RuzaRezeProcessor& processor);
