/*
 * Builds the module panels and binds their controls to the parameters. Knobs and lamps are bound
 * through attachments; selector buttons light themselves and write an index, and a parameter
 * callback lights the right button when the value changes from elsewhere. Each resized() runs the
 * base layout first, then places the display, the knob grid and whatever hangs below it.
 * CompressorPanel holds what two of the panels share, and they call its setup and layout helpers
 * from their own constructor and resized().
 */
#include "editor/ModulePanels.h"

#include "editor/PanelParts.h"
#include "processor/ParameterIds.h"
#include "processor/RoutingCodec.h"
#include "rack_ui/SpriteDrawing.h"

namespace
{
    // Binds both ways and gives the knob the parameter's range and current value at once. The
    // attachment listens to the knob and must be destroyed first, so the classes declare
    // attachments after their controls.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        attach (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Slider& knob)
    {
        return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, knob);
    }

    // Chosen for the lamps, which are buttons; the same rule of lifetime holds as for knobs.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
        attach (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Button& button)
    {
        return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, button);
    }
}

//==============================================================================
SaturationPanel::SaturationPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                                  const ui::AssetRef& assetRef)
    : DragPanel (modulePanelIds[ModuleIds::saturation], "SATURATION", state, looks, ParamIds::satBypass, assetRef,
                 "sat"),
      apvts (state),
      waveScope (assetRef)
{
    setupPanelKnob (inputKnob, inputCaption, "Input", " dB", 0.0, 1);
    setupPanelKnob (driveKnob, driveCaption, "Drive", {}, 0.0, 1);

    inputAttachment = attach (state, ParamIds::input, inputKnob);
    driveAttachment = attach (state, ParamIds::drive, driveKnob);

    // A click toggles the button by itself, so clicking the lit one would darken it. selectOnly
    // lights it again before the index is written, and one of the pair stays lit.
    setupSelectorButton (*this, evenButton, lookAndFeels.ratioButton, [this] {
        selectOnly ({ &evenButton, &oddButton }, 0);
        writeIndex (apvts, ParamIds::satType, 0);
    });
    setupSelectorButton (*this, oddButton, lookAndFeels.ratioButton, [this] {
        selectOnly ({ &evenButton, &oddButton }, 1);
        writeIndex (apvts, ParamIds::satType, 1);
    });

    // Anything not above 0.5, NaN included, reads as even.
    satTypeAttachment = attachGroup (state, ParamIds::satType, [this] (float v) {
        selectOnly ({ &evenButton, &oddButton }, v > 0.5f ? 1 : 0);
    });

    styleCaptionLabel (harmonicsCaption, "Harmonics");
    addAndMakeVisible (waveScope);
}

SaturationPanel::~SaturationPanel() = default;

void SaturationPanel::resized()
{
    DragPanel::resized();

    waveScope.setBounds (displayBounds());
    // The grid returns its lower edge, so the button row follows it with a gap of 12 px if knobs
    // are added or removed.
    const auto bottom = layoutKnobGrid ({ { &inputKnob, &inputCaption }, { &driveKnob, &driveCaption } });
    layoutButtonRow (bottom + 12, harmonicsCaption, { &evenButton, &oddButton }, 62, 26);
}

//==============================================================================
CompressorPanel::CompressorPanel (const juce::String& panelIdToUse, const juce::String& titleToUse,
                                  juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                                  const CompressorParameterIds& idsToUse, const ui::AssetRef& assetRef,
                                  juce::String assetPrefixToUse, juce::Colour printColourToUse)
    : DragPanel (panelIdToUse, titleToUse, state, looks, idsToUse.bypass, assetRef, std::move (assetPrefixToUse)),
      printColour (printColourToUse),
      ids (idsToUse),
      vuMeter (assetRef, "vu.face.gr"),
      stereoSelector (state, ids.stereo, looks.ratioButton, printColour)
{
}

CompressorPanel::~CompressorPanel() = default;

