/*
 * Draws the LED toggle, lit, ratio and key button looks into a recording canvas and checks what
 * was recorded against values worked out in the tests. A typical test builds a Fixture over
 * synthetic assets, sizes a button, opens a canvas with start(), calls the look's draw methods and
 * then reads the recorder's images, glyphs and fills. The sprite that was chosen is identified by
 * comparing the image's centre colour with spriteColour() for the expected name. Table-driven
 * tests build a new Fixture for each case, so draws from one case never count in the next. Two
 * tests go beyond direct drawing: one asks the toggle which points take clicks, the other lets a
 * component paint itself.
 */
#include <gtest/gtest.h>

#include "rack_ui/ButtonLooks.h"
#include "rack_ui/RackFonts.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/SyntheticAssets.h"

namespace
{
    // The caption colour expected when a test sets no textColourId on the button.
    const juce::Colour amber (0xffffc800);

    using render::device;

    // Holds the assets a look draws from and the canvas it draws on. Call start() before g(),
    // because the canvas pointer is null until then.
    struct Fixture
    {
        explicit Fixture (synthetic::Options options = {}) : assets (synthetic::makeStore (std::move (options))) {}

        // Replaces the canvas, so a recorder reference from an earlier call dangles after a second
        // one. The reference returned here is valid as long as the Fixture lives and start() is
        // not called again.
        render::Recorder& start (int w, int h, float scale = 1.0f)
        {
            canvas = std::make_unique<render::Canvas> (w, h, scale);
            return *canvas->recorder;
        }

        juce::Graphics& g() { return *canvas->g; }

        ui::AssetRef assets;
        std::unique_ptr<render::Canvas> canvas;
    };

    // The one image a face look drew, or a failure.
    const render::DrawnImage& onlyImage (const render::Recorder& r)
    {
        // This has to be EXPECT, since ASSERT returns without a value and works only in void
        // functions. The test therefore runs on after a wrong count.
        EXPECT_EQ (r.images.size(), 1u);
        // Static, so that the reference returned for an empty recording stays valid after the
        // function ends; callers can still read its fields once the count has failed.
        static const render::DrawnImage none;
        return r.images.empty() ? none : r.images.front();
    }
}

