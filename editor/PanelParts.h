#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

// Small pieces the module panels and the stereo selector share.

// A caption under a control: rack face, no border, transparent to the mouse
// (so a click on one reaches the panel or window underneath).
void styleCaption (juce::Component& parent, juce::Label& label, const juce::String& text, juce::Colour colour,
                   juce::Justification justification = juce::Justification::centred, float fontHeight = 10.0f);

// A rotary knob with its value box below; a double-click or an Alt-click
// returns it to doubleClickValue.
void setupRotaryKnob (juce::Component& parent, juce::Slider& knob, juce::LookAndFeel* look, juce::Colour accent,
                      const juce::String& suffix, double doubleClickValue, int decimals);

// The panels' selector groups: text buttons that toggle on a click, one of a
// group lit. A click lights the clicked one and darkens the rest at once; the
// group's parameter callback then confirms it.
void setupSelectorButton (juce::Component& parent, juce::TextButton& button, juce::LookAndFeel* look,
                          std::function<void()> onClick);

// Lights button `selected` of the group and darkens the others, silently.
void selectOnly (std::initializer_list<juce::Button*> group, int selected);

template <typename ButtonArray>
void selectOnly (ButtonArray& group, int selected)
{
    int k = 0;

    for (auto& button : group)
        button.setToggleState (k++ == selected, juce::dontSendNotification);
}

// Keeps a selector group in step with its parameter, from the current value on.
std::unique_ptr<juce::ParameterAttachment> attachGroup (juce::AudioProcessorValueTreeState& state,
                                                        const juce::String& id, std::function<void (float)> select);

// Writes a list parameter's index for one user action, inside one change
// gesture: hosts in touch or latch mode record only what lies in a gesture.
void writeIndex (juce::RangedAudioParameter& parameter, int index);
void writeIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index);

// The button a list parameter's value lights: nearest index, kept in range.
int selectedIndexFor (float value, int count);
