#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The four stereo-mode buttons of a compressor (L/R, M/S, MID, SIDE) over the
// "STEREO" caption, one of them lit for the parameter's choice.
class StereoModeSelector : public juce::Component
{
public:
    StereoModeSelector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                        juce::LookAndFeel* buttonLook, juce::Colour captionColour);
    ~StereoModeSelector() override;

    void resized() override;

private:
    std::array<juce::TextButton, 4> buttons;
    juce::Label caption;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoModeSelector)
};