//==============================================================================
TEST (LedLook, LampFollowsStateInversionAndUnplugging)
{
    // The lamp is lit when on differs from inverted, and dark whenever unplugged. For example,
    // inverted and off is lit, but the same pair with unplugged is dark.
    struct Case
    {
        const char* colour;
        bool inverted, on, unplugged, lit;
    };
    const Case cases[] {
        { "amber", false, false, false, false }, { "amber", false, true, false, true },
        { "amber", true, false, false, true },   { "amber", true, true, false, false },
        { "amber", true, false, true, false },   { "amber", false, true, true, false },
        { "red", false, true, false, true },     { "red", false, false, false, false },
        { "red", false, true, true, false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        LedToggleLookAndFeel look (f.assets, c.inverted, c.colour);

        // The panel sits two levels above the button, so a look that asked only the direct parent
        // would miss the property. It is set to false further down and the lamp must still go
        // dark: its presence counts, not its value.
        juce::Component panel, row;
        LedToggleButton button;
        panel.addChildComponent (row);
        row.addChildComponent (button);
        button.setSize (40, 26);
        button.setToggleState (c.on, juce::dontSendNotification);

        // The property counts on any component above the button.
        if (c.unplugged)
            panel.getProperties().set (rackUnpluggedId(), false);

        auto& r = f.start (40, 26);
        look.drawToggleButton (f.g(), button, false, false);

        const auto sprite = juce::String ("led.") + c.colour + (c.lit ? ".on" : ".off");
        const auto& lamp = onlyImage (r);
        EXPECT_EQ (lamp.centre, synthetic::spriteColour (sprite)) << sprite;
        // The 14 px lamp at x 7..21, centred: its 26 px sprite starts 6 px up and left.
        EXPECT_TRUE (render::near (lamp.destination, { 1.0f, 0.0f, 26.0f, 26.0f })) << lamp.destination.toString();
        EXPECT_TRUE (r.glyphs.empty());
    }
}

TEST (LedLook, LampIsCentredWithAWholePixelOffset)
{
    // The gap above the lamp is (height - 14) / 2 in whole pixels: 27 gives 6 rather than 6.5, and
    // 33 gives 9. At height 10 the lamp is taller than the button and the gap is -2, so the sprite
    // starts at -8.
    for (const auto height : { 26, 27, 14, 10, 33 })
    {
        Fixture f;
        LedToggleLookAndFeel look (f.assets, false, "amber");
        LedToggleButton button;
        button.setSize (60, height);

        // The canvas stays 40 px high for all heights; the button's own height is what must place
        // the lamp.
        auto& r = f.start (60, 40);
        look.drawToggleButton (f.g(), button, false, false);

        // Integer division comes before the cast. Casting first would keep the half pixel at
        // heights 27 and 33.
        const auto top = (float) ((height - 14) / 2);
        EXPECT_TRUE (render::near (onlyImage (r).destination, { 1.0f, top - 6.0f, 26.0f, 26.0f })) << height;
    }
}

TEST (LedLook, CaptionRightOfTheLamp)
{
    struct Case
    {
        int width;
        bool highlighted;
        bool colourGiven;
    };
    // The caption area starts at x 29 and ends 6 px before the right edge, so it is width - 35
    // wide: 85 px at 120, 55 px at 90 and nothing at 35.
    const Case cases[] {
        { 120, false, false }, { 120, true, false }, { 90, false, true }, { 90, true, true }, { 35, false, false }
    };

    for (const auto& c : cases)
    {
        Fixture f;
        LedToggleLookAndFeel look (f.assets, false, "amber");
        LedToggleButton button ("SC Listen");
        button.setSize (c.width, 26);

        // Its alpha of 0x40 must not reach the glyphs: the look keeps the red, green and blue but
        // sets its own alpha, 217 or 255 when highlighted.
        const juce::Colour given (0x401a1a1a);

        if (c.colourGiven)
            button.setColour (juce::ToggleButton::textColourId, given);

        auto& r = f.start (c.width, 26);
        look.drawToggleButton (f.g(), button, c.highlighted, false);

        // The cast picks the withAlpha overload that takes 0 to 255; the float one takes 0 to 1.
        const auto colour = (c.colourGiven ? given : amber).withAlpha ((juce::uint8) (c.highlighted ? 255 : 217));
        const auto want = render::expectedText ("SC Listen", makeRackFont (10.0f, 1.0f, 0.18f), colour,
                                                { 29.0f, 0.0f, (float) juce::jmax (0, c.width - 35), 26.0f },
                                                juce::Justification::centredLeft);
        EXPECT_TRUE (render::sameGlyphs (r.glyphs, want)) << c.width << " " << c.highlighted;

        // Two empty glyph lists would also compare equal, so where there is room for a caption the
        // test makes sure that something was drawn.
        if (c.width > 35)
        {
            EXPECT_FALSE (r.glyphs.empty());
        }
    }

    // An empty caption draws only the lamp, and the down flag changes nothing.
    Fixture f;
    LedToggleLookAndFeel look (f.assets, false, "amber");
    LedToggleButton button;
    button.setSize (120, 26);
    auto& r = f.start (120, 26);
    look.drawToggleButton (f.g(), button, true, true);
    EXPECT_EQ (r.sequence, "I");
}

TEST (LedToggleButton, TakesClicksOnlyOnItsBand)
{
    struct Case
    {
        int w, h, x, y;
        bool hit;
    };
    // The band leaves out 6 px at each side and is at most 16 px high, centred with the offset
    // rounded down. At 40 x 26 it covers x 6 to 33 and y 5 to 20. At height 17 the offset is 0, so
    // y 16 misses. At width 13 only x 6 is left, and at 12 or less nothing can be hit.
    const Case cases[] {
        { 40, 26, 6, 5, true },    { 40, 26, 33, 20, true },  { 40, 26, 20, 12, true },
        { 40, 26, 5, 12, false },  { 40, 26, 34, 12, false }, { 40, 26, 20, 4, false },
        { 40, 26, 20, 21, false }, { 40, 10, 20, 0, true },   { 40, 10, 20, 9, true },   // 10 px high: its full height
        { 40, 17, 20, 0, true },   { 40, 17, 20, 15, true },  { 40, 17, 20, 16, false },
        { 13, 26, 6, 12, true },   { 12, 26, 6, 12, false },  { 10, 26, 6, 12, false },
    };

    for (const auto& c : cases)
    {
        LedToggleButton button;
        button.setSize (c.w, c.h);
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hit) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
    }

    // A click outside the band goes to the panel underneath.
    juce::Component panel;
    LedToggleButton button;
    panel.setSize (100, 100);
    // JUCE components start out invisible, and getComponentAt finds nothing in an invisible one.
    panel.setVisible (true);
    panel.addAndMakeVisible (button);
    button.setBounds (10, 10, 40, 26);
    // These points are in panel coordinates, with the button at 10,10. 16,15 is the band's first
    // point, 6,5 in the button; 15,15 is one pixel too far left and 30,14 one pixel too high.
    EXPECT_EQ (panel.getComponentAt (16, 15), &button);
    EXPECT_EQ (panel.getComponentAt (15, 15), &panel);
    EXPECT_EQ (panel.getComponentAt (30, 14), &panel);
}

