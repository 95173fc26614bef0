/*
 * Checks which fonts the rack helpers hand out, what drawLcdText paints and how the unplugged mark
 * is looked up through parent components. The LCD tests look at the result in two ways: through
 * pixels of a real image, and through a recording context that keeps glyphs and fills with their
 * font, position and colour. In both, the Graphics lives in an inner scope that closes before the
 * results are read. Font names and text widths depend on the machine, so expected positions and
 * scales are computed from measured widths instead of being written down as constants.
 */
#include <gtest/gtest.h>

#include "rack_ui/RackFonts.h"
#include "tests/helpers/RenderRecorder.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
    using RecordingContext = render::Recorder;

    // Both colours share the same RGB and differ only in alpha, 0x47 for the glow and 0xff for the
    // text. They are the keys by which glyphsIn tells the passes apart, so they have to match the
    // drawing code exactly.
    const juce::Colour glowColour (0x47ffb347);
    const juce::Colour textColour (0xffffb347);

    // Spaces are left out because the glyph counts below expect no recorded glyph for them: "A FAR
    // TOO LONG PRESET" has 21 characters but counts as 17.
    int visibleCharacters (const juce::String& text) { return text.removeCharacters (" ").length(); }

    bool isInstalled (const juce::String& family) { return juce::Font::findAllTypefaceNames().contains (family); }
}

TEST (RackFonts, RackFontIsAnInstalledBoldFaceWithTheAskedMetrics)
{
    const auto font = makeRackFont (9.5f, 1.0f, 0.55f);

    EXPECT_FLOAT_EQ (font.getHeight(), 9.5f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.55f);
    EXPECT_TRUE (font.isBold());

    // The named face is demanded only where it is installed. Elsewhere the checks below still
    // require that whatever was chosen instead exists on the machine.
    if (isInstalled ("Segoe UI"))
    {
        EXPECT_EQ (font.getTypefaceName(), "Segoe UI");
    }

    // The face that actually renders is the one asked for, installed and bold.
    const auto face = font.getTypefacePtr();
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (isInstalled (font.getTypefaceName())) << font.getTypefaceName();
    // The font's typeface name is only a request, while the face reports what was actually loaded.
    // Comparing them exposes a silent substitution.
    EXPECT_EQ (face->getName(), font.getTypefaceName());
    EXPECT_TRUE (face->getStyle().containsIgnoreCase ("Bold")) << face->getStyle();

    const auto stretched = makeRackFont (11.0f, 0.8f, 0.18f);
    EXPECT_FLOAT_EQ (stretched.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (stretched.getHorizontalScale(), 0.8f);
    EXPECT_FLOAT_EQ (stretched.getExtraKerningFactor(), 0.18f);

    std::cout << "rack face: " << face->getName() << " " << face->getStyle() << std::endl;
}

TEST (RackFonts, MonoFontIsAnInstalledMonospacedRegularFace)
{
    const auto font = makeMonoFont (12.0f);

    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());

    // As with the rack font, a machine without this face may use another one, as long as it passes
    // the width checks below.
    if (isInstalled ("Consolas"))
    {
        EXPECT_EQ (font.getTypefaceName(), "Consolas");
    }

    const auto face = font.getTypefacePtr();
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (isInstalled (font.getTypefaceName())) << font.getTypefaceName();
    EXPECT_EQ (face->getName(), font.getTypefaceName());

    // Every character advances alike.
    const auto narrow = font.getStringWidthFloat ("iiiiiiii");
    // Without this, a face that measured everything as zero would pass the equality checks that
    // follow.
    EXPECT_GT (narrow, 0.0f);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("WWWWWWWW"), narrow);
    // This string also has eight characters, so digits, the point, the minus and the space are
    // held to the same advance as the letters.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("-12.5 dB"), narrow);

    std::cout << "mono face: " << face->getName() << " " << face->getStyle() << std::endl;
}

