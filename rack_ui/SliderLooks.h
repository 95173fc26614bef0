#pragma once

#include "rack_ui/AssetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The common base of the two slider looks: the value box is a small amber
// display, and a box below the slider keeps a 4 px gap. Never set on its own.
class RackLookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    RackLookAndFeelBase() = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
};

// Rotary knobs: 11 scale ticks and one frame of a 128-frame sprite strip,
// 72 or 80 px square whatever the control's size.
class ModernKnobLookAndFeel : public RackLookAndFeelBase
{
public:
    explicit ModernKnobLookAndFeel (const ui::AssetRef& assets);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    const ui::AssetRef* assetRef;
    int knob72Index;
    int knob80Index;
};

// The character-stage faders: a three-slice sprite track, an amber value bar
// and a sprite cap on the value position. Always drawn horizontally.
class FyxSliderLookAndFeel : public RackLookAndFeelBase
{
public:
    explicit FyxSliderLookAndFeel (const ui::AssetRef& assets);

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    const ui::AssetRef* assetRef;
    int trackIndex;
    int capIndex;
};
