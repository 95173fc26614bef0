/*
 * Draws one rack panel, places and styles its controls, and turns a mouse drag on it into a
 * drag-and-drop operation that carries the panel's id. Painting puts header text over a faceplate
 * sprite and dims the text by the current brightness, while child components are dimmed through
 * their own alpha. A press rearms the drag, the first real movement starts it, and the picture
 * under the pointer is rendered at that moment from a live snapshot. The layout helpers work from
 * the current width, so they belong in resized(), once the panel has its size.
 */
#include "editor/DragPanel.h"

#include "editor/PanelParts.h"
#include "rack_ui/RackFonts.h"
#include "rack_ui/SliderLooks.h"
#include "rack_ui/SpriteDrawing.h"

#include <cmath>

namespace
{
    // Applied about the panel's centre, so a panel 200 wide grows by 3 pixels on each side.
    constexpr float liftScale = 1.03f;
    constexpr float liftAngle = -0.02094395f;   // -1.2 degrees, counter-clockwise on screen

    // Takes the property off again on every way out, exceptions included.
    struct UnpluggedWhileAlive
    {
        explicit UnpluggedWhileAlive (juce::Component& c) : component (c)
        {
            // The property is set on the component itself, so whatever paints during the guard's
            // lifetime can see it; keep that lifetime as short as the snapshot.
            component.getProperties().set (rackUnpluggedId(), true);
        }

        ~UnpluggedWhileAlive() { clearRackUnplugged (component); }

        juce::Component& component;
    };
}

// The looks and assets are kept as references and must outlive the panel. The sprite lookup reads
// the members assets and assetPrefix, not the moved-from parameter, so both must stay declared
// ahead of faceplateIndex.
DragPanel::DragPanel (const juce::String& panelIdToUse, const juce::String& titleToUse,
                      juce::AudioProcessorValueTreeState& state, const PanelLookAndFeels& looks,
                      const juce::String& bypassParameterId, const ui::AssetRef& assetsToUse,
                      juce::String assetPrefixToUse)
    : lookAndFeels (looks),
      assets (assetsToUse),
      assetPrefix (std::move (assetPrefixToUse)),
      faceplateIndex (kit::resolveSprite (assets, assetPrefix + ".faceplate")),
      bypassButton (juce::String()),
      panelId (panelIdToUse),
      title (titleToUse)
{
    bypassButton.setLookAndFeel (lookAndFeels.ledAmberInverted);
    bypassButton.setTooltip ("Stage on / bypass");
    addAndMakeVisible (bypassButton);

    // Declared after the button in the class, so it is destroyed first and lets go of the button
    // while that still exists.
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, bypassParameterId,
                                                                                               bypassButton);
}

DragPanel::~DragPanel() = default;

// While a constructor runs, a virtual call reaches only the class under construction. Styling
// helpers called from a derived constructor therefore see that class's override, but not one from
// a class further down.
juce::Colour DragPanel::getAccentColour() const { return kit::amber; }

//==============================================================================
void DragPanel::setSlotNumber (int n)
{
    if (n == slotNumber)
        return;

    slotNumber = n;
    // The number is drawn in rows 12 to 27, so refreshing the top strip is enough and the controls
    // below are left alone.
    repaint (0, 0, getWidth(), 42);
}

void DragPanel::setBrightness (float b)
{
    if (b == brightness)
        return;

    brightness = b;

    // Reaches only the children present now. One added later keeps its own alpha until the
    // brightness next changes, because an equal value returns early above.
    for (auto* child : getChildren())
        child->setAlpha (b);

    repaint();
}

// Toggled on means bypassed. The attachment keeps the button in step with the parameter, so this
// follows host changes too.
bool DragPanel::isBypassed() const { return bypassButton.getToggleState(); }

juce::Point<int> DragPanel::getDragStartPosition() const { return dragStartPosition; }

void DragPanel::updateExtKeyButton (juce::Button& button, bool sidechainPresent)
{
    // The button's current look doubles as the stored state, so frequent calls cost one comparison
    // and no repaint.
    auto* wanted = sidechainPresent ? lookAndFeels.ledAmber : lookAndFeels.ledRed;

    if (&button.getLookAndFeel() == wanted)
        return;

    button.setLookAndFeel (wanted);
    button.setTooltip (sidechainPresent
                           ? "Drive this compressor from the plugin's sidechain input"
                           : "No sidechain connected: route a track to Corvane's sidechain input in your DAW. "
                             "Until then the compressor keys from its own input.");
    button.repaint();
}

//==============================================================================
void DragPanel::paint (juce::Graphics& g)
{
    assets.drawAsset (g, faceplateIndex, { 0.0f, 0.0f }, 1.0f);

    // Both texts lie in this strip, so a repaint of something lower down, such as a meter, skips
    // the text work.
    if (! g.clipRegionIntersects ({ 0, 12, getWidth(), 16 }))
        return;

    const auto accent = getAccentColour();

    // The number's alpha replaces the accent's own, while the title's multiplies it: at brightness
    // 0.5 the number gets 0.3 and an opaque accent gives the title 0.5.
    g.setColour (accent.withAlpha (brightness * 0.6f));
    drawBoxedText (g, slotNumberText());

    g.setColour (accent.withMultipliedAlpha (brightness));
    drawBoxedText (g, titleText());
}

