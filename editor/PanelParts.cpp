/*
 * Sets up captions, knobs and selector buttons for the panels, and links selector groups to list
 * parameters. A click travels through onClick to writeIndex; a changed parameter travels through
 * the attachment to the select callback, which lights a button silently, so the two paths do not
 * feed each other.
 */
#include "editor/PanelParts.h"

#include "rack_ui/RackFonts.h"

void styleCaption (juce::Component& parent, juce::Label& label, const juce::String& text, juce::Colour colour,
                   juce::Justification justification, float fontHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (makeRackFont (fontHeight, 1.0f, 0.18f));
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

void setupRotaryKnob (juce::Component& parent, juce::Slider& knob, juce::LookAndFeel* look, juce::Colour accent,
                      const juce::String& suffix, double doubleClickValue, int decimals)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setLookAndFeel (look);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, accent);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 18);
    knob.setDoubleClickReturnValue (true, doubleClickValue);

    if (suffix.isNotEmpty())
        knob.setTextValueSuffix (suffix);

    knob.setNumDecimalPlacesToDisplay (decimals);
    parent.addAndMakeVisible (knob);
}

void setupSelectorButton (juce::Component& parent, juce::TextButton& button, juce::LookAndFeel* look,
                          std::function<void()> onClick)
{
    // The button has already flipped when onClick runs, so onClick must set the whole group again.
    button.setClickingTogglesState (true);
    button.setLookAndFeel (look);
    button.onClick = std::move (onClick);
    parent.addAndMakeVisible (button);
}

void selectOnly (std::initializer_list<juce::Button*> group, int selected)
{
    // An index outside the group, such as -1, darkens every button.
    int k = 0;

    for (auto* button : group)
        button->setToggleState (k++ == selected, juce::dontSendNotification);
}

std::unique_ptr<juce::ParameterAttachment> attachGroup (juce::AudioProcessorValueTreeState& state,
                                                        const juce::String& id, std::function<void (float)> select)
{
    // The id must name a parameter of this state, since the attachment takes it by reference.
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (select));
    // Calls select before returning, so the buttons it touches must already exist.
    attachment->sendInitialUpdate();
    return attachment;
}

void writeIndex (juce::RangedAudioParameter& parameter, int index)
{
    parameter.beginChangeGesture();
    // Hosts take values from 0 to 1: index 2 in a range of 0 to 4 becomes 0.5.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) index));
    parameter.endChangeGesture();
}

void writeIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index)
{
    // An unknown id writes nothing.
    if (auto* parameter = state.getParameter (id))
        writeIndex (*parameter, index);
}

// With five buttons, 2.6 gives 3 and 7 gives 4. count must be at least 1.
int selectedIndexFor (float value, int count) { return juce::jlimit (0, count - 1, juce::roundToInt (value)); }
