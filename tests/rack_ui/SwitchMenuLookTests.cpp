/*
 * Checks how two toggle-switch looks and a popup-menu look draw. The switch tests draw one button
 * through a look into a recording canvas, then compare the logged images, glyphs and drawing order
 * with positions and colours worked out in the test. Expected text goes through a helper that
 * yields glyphs, so font, colour, area and justification are compared together. Sprites are told
 * apart by the colour at their centre, which the synthetic assets assign by name. The menu tests
 * need no recorder: they read colour ids and the font from the look, and pixels from a real image.
 */
#include <gtest/gtest.h>

#include "rack_ui/RackFonts.h"
#include "rack_ui/SwitchLooks.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/SyntheticAssets.h"

namespace
{
    // An amber made translucent by a fraction: JUCE's alpha byte, 0.9 -> 230, 0.35 -> 89.
    juce::Colour amberAt (juce::uint8 alpha) { return juce::Colour (0xffffc800).withAlpha (alpha); }

    struct Switch
    {
        explicit Switch (synthetic::Options options = {}) : assets (synthetic::makeStore (std::move (options))) {}

        // Each call replaces the canvas, and the recorder belongs to it, so the returned reference
        // is good only until the next draw on the same Switch. The hover and pressed flags go
        // straight to the look, so no mouse state is involved. The canvas is larger than the
        // button, by 100 across and 40 down.
        render::Recorder& draw (juce::LookAndFeel& look, int w, int h, bool on, bool highlighted, bool down = false)
        {
            button.setSize (w, h);
            button.setToggleState (on, juce::dontSendNotification);
            canvas = std::make_unique<render::Canvas> (w + 100, h + 40);
            look.drawToggleButton (*canvas->g, button, highlighted, down);
            return *canvas->recorder;
        }

        ui::AssetRef assets;
        juce::ToggleButton button;
        std::unique_ptr<render::Canvas> canvas;
    };
}

TEST (OversamplingSwitchLook, HandleAndLitLabelFollowTheState)
{
    struct Case
    {
        int height;
        bool on, highlighted;
    };
    const Case cases[] {
        { 46, false, false }, { 46, true, false }, { 46, false, true }, { 46, true, true },
        { 40, false, false }, { 40, true, true },  { 51, true, false },
    };

    for (const auto& c : cases)
    {
        Switch sw;
        OversamplingSwitchLookAndFeel look (sw.assets);
        // The pressed flag is true in every case while the expected values ignore it, so pressing
        // must not change the drawing.
        auto& r = sw.draw (look, 158, c.height, c.on, c.highlighted, true);

        // The 46-high handle is centred with integer division, which truncates towards zero:
        // height 40 gives -3, so it overhangs the top, and height 51 gives 2, not 2.5.
        const auto top = (float) ((c.height - 46) / 2);
        ASSERT_EQ (r.images.size(), 1u);
        // On shows the lowered handle, which points at 4X, the lower of the two labels; off points
        // at 2X.
        EXPECT_EQ (r.images[0].centre, synthetic::spriteColour (c.on ? "toggle.bat.down" : "toggle.bat.up"));
        EXPECT_TRUE (render::near (r.images[0].destination, { 96.0f, top, 32.0f, 46.0f })) << c.height;

        // Hovering lifts the caption and the lit label from 230 to 255. The unlit label stays at
        // 89 either way.
        const auto bright = (juce::uint8) (c.highlighted ? 255 : 230);
        const auto font = makeRackFont (10.0f, 1.0f, 0.18f);
        const auto h = (float) c.height;

        auto want = render::expectedText ("OVERSAMPLING", font, amberAt (bright), { 0.0f, 0.0f, 88.0f, h },
                                          juce::Justification::centredRight);
        const auto twoX = render::expectedText ("2X", font, amberAt (c.on ? 89 : bright),
                                                { 134.0f, top + 2.0f, 24.0f, 14.0f }, juce::Justification::centredLeft,
                                                true);
        const auto fourX = render::expectedText ("4X", font, amberAt (c.on ? bright : 89),
                                                 { 134.0f, top + 30.0f, 24.0f, 14.0f },
                                                 juce::Justification::centredLeft, true);
        // The caption's length is taken before the labels are appended, because the sequence check
        // below needs it alone. The labels must be added in drawing order, 2X before 4X, to match
        // the recorded glyphs.
        const auto captionGlyphs = want.size();
        want.insert (want.end(), twoX.begin(), twoX.end());
        want.insert (want.end(), fourX.begin(), fourX.end());

        EXPECT_TRUE (render::sameGlyphs (r.glyphs, want)) << c.height << " on " << c.on << " hl " << c.highlighted;
        // The caption, then the handle, then the two labels.
        EXPECT_EQ (r.sequence, juce::String::repeatedString ("G", (int) captionGlyphs) + "IGGGG");
    }

    // The fractions come out as JUCE rounds them.
    EXPECT_EQ (juce::Colour (0xffffc800).withAlpha (0.9f).getAlpha(), 230);
    // 0.35 x 255 is 89.25, which becomes 89. The cases above build their colours from these bytes,
    // so they hold only while the rounding does.
    EXPECT_EQ (juce::Colour (0xffffc800).withAlpha (0.35f).getAlpha(), 89);
}