TEST (LcdText, UnlitWindowDrawsNoTextWhateverTheText)
{
    const juce::Rectangle<float> bounds (10.0f, 100.0f, 62.0f, 18.0f);
    const auto font = makeMonoFont (12.0f);

    std::vector<juce::Image> images;

    for (const juce::String text : { "", "-12.5 dB", "A FAR TOO LONG PRESET NAME" })
    {
        // The last argument clears the image to transparent, so pixels outside the window start
        // from a known value and can be compared too.
        juce::Image canvas (juce::Image::ARGB, 100, 130, true);
        RecordingContext context (canvas);

        {
            juce::Graphics g (context);
            drawLcdText (g, bounds, text, font, juce::Justification::centred, false);
        }

        EXPECT_TRUE (context.glyphs.empty()) << text;
        // An Image is a shared handle to its pixels. Keeping it without a copy works because the
        // loop creates a new canvas for the next text.
        images.push_back (canvas);
    }

    // The first image is the reference for the others. ASSERT stops at the first differing pixel
    // instead of reporting thousands of them.
    for (size_t i = 1; i < images.size(); ++i)
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ (images[i].getPixelAt (x, y), images[0].getPixelAt (x, y)) << x << ", " << y;

    // Background below the sheen, and the outline down the left edge.
    EXPECT_EQ (images[0].getPixelAt (40, 115), juce::Colour (0xff0b0702));
    // Column 10 is the leftmost one inside the bounds, and row 109 is halfway down, well away from
    // the corners.
    EXPECT_EQ (images[0].getPixelAt (10, 109), juce::Colour (0xff000000));
    // The sheen brightens the top of the window a little.
    EXPECT_GT (images[0].getPixelAt (40, 102).getBrightness(), juce::Colour (0xff0b0702).getBrightness());
}

TEST (LcdText, HighlightLineLiesOnTheRowBelowTheWindow)
{
    for (bool lit : { false, true })
    {
        juce::Image canvas (juce::Image::ARGB, 100, 130, true);

        {
            // The scope ends the Graphics before the canvas is read, so drawing is finished by
            // then.
            juce::Graphics g (canvas);
            drawLcdText (g, { 10.0f, 100.0f, 62.0f, 18.0f }, "88", makeMonoFont (12.0f), juce::Justification::centred,
                         lit);
        }

        for (int x = 0; x < 100; ++x)
        {
            // The window spans x 10 to 72 and the line is one pixel shorter at either end, which
            // leaves columns 11 to 70. Alpha 13 is the 0x0d of the line's colour.
            const auto expectedAlpha = (x >= 11 && x < 71) ? 13 : 0;
            EXPECT_EQ (canvas.getPixelAt (x, 118).getAlpha(), expectedAlpha) << x << (lit ? " lit" : " unlit");
            // The row after it must stay empty, which pins the line to a thickness of one pixel.
            EXPECT_EQ (canvas.getPixelAt (x, 119).getAlpha(), 0) << x;
        }

        // The alpha was checked above, so it is forced to 255 here to compare the colour alone.
        EXPECT_EQ (canvas.getPixelAt (11, 118).withAlpha ((juce::uint8) 255), juce::Colours::white);
    }

    // A window two pixels wide or less gets no line.
    for (float width : { 2.0f, 3.0f })
    {
        juce::Image canvas (juce::Image::ARGB, 20, 20, true);
        RecordingContext context (canvas);

        {
            juce::Graphics g (context);
            drawLcdText (g, { 5.0f, 5.0f, width, 10.0f }, {}, makeMonoFont (12.0f), juce::Justification::centred,
                         false);
        }

        // The line loses one pixel at both ends: width 2 leaves nothing to draw, width 3 leaves a
        // single pixel and therefore one fill.
        EXPECT_EQ (context.fillsIn (juce::Colour (0x0dffffff)).size(), width > 2.0f ? 1u : 0u) << width;
    }
}