//==============================================================================
TEST (LitButtonLook, SpriteAndTextFollowTheState)
{
    // Down beats on: a pressed button takes the down sprite, grey text and a 1 px drop whatever
    // its toggle state. Highlighting lightens only the grey text; the dark text of a lit button
    // stays as it is.
    struct Case
    {
        bool on, down, highlighted;
        const char* sprite;
        juce::uint32 text;
        float textY;
    };
    const Case cases[] {
        { false, false, false, "button.lit.off", 0xff6a675f, 0.0f },
        { false, false, true, "button.lit.off", 0xff8a867c, 0.0f },
        { true, false, false, "button.lit.on", 0xff3a1a00, 0.0f },
        { true, false, true, "button.lit.on", 0xff3a1a00, 0.0f },
        { true, true, false, "button.lit.down", 0xff6a675f, 1.0f },
        { true, true, true, "button.lit.down", 0xff8a867c, 1.0f },
        { false, true, false, "button.lit.down", 0xff6a675f, 1.0f },
    };

    // 134 is the sprite's full width and 67 half of it. At 67 the face shrinks to 67 x 15, while
    // the caption keeps its font size and is still centred in the full 30 px height.
    for (const auto width : { 134, 67 })
    {
        for (const auto& c : cases)
        {
            Fixture f;
            LitButtonLookAndFeel look (f.assets);
            juce::TextButton button ("Vol Match");
            button.setSize (width, 30);
            button.setToggleState (c.on, juce::dontSendNotification);

            auto& r = f.start (width, 30);
            look.drawButtonBackground (f.g(), button, juce::Colours::red, c.highlighted, c.down);
            look.drawButtonText (f.g(), button, c.highlighted, c.down);

            const auto scale = (float) width / 134.0f;
            EXPECT_EQ (onlyImage (r).centre, synthetic::spriteColour (c.sprite)) << c.sprite;
            EXPECT_TRUE (render::near (onlyImage (r).destination, { 0.0f, 0.0f, 134.0f * scale, 30.0f * scale }));

            const auto want = render::expectedText ("Vol Match", makeRackFont (10.5f, 1.0f, 0.14f),
                                                    juce::Colour (c.text), { 0.0f, c.textY, (float) width, 30.0f },
                                                    juce::Justification::centred);
            EXPECT_TRUE (render::sameGlyphs (r.glyphs, want)) << c.sprite << " " << c.highlighted;
        }
    }
}

