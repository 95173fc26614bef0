#pragma once

#include "rack_ui/AssetStore.h"
#include "rack_ui/RackFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The oversampling toggle: "OVERSAMPLING", a bat handle (down for 4x) and the
// two position labels, the selected one lit.
class OversamplingSwitchLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit OversamplingSwitchLookAndFeel (const ui::AssetRef& assets);

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // "OVERSAMPLING", "2X" and "4X" as drawn on a button of this size.
    static std::array<BoxedText, 3> captions (const juce::Button& button);

private:
    const ui::AssetRef* assetRef;
    int batUpIndex;
    int batDownIndex;
};

// The character stage's on/off toggle: a bat handle (up when on), a green
// LED, the stage's badge at a point the owner sets, and "MODE".
class FyxSwitchLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit FyxSwitchLookAndFeel (const ui::AssetRef& assets);

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // "MODE" as drawn right of the badge.
    BoxedText caption (const juce::Button& button) const;

private:
    const ui::AssetRef* assetRef;
    int batUpIndex;
    int batDownIndex;
    int ledOnIndex;
    int ledOffIndex;
    int badgeOnIndex;
    int badgeOffIndex;

public:
    // Where the badge goes in the toggle's own coordinates, before its offset.
    juce::Point<int> badgeOrigin { -6, 0 };
};

// Popup menus in the display colours and the monospaced face.
class RackMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RackMenuLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
};

// Tooltips dressed as the rack's menus: the same background, outlines, text
// colour and monospaced face.
class RackTooltipLookAndFeel : public RackMenuLookAndFeel
{
public:
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutTip (const juce::String& text);
};
