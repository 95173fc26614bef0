#pragma once

#include "rack_ui/VuScale.h"

#include <juce_graphics/juce_graphics.h>

// Where the editor puts things, in window pixels of the fixed 1280 x 760
// window. The frame leaves these places plain, and the contact sheet composes
// the sprites at them.
namespace gen::layout
{
    constexpr int windowW = 1280, windowH = 760;
    constexpr int slotY = 68, panelW = 190, panelH = 600, slotPitch = 198;
    inline int slotX (int i) { return 68 + slotPitch * i; }

    const juce::Rectangle<int> headerTitle { 74, 16, 290, 42 };
    const juce::Rectangle<int> presetSelector { 662, 23, 312, 28 };
    const juce::Rectangle<int> presetDisplay { 692, 23, 252, 28 };   // between the two arrow keys
    const juce::Rectangle<int> oversamplingToggle { 998, 13, 158, 46 };
    const juce::Rectangle<int> aboutKey { 1180, 24, 26, 26 };

    const juce::Point<int> outputFaceplate { 1058, 68 };
    constexpr int outputW = 154;
    const juce::Point<int> strip { 68, 697 };   // strip sprite origin (its offset is -8, -8)
    constexpr int stripW = 1144, stripH = 46;   // the plate inside the sprite's shadow margin
    const juce::Rectangle<int> fyxToggle { 74, 697, 200, 46 };
    const juce::Point<int> badge { 138, 703 };   // where the badge sprite lands

    inline juce::Rectangle<int> outputKnob (int i) { return { 1090, 108 + 128 * i, 90, 102 }; }
    inline juce::Rectangle<int> outputCaption (int i) { return { 1058, 108 + 128 * i + 106, 154, 12 }; }
    const juce::Rectangle<int> limiterMeter { 1068, 494, 134, 74 };
    const juce::Rectangle<int> volMatchButton { 1068, 588, 134, 30 };
    const juce::Rectangle<int> limiterButton { 1068, 626, 134, 30 };

    inline juce::Rectangle<int> fyxCaption (int i) { return { 302 + 310 * i, 697, 62, 46 }; }
    inline juce::Rectangle<int> fyxSlider (int i) { return { 364 + 310 * i, 700, 220, 40 }; }

    // Inside a 190 x 600 module panel.
    const juce::Rectangle<int> panelDisplay { 10, 44, 170, 95 };
    inline juce::Rectangle<int> panelKnob (int index)
    {
        return { 11 + 87 * (index % 2), 156 + 118 * (index / 2), 80, 94 };
    }
    inline juce::Rectangle<int> panelCaption (int index)
    {
        return { 8 + 87 * (index % 2), 254 + 118 * (index / 2), 87, 12 };
    }
    const juce::Rectangle<int> bypassLed { 156, 7, 28, 26 };

    // Knobs turn over the slider's default rotary range, -144 to +144 degrees
    // from straight up (1.2 pi to 2.8 pi in JUCE's terms).
    constexpr float knobStartDegrees = -144.0f, knobEndDegrees = 144.0f;

    // The VU needle: pivot and length in the 170 x 95 housing (the manifest's
    // "vu" object), and the meter's decibel-to-angle curve (degrees, 0 = up,
    // clockwise).
    const juce::Point<float> needlePivot { 84.9f, 119.75f };
    constexpr float needleRadius = 91.8f;
    const juce::Rectangle<float> vuFaceWindow { 9.0f, 9.0f, 152.0f, 77.0f };

    inline float vuDegrees (float db) { return vuDbToAngle (db); }
}   // namespace gen::layout