TEST (FyxSwitchLook, HandleLedBadgeAndCaption)
{
    struct Case
    {
        int width, height;
        bool on, highlighted;
        juce::Point<int> origin;
    };
    const Case
        cases[] {
            { 200, 46, true, false, { -6, 0 } }, { 200, 46, false, false, { -6, 0 } },
            { 200, 46, true, true, { -6, 0 } },  { 200, 41, false, true, { 10, 3 } },
            { 150, 46, true, false, { -6, 0 } },   // narrower than the caption start: an empty caption
        };

    for (const auto& c : cases)
    {
        Switch sw;
        FyxSwitchLookAndFeel look (sw.assets);
        // The origin is set before drawing and moves only the badge and the caption; the handle
        // and LED expectations below do not use it.
        look.badgeOrigin = c.origin;
        auto& r = sw.draw (look, c.width, c.height, c.on, c.highlighted, true);

        ASSERT_EQ (r.images.size(), 3u);
        const auto h = c.height;

        // This handle is up when on.
        EXPECT_EQ (r.images[0].centre, synthetic::spriteColour (c.on ? "toggle.bat.up" : "toggle.bat.down"));
        EXPECT_TRUE (render::near (r.images[0].destination, { 0.0f, (float) ((h - 46) / 2), 32.0f, 46.0f }));

        EXPECT_EQ (r.images[1].centre, synthetic::spriteColour (c.on ? "led.green.on" : "led.green.off"));
        // The LED halves the height before subtracting, unlike the handle: height 41 gives 20 - 13
        // = 7 here, while the handle's top is -5 / 2 = -2.
        EXPECT_TRUE (render::near (r.images[1].destination, { 36.0f, (float) (h / 2 - 7 - 6), 26.0f, 26.0f }));

        // The badge's own offset (70, 6) goes on top of the origin.
        EXPECT_EQ (r.images[2].centre, synthetic::spriteColour (c.on ? "fyx.badge.on" : "fyx.badge.off"));
        EXPECT_TRUE (render::near (r.images[2].destination,
                                   { (float) c.origin.x + 70.0f, (float) c.origin.y + 6.0f, 86.0f, 34.0f }))
            << r.images[2].destination.toString();

        // The caption starts 162 right of the origin and runs to the button's right edge: with
        // width 200 and origin -6 it starts at 156 and is 44 wide. The origin's y plays no part,
        // as the text is centred in the full height.
        const auto want = render::expectedText ("MODE", makeRackFont (11.0f, 1.0f, 0.18f),
                                                amberAt ((juce::uint8) (c.highlighted ? 255 : 230)),
                                                { (float) (c.origin.x + 162), 0.0f,
                                                  (float) (c.width - c.origin.x - 162), (float) h },
                                                juce::Justification::centredLeft);
        EXPECT_TRUE (render::sameGlyphs (r.glyphs, want)) << c.width;
        // Width 150 leaves 150 + 6 - 162 = -6, so nothing is drawn. On the wider cases this also
        // stops two empty glyph lists from passing as equal.
        EXPECT_EQ (r.glyphs.empty(), c.width - c.origin.x - 162 <= 0) << c.width;
    }

    // Laid out in the editor: origin (-6, 0) puts the badge at (64, 6) and MODE from x 156.
    Switch sw;
    FyxSwitchLookAndFeel look (sw.assets);
    // Read before anything assigns it, so this pins the default origin.
    EXPECT_EQ (look.badgeOrigin, juce::Point<int> (-6, 0));
    auto& r = sw.draw (look, 200, 46, true, false);
    EXPECT_TRUE (render::near (r.images.at (2).destination, { 64.0f, 6.0f, 86.0f, 34.0f }));
    ASSERT_FALSE (r.glyphs.empty());
    EXPECT_GE (r.glyphs.front().position.x, 156.0f);
    EXPECT_LT (r.glyphs.front().position.x, 157.0f);
}

