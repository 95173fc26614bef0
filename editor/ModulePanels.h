#pragma once

#include "editor/DragPanel.h"
#include "editor/StereoModeSelector.h"
#include "processor/ParameterIds.h"
#include "rack_ui/PhosphorImager.h"
#include "rack_ui/PhosphorWaveScope.h"
#include "rack_ui/RenderedVUMeter.h"

#include <array>
#include <memory>

// The five rack modules. Each binds its controls to the value-tree state; the
// editor feeds their displays and "Ext Key" lamps through the accessors.

class SaturationPanel : public DragPanel
{
public:
    SaturationPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                     const ui::AssetRef& assets);
    ~SaturationPanel() override;

    void resized() override;

    PhosphorWaveScope& getWaveScope() noexcept { return waveScope; }

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::Slider inputKnob, driveKnob;
    juce::Label inputCaption, driveCaption, harmonicsCaption;
    juce::TextButton evenButton { "EVEN" }, oddButton { "ODD" };
    PhosphorWaveScope waveScope;
    std::unique_ptr<SliderAttachment> inputAttachment, driveAttachment;
    std::unique_ptr<juce::ParameterAttachment> satTypeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationPanel)
};

// What the FET and the opto panel share: the gain-reduction meter, the key
// filter knob, the "SC Listen" and "Ext Key" lamps and the stereo selector.
class CompressorPanel : public DragPanel
{
public:
    CompressorPanel (const juce::String& panelId, const juce::String& title, juce::AudioProcessorValueTreeState& state,
                     const PanelLookAndFeels& looks, const CompressorParameterIds& ids, const ui::AssetRef& assets,
                     juce::String assetPrefix, juce::Colour printColour);
    ~CompressorPanel() override;

    juce::Colour getAccentColour() const override;

    RenderedVUMeter& getVuMeter() noexcept { return vuMeter; }
    LedToggleButton& getExtKeyButton() noexcept { return extKeyButton; }

protected:
    // The key filter knob, the two lamps and the stereo selector, bound and
    // added in this order; a panel calls it after its own knobs.
    void setupKeyControls (juce::AudioProcessorValueTreeState& state);

    // The meter in the display window, the stereo selector in the free right
    // cell of the knob grid from stereoTop, the lamps in the footer.
    void layoutKeyControls (int stereoTop);

    juce::Slider scHpfKnob;
    juce::Label scHpfCaption;

private:
    juce::Colour printColour;
    CompressorParameterIds ids;
    RenderedVUMeter vuMeter;
    LedToggleButton scListenButton, extKeyButton;
    StereoModeSelector stereoSelector;
    std::unique_ptr<SliderAttachment> scHpfAttachment;
    std::unique_ptr<ButtonAttachment> scListenAttachment, extKeyAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPanel)
};

class FETPanel : public CompressorPanel
{
public:
    FETPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks, const ui::AssetRef& assets);
    ~FETPanel() override;

    void resized() override;

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::Slider inputKnob, attackKnob, releaseKnob, outputKnob;
    juce::Label inputCaption, attackCaption, releaseCaption, outputCaption, ratioCaption;
    std::array<juce::TextButton, 5> ratioButtons;
    std::unique_ptr<SliderAttachment> inputAttachment, attackAttachment, releaseAttachment, outputAttachment;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FETPanel)
};

class OptoPanel : public CompressorPanel
{
public:
    OptoPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks, const ui::AssetRef& assets);
    ~OptoPanel() override;

    void resized() override;

private:
    juce::Slider peakKnob, gainKnob;
    juce::Label peakCaption, gainCaption;
    std::unique_ptr<SliderAttachment> peakAttachment, gainAttachment;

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

    PhosphorImager& getImager() noexcept { return imager; }

private:
    PhosphorImager imager;
    juce::Slider widthKnob, monoBelowKnob;
    juce::Label widthCaption, monoBelowCaption;
    LedToggleButton sideListenButton;
    std::unique_ptr<SliderAttachment> widthAttachment, monoBelowAttachment;
    std::unique_ptr<ButtonAttachment> sideListenAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthPanel)
};
