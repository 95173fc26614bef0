#pragma once

#include "editor/ModulePanels.h"
#include "editor/PanelLookAndFeels.h"
#include "editor/PresetSelector.h"
#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/AssetStore.h"
#include "rack_ui/ButtonLooks.h"
#include "rack_ui/RackFonts.h"
#include "rack_ui/JuceCompat.h"
#include "rack_ui/RenderedVUMeter.h"
#include "rack_ui/SliderLooks.h"
#include "rack_ui/SwitchLooks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

enum class OverlayMode : int
{
    none = 0,
    about = 1
};

// The plug-in window: a fixed 1280 x 760 rack of five draggable module
// panels between a header, the output column and the character strip.
class RuzaRezeEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::DragAndDropContainer,
                       public juce::DragAndDropTarget
{
public:
    explicit RuzaRezeEditor (RuzaRezeProcessor& owner);
    ~RuzaRezeEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;

    void dragOperationStarted (const SourceDetails& details) override;
    void dragOperationEnded (const SourceDetails& details) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text, float defaultValue,
                    const juce::String& suffix, int decimals);
    void setupCharacterSlider (juce::Slider& slider, juce::Label& caption, const juce::String& text);

    void showVolMatchLook (bool on);
    void showLimiterLook (bool on);
    void showCharacterLook (bool on);

    void refreshDisplays (double timestamp);

    // The five panels by module id.
    std::array<DragPanel*, ModuleIds::count> panelsByModule() noexcept;

    void applyRoutingFromParameter();
    void layoutRackSlots();
    void clearDragState();
    void clearHighlight();
    void animatePanelTo (DragPanel& panel, juce::Rectangle<int> start);
    void setHoveredSlot (int slot);
    int currentRoutingIndex();
    int moduleIdOf (const juce::Component* component);
    void setDragModuleIndex (int moduleId);

    void renderBackground (float physicalScale);
    // The brand, the product title and the output column's heading, as the
    // background draws them.
    std::array<BoxedText, 3> backgroundTexts() const;
    void drawAboutPage (juce::Graphics& g);
    void drawDropOutline (juce::Graphics& g);
    void showAbout();
    void setOverlayMode (OverlayMode mode);

    RuzaRezeProcessor& processorRef;
    ui::AssetRef assets;
    int emptySlotAsset;

    ModernKnobLookAndFeel knobLook;
    LedToggleLookAndFeel ledAmberLook;
    LedToggleLookAndFeel ledAmberInvertedLook;
    RatioButtonLookAndFeel ratioButtonLook;
    LitButtonLookAndFeel litButtonLook;
    HeaderKeyLookAndFeel headerKeyLook;
    FyxSliderLookAndFeel fyxSliderLook;
    FyxSwitchLookAndFeel fyxSwitchLook;
    OversamplingSwitchLookAndFeel oversamplingLook;
    LedToggleLookAndFeel ledRedLook;
    PanelLookAndFeels panelLooks;

    // Neither JUCE's plug-in nor its standalone wrapper shows tooltips by
    // itself; this one is the window's, and goes with it. It is our child:
    // a tooltip window on the desktop shows the tips of every window in the
    // process, so each open instance would show its own copy of one tip; a
    // child shows only this window's, always on top, kept inside the window.
    // On Linux JUCE counts a plug-in as in the foreground only once it has
    // taken the keyboard, which this window never asks for, so its tips would
    // never show: the pointer resting on a control is enough here.
    struct WindowTooltips : juce::TooltipWindow
    {
        using juce::TooltipWindow::TooltipWindow;
        juce::String getTipFor (juce::Component& c) override;
    };

    RackTooltipLookAndFeel tooltipLook;
    WindowTooltips tooltipWindow;

    SaturationPanel saturationPanel;
    FETPanel fetPanel;
    OptoPanel optoPanel;
    WidthPanel preWidthPanel;
    WidthPanel postWidthPanel;

    juce::Array<DragPanel*> slotOrder;
    juce::Array<juce::Component*> childrenAtConstruction;
    int dragSourceSlot = -1;
    int hoveredSlot = -1;
    juce::ComponentAnimator animator;
    juce::Rectangle<int> headerTitleArea;

    juce::ToggleButton oversamplingToggle;
    PresetSelector presetSelector;
    juce::TextButton aboutButton;
    std::unique_ptr<ButtonAttachment> oversamplingAttachment;

    juce::Slider mixKnob, outputKnob, ceilingKnob;
    juce::Label mixCaption, outputCaption, ceilingCaption;
    std::unique_ptr<SliderAttachment> mixAttachment, outputAttachment, ceilingAttachment;

    RenderedVUMeter limiterMeter;
    juce::TextButton volMatchButton { "Vol Match" };
    juce::TextButton limiterButton { "Limiter" };
    std::unique_ptr<ButtonAttachment> volMatchAttachment, limiterAttachment;
    bool limiterOnShown = false;
    bool volMatchOnShown = false;

    juce::ToggleButton fyxToggle;
    std::unique_ptr<ButtonAttachment> fyxAttachment;
    juce::Slider glueSlider, smearSlider, pushSlider;
    juce::Label glueCaption, smearCaption, pushCaption;
    std::unique_ptr<SliderAttachment> glueAttachment, smearAttachment, pushAttachment;
    bool fyxOnShown = true;

    // A layer above the controls. It draws the drop-slot outline, so the
    // lifted panel's image, which the drag container adds later, stays on top
    // of it; while the about page shows, it takes every click for the window.
    struct OverlayLayer : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        std::function<void (const juce::MouseEvent&)> press;
        void paint (juce::Graphics& g) override { draw (g); }
        void mouseDown (const juce::MouseEvent& e) override { press (e); }
    };

    OverlayLayer overlayLayer;

    juce::Image background;
    float backgroundScale = 0.0f;
    OverlayMode overlayMode = OverlayMode::none;
    int appliedRoutingIndex = -1;

    std::atomic<float>* routingStateValue = nullptr;
    std::atomic<float>* volMatchValue = nullptr;
    std::atomic<float>* limitOnValue = nullptr;
    std::atomic<float>* fyxOnValue = nullptr;

    double lastVBlankTime = 0.0;
    bool hasLastVBlankTime = false;
    double meterInterval = 0.015625;
    double scopeInterval = 1.0 / 30.0;
    double framePeriod = 0.0;
    int framesSinceMeterTick = 0x3fffffff;
    int meterTicksSinceScopeTick = 0x3fffffff;
    bool scopeTickDue = false;

    // Last, so that it goes first: no refresh reaches a half-destroyed window.
    compat::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuzaRezeEditor)
};
