#pragma once

#include "editor/DragPanel.h"
#include "editor/StereoModeSelector.h"
#include "rack_ui/PhosphorImager.h"
#include "rack_ui/PhosphorWaveScope.h"
#include "rack_ui/RenderedVUMeter.h"

#include <array>
#include <memory>

// The five rack modules. Each binds its controls to the value-tree state;
// the members the editor feeds (scopes, meters, "Ext Key" lamps) are public.

class SaturationPanel : public DragPanel
{
public:
    SaturationPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                     const ui::AssetRef& assets);
    ~SaturationPanel() override;

    void resized() override;

private:
    friend struct PanelTestAccess;

    juce::AudioProcessorValueTreeState& apvts;
    juce::Slider inputKnob, driveKnob;
    juce::Label inputCaption, driveCaption, harmonicsCaption;
    juce::TextButton evenButton { "EVEN" }, oddButton { "ODD" };

public:
    PhosphorWaveScope waveScope;

private:
    std::unique_ptr<SliderAttachment> inputAttachment, driveAttachment;
    std::unique_ptr<juce::ParameterAttachment> satTypeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationPanel)
};

class FETPanel : public DragPanel
{
public:
    FETPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks, const ui::AssetRef& assets);
    ~FETPanel() override;

    void resized() override;

private:
    friend struct PanelTestAccess;

    juce::AudioProcessorValueTreeState& apvts;

public:
    RenderedVUMeter vuMeter;

private:
    juce::Slider inputKnob, attackKnob, releaseKnob, outputKnob, scHpfKnob;
    juce::Label inputCaption, attackCaption, releaseCaption, outputCaption, scHpfCaption, ratioCaption;
    std::array<juce::TextButton, 5> ratioButtons;
    LedToggleButton scListenButton;

public:
    LedToggleButton extKeyButton;

private:
    StereoModeSelector stereoSelector;
    std::unique_ptr<SliderAttachment> inputAttachment, attackAttachment, releaseAttachment, outputAttachment,
        scHpfAttachment;
    std::unique_ptr<ButtonAttachment> scListenAttachment, extKeyAttachment;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FETPanel)
};

class OptoPanel : public DragPanel
{
public:
    OptoPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks, const ui::AssetRef& assets);
    ~OptoPanel() override;

    void resized() override;
    juce::Colour getAccentColour() const override;

    RenderedVUMeter vuMeter;

private:
    friend struct PanelTestAccess;

    juce::Slider peakKnob, gainKnob, scHpfKnob;
    juce::Label peakCaption, gainCaption, scHpfCaption;
    LedToggleButton scListenButton;

public:
    LedToggleButton extKeyButton;

private:
    StereoModeSelector stereoSelector;
    std::unique_ptr<SliderAttachment> peakAttachment, gainAttachment, scHpfAttachment;
    std::unique_ptr<ButtonAttachment> scListenAttachment, extKeyAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptoPanel)
};

// The pre-width and post-width modules: one class, their own parameter ids.
class WidthPanel : public DragPanel
{
public:
    WidthPanel (const juce::String& panelId, juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                const juce::String& widthId, const juce::String& monoBelowId, const juce::String& bypassId,
                const juce::String& listenId, const ui::AssetRef& assets);
    ~WidthPanel() override;

    void resized() override;

    PhosphorImager imager;

private:
    friend struct PanelTestAccess;

    juce::Slider widthKnob, monoBelowKnob;
    juce::Label widthCaption, monoBelowCaption;
    LedToggleButton sideListenButton;
    std::unique_ptr<SliderAttachment> widthAttachment, monoBelowAttachment;
    std::unique_ptr<ButtonAttachment> sideListenAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthPanel)
};
