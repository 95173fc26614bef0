/*
 * Builds the plug-in window, ties its controls to the processor's parameters and places everything
 * at fixed pixel positions. The constructor creates and styles the children, then calls setSize,
 * which runs resized() at once, so the children must be in place by then. Attachments carry values
 * both ways between controls and parameters, while the show...Look methods change only how
 * controls look and whether they respond. The destructor ends a drag still in progress and
 * detaches children that joined after construction.
 */
#include "editor/RuzaRezeEditor.h"

#include "editor/PanelParts.h"
#include "rack_ui/SpriteDrawing.h"

// Members are built in the order the header declares them, not the order written here. The looks
// come before the components that use them, so they also outlive those components on destruction.
// panelLooks holds plain pointers to its siblings.
RuzaRezeEditor::RuzaRezeEditor (RuzaRezeProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processorRef (owner),
      emptySlotAsset (kit::resolveSprite (assets, "frame.slot.empty")),
      knobLook (assets),
      ledAmberLook (assets, false, "amber"),
      ledAmberInvertedLook (assets, true, "amber"),
      ratioButtonLook (assets),
      litButtonLook (assets),
      headerKeyLook (assets),
      fyxSliderLook (assets),
      fyxSwitchLook (assets),
      oversamplingLook (assets),
      ledRedLook (assets, false, "red"),
      panelLooks { &knobLook, &ledAmberLook, &ledAmberInvertedLook, &ledRedLook, &ratioButtonLook },
      tooltipWindow (this, 700),
      saturationPanel (owner.apvts, panelLooks, assets),
      fetPanel (owner.apvts, panelLooks, assets),
      optoPanel (owner.apvts, panelLooks, assets),
      preWidthPanel (modulePanelIds[ModuleIds::preWidth], owner.apvts, panelLooks, ParamIds::width,
                     ParamIds::preWidthHpf, ParamIds::preWidthBypass, ParamIds::preWidthScListen, assets),
      postWidthPanel (modulePanelIds[ModuleIds::postWidth], owner.apvts, panelLooks, ParamIds::finalWidth,
                      ParamIds::postWidthHpf, ParamIds::postWidthBypass, ParamIds::postWidthScListen, assets),
      presetSelector (owner, assets),
      limiterMeter (assets, "vu.face.limiter"),
      vblank (this, [this] (double timestamp) { refreshDisplays (timestamp); })
{
    tooltipWindow.setLookAndFeel (&tooltipLook);
    // Like a tip on the desktop, it lets clicks through to what lies under it.
    tooltipWindow.setInterceptsMouseClicks (false, false);

    auto& state = processorRef.apvts;
    // These point at the live atomics owned by the processor's parameter state, so later reads
    // need no lookup by id. They stay valid because the processor outlives its editor.
    routingStateValue = state.getRawParameterValue (ParamIds::routingState);
    volMatchValue = state.getRawParameterValue (ParamIds::volMatch);
    limitOnValue = state.getRawParameterValue (ParamIds::limitOn);
    fyxOnValue = state.getRawParameterValue (ParamIds::fyxOn);

    for (auto* panel : panelsByModule())
        addAndMakeVisible (panel);

    // Runs after the panels exist and before setSize, whose resized() call lays out the rack
    // slots.
    applyRoutingFromParameter();

    oversamplingToggle.setLookAndFeel (&oversamplingLook);
    oversamplingToggle.setTooltip ("Oversampling 2x / 4x. Same in playback and export; latency never changes");
    addAndMakeVisible (oversamplingToggle);
    oversamplingAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::osRender, oversamplingToggle);

    addAndMakeVisible (presetSelector);

    aboutButton.setLookAndFeel (&headerKeyLook);
    aboutButton.onClick = [this] { showAbout(); };
    addAndMakeVisible (aboutButton);

    setupKnob (mixKnob, mixCaption, "MIX", 100.0f, " %", 0);
    setupKnob (outputKnob, outputCaption, "OUTPUT", 0.0f, " dB", 1);
    setupKnob (ceilingKnob, ceilingCaption, "CEILING", 0.0f, " dB", 1);

    // An attachment gives its slider the parameter's range and current value as it is created, so
    // it comes after the general setup above.
    mixAttachment = std::make_unique<SliderAttachment> (state, ParamIds::mix, mixKnob);
    outputAttachment = std::make_unique<SliderAttachment> (state, ParamIds::output, outputKnob);
    ceilingAttachment = std::make_unique<SliderAttachment> (state, ParamIds::limitCeil, ceilingKnob);

    addAndMakeVisible (limiterMeter);

    for (auto* button : { &volMatchButton, &limiterButton })
    {
        // A TextButton does not toggle by default. Without this, a click would leave the toggle
        // state unchanged, and the attachment would have no new value to send to the parameter.
        button->setClickingTogglesState (true);
        button->setLookAndFeel (&litButtonLook);
        addAndMakeVisible (button);
    }

    volMatchAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::volMatch, volMatchButton);
    limiterAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::limitOn, limiterButton);

    // Switch parameters read as floats, so anything above 0.5 counts as on. Calling these here
    // sets both the dimming and the matching ...Shown flags before the window first appears.
    showVolMatchLook (volMatchValue->load() > 0.5f);
    showLimiterLook (limitOnValue->load() > 0.5f);

    fyxToggle.setLookAndFeel (&fyxSwitchLook);
    fyxToggle.setTooltip ("FYX! character stage on / off");
    addAndMakeVisible (fyxToggle);
    fyxAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::fyxOn, fyxToggle);

    setupCharacterSlider (glueSlider, glueCaption, "GLUE");
    setupCharacterSlider (smearSlider, smearCaption, "SMEAR");
    setupCharacterSlider (pushSlider, pushCaption, "PUSH");

    glueAttachment = std::make_unique<SliderAttachment> (state, ParamIds::fyxGlue, glueSlider);
    smearAttachment = std::make_unique<SliderAttachment> (state, ParamIds::fyxSmear, smearSlider);
    pushAttachment = std::make_unique<SliderAttachment> (state, ParamIds::fyxPush, pushSlider);

    showCharacterLook (fyxOnValue->load() > 0.5f);

    // OverlayLayer calls draw and press without checking them, and an empty std::function throws,
    // so both are set before the layer becomes visible.
    overlayLayer.draw = [this] (juce::Graphics& g) { drawDropOutline (g); };
    overlayLayer.press = [this] (const juce::MouseEvent& e) { mouseDown (e); };
    // Clicks pass through to the controls for now. Being added last among the ordinary children
    // puts the layer above them.
    overlayLayer.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (overlayLayer);

    // Calls resized() synchronously, so every child laid out there must already be set up.
    setSize (1280, 760);

    // Taken after the last addAndMakeVisible: the destructor removes any child missing from this
    // list, so a permanent child added later would be treated as a stray.
    childrenAtConstruction = getChildren();

    // 33 ms gives about 30 callbacks a second.
    startTimer (33);
}

