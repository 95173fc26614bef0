#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/PanelLookAndFeels.h"
#include "rack_ui/AssetStore.h"
#include "rack_ui/ButtonLooks.h"
#include "rack_ui/RackFonts.h"

#include <initializer_list>
#include <memory>
#include <utility>

// One rack unit: faceplate, the stage's on/bypass lamp, the slot number and
// title in the header, and the lift out of the rack when it is dragged. The
// module panels build their controls with the helpers below.
class DragPanel : public juce::Component
{
public:
    DragPanel (const juce::String& panelId, const juce::String& title, juce::AudioProcessorValueTreeState& state,
               const PanelLookAndFeels& looks, const juce::String& bypassParameterId, const ui::AssetRef& assets,
               juce::String assetPrefix);
    ~DragPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual juce::Colour getAccentColour() const;

    void setSlotNumber (int n);
    void setBrightness (float b);
    bool isBypassed() const;
    juce::Point<int> getDragStartPosition() const;

    // The "Ext Key" lamp is red while no sidechain signal arrives.
    void updateExtKeyButton (juce::Button& button, bool sidechainPresent);

protected:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using KnobAndCaption = std::pair<juce::Slider*, juce::Label*>;

    void setupPanelKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                         const juce::String& suffix, double doubleClickValue, int decimals);
    void styleCaptionLabel (juce::Label& label, const juce::String& text);
    void styleScListenButton (juce::Button& button);
    void styleExtKeyButton (juce::Button& button);

    int layoutKnobGrid (std::initializer_list<KnobAndCaption> pairs);
    void layoutButtonRow (int y, juce::Component& caption, std::initializer_list<juce::Component*> buttons,
                          int buttonWidth, int buttonHeight);
    void layoutFooterButtons (juce::Component& left, juce::Component& right);

    // The display window of the panel, centred under the header.
    juce::Rectangle<int> displayBounds() const;

    const PanelLookAndFeels& lookAndFeels;
    const ui::AssetRef& assets;
    juce::String assetPrefix;
    int faceplateIndex;

private:
    friend struct PanelTestAccess;

    // The lifted look of the panel: tilted, enlarged, over its shadow.
    struct DragImage
    {
        juce::Image image;
        float scale = 1.0f;
        juce::Point<int> offset;     // from the mouse to the image's corner
        juce::Rectangle<int> area;   // the image's area in panel coordinates
    };

    // The lifted image as it is handed to the drag, for a grab at grabPoint.
    DragImage createDragImage (juce::Point<int> grabPoint, float scale);

    // Device pixels per logical pixel of the display the panel is on, 1..4.
    float dragImageScale() const;

    // The header's slot number and title, as drawn.
    BoxedText slotNumberText() const;
    BoxedText titleText() const;

    LedToggleButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::String panelId;
    juce::String title;
    int slotNumber = 1;
    float brightness = 1.0f;
    bool dragStarted = false;
    juce::Point<int> dragStartPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragPanel)
};