BoxedText DragPanel::slotNumberText() const
{
    return { juce::String::formatted ("%02d", slotNumber),
             makeMonoFont (11.0f),
             { 12.0f, 12.0f, 20.0f, 16.0f },
             juce::Justification::centredLeft };
}

BoxedText DragPanel::titleText() const
{
    return { title,
             makeRackFont (12.5f, 1.2f, 0.16f),
             { 32.0f, 12.0f, (float) getWidth() - 64.0f, 16.0f },
             juce::Justification::centredLeft };
}

// A derived panel that overrides this must call it as well, or the bypass button is left without
// bounds.
void DragPanel::resized() { bypassButton.setBounds (getWidth() - 34, 7, 28, 26); }

//==============================================================================
void DragPanel::mouseDown (const juce::MouseEvent&) { dragStarted = false; }

void DragPanel::mouseDrag (const juce::MouseEvent& e)
{
    // One press starts at most one drag, and a plain click with no real movement starts none.
    if (dragStarted || ! e.mouseWasDraggedSinceMouseDown())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // The id is the drag's description, so a match means this panel is already being dragged, for
    // instance by another finger.
    for (int i = 0; i < container->getNumCurrentDrags(); ++i)
        if (container->getDragDescriptionForIndex (i).toString() == panelId)
            return;

    // The point where the button went down, not where the pointer is now, so the panel stays
    // attached at the spot that was grabbed.
    dragStartPosition = e.getEventRelativeTo (this).getMouseDownPosition();

    const auto dragImage = createDragImage (dragStartPosition, dragImageScale());
    const auto drags = container->getNumCurrentDrags();

    container->startDragging (panelId, this, juce::ScaledImage (dragImage.image, dragImage.scale), false,
                              &dragImage.offset, &e.source);

    // startDragging returns nothing, so a higher drag count is the sign that it worked. If it did
    // not, the flag stays false and the next movement tries again.
    dragStarted = container->getNumCurrentDrags() > drags;
}

float DragPanel::dragImageScale() const
{
    auto s = juce::Component::getApproximateScaleFactorForComponent (this);

    if (auto* peer = getPeer())
        s *= (float) peer->getPlatformScaleFactor();

    // A panel scaled by 1.5 on a peer reporting 2 gives 3; a result of 0.5 is raised to 1.
    return juce::jlimit (1.0f, 4.0f, s);
}

DragPanel::DragImage DragPanel::createDragImage (juce::Point<int> grabPoint, float s)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto centreX = width * 0.5f, centreY = height * 0.5f;
    const auto lift =
        juce::AffineTransform::scale (liftScale, liftScale, centreX, centreY).rotated (liftAngle, centreX, centreY);

    // Looked up afresh for every drag, so a shadow never goes stale.
    const auto shadowIndex = assets.store->manifest.indexOf (assetPrefix + ".shadow.lifted");
    const auto* shadowEntry = assets.store->manifest.entryAt (shadowIndex);
    const juce::Rectangle<float> panelArea (0.0f, 0.0f, width, height);
    juce::Rectangle<float> shadowArea;

    // With no shadow entry the rectangle stays empty, and an empty rectangle adds nothing to the
    // union below.
    if (shadowEntry != nullptr)
        shadowArea = { (float) shadowEntry->x, (float) shadowEntry->y, (float) shadowEntry->w, (float) shadowEntry->h };

    const auto content = panelArea.getUnion (shadowArea);
    const auto enclosing = content.transformedBy (lift).getSmallestIntegerContainer();
    // One spare pixel per side keeps smoothed edges from being cut. Without a shadow, a 200 by 400
    // panel lifts to about x -7.3 to 207.3, which rounds out to -8 to 208 and becomes -9 to 209.
    const juce::Rectangle<int> area (enclosing.getX() - 1, enclosing.getY() - 1,
                                     juce::jmax (0, enclosing.getWidth() + 2),
                                     juce::jmax (0, enclosing.getHeight() + 2));

    DragImage result;
    result.scale = s;
    result.area = area;
    result.image = juce::Image (juce::Image::ARGB, (int) std::ceil ((float) area.getWidth() * s),
                                (int) std::ceil ((float) area.getHeight() * s), true);

    {
        juce::Graphics g (result.image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Panel coordinates are lifted, moved so that the area's corner is the origin, then scaled
        // to pixels. The move is in logical units, so it has to come before the scaling.
        const auto toImage = lift.translated ((float) -area.getX(), (float) -area.getY()).scaled (s);

        if (shadowEntry != nullptr)
        {
            const auto shadow = assets.getImage (shadowIndex, s);

            if (shadow.isValid())
                g.drawImageTransformed (shadow,
                                        juce::AffineTransform::scale (shadowArea.getWidth() / (float) shadow.getWidth(),
                                                                      shadowArea.getHeight()
                                                                          / (float) shadow.getHeight())
                                            .translated (shadowArea.getX(), shadowArea.getY())
                                            .followedBy (toImage));
        }

        juce::Image snapshot;

        {
            // The inner scope removes the property as soon as the snapshot is taken, before any
            // ordinary repaint can see it.
            const UnpluggedWhileAlive unplugged (*this);
            snapshot = createComponentSnapshot (getLocalBounds(), true, s);
        }

        // Dividing by the snapshot's real pixel size cancels any rounding in it, so it covers
        // exactly the panel's logical area, on top of the shadow.
        if (snapshot.isValid())
            g.drawImageTransformed (snapshot, juce::AffineTransform::scale (width / (float) snapshot.getWidth(),
                                                                            height / (float) snapshot.getHeight())
                                                  .followedBy (toImage));
    }

    // The grabbed point moves with the lift, so it is transformed too. In the example above the
    // centre (100, 200) stays put, the area starts at (-9, -10), and the offset is (-109, -210).
    // It stays in logical units because the ScaledImage carries the scale.
    const auto grabbed = grabPoint.toFloat().transformedBy (lift) - area.getPosition().toFloat();
    result.offset = { -(int) std::lround (grabbed.x), -(int) std::lround (grabbed.y) };
    return result;
}

