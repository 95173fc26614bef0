/*
 * Links four buttons to one choice parameter in both directions: a click lights its button and
 * writes the index, and a value arriving through the attachment lights the matching button. The
 * index is the position in stereoButtons, so that table must keep the order of the parameter's
 * choices.
 */
#include "editor/StereoModeSelector.h"

#include "editor/PanelParts.h"

namespace
{
    struct StereoButton
    {
        const char* text;
        const char* tooltip;
    };

    constexpr StereoButton stereoButtons[] {
        { "L/R", "Stereo linked: one detector, same gain on left and right" },
        { "M/S", "Mid/side unlinked: mid and side compressed separately" },
        { "MID", "Compress the mid only; the side passes through" },
        { "SIDE", "Compress the side only; the mid passes through" },
    };
}

StereoModeSelector::StereoModeSelector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                        juce::LookAndFeel* buttonLook, juce::Colour captionColour)
{
    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr);

    for (int i = 0; i < 4; ++i)
    {
        auto& button = buttons[(size_t) i];
        button.setButtonText (stereoButtons[i].text);
        button.setTooltip (stereoButtons[i].tooltip);

        setupSelectorButton (*this, button, buttonLook, [this, parameter, i] {
            selectOnly (buttons, i);
            writeIndex (*parameter, i);
        });
    }

    styleCaption (*this, caption, "STEREO", captionColour);

    attachment = attachGroup (state, parameterId, [this] (float v) { selectOnly (buttons, selectedIndexFor (v, 4)); });
}

// The look is the caller's object, so the buttons let go of it before they are destroyed.
StereoModeSelector::~StereoModeSelector()
{
    for (auto& button : buttons)
        button.setLookAndFeel (nullptr);
}

void StereoModeSelector::resized()
{
    // At width 100, w is 36 and x0 is 12, giving columns at x = 12 and 52 and rows at y = 18 and
    // 46. Below width 4, w can turn negative, hence the jmax.
    const auto b = (getWidth() - 4) / 2;
    const auto w = juce::jmin (b, 36);
    const auto x0 = (getWidth() - (2 * w + 4)) / 2;

    for (int k = 0; k < 4; ++k)
        buttons[(size_t) k].setBounds (x0 + (k % 2) * (w + 4), 18 + (k / 2) * 28, juce::jmax (w, 0), 24);

    caption.setBounds (0, 78, getWidth(), 12);
}
