#pragma once

#include "rack_ui/AssetStore.h"
#include "rack_ui/RackFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A toggle drawn as an LED lamp with an optional caption on its right. One
// class for every lamp colour; `inverted` lights the lamp while the toggle is off.
class LedToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LedToggleLookAndFeel (const ui::AssetRef& assets, bool inverted, juce::String colourWord);

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // The button's text as drawn right of the lamp.
    static BoxedText caption (const juce::Button& button);

private:
    const ui::AssetRef* assetRef;
    bool inverted;
    int onIndex;
    int offIndex;
};

// A toggle that takes clicks only on a band at most 16 px high, 6 px in from
// either side; the rest of its area belongs to the panel underneath.
class LedToggleButton : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

    bool hitTest (int x, int y) override;
};

// The pressed, lit and unlit faces of one button sprite set, resolved once
// from the set's name: prefix + ".down", ".on", ".off".
struct ButtonFaceSprites
{
    ButtonFaceSprites (const ui::AssetRef& assets, const juce::String& prefix);

    // Pressed wins over lit.
    int pick (bool down, bool lit) const noexcept { return down ? downIndex : lit ? onIndex : offIndex; }

    int downIndex;
    int onIndex;
    int offIndex;
};

// Wide text buttons on lit, unlit and pressed sprites.
class LitButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LitButtonLookAndFeel (const ui::AssetRef& assets);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // The button's text as drawn on the face, a pixel lower while pressed.
    static BoxedText caption (const juce::Button& button, bool down);

private:
    const ui::AssetRef* assetRef;
    ButtonFaceSprites faces;
};

// The small selector buttons, narrow or (from 50 px) wide.
class RatioButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RatioButtonLookAndFeel (const ui::AssetRef& assets);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // The button's text as drawn on the face, a pixel lower while pressed.
    static BoxedText caption (const juce::Button& button, bool down);

private:
    const ui::AssetRef* assetRef;
    ButtonFaceSprites narrowFaces;
    ButtonFaceSprites wideFaces;
};

// The square header key: its face and its pressed state; it never shows its
// button text. The two keys below differ only in the icon they draw on it.
class KeyFaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit KeyFaceLookAndFeel (const ui::AssetRef& assets);

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

protected:
    void drawKeyFace (juce::Graphics& g, juce::Button& button, bool down) const;

private:
    const ui::AssetRef* assetRef;
    int downIndex;
    int offIndex;
};

// A square key with a gear.
class HeaderKeyLookAndFeel : public KeyFaceLookAndFeel
{
public:
    using KeyFaceLookAndFeel::KeyFaceLookAndFeel;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
};

// The same key with a left or right triangle.
class ArrowKeyLookAndFeel : public KeyFaceLookAndFeel
{
public:
    ArrowKeyLookAndFeel (const ui::AssetRef& assets, bool pointsLeft);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;

private:
    bool pointsLeft;
};
