/*
 * Paints the editor window from a cached background image, adds the empty slot and drop outline
 * during a drag, and shows an about page that clicks open and close. The background holds the
 * fixed sprites and lettering and is rendered again when the display scale changes, so ordinary
 * repaints only copy it. The overlay mode links the rest: it decides whether the page is drawn
 * over the controls, whether the layer above them takes clicks, and what a click does.
 */
#include "editor/RuzaRezeEditor.h"

#include "editor/RackSlots.h"
#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"

namespace
{
    const juce::Colour backgroundFill (0xff0c0c0c);
    const juce::Colour titleWhite (0xffece9e1);
    const juce::Colour versionGrey (0xffb4b4b4);
    const juce::Colour descriptionWhite (0xfff5f5f5);
    const juce::Colour modeTitleGreen (0xff32ff64);
    const juce::Colour modeTextGrey (0xffc8c8c8);

    constexpr const char* buildIdentifier = "17a2b0e";

    // Both the cache test in paint and the render go through this limit. Comparing a raw scale of
    // 10 with the stored 8 would render the background again on every paint.
    float clampScale (float s) { return juce::jlimit (0.5f, 8.0f, s); }

    struct Mode
    {
        const char* title;
        const char* description;
    };

    // drawAboutPage lays out exactly three columns and indexes this table with them, so the two
    // must change together.
    const Mode modes[] {
        { "A: \"Glue\" - Magnetic Tape Physics",
          "Wraps distortion in a pre/de-emphasis EQ sandwich with a 50Hz head bump. High frequencies hit the "
          "saturation ceiling early and get smoothly shaved off, acting as a natural musical de-esser while adding "
          "massive low-end weight.\n\nBest for: Master bus, drum groups, acoustic guitars, harsh/thin vocals." },
        { "B: \"Smear\" - Analog Hysteresis",
          "Creates a microscopic high-speed feedback loop. A fraction of distorted audio is darkened with a low-pass "
          "filter and fed back into the waveshaper input, smearing upper harmonic phase to remove brittle digital "
          "edge.\n\nBest for: Bass guitars, 808s, synth pads, anything too sterile." },
        { "C: \"Push\" - Dynamic Tube Warmth",
          "Uses an envelope follower to track volume in real-time. Loud transients dynamically force asymmetrical "
          "distortion (even harmonics), then relax back as sound decays. Adds incredible punch and life without "
          "fuzzing.\n\nBest for: Snare drums, slap bass, percussion, transient-heavy loops." },
    };
}

void RuzaRezeEditor::paint (juce::Graphics& g)
{
    const float s = kit::physicalScale (g);

    // An empty window is skipped because rendering divides by the width and height. The test looks
    // at scale, not size: an existing image is stretched to the bounds until it is reset or the
    // scale changes.
    if (getWidth() >= 1 && getHeight() >= 1
        && (background.isNull() || std::abs (clampScale (s) - backgroundScale) > 0.001f))
        renderBackground (s);

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (backgroundFill);

    // Drawn live over the cached image, so starting or ending a drag never forces a new
    // background. A negative slot means that no panel is being dragged.
    if (juce::isPositiveAndBelow (dragSourceSlot, ModuleIds::count))
        assets.drawAsset (g, emptySlotAsset, rackSlots::bounds (dragSourceSlot).getPosition().toFloat(), 1.0f);
}

void RuzaRezeEditor::renderBackground (float physicalScale)
{
    const float c = clampScale (physicalScale);
    const int width = getWidth();
    const int height = getHeight();
    const int pixelWidth = juce::roundToInt (c * (float) width);
    const int pixelHeight = juce::roundToInt (c * (float) height);

    background = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::NativeImageType());
    backgroundScale = c;

    juce::Graphics g (background);
    // Uses the rounded pixel size rather than c, so the drawing fills the image exactly: 1001
    // logical pixels at 1.25 make 1251 pixels, not 1251.25.
    g.addTransform (
        juce::AffineTransform::scale ((float) pixelWidth / (float) width, (float) pixelHeight / (float) height));
    g.fillAll (backgroundFill);

    assets.drawAsset (g, kit::resolveSprite (assets, "frame.cheeks"), { 0.0f, 0.0f }, 1.0f);
    assets.drawAsset (g, kit::resolveSprite (assets, "output.faceplate"), { 1058.0f, 68.0f }, 1.0f);
    assets.drawAsset (g, kit::resolveSprite (assets, "fyx.strip"), { 68.0f, 697.0f }, 1.0f);

    // Matched by position with the entries of backgroundTexts, so a new or reordered text needs
    // the same change here.
    const juce::Colour colours[] { kit::amber, titleWhite, kit::amber };
    const auto texts = backgroundTexts();

    for (size_t i = 0; i < texts.size(); ++i)
    {
        g.setColour (colours[i]);
        drawBoxedText (g, texts[i]);
    }
}