TEST (SwitchLooks, MissingSpritesLeaveTheRest)
{
    synthetic::Options options;
    // Both handle positions are left out, but only the lit badge, so the second half must draw the
    // switch on to meet the gap.
    options.omitted.addArray ({ "toggle.bat.up", "toggle.bat.down", "fyx.badge.on" });
    Switch sw (options);

    OversamplingSwitchLookAndFeel oversampling (sw.assets);
    auto& a = sw.draw (oversampling, 158, 46, false, false);
    EXPECT_TRUE (a.images.empty());
    const auto caption = render::expectedText ("OVERSAMPLING", makeRackFont (10.0f, 1.0f, 0.18f), amberAt (230),
                                               { 0.0f, 0.0f, 88.0f, 46.0f }, juce::Justification::centredRight);
    // The two labels add two glyphs each to the caption's.
    EXPECT_EQ (a.glyphs.size(), caption.size() + 4);   // OVERSAMPLING, 2X, 4X

    FyxSwitchLookAndFeel fyx (sw.assets);
    auto& b = sw.draw (fyx, 200, 46, true, false);
    // With handle and badge absent, the LED moves from index 1 to index 0.
    ASSERT_EQ (b.images.size(), 1u);
    EXPECT_EQ (b.images[0].centre, synthetic::spriteColour ("led.green.on"));
    EXPECT_EQ (b.glyphs.size(), 4u);
}

//==============================================================================
TEST (RackMenuLook, DisplayColoursAndFont)
{
    RackMenuLookAndFeel look;

    // The top byte is alpha and is compared too: the highlight's background and its text share one
    // amber, at 0x38 and 0xff.
    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] {
        { juce::PopupMenu::backgroundColourId, 0xff15110c },
        { juce::PopupMenu::textColourId, 0xd9ffb347 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x38ffb347 },
        { juce::PopupMenu::highlightedTextColourId, 0xffffb347 },
    };

    for (const auto& c : colours)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    EXPECT_EQ (look.getPopupMenuFont(), makeMonoFont (14.0f));
}

TEST (RackMenuLook, BackgroundWithATwoToneBorder)
{
    RackMenuLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        // The inner scope destroys the Graphics before any pixel is read, so drawing has finished
        // by then.
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 200, 100);
    }

    const juce::Colour background (0xff15110c);
    // The inner line is translucent amber over the background, so the background must reach
    // beneath it. Alpha 0x26 is 38 of 255, which lifts red from 21 to about 56.
    const auto faint = background.overlaidWith (juce::Colour (0x26ffb347));

    // One step per channel allows for rounding in the blend, but alpha must match exactly, so the
    // menu has to be opaque right into its corners.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
               && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
    };

    // On a 200 x 100 menu the black line is row and column 0, column 199 and row 99; the faint
    // line lies one pixel inside, and the plain background starts at 2 and ends at 197 and 97.
    // Probes at corners and mid-edges catch a line that is misplaced or too thick.
    const struct
    {
        int x, y;
        juce::Colour want;
    } probes[] {
        { 0, 0, juce::Colours::black },
        { 199, 0, juce::Colours::black },
        { 0, 99, juce::Colours::black },
        { 100, 0, juce::Colours::black },
        { 199, 50, juce::Colours::black },
        { 100, 99, juce::Colours::black },
        { 1, 1, faint },
        { 198, 98, faint },
        { 100, 1, faint },
        { 1, 50, faint },
        { 198, 50, faint },
        { 100, 98, faint },
        { 2, 2, background },
        { 100, 50, background },
        { 197, 97, background },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), p.want))
            << p.x << "," << p.y << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true) << " wanted "
            << p.want.toDisplayString (true);
}