// The stereo selector is built with this same colour and with an id from ids, so both members must
// stay declared before it in the class.
juce::Colour CompressorPanel::getAccentColour() const { return printColour; }

// Takes its parameter ids from the constructor's set, so one routine binds either compressor. It
// does not add the meter; the derived panel does that itself.
void CompressorPanel::setupKeyControls (juce::AudioProcessorValueTreeState& state)
{
    setupPanelKnob (scHpfKnob, scHpfCaption, "SC HPF", " Hz", 20.0, 0);
    styleScListenButton (scListenButton);

    scHpfAttachment = attach (state, ids.keyHighPass, scHpfKnob);
    scListenAttachment = attach (state, ids.listen, scListenButton);

    styleExtKeyButton (extKeyButton);
    extKeyAttachment = attach (state, ids.externalKey, extKeyButton);

    addAndMakeVisible (stereoSelector);
}

void CompressorPanel::layoutKeyControls (int stereoTop)
{
    vuMeter.setBounds (displayBounds());

    // Half the width less an 8 px margin on each side: a panel 216 px wide gives 100, so the
    // selector spans 108 to 208.
    const auto c = (getWidth() - 16) / 2;
    stereoSelector.setBounds (c + 8, stereoTop, c, 110);
    layoutFooterButtons (scListenButton, extKeyButton);
}

//==============================================================================
FETPanel::FETPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                    const ui::AssetRef& assetRef)
    : CompressorPanel (modulePanelIds[ModuleIds::fet], "FET COMP", state, looks, ParamIds::fetCompressor, assetRef,
                       "fet", kit::amber),
      apvts (state),
      ratioButtons { juce::TextButton ("4:1"), juce::TextButton ("8:1"), juce::TextButton ("12:1"),
                     juce::TextButton ("20:1"), juce::TextButton ("ALL") }
{
    setupPanelKnob (inputKnob, inputCaption, "Input", " dB", 0.0, 1);
    setupPanelKnob (outputKnob, outputCaption, "Output", " dB", 0.0, 1);
    setupPanelKnob (attackKnob, attackCaption, "Attack", {}, 4.0, 1);
    setupPanelKnob (releaseKnob, releaseCaption, "Release", {}, 4.0, 1);

    // The order of these bindings is free, since each names both its parameter and its knob.
    inputAttachment = attach (state, ParamIds::fetInput, inputKnob);
    attackAttachment = attach (state, ParamIds::fetAttack, attackKnob);
    releaseAttachment = attach (state, ParamIds::fetRelease, releaseKnob);
    outputAttachment = attach (state, ParamIds::fetOutput, outputKnob);

    setupKeyControls (state);

    // The button's place in the array is the index written to the parameter, so the two lists must
    // keep the same order. i is captured by value because the click comes long after the loop has
    // ended.
    for (int i = 0; i < (int) ratioButtons.size(); ++i)
        setupSelectorButton (*this, ratioButtons[(size_t) i], lookAndFeels.ratioButton, [this, i] {
            selectOnly (ratioButtons, i);
            writeIndex (apvts, ParamIds::fetRatio, i);
        });

    // Runs once during construction and again when the parameter changes. selectOnly sends no
    // notification, so lighting a button here does not write the parameter back.
    ratioAttachment = attachGroup (state, ParamIds::fetRatio, [this] (float v) {
        selectOnly (ratioButtons, selectedIndexFor (v, (int) ratioButtons.size()));
    });

    styleCaptionLabel (ratioCaption, "Ratio");
    // Without this the meter would get its bounds in layoutKeyControls but never appear.
    addAndMakeVisible (getVuMeter());
}

FETPanel::~FETPanel() = default;