TEST (LcdText, LitTextFitsTheWindowBySqueezingSidewaysOnly)
{
    const auto font = makeMonoFont (12.0f);
    const juce::Rectangle<float> bounds (10.0f, 100.0f, 62.0f, 18.0f);
    // The text area is inset by 4 pixels on the left and right, so 62 becomes 54.
    const auto areaWidth = bounds.getWidth() - 8.0f;

    struct Case
    {
        juce::String text;
        float hscale;
    };
    const juce::String longText ("A FAR TOO LONG PRESET");
    const juce::String shortText ("-3.0");
    // These guards make sure the two texts fall on different sides of the limit with whatever
    // monospaced face the machine has; otherwise the squeezed case would prove nothing. The added
    // pixel equals the width that the glow's shift to the right adds to the drawn text.
    ASSERT_GT (font.getStringWidthFloat (longText) + 1.0f, areaWidth);
    ASSERT_LT (font.getStringWidthFloat (shortText) + 1.0f, areaWidth);

    // The expected scale is area over text width plus one. A text measuring 107 pixels would give
    // 54 / 108 = 0.5, while one that fits keeps 1 and is not stretched to fill the area.
    const Case cases[] {
        { shortText, 1.0f },
        { longText, areaWidth / (font.getStringWidthFloat (longText) + 1.0f) },
    };

    for (const auto& c : cases)
    {
        juce::Image canvas (juce::Image::ARGB, 100, 130, true);
        RecordingContext context (canvas);

        {
            juce::Graphics g (context);
            drawLcdText (g, bounds, c.text, font, juce::Justification::centred, true);
        }

        const auto glow = context.glyphsIn (glowColour);
        const auto text = context.glyphsIn (textColour);
        const auto n = (size_t) visibleCharacters (c.text);

        // The counts are asserted before the position loop because it indexes up to glow[2n - 1].
        // For "-3.0" they are 4 text glyphs and 8 glow glyphs.
        ASSERT_EQ (text.size(), n) << c.text;
        ASSERT_EQ (glow.size(), 2 * n) << c.text;
        // The total shows that no glyph was drawn in some third colour.
        EXPECT_EQ (context.glyphs.size(), 3 * n) << c.text;

        // All three passes use one font: the given one, squeezed when too wide.
        for (const auto& g : context.glyphs)
        {
            EXPECT_FLOAT_EQ (g.font.getHorizontalScale(), c.hscale) << c.text;
            EXPECT_FLOAT_EQ (g.font.getHeight(), font.getHeight()) << c.text;
            EXPECT_EQ (g.font.getTypefaceName(), font.getTypefaceName()) << c.text;
        }

        // The glow lies one pixel below, then one pixel right of the text.
        for (size_t i = 0; i < n; ++i)
        {
            // Glyphs are matched by drawing order: the first n glow entries belong to the pass
            // below the text, the next n to the pass on its right.
            EXPECT_NEAR (glow[i].position.x, text[i].position.x, 1.0e-3f) << c.text;
            EXPECT_NEAR (glow[i].position.y, text[i].position.y + 1.0f, 1.0e-3f) << c.text;
            EXPECT_NEAR (glow[n + i].position.x, text[i].position.x + 1.0f, 1.0e-3f) << c.text;
            EXPECT_NEAR (glow[n + i].position.y, text[i].position.y, 1.0e-3f) << c.text;
        }
    }
}

TEST (LcdText, TextIsPlacedByTheJustificationInsideTheInsetArea)
{
    const auto font = makeMonoFont (12.0f);
    const juce::Rectangle<float> bounds (10.0f, 100.0f, 62.0f, 18.0f);
    const juce::String text ("AB");

    struct Case
    {
        juce::Justification justification;
        float firstGlyphX;
    };
    const auto width = font.getStringWidthFloat (text);
    // The inset area runs from x 14 to 68. With a text 14 pixels wide, the first glyph would start
    // at 14, at 14 + (54 - 14) / 2 = 34, or at 68 - 14 = 54. This assumes that the text fits
    // without squeezing.
    const Case cases[] {
        { juce::Justification::centredLeft, bounds.getX() + 4.0f },
        { juce::Justification::centred, bounds.getX() + 4.0f + (bounds.getWidth() - 8.0f - width) / 2.0f },
        { juce::Justification::centredRight, bounds.getRight() - 4.0f - width },
    };

    for (const auto& c : cases)
    {
        juce::Image canvas (juce::Image::ARGB, 100, 130, true);
        RecordingContext context (canvas);

        {
            juce::Graphics g (context);
            drawLcdText (g, bounds, text, font, c.justification, true);
        }

        const auto glyphs = context.glyphsIn (textColour);
        ASSERT_EQ (glyphs.size(), 2u);
        EXPECT_NEAR (glyphs[0].position.x, c.firstGlyphX, 0.01f) << c.justification.getFlags();
    }
}