TEST (RatioButtonLook, NarrowOrWideAndLitUnlessUnplugged)
{
    // The sprite is chosen in the order down, then unplugged, then on: a button that is all three
    // shows the down face, and one that is on but unplugged shows the off face. The glow and
    // bright text need on without the other two. Highlighting lightens the text only when it is
    // grey.
    struct Case
    {
        int width;
        bool on, down, highlighted, unplugged;
        const char* sprite;
        bool glow;
        juce::uint32 text;
    };
    // The widths 49 and 50 mark the switch from the narrow to the wide sprite.
    const Case cases[] {
        { 31, false, false, false, false, "button.selector.off", false, 0xffa09b91 },
        { 31, false, false, true, false, "button.selector.off", false, 0xffc4bfb4 },
        { 49, true, false, false, false, "button.selector.on", true, 0xfffff4e6 },
        { 50, true, false, false, false, "button.selector.wide.on", true, 0xfffff4e6 },
        { 62, true, false, true, false, "button.selector.wide.on", true, 0xfffff4e6 },
        { 62, true, true, false, false, "button.selector.wide.down", false, 0xffa09b91 },
        { 31, false, true, true, false, "button.selector.down", false, 0xffc4bfb4 },
        { 31, true, false, false, true, "button.selector.off", false, 0xffa09b91 },
        { 62, true, false, true, true, "button.selector.wide.off", false, 0xffc4bfb4 },
        { 36, true, true, false, true, "button.selector.down", false, 0xffa09b91 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        RatioButtonLookAndFeel look (f.assets);

        juce::Component panel;
        juce::TextButton button ("4:1");
        panel.addChildComponent (button);
        button.setSize (c.width, 24);
        button.setToggleState (c.on, juce::dontSendNotification);

        // The direct parent carries the property here; with it set, a button that is on must look
        // like one that is off.
        if (c.unplugged)
            panel.getProperties().set (rackUnpluggedId(), true);

        auto& r = f.start (c.width, 24);
        look.drawButtonBackground (f.g(), button, juce::Colours::red, c.highlighted, c.down);
        look.drawButtonText (f.g(), button, c.highlighted, c.down);

        const auto wide = juce::String (c.sprite).contains ("wide");
        // The face is scaled by width alone, from 31 x 24 for the narrow sprite or 62 x 26 for the
        // wide one. A 50 px button thus gets a face about 21 px high, not the button's 24.
        const auto scale = (float) c.width / (wide ? 62.0f : 31.0f);
        EXPECT_EQ (onlyImage (r).centre, synthetic::spriteColour (c.sprite)) << c.width << " " << c.sprite;
        EXPECT_TRUE (
            render::near (onlyImage (r).destination, { 0.0f, 0.0f, (float) c.width, (wide ? 26.0f : 24.0f) * scale }))
            << c.sprite << " " << onlyImage (r).destination.toString();

        const auto font = makeRackFont (10.0f, 1.0f, 0.0f);
        const auto w = (float) c.width;
        // The glow is the same caption in a half-transparent colour, 1 px lower. It comes first in
        // the expected list because the text is drawn over it.
        auto want = c.glow ? render::expectedText ("4:1", font, juce::Colour (0x80ffdcb4), { 0.0f, 1.0f, w, 24.0f },
                                                   juce::Justification::centred)
                           : std::vector<render::Glyph>();
        const auto text = render::expectedText ("4:1", font, juce::Colour (c.text),
                                                { 0.0f, c.down ? 1.0f : 0.0f, w, 24.0f }, juce::Justification::centred);
        want.insert (want.end(), text.begin(), text.end());
        EXPECT_TRUE (render::sameGlyphs (r.glyphs, want)) << c.width << " " << c.sprite << " unplugged " << c.unplugged;
    }
}

//==============================================================================
namespace
{
    // Shared by the gear and arrow tests. s is the icon's scale about the button's centre;
    // pressing shrinks the icon to 0.94 but leaves the face at full size. The pressed body colour
    // wins over the hover colour.
    struct KeyCase
    {
        bool down, highlighted;
        const char* sprite;
        juce::uint32 body;
        float s;
    };
    const KeyCase keyCases[] {
        { false, false, "button.key.off", 0xff2a2a2c, 1.0f },
        { false, true, "button.key.off", 0xff1a1a1c, 1.0f },
        { true, false, "button.key.down", 0xff1e1e20, 0.94f },
        { true, true, "button.key.down", 0xff1e1e20, 0.94f },
    };

    const juce::Colour iconShadow (0x73000000);
}

TEST (KeyLook, GearKeyShrinksWhenPressedAndDarkensWhenHovered)
{
    for (const auto& c : keyCases)
    {
        Fixture f;
        HeaderKeyLookAndFeel look (f.assets);
        juce::TextButton button ("About");
        button.setSize (26, 26);

        auto& r = f.start (26, 26);
        look.drawButtonBackground (f.g(), button, juce::Colours::red, c.highlighted, c.down);
        look.drawButtonText (f.g(), button, c.highlighted, c.down);

        EXPECT_EQ (r.sequence, "IFFF");   // face, shadow, body, hub; no text
        EXPECT_EQ (onlyImage (r).centre, synthetic::spriteColour (c.sprite));
        EXPECT_TRUE (render::near (onlyImage (r).destination, { 0.0f, 0.0f, 26.0f, 26.0f }));

        // Fills are looked up by colour. One match for each of the three colours, together with
        // the three F in the sequence, accounts for all fills, so the red background argument was
        // never painted.
        const auto shadow = r.fillsIn (iconShadow), body = r.fillsIn (juce::Colour (c.body)),
                   hub = r.fillsIn (juce::Colour (0xff8c8c8a));
        // ASSERT rather than EXPECT, because the code below indexes element 0 of each list.
        ASSERT_EQ (shadow.size(), 1u);
        ASSERT_EQ (body.size(), 1u);
        ASSERT_EQ (hub.size(), 1u);

        // The teeth reach 6.2 s from the centre, straight up and straight down.
        const auto bounds = render::boundsOf (body[0]);
        // 13 is the centre of the 26 px key. Pressed, the reach is 6.2 * 0.94 = 5.828, so the gear
        // runs from about 7.17 to 18.83.
        EXPECT_NEAR (bounds.getY(), 13.0f - 6.2f * c.s, 1.0e-3f);
        EXPECT_NEAR (bounds.getBottom(), 13.0f + 6.2f * c.s, 1.0e-3f);
        // The shadow shrinks with the body, but its 0.8 px drop is the same at both scales.
        EXPECT_TRUE (render::near (render::boundsOf (shadow[0]), bounds.translated (0.0f, 0.8f)));
        EXPECT_TRUE (render::near (render::boundsOf (hub[0]),
                                   { 13.0f - 1.8f * c.s, 13.0f - 1.8f * c.s, 3.6f * c.s, 3.6f * c.s }));

        // Between two teeth the outline is the ring of radius 4.6 s; a tooth fills what lies beyond it.
        const auto& gear = body[0].shape;
        // Up is negative y. The angle 0.5236 is 30 degrees in radians: there a point at radius 5.0
        // must be outside and one at 4.3 inside, which brackets the 4.6 ring. Straight up, 5.8 is
        // still inside a tooth.
        EXPECT_TRUE (gear.contains (13.0f, 13.0f - 5.8f * c.s));
        EXPECT_FALSE (gear.contains (13.0f + 5.0f * c.s * std::sin (0.5236f), 13.0f - 5.0f * c.s * std::cos (0.5236f)));
        EXPECT_TRUE (gear.contains (13.0f + 4.3f * c.s * std::sin (0.5236f), 13.0f - 4.3f * c.s * std::cos (0.5236f)));
    }
}

TEST (KeyLook, ArrowKeysPointTheirWay)
{
    for (const auto pointsLeft : { true, false })
    {
        for (const auto& c : keyCases)
        {
            Fixture f;
            ArrowKeyLookAndFeel look (f.assets, pointsLeft);
            juce::TextButton button ("Next");
            button.setSize (26, 26);

            auto& r = f.start (26, 26);
            look.drawButtonBackground (f.g(), button, juce::Colours::red, c.highlighted, c.down);
            look.drawButtonText (f.g(), button, c.highlighted, c.down);

            EXPECT_EQ (r.sequence, "IFF");   // face, shadow, body; no hub, no text
            EXPECT_EQ (onlyImage (r).centre, synthetic::spriteColour (c.sprite));

            const auto body = r.fillsIn (juce::Colour (c.body));
            ASSERT_EQ (body.size(), 1u);
            const auto s = c.s;
            // The arrow's box is 8 s by 10 s about the centre, the same for both directions, so it
            // cannot show which way the arrow points. The contains() checks below do that.
            EXPECT_TRUE (
                render::near (render::boundsOf (body[0]), { 13.0f - 4.0f * s, 13.0f - 5.0f * s, 8.0f * s, 10.0f * s }));
            ASSERT_EQ (r.fillsIn (iconShadow).size(), 1u);
            EXPECT_TRUE (render::near (render::boundsOf (r.fillsIn (iconShadow)[0]),
                                       render::boundsOf (body[0]).translated (0.0f, 0.8f)));

            // The tip is on the side it points to; the flat back on the other.
            const auto& arrow = body[0].shape;
            // Both probes lie 0.5 s inside the box's left and right edges. At s = 1 a left arrow
            // has its tip probe at x 9.5 and its back probe at 16.5; at y 9 only the back is
            // filled.
            const auto tipX = pointsLeft ? 13.0f - 3.5f * s : 13.0f + 3.5f * s;
            const auto backX = pointsLeft ? 13.0f + 3.5f * s : 13.0f - 3.5f * s;
            EXPECT_TRUE (arrow.contains (tipX, 13.0f)) << pointsLeft;
            EXPECT_FALSE (arrow.contains (tipX, 13.0f - 4.0f * s)) << pointsLeft;
            EXPECT_TRUE (arrow.contains (backX, 13.0f - 4.0f * s)) << pointsLeft;
        }
    }
}

TEST (KeyLook, FaceScaleFollowsTheButtonWidth)
{
    // The scale is the button width divided by the face width, w + 2x: 39 / 26 = 1.5 and 30 / (26
    // + 4) = 1. With x = -13 the face is 0 and with x = -20 it is -14; neither can be divided by
    // usefully, so the scale falls back to 1.
    struct Case
    {
        int x, w, buttonWidth;
        float scale;
    };
    const Case cases[] {
        { 0, 26, 26, 1.0f },   { 0, 26, 39, 1.5f }, { 2, 26, 30, 1.0f },   // face = w + 2x
        { -13, 26, 40, 1.0f },                                             // a face of 0 is drawn at scale 1
        { -20, 26, 40, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Starts from the standard row so that only x and w differ, then builds the store with
        // that row in place.
        auto changed = synthetic::row ("button.key.off");
        changed.x = c.x;
        changed.w = c.w;
        Fixture f (synthetic::withRow (changed));
        HeaderKeyLookAndFeel look (f.assets);
        juce::TextButton button;
        button.setSize (c.buttonWidth, 26);

        // The canvas is larger than any button in the table; the scale must come from the button's
        // width, not from the drawing area.
        auto& r = f.start (60, 60);
        look.drawButtonBackground (f.g(), button, juce::Colours::red, false, false);

        // The sprite's offset is scaled first and then rounded to a whole pixel, while its width
        // and height are scaled without rounding.
        const auto x = std::round ((float) c.x * c.scale);
        EXPECT_TRUE (render::near (onlyImage (r).destination, { x, 0.0f, (float) c.w * c.scale, 26.0f * c.scale }))
            << c.x << " " << c.w << ": " << onlyImage (r).destination.toString();
    }
}

TEST (ButtonLooks, MissingSpritesLeaveTextAndIcons)
{
    synthetic::Options options;
    // None of the buttons below is on, pressed or unplugged, so the looks ask for off sprites, and
    // at 31 px the ratio look asks for the narrow one.
    options.omitted.addArray (
        { "led.amber.on", "led.amber.off", "button.lit.off", "button.selector.off", "button.key.off" });
    Fixture f (options);

    LedToggleLookAndFeel led (f.assets, false, "amber");
    LitButtonLookAndFeel lit (f.assets);
    RatioButtonLookAndFeel ratio (f.assets);
    HeaderKeyLookAndFeel key (f.assets);

    LedToggleButton toggle ("Ext Key");
    toggle.setSize (90, 26);
    juce::TextButton button ("Limiter");
    button.setSize (31, 26);

    auto& r = f.start (90, 30);
    led.drawToggleButton (f.g(), toggle, false, false);
    lit.drawButtonBackground (f.g(), button, {}, false, false);
    lit.drawButtonText (f.g(), button, false, false);
    ratio.drawButtonBackground (f.g(), button, {}, false, false);
    ratio.drawButtonText (f.g(), button, false, false);
    // Only the background call is made for the key, yet its hub is expected below: the gear is
    // drawn together with the face, not by drawButtonText.
    key.drawButtonBackground (f.g(), button, {}, false, false);

    EXPECT_TRUE (r.images.empty());
    // Captions from three looks land in one list, so this shows that some text was drawn, not that
    // each look drew its own.
    EXPECT_FALSE (r.glyphs.empty());
    EXPECT_EQ (r.fillsIn (juce::Colour (0xff8c8c8a)).size(), 1u);
}

TEST (ButtonLooks, ButtonsPaintThroughTheirLook)
{
    // The whole road: a component paints itself with the look it was given.
    Fixture f;
    // Inverted, so the untouched toggle, which is off, must show the lit red lamp. The look is
    // declared before the button and so outlives it, even when the ASSERT below ends the test
    // early.
    LedToggleLookAndFeel look (f.assets, true, "red");
    LedToggleButton button ("SC Listen");
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 90, 26);

    // At scale 2 the 26 px sprite covers 52 device pixels, so the image must be 52 wide and the
    // expected rectangle goes through device().
    auto& r = f.start (90, 26, 2.0f);
    button.paintEntireComponent (f.g(), false);
    ASSERT_EQ (r.images.size(), 1u);
    EXPECT_EQ (r.images[0].centre, synthetic::spriteColour ("led.red.on"));
    EXPECT_EQ (r.images[0].image.getWidth(), 52);   // the full sheet at scale 2
    EXPECT_TRUE (render::near (r.images[0].destination, device ({ 1.0f, 0.0f, 26.0f, 26.0f }, 2.0f)));
    EXPECT_FALSE (r.glyphs.empty());
    // JUCE components do not own their look, so the button lets go of it before the look is
    // destroyed.
    button.setLookAndFeel (nullptr);
}