// The processor outlives the window and flags the module named by its drag index as fading out, so
// the index returns to none here. The loop counts down because removing a child shifts the indices
// of those after it.
RuzaRezeEditor::~RuzaRezeEditor()
{
    stopTimer();
    setDragModuleIndex (ModuleIds::none);

    // A drag image added by the drag-and-drop container must not outlive us
    // as our child.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = getChildComponent (i); ! childrenAtConstruction.contains (child))
            removeChildComponent (i);
}

juce::String RuzaRezeEditor::WindowTooltips::getTipFor (juce::Component& c)
{
#if JUCE_LINUX
    // No tip while a mouse button is held or while another modal component blocks this one; an
    // empty string means nothing is shown.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();

    return {};
#else
    return juce::TooltipWindow::getTipFor (c);
#endif
}

std::array<DragPanel*, ModuleIds::count> RuzaRezeEditor::panelsByModule() noexcept
{
    // An entry's position is its module id, so this order must change together with ModuleIds.
    return { &saturationPanel, &fetPanel, &optoPanel, &preWidthPanel, &postWidthPanel };
}

// Turning the match on locks and dims the output knob, but the output parameter keeps its value.
void RuzaRezeEditor::showVolMatchLook (bool on)
{
    volMatchOnShown = on;
    outputKnob.setEnabled (! on);
    outputKnob.setAlpha (on ? 0.4f : 1.0f);
}

// The reverse of the volume match case: the ceiling knob responds only while the limiter is on.
// The meter is merely dimmed.
void RuzaRezeEditor::showLimiterLook (bool on)
{
    limiterOnShown = on;
    ceilingKnob.setEnabled (on);
    ceilingKnob.setAlpha (on ? 1.0f : 0.35f);
    limiterMeter.setAlpha (on ? 1.0f : 0.35f);
}