std::array<BoxedText, 3> RuzaRezeEditor::backgroundTexts() const
{
    const auto header = headerTitleArea.toFloat();

    // The first two lines stack inside the header area: with its top at 10 they take rows 10 to 21
    // and 21 to 51. The third sits 12 pixels in and down from the corner where renderBackground
    // puts the output faceplate.
    return { { { "FYXALUME", makeRackFont (9.5f, 1.0f, 0.55f), header.withHeight (11.0f),
                 juce::Justification::centredLeft },
               { "CORVANE", makeRackFont (29.0f, 1.18f, 0.03f), header.withTrimmedTop (11.0f).withHeight (30.0f),
                 juce::Justification::centredLeft },
               { "OUTPUT",
                 makeRackFont (12.5f, 1.2f, 0.16f),
                 { 1070.0f, 80.0f, 130.0f, 16.0f },
                 juce::Justification::centredLeft } } };
}

void RuzaRezeEditor::drawDropOutline (juce::Graphics& g)
{
    // Needs both a dragged panel and a slot under the pointer; a negative index stands for none.
    if (dragSourceSlot >= 0 && hoveredSlot >= 0)
    {
        g.setColour (kit::amber.withAlpha (0.45f));
        g.drawRoundedRectangle (rackSlots::highlightArea (hoveredSlot).reduced (4).toFloat(), 4.0f, 2.0f);
    }
}

// Runs after the children have painted, which is what lets the page cover the controls.
void RuzaRezeEditor::paintOverChildren (juce::Graphics& g)
{
    if (overlayMode == OverlayMode::about)
        drawAboutPage (g);
}

void RuzaRezeEditor::drawAboutPage (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.92f));

    auto area = getLocalBounds();

    g.setColour (kit::amber);
    g.setFont (juce::Font (32.0f, juce::Font::bold));
    // withY moves only the returned strip. The remaining area still begins at row 60, where the
    // version line goes.
    g.drawFittedText ("Corvane", area.removeFromTop (60).withY (15), juce::Justification::centred, 1);

    g.setColour (versionGrey);
    g.setFont (juce::Font (14.0f));
    g.drawFittedText (juce::String ("v") + JucePlugin_VersionString + "  (" + buildIdentifier + ")",
                      area.removeFromTop (20), juce::Justification::centred, 1);

    area.removeFromTop (4);

    g.setColour (descriptionWhite);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText ("A multi-stage compression plugin with saturation, stereo width, and character modes.",
                      area.removeFromTop (22).reduced (80, 0), juce::Justification::centred, 1);

    area.removeFromTop (12);

    g.setColour (kit::amber);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawFittedText ("The \"Fyx!\" Modes", area.removeFromTop (24), juce::Justification::centred, 1);

    area.removeFromTop (4);

    auto columns = area.reduced (60, 0);
    // Only the horizontal extents of these columns are used. The third takes what is left, so the
    // division loses no pixels: 881 splits into 293, 293 and 295.
    const int columnWidth = columns.getWidth() / 3;
    juce::Rectangle<int> textAreas[3];
    textAreas[0] = columns.removeFromLeft (columnWidth);
    textAreas[1] = columns.removeFromLeft (columnWidth);
    textAreas[2] = columns;

    // The strips removed so far add up to 146, so titles take rows 146 to 166 and descriptions the
    // 200 below. Sharing the rows keeps the three columns aligned.
    const auto titleRow = area.removeFromTop (20);
    const auto descriptionRow = area.removeFromTop (200);

    for (int i = 0; i < 3; ++i)
    {
        const auto column = textAreas[i].reduced (8, 0);

        g.setColour (modeTitleGreen);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawFittedText (modes[i].title, column.withY (titleRow.getY()).withHeight (titleRow.getHeight()),
                          juce::Justification::centredLeft, 1);

        g.setColour (modeTextGrey);
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (modes[i].description,
                          column.withY (descriptionRow.getY()).withHeight (descriptionRow.getHeight()),
                          juce::Justification::topLeft, 20);
    }

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.setFont (10.0f);
    // Starts from the full bounds again because area has been used up from the top.
    g.drawFittedText ("Click anywhere to close", getLocalBounds().removeFromBottom (juce::jmin (getHeight(), 30)),
                      juce::Justification::centred, 1);
}

// While the page shows, the layer over the controls takes every click: the
// click that closes the page must not also work a control hidden under it.
void RuzaRezeEditor::setOverlayMode (OverlayMode mode)
{
    overlayMode = mode;
    // The second argument keeps the layer's own children out of it, and with the first one false
    // clicks pass through to the controls.
    overlayLayer.setInterceptsMouseClicks (mode == OverlayMode::about, false);
    repaint();
}

void RuzaRezeEditor::showAbout() { setOverlayMode (OverlayMode::about); }

void RuzaRezeEditor::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the title area, and returns, so a click on the title closes the page instead
    // of opening it again at once.
    if (overlayMode == OverlayMode::about)
    {
        setOverlayMode (OverlayMode::none);
        return;
    }

    // The event may come from another component, so its position is converted to editor
    // coordinates before the test.
    if (headerTitleArea.contains (e.getEventRelativeTo (this).getPosition()))
        showAbout();
}