void FETPanel::resized()
{
    DragPanel::resized();

    // Five knobs in two columns leave the right cell of the third row free, and the stereo
    // selector goes there.
    const auto bottom = layoutKnobGrid ({ { &inputKnob, &inputCaption },
                                          { &outputKnob, &outputCaption },
                                          { &attackKnob, &attackCaption },
                                          { &releaseKnob, &releaseCaption },
                                          { &scHpfKnob, &scHpfCaption } });
    // The five buttons share the width less 32 px: a panel 232 px wide gives each 40. The division
    // drops any remainder.
    layoutButtonRow (bottom + 12, ratioCaption,
                     { &ratioButtons[0], &ratioButtons[1], &ratioButtons[2], &ratioButtons[3], &ratioButtons[4] },
                     (getWidth() - 32) / 5, 24);
    // A fixed height that does not follow the grid's lower edge, so it has to be changed by hand
    // if the knob rows move or their number changes.
    layoutKeyControls (392);
}

//==============================================================================
// The light faceplate takes dark print.
OptoPanel::OptoPanel (juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                      const ui::AssetRef& assetRef)
    : CompressorPanel (modulePanelIds[ModuleIds::opto], "OPTO COMP", state, looks, ParamIds::optoCompressor, assetRef,
                       "opto", juce::Colour (0xff1a1a1a))
{
    // These calls do not decide where the knobs stand; the list in resized() does, and it puts the
    // gain first.
    setupPanelKnob (peakKnob, peakCaption, "Peak Red", {}, 0.0, 1);
    setupPanelKnob (gainKnob, gainCaption, "Gain", " dB", 0.0, 1);

    peakAttachment = attach (state, ParamIds::optoPeak, peakKnob);
    gainAttachment = attach (state, ParamIds::optoGain, gainKnob);

    // scHpfKnob is set up in here, and resized() places it in the grid with the panel's own knobs.
    setupKeyControls (state);
    addAndMakeVisible (getVuMeter());
}

OptoPanel::~OptoPanel() = default;

void OptoPanel::resized()
{
    DragPanel::resized();

    layoutKnobGrid ({ { &gainKnob, &gainCaption }, { &peakKnob, &peakCaption }, { &scHpfKnob, &scHpfCaption } });
    // Three knobs take two rows instead of three, so the free right cell starts higher than on the
    // other compressor.
    layoutKeyControls (274);
}

//==============================================================================
WidthPanel::WidthPanel (const juce::String& panelIdToUse, juce::AudioProcessorValueTreeState& state,
                        const PanelLookAndFeels& looks, const juce::String& widthId, const juce::String& monoBelowId,
                        const juce::String& bypassId, const juce::String& listenId, const ui::AssetRef& assetRef)
    : DragPanel (panelIdToUse, "WIDTH", state, looks, bypassId, assetRef, "width"),
      imager (assetRef)
{
    // The ids come from the caller, so two instances can control different parameters; the
    // captions and units are the same for both.
    setupPanelKnob (widthKnob, widthCaption, "Width", " %", 0.0, 0);
    setupPanelKnob (monoBelowKnob, monoBelowCaption, "Mono Below", " Hz", 20.0, 0);
    monoBelowKnob.setTooltip ("Sides below this frequency are made mono (fully left = off)");

    styleScListenButton (sideListenButton);

    widthAttachment = attach (state, widthId, widthKnob);
    monoBelowAttachment = attach (state, monoBelowId, monoBelowKnob);
    sideListenAttachment = attach (state, listenId, sideListenButton);

    addAndMakeVisible (imager);
}

WidthPanel::~WidthPanel() = default;

void WidthPanel::resized()
{
    DragPanel::resized();

    imager.setBounds (displayBounds());
    // Two knobs fill their row, and nothing is hung below the grid, so its lower edge is not
    // needed.
    layoutKnobGrid ({ { &widthKnob, &widthCaption }, { &monoBelowKnob, &monoBelowCaption } });
    // Measured from the bottom edge: 26 px of height starting 33 px up leaves 7 px beneath the
    // button.
    sideListenButton.setBounds (4, getHeight() - 33, 132, 26);
}