// Dimmed, but the strip stays playable while the stage is off.
void RuzaRezeEditor::showCharacterLook (bool on)
{
    fyxOnShown = on;

    for (auto* c : std::initializer_list<juce::Component*> { &glueSlider, &smearSlider, &pushSlider, &glueCaption,
                                                             &smearCaption, &pushCaption })
        c->setAlpha (on ? 1.0f : 0.4f);
}

void RuzaRezeEditor::setupKnob (juce::Slider& slider, juce::Label& caption, const juce::String& text,
                                float defaultValue, const juce::String& suffix, int decimals)
{
    setupRotaryKnob (*this, slider, &knobLook, kit::amber, suffix, defaultValue, decimals);
    styleCaption (*this, caption, text, kit::amber);
}

void RuzaRezeEditor::setupCharacterSlider (juce::Slider& slider, juce::Label& caption, const juce::String& text)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setLookAndFeel (&fyxSliderLook);
    // The false keeps the text box editable, so values can be typed.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    // The last argument makes a single alt-click reset the slider just as a double-click does.
    slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    slider.setTextValueSuffix (" %");
    slider.setNumDecimalPlacesToDisplay (0);
    addAndMakeVisible (slider);

    styleCaption (*this, caption, text, kit::amber, juce::Justification::centredLeft, 11.5f);
}

void RuzaRezeEditor::resized()
{
    headerTitleArea = { 74, 16, 290, 42 };

    aboutButton.setBounds (1180, 24, 26, 26);
    oversamplingToggle.setBounds (aboutButton.getX() - 182, 13, 158, 46);

    {
        // With the about button at 1180, the oversampling switch starts at 998, so right is 974
        // and free is 312. That is under 320, so the selector fills the gap. With more room it
        // would stay 320 wide and be centred: the 344 is that width plus the 24 px margin.
        const int left = 662;
        const int right = oversamplingToggle.getX() - 24;
        const int free = right - left;

        if (free < 320)
            presetSelector.setBounds (left, 23, free, 28);
        else
            presetSelector.setBounds (left + (oversamplingToggle.getX() - 344 - left) / 2, 23, 320, 28);
    }

    // Ends running panel animations first, so none can move a panel away from the bounds set next.
    animator.cancelAllAnimations (true);
    layoutRackSlots();

    {
        juce::Slider* knobs[] { &mixKnob, &outputKnob, &ceilingKnob };
        juce::Label* captions[] { &mixCaption, &outputCaption, &ceilingCaption };

        for (int i = 0; i < 3; ++i)
        {
            // Rows start at y 108, 236 and 364. Knob and caption share the centre line x = 1135.
            const int y = 108 + 128 * i;
            knobs[i]->setBounds (1090, y, 90, 102);
            captions[i]->setBounds (1058, y + 106, 154, 12);
        }
    }

    limiterMeter.setBounds (1068, 494, 134, 74);
    limiterButton.setBounds (1068, 626, 134, 30);
    volMatchButton.setBounds (1068, 588, 134, 30);

    fyxToggle.setBounds (74, 697, 200, 46);
    // Converts a window position into the toggle's own coordinates, here (-6, 0), so the badge
    // starts 6 px left of the toggle.
    fyxSwitchLook.badgeOrigin = { 68 - fyxToggle.getX(), 697 - fyxToggle.getY() };

    {
        juce::Slider* sliders[] { &glueSlider, &smearSlider, &pushSlider };
        juce::Label* captions[] { &glueCaption, &smearCaption, &pushCaption };
        // Shares 904 px among three caption and slider pairs. Each takes 282, starting at x 302,
        // 612 and 922, with 28 px gaps; the last leaves 2 px over. The jmin calls keep widths from
        // going negative if the total shrinks.
        int x = 302;
        int remaining = 904;

        for (int i = 0; i < 3; ++i)
        {
            const int slotWidth = juce::jmin (remaining, 282);
            remaining -= slotWidth;
            const int captionWidth = juce::jmin (slotWidth, 62);
            captions[i]->setBounds (x, 697, captionWidth, 46);
            sliders[i]->setBounds (x + captionWidth, 700, slotWidth - captionWidth, 40);
            const int gap = juce::jmin (remaining, 28);
            remaining -= gap;
            x += slotWidth + gap;
        }
    }

    // Covering the whole window makes the layer's coordinates equal the window's, so drawing and
    // mouse positions pass through unconverted.
    overlayLayer.setBounds (getLocalBounds());
    // Drops any background image rendered for the previous layout.
    background = {};
}