TEST (RackUnplugged, PresenceOnTheComponentOrAnyParentCounts)
{
    juce::Component grandparent, panel, child;
    // addChildComponent does not make the child visible, so the lookup is tested on parentage
    // alone.
    grandparent.addChildComponent (panel);
    panel.addChildComponent (child);

    EXPECT_EQ (rackUnpluggedId().toString(), "rackUnplugged");
    // Equal addresses show that one shared identifier is returned, not a new one per call.
    EXPECT_EQ (&rackUnpluggedId(), &rackUnpluggedId());

    EXPECT_FALSE (isRackUnplugged (nullptr));
    EXPECT_FALSE (isRackUnplugged (&child));

    grandparent.getProperties().set (rackUnpluggedId(), true);
    EXPECT_TRUE (isRackUnplugged (&child));
    EXPECT_TRUE (isRackUnplugged (&grandparent));
    clearRackUnplugged (grandparent);

    // The value does not matter, only the presence.
    child.getProperties().set (rackUnpluggedId(), false);
    EXPECT_TRUE (isRackUnplugged (&child));
    // The search only goes upwards, so a mark on the child leaves its parent unaffected.
    EXPECT_FALSE (isRackUnplugged (&panel));
    clearRackUnplugged (child);
    EXPECT_FALSE (isRackUnplugged (&child));
}

TEST (RackUnplugged, ClearingThePanelFreesItsChildrenUnlessAParentStillCarriesIt)
{
    juce::Component grandparent, panel, child;
    grandparent.addChildComponent (panel);
    panel.addChildComponent (child);
    // An unrelated property is planted here to prove that clearing removes nothing but the mark.
    panel.getProperties().set ("other", 7);

    panel.getProperties().set (rackUnpluggedId(), true);
    ASSERT_TRUE (isRackUnplugged (&child));
    clearRackUnplugged (panel);
    EXPECT_FALSE (isRackUnplugged (&child));
    EXPECT_EQ (panel.getProperties()["other"], juce::var (7));

    // Clearing a component that does not carry it changes nothing.
    clearRackUnplugged (panel);
    EXPECT_EQ (panel.getProperties().size(), 1);

    // An integer serves as the value here, since any value under this id counts as a mark.
    grandparent.getProperties().set (rackUnpluggedId(), 1);
    panel.getProperties().set (rackUnpluggedId(), true);
    clearRackUnplugged (panel);
    EXPECT_TRUE (isRackUnplugged (&child));
}

// The unlit sheen: from alpha 11 one pixel below the top down to nothing at
// half the height, inside the outline (one pixel in on every side).
TEST (LcdText, UnlitSheenCoversTheUpperHalfInsideTheOutline)
{
    const juce::Rectangle<float> bounds (10.0f, 20.0f, 80.0f, 40.0f);
    juce::Image canvas (juce::Image::ARGB, 100, 70, true);

    {
        juce::Graphics g (canvas);
        drawLcdText (g, bounds, "88", makeMonoFont (12.0f), juce::Justification::centred, false);
    }

    // Computes white blended over a colour at the alpha the sheen should have at height y. At y
    // 30.5 the alpha is 11 x 0.5 = 5.5, which lifts the background's red from 11 to about 16.
    const auto withSheen = [] (juce::Colour under, double y) {
        // The window is 40 high from y 20, so the fade runs from 21 to 40. The clamp makes the
        // alpha zero below that, where the plain background is expected.
        const double alpha = 11.0 * juce::jlimit (0.0, 1.0, 1.0 - (y - 21.0) / (20.0 - 1.0));
        const auto mix = [alpha] (int c) {
            return (int) std::lround (255.0 * alpha / 255.0 + c * (1.0 - alpha / 255.0));
        };
        return juce::Colour ((juce::uint8) mix (under.getRed()), (juce::uint8) mix (under.getGreen()),
                             (juce::uint8) mix (under.getBlue()));
    };
    // Allows a difference of 2 per channel for rounding in the gradient. The channel values are
    // promoted to int, so the subtraction can go negative before abs.
    const auto close = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    const juce::Colour background (0xff0b0702), outline (0xff000000);

    // Rows are sampled densely around 40, where the fade ends, and y + 0.5 evaluates it at the
    // pixel's centre.
    for (const int y : { 22, 26, 30, 34, 38, 39, 40, 41, 45, 50, 58 })
        for (const int x : { 12, 50, 87 })
            EXPECT_TRUE (close (canvas.getPixelAt (x, y), withSheen (background, y + 0.5)))
                << x << ", " << y << ": " << canvas.getPixelAt (x, y).toDisplayString (true);

    // The outline's own pixels get none of it, on the top row and the sides.
    for (const int y : { 22, 30 })
        for (const int x : { 10, 89 })
            EXPECT_EQ (canvas.getPixelAt (x, y), outline) << x << ", " << y;

    for (const int x : { 20, 50, 80 })
        EXPECT_EQ (canvas.getPixelAt (x, 20), outline) << x;
}
