/*
 * Hands tests the members of a RuzaRezeEditor through static functions, so the struct keeps no
 * state and is never constructed. Functions taking a const editor only read; those taking a
 * non-const one mostly return the live member, and what a test changes there changes the editor
 * itself. References and pointers stay good only as long as that editor lives. Private names are
 * reachable only while the editor class names this struct as a friend.
 */
#pragma once

#include "editor/RuzaRezeEditor.h"

// The tests' window into the editor's private state.
struct EditorTestAccess
{
    using E = RuzaRezeEditor;

    // The reference is writable: an order assigned through it lands in the member without any
    // editor code running. The return type follows the member's own.
    static auto& slotOrder (E& e) { return e.slotOrder; }
    static int dragSourceSlot (const E& e) { return e.dragSourceSlot; }
    static int hoveredSlot (const E& e) { return e.hoveredSlot; }
    static int appliedRoutingIndex (const E& e) { return e.appliedRoutingIndex; }
    static OverlayMode overlayMode (const E& e) { return e.overlayMode; }
    // The reference follows the member, so it shows a new image once the editor assigns one. A
    // test comparing before and after needs its own juce::Image, which keeps the old pixels alive.
    static const juce::Image& background (const E& e) { return e.background; }
    static float backgroundScale (const E& e) { return e.backgroundScale; }
    static juce::Rectangle<int> headerTitleArea (const E& e) { return e.headerTitleArea; }
    // Calls the editor's function rather than reading a field, and the result is the caller's own
    // copy. The size is part of the type, so another number of texts would not compile here.
    static std::array<BoxedText, 3> backgroundTexts (const E& e) { return e.backgroundTexts(); }
    static int emptySlotAsset (const E& e) { return e.emptySlotAsset; }
    // JUCE's animator moves components over time on a timer, so bounds read while isAnimating() is
    // true lie somewhere on the way.
    static juce::ComponentAnimator& animator (E& e) { return e.animator; }
    static const ui::AssetRef& assets (const E& e) { return e.assets; }
    static juce::Component& overlayLayer (E& e) { return e.overlayLayer; }
    static juce::TooltipWindow& tooltipWindow (E& e) { return e.tooltipWindow; }

    // Runs one refresh at a time the test picks, with no wait for a real frame; t is passed on
    // unconverted.
    static void refreshDisplays (E& e, double t) { e.refreshDisplays (t); }
    static double framePeriod (const E& e) { return e.framePeriod; }
    static int framesSinceMeterTick (const E& e) { return e.framesSinceMeterTick; }
    static bool scopeTickDue (const E& e) { return e.scopeTickDue; }

    static SaturationPanel& saturationPanel (E& e) { return e.saturationPanel; }
    static FETPanel& fetPanel (E& e) { return e.fetPanel; }
    static OptoPanel& optoPanel (E& e) { return e.optoPanel; }
    // Shares its type with the post panel, so mixing up the two compiles.
    static WidthPanel& preWidthPanel (E& e) { return e.preWidthPanel; }
    static WidthPanel& postWidthPanel (E& e) { return e.postWidthPanel; }

    // The five panels in module-id order.
    static std::array<DragPanel*, 5> panelsByModule (E& e) { return e.panelsByModule(); }

    static juce::ToggleButton& oversamplingToggle (E& e) { return e.oversamplingToggle; }
    static PresetSelector& presetSelector (E& e) { return e.presetSelector; }
    static juce::TextButton& aboutButton (E& e) { return e.aboutButton; }
    static juce::Slider& mixKnob (E& e) { return e.mixKnob; }
    static juce::Slider& outputKnob (E& e) { return e.outputKnob; }
    static juce::Slider& ceilingKnob (E& e) { return e.ceilingKnob; }
    static juce::Label& mixCaption (E& e) { return e.mixCaption; }
    static juce::Label& outputCaption (E& e) { return e.outputCaption; }
    static juce::Label& ceilingCaption (E& e) { return e.ceilingCaption; }
    static RenderedVUMeter& limiterMeter (E& e) { return e.limiterMeter; }
    static juce::TextButton& volMatchButton (E& e) { return e.volMatchButton; }
    static juce::TextButton& limiterButton (E& e) { return e.limiterButton; }
    static juce::ToggleButton& fyxToggle (E& e) { return e.fyxToggle; }
    static juce::Slider& glueSlider (E& e) { return e.glueSlider; }
    static juce::Slider& smearSlider (E& e) { return e.smearSlider; }
    static juce::Slider& pushSlider (E& e) { return e.pushSlider; }
    static juce::Label& glueCaption (E& e) { return e.glueCaption; }
    static juce::Label& smearCaption (E& e) { return e.smearCaption; }
    static juce::Label& pushCaption (E& e) { return e.pushCaption; }

    // A base pointer is enough to compare by address with a component's getLookAndFeel().
    static juce::LookAndFeel* knobLook (E& e) { return &e.knobLook; }
    static juce::LookAndFeel* ledAmberLook (E& e) { return &e.ledAmberLook; }
    static juce::LookAndFeel* ledRedLook (E& e) { return &e.ledRedLook; }
    static juce::LookAndFeel* litButtonLook (E& e) { return &e.litButtonLook; }
    static juce::LookAndFeel* headerKeyLook (E& e) { return &e.headerKeyLook; }
    static juce::LookAndFeel* fyxSliderLook (E& e) { return &e.fyxSliderLook; }
    static juce::LookAndFeel* oversamplingLook (E& e) { return &e.oversamplingLook; }
    // Returned as its concrete type, unlike the looks above, so a test can also use members that
    // LookAndFeel lacks.
    static FyxSwitchLookAndFeel& fyxSwitchLook (E& e) { return e.fyxSwitchLook; }
    static const PanelLookAndFeels& panelLooks (const E& e) { return e.panelLooks; }
};