//==============================================================================
void DragPanel::setupPanelKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                                const juce::String& suffix, double doubleClickValue, int decimals)
{
    setupRotaryKnob (*this, knob, lookAndFeels.knob, getAccentColour(), suffix, doubleClickValue, decimals);
    styleCaptionLabel (caption, captionText);
}

void DragPanel::styleCaptionLabel (juce::Label& label, const juce::String& text)
{
    styleCaption (*this, label, text, getAccentColour());
}

void DragPanel::styleScListenButton (juce::Button& button)
{
    button.setButtonText ("SC Listen");
    button.setColour (juce::ToggleButton::textColourId, getAccentColour());
    button.setLookAndFeel (lookAndFeels.ledAmber);
    addAndMakeVisible (button);
}

void DragPanel::styleExtKeyButton (juce::Button& button)
{
    button.setButtonText ("Ext Key");
    button.setTooltip ("Drive this compressor from the plugin's sidechain input (route a track to it in your DAW)");
    button.setColour (juce::ToggleButton::textColourId, getAccentColour());
    // This is also the look updateExtKeyButton picks when a sidechain is present, so a first call
    // with true changes nothing and the tooltip above stays.
    button.setLookAndFeel (lookAndFeels.ledAmber);
    addAndMakeVisible (button);
}

//==============================================================================
int DragPanel::layoutKnobGrid (std::initializer_list<KnobAndCaption> pairs)
{
    // Two columns between margins of 8. At width 196 each is 90 wide, and the knobs start at x 13
    // and 103. Pairs fill left to right, then down; the result is the last caption's bottom edge,
    // 266 for one row, 384 for two and 156 for an empty list.
    const auto c = (getWidth() - 16) / 2;
    auto bottom = 156;
    auto i = 0;

    for (const auto& [knob, caption] : pairs)
    {
        const auto k = i % 2, r = i / 2;
        knob->setBounds ((c - 80) / 2 + 8 + c * k, 156 + 118 * r, 80, 94);
        caption->setBounds (8 + c * k, 254 + 118 * r, c, 12);
        bottom = 266 + 118 * r;
        ++i;
    }

    return bottom;
}

void DragPanel::layoutButtonRow (int y, juce::Component& caption, std::initializer_list<juce::Component*> buttons,
                                 int buttonWidth, int buttonHeight)
{
    const auto n = (int) buttons.size();
    // Each button counts with a gap of 4, and the last gap is given back. Two buttons of 60 at
    // width 196 start at 36 and 100 and end at 160, leaving 36 on both sides.
    const auto x0 = (getWidth() - (buttonWidth + 4) * n + 4) / 2;
    auto j = 0;

    for (auto* button : buttons)
        button->setBounds (x0 + (buttonWidth + 4) * j++, y, juce::jmax (0, buttonWidth), juce::jmax (0, buttonHeight));

    caption.setBounds (0, y + buttonHeight + 6, getWidth(), 12);
}

void DragPanel::layoutFooterButtons (juce::Component& left, juce::Component& right)
{
    left.setBounds (4, getHeight() - 33, 104, 26);
    right.setBounds (102, getHeight() - 33, 86, 26);
}

// Spans rows 44 to 139, below the strip setSlotNumber repaints and above the knob grid at 156.
juce::Rectangle<int> DragPanel::displayBounds() const { return { (getWidth() - 170) / 2, 44, 170, 95 }; }
