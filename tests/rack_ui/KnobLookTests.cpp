/*
 * Draws knobs and faders through their looks onto a recording canvas, then compares the recorded
 * images and fills with places, sizes and colours worked out here. The synthetic sheets give
 * frames and slices known colours, so the colour at an image's centre tells which part of which
 * sheet was used. Expected rectangles are worked out in logical pixels, snapped to the device grid
 * and then turned into device pixels. The later tests cover the slider layout, the value box and
 * the drawing of its label.
 */
#include <gtest/gtest.h>

#include "rack_ui/RackFonts.h"
#include "rack_ui/SliderLooks.h"
#include "tests/helpers/AssertionLog.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/SyntheticAssets.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Colour amber (0xffffc800);
    // Radians, measured clockwise from straight up, so the middle of the range, 0, points to the
    // top.
    constexpr float startAngle = -2.5f, endAngle = 2.5f;

    using render::device;

    // Rounds in device pixels and converts back: 1.5 becomes 2 at scale 1 but stays 1.5 at scale
    // 2. Halves go away from zero, so -0.5 becomes -1.
    float snapped (float v, float scale) { return std::round (v * scale) / scale; }

    struct Knob
    {
        explicit Knob (synthetic::Options options = {}) : assets (synthetic::makeStore (std::move (options))) {}

        // The recorder belongs to the canvas, which the next draw replaces. A reference from an
        // earlier draw is then dead, so copy what is needed before drawing again.
        render::Recorder& draw (juce::Rectangle<int> area, float position, float scale = 1.0f)
        {
            // The 10 px past the right and bottom edges leave room for a sprite larger than its
            // area, such as 80 px drawn in 76.
            canvas = std::make_unique<render::Canvas> (area.getRight() + 10, area.getBottom() + 10, scale);
            look.drawRotarySlider (*canvas->g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                   startAngle, endAngle, slider);
            return *canvas->recorder;
        }

        // Declared before the look because members are built in this order and the look is made
        // from the assets.
        ui::AssetRef assets;
        ModernKnobLookAndFeel look { assets };
        juce::Slider slider;
        std::unique_ptr<render::Canvas> canvas;
    };

    // The expected frame: (frames - 1) x clamp(position), halves away from zero.
    int expectedFrame (float position, int frames)
    {
        // Has to come before the clamp: comparisons with NaN are false, so clamp would hand it
        // back, and turning NaN into an int is undefined.
        if (std::isnan (position))
            return 0;

        // With 128 frames, 0.5 gives 63.5 and so frame 64, while 0.996 gives 126.49 and so frame
        // 126.
        return (int) std::round ((frames - 1) * std::clamp ((double) position, 0.0, 1.0));
    }
}

TEST (KnobLook, FrameFollowsThePositionAcrossTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -0.3 and 1.7 lie outside the range and must land on the first and last frames, and NaN on
    // the first.
    const float positions[] { 0.0f, 1.0f, 0.5f, 0.25f, 0.1f, 0.333f, 0.9f, 0.996f, -0.3f, 1.7f, nan };

    for (const float scale : { 1.0f, 2.0f })
    {
        // One knob draws the whole list of positions, so a frame kept from an earlier position
        // would be noticed.
        Knob knob;

        for (const auto position : positions)
        {
            const auto& r = knob.draw ({ 0, 0, 72, 72 }, position, scale);
            ASSERT_EQ (r.images.size(), 1u) << position;

            const auto k = expectedFrame (position, 128);
            EXPECT_EQ (r.images[0].centre, synthetic::frameColour ("knob.72.strip", k))
                << position << " scale " << scale;
            // One frame of the strip, from the one-times copy or the full sheet.
            EXPECT_EQ (r.images[0].image.getHeight(), (int) (72 * scale));
            EXPECT_EQ (r.images[0].image.getWidth(), (int) (72 * scale));
        }
    }

    // With six frames a position of 0.5 lands on 2.5: away from zero, frame 3.
    auto six = synthetic::row ("knob.72.strip");
    six.frames = 6;
    Knob knob (synthetic::withRow (six));
    const auto& r = knob.draw ({ 0, 0, 72, 72 }, 0.5f);
    ASSERT_EQ (r.images.size(), 1u);
    EXPECT_EQ (r.images[0].centre, synthetic::frameColour ("knob.72.strip", 3));
}

// The cases put the change of strip between 75 and 76 px of the smaller side: 75 x 76 still takes
// the 72 px sprite, 76 x 77 takes the 80 px one. The sprite is drawn at its own size and not
// stretched to the area.
TEST (KnobLook, SpriteSizeFollowsTheSmallerSideAndItsCornerIsSnapped)
{
    struct Case
    {
        juce::Rectangle<int> area;
        float scale;
        int size;
    };
    const Case cases[] {
        { { 0, 0, 75, 75 }, 1.0f, 72 },                                      // corner at 1.5: 2
        { { 0, 0, 75, 75 }, 2.0f, 72 },                                      // on half pixels
        { { 0, 0, 76, 76 }, 1.0f, 80 },    { { 0, 0, 79, 79 }, 1.0f, 80 },   // -0.5 goes to -1, not to 0
        { { 3, 0, 79, 200 }, 1.0f, 80 },                                     // 2.5 goes to 3, not to 2
        { { 0, 0, 76, 77 }, 2.0f, 80 },    { { 1, 2, 75, 76 }, 1.5f, 72 },
        { { 0, 0, 90, 102 }, 1.0f, 80 },   // larger areas still draw 80 px
        { { 10, 4, 300, 260 }, 1.0f, 80 },
    };

    for (const auto& c : cases)
    {
        Knob knob;
        const auto& r = knob.draw (c.area, 0.0f, c.scale);
        ASSERT_EQ (r.images.size(), 1u);

        const auto strip = c.size == 72 ? "knob.72.strip" : "knob.80.strip";
        // Position 0 picks frame 0, whose colour here serves to tell the two strips apart.
        EXPECT_EQ (r.images[0].centre, synthetic::frameColour (strip, 0));

        const auto cx = (float) c.area.getWidth() * 0.5f + (float) c.area.getX();
        const auto cy = (float) c.area.getHeight() * 0.5f + (float) c.area.getY();
        const auto half = (float) c.size / 2.0f;
        // The corner is snapped but the size is not. For the area at 1, 2 with scale 1.5 the left
        // edge is 38.5 - 36 = 2.5, which is 3.75 device pixels and goes to 4.
        const juce::Rectangle<float> want (snapped (cx - half, c.scale), snapped (cy - half, c.scale), (float) c.size,
                                           (float) c.size);

        EXPECT_TRUE (render::near (r.images[0].destination, device (want, c.scale)))
            << c.area.toString() << " scale " << c.scale << ": " << r.images[0].destination.toString() << " wanted "
            << device (want, c.scale).toString();
    }
}

TEST (KnobLook, ElevenTicksUnderTheSprite)
{
    struct Case
    {
        juce::Rectangle<int> area;
        // Sprite size over 72. The tick radii below are those of a 72 px knob and grow by this
        // factor.
        float k;
        bool colourGiven;
    };
    const Case cases[] {
        { { 0, 0, 75, 75 }, 1.0f, false },
        { { 0, 0, 76, 90 }, 80.0f / 72.0f, false },
        { { 5, 7, 200, 200 }, 80.0f / 72.0f, true },
    };

    for (const auto& c : cases)
    {
        Knob knob;

        // Its own red, green and blue, but never its alpha.
        const juce::Colour given (0x801a2b3c);

        if (c.colourGiven)
            knob.slider.setColour (juce::Slider::rotarySliderOutlineColourId, given);

        const auto& r = knob.draw (c.area, 0.3f);
        // Eleven fills and then one image: the order matters, as ticks drawn after the sprite
        // would lie on top of it.
        EXPECT_EQ (r.sequence, "FFFFFFFFFFFI");
        ASSERT_EQ (r.fills.size(), 11u);

        const auto cx = c.area.toFloat().getCentreX(), cy = c.area.toFloat().getCentreY();
        // The given colour has alpha 0x80, which must not survive: the check below replaces it
        // with the tick's own alpha.
        const auto rgb = c.colourGiven ? given : amber;

        for (int i = 0; i <= 10; ++i)
        {
            const auto major = i == 0 || i == 5 || i == 10;
            // Neighbouring ticks are 0.5 radians apart, from -2.5 at tick 0 through 0 at tick 5 to
            // 2.5 at tick 10.
            const auto angle = startAngle + (endAngle - startAngle) * (float) i / 10.0f;
            // Major and minor ticks share the middle radius 30. Major ones reach 3 to either side
            // of it, minor ones 2, before scaling.
            const auto inner = (major ? 27.0f : 28.0f) * c.k, outer = (major ? 33.0f : 32.0f) * c.k;
            const juce::Line<float> line (cx + std::sin (angle) * inner, cy - std::cos (angle) * inner,
                                          cx + std::sin (angle) * outer, cy - std::cos (angle) * outer);
            juce::Path reference;
            // The segment is built as a filled shape with a thickness, so its bounds also show a
            // tick that is too thick or too thin.
            reference.addLineSegment (line, major ? 1.4f : 0.9f);

            const auto& tick = r.fills[(size_t) i];
            EXPECT_TRUE (render::near (render::boundsOf (tick), reference.getBounds(), 1.0e-3f))
                << "tick " << i << " " << render::boundsOf (tick).toString() << " wanted "
                << reference.getBounds().toString();
            EXPECT_EQ (tick.fill.colour, rgb.withAlpha ((juce::uint8) (major ? 255 : 166))) << "tick " << i;
        }
    }

    // The major ticks of an 80 px knob reach from 30 to 36.67.
    Knob knob;
    const auto& r = knob.draw ({ 0, 0, 76, 76 }, 0.0f);
    const auto& middle = render::boundsOf (r.fills[5]);   // straight up at angle 0
    // y grows downwards, so the inner end of the top tick is the bottom of its bounds, measured
    // from the centre at 38.
    EXPECT_NEAR (38.0f - middle.getBottom(), 30.0f, 1.0e-3f);
    EXPECT_NEAR (38.0f - middle.getY(), 80.0f / 72.0f * 33.0f, 1.0e-3f);
}

TEST (KnobLook, MissingStripLeavesTheTicks)
{
    // One strip is left out and the other is set to fail. Sizes 72 and 80 pick one each, so both
    // ways of lacking a strip are drawn.
    synthetic::Options options;
    options.omitted.add ("knob.72.strip");
    options.failing.add ("knob.80.strip");

    for (const auto size : { 72, 80 })
    {
        // The knob takes its own copy of the options, so both entries are still there for the
        // second size.
        Knob knob (options);
        const auto& r = knob.draw ({ 0, 0, size, size }, 0.5f);
        EXPECT_TRUE (r.images.empty()) << size;
        EXPECT_EQ (r.fills.size(), 11u) << size;
    }
}

TEST (KnobLook, StateOfTheSliderDoesNotShow)
{
    Knob knob;
    // The centre colour is copied out, as the second draw throws away the canvas that recorded it.
    const auto enabled = knob.draw ({ 0, 0, 80, 80 }, 0.7f, 2.0f).images.at (0).centre;
    knob.slider.setEnabled (false);
    const auto disabled = knob.draw ({ 0, 0, 80, 80 }, 0.7f, 2.0f).images.at (0).centre;
    EXPECT_EQ (enabled, disabled);
    // 127 x 0.7 is 88.9, so frame 89. This also rules out that both draws agree on a wrong frame.
    EXPECT_EQ (enabled, synthetic::frameColour ("knob.80.strip", expectedFrame (0.7f, 128)));
}

//==============================================================================
namespace
{
    const juce::Colour trackLeft (0xff102030), trackMiddle (0xff405060), trackRight (0xff708090);

    // A track whose two 8 px ends differ from its middle, so each slice is known by its colour.
    void paintTrack (juce::Image& sheet, const ManifestRow&)
    {
        const auto w = sheet.getWidth(), h = sheet.getHeight();
        // The whole sheet is filled first and the ends are painted over it. The sheet has two
        // pixels per logical pixel, so 16 px here are the 8 px ends.
        sheet.clear ({ 0, 0, w, h }, trackMiddle);
        sheet.clear ({ 0, 0, 16, h }, trackLeft);
        sheet.clear ({ w - 16, 0, 16, h }, trackRight);
    }

    synthetic::Options faderOptions()
    {
        synthetic::Options options;
        options.painters["fader.track"] = paintTrack;
        return options;
    }

    struct Fader
    {
        explicit Fader (synthetic::Options options = faderOptions())
            : assets (synthetic::makeStore (std::move (options)))
        {
        }

        render::Recorder& draw (juce::Rectangle<int> area, float position, float scale = 1.0f)
        {
            // Leaves more room on the right than the knob does, as track and cap reach 19 px past
            // the area.
            canvas = std::make_unique<render::Canvas> (area.getRight() + 40, area.getBottom() + 20, scale);
            // The style passed says vertical while the slider itself is horizontal. The tests
            // expect a horizontal track, so the look must not take its direction from this
            // argument.
            look.drawLinearSlider (*canvas->g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                   (float) area.getX(), (float) area.getRight(), juce::Slider::LinearVertical, slider);
            return *canvas->recorder;
        }

        ui::AssetRef assets;
        FyxSliderLookAndFeel look { assets };
        juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
        std::unique_ptr<render::Canvas> canvas;
    };
}

// The track spans the area plus 19 px at both ends, which undoes the inset a slider layout makes
// for the thumb: an area from 19 to 201 gives a track from 0 to 220.
TEST (FaderLook, TrackInThreeSlices)
{
    struct Case
    {
        juce::Rectangle<int> area;
        float scale;
    };
    const Case cases[] {
        { { 19, 0, 182, 40 }, 1.0f }, { { 19, 0, 182, 40 }, 2.0f },
        { { 19, 0, 182, 45 }, 1.0f },   // top at 16.5 goes to 17
        { { 19, 0, 182, 45 }, 2.0f },   // and stays on the half pixel
        { { 25, 3, 100, 40 }, 1.5f },
    };

    for (const auto& c : cases)
    {
        Fader fader;
        const auto& r = fader.draw (c.area, (float) c.area.getX(), c.scale);
        // Must stop the test on a mismatch, since the loop below indexes the first three images.
        ASSERT_EQ (r.images.size(), 4u) << c.area.toString();   // three slices and the cap

        const auto s = c.scale;
        const auto cy = (float) c.area.getHeight() * 0.5f + (float) c.area.getY();
        const auto left = snapped ((float) c.area.getX() - 19.0f, s);
        // Both outer edges are snapped separately and the middle slice takes what is left between
        // the ends, so the three slices meet without a gap.
        const auto right = snapped ((float) c.area.getRight() + 19.0f, s);
        // For the area at 25, 3 with scale 1.5 the centre is 23, so the top is 17 or 25.5 device
        // pixels, which goes to 26.
        const auto top = snapped (cy - 6.0f, s);
        // Above one device pixel per logical pixel the full sheet is sliced, else its one-times copy.
        const auto sheetWidth = s > 1.0f ? 264 : 132;
        // 16 px of the 264 px sheet or 8 px of the 132 px copy. The middle slice is then 232 or
        // 116 px wide.
        const auto capPx = 8 * sheetWidth / 132;

        // The ends stay 8 logical px wide whatever the track's length, and only the middle is
        // stretched: 204 px of a 220 px track.
        const struct
        {
            juce::Rectangle<float> where;
            juce::Colour colour;
            int width;
        } slices[] {
            { { left, top, 8.0f, 12.0f }, trackLeft, capPx },
            { { left + 8.0f, top, right - left - 16.0f, 12.0f }, trackMiddle, sheetWidth - 2 * capPx },
            { { right - 8.0f, top, 8.0f, 12.0f }, trackRight, capPx },
        };

        for (int i = 0; i < 3; ++i)
        {
            const auto& drawn = r.images[(size_t) i];
            EXPECT_EQ (drawn.centre, slices[i].colour) << "slice " << i;
            EXPECT_EQ (drawn.image.getWidth(), slices[i].width) << "slice " << i;
            EXPECT_TRUE (render::near (drawn.destination, device (slices[i].where, s)))
                << c.area.toString() << " scale " << s << " slice " << i << ": " << drawn.destination.toString()
                << " wanted " << device (slices[i].where, s).toString();
        }
    }
}

TEST (FaderLook, ShortTracksAreOneStretchedImage)
{
    // A track narrower than 17 px.
    {
        Fader fader;
        // A width of -25 puts the right edge at -6. With 19 px added at both ends the track runs
        // from 0 to 13.
        const auto& r = fader.draw ({ 19, 0, -25, 40 }, 19.0f);
        ASSERT_EQ (r.images.size(), 2u);
        // The whole 132 px sheet is squeezed into those 13 px instead of being cut.
        EXPECT_EQ (r.images[0].image.getWidth(), 132);
        EXPECT_TRUE (render::near (r.images[0].destination, { 0.0f, 14.0f, 13.0f, 12.0f }))
            << r.images[0].destination.toString();
    }

    // A track image no wider than its two 8 px ends.
    auto narrow = synthetic::row ("fader.track");
    // Two 8 px ends use up the 16 px, which leaves no middle to stretch, so the image is drawn
    // whole across 220 px.
    narrow.w = 16;

    for (const float scale : { 1.0f, 2.0f })
    {
        Fader fader (synthetic::withRow (narrow));
        const auto& r = fader.draw ({ 19, 0, 182, 40 }, 19.0f, scale);
        ASSERT_EQ (r.images.size(), 2u);
        EXPECT_EQ (r.images[0].image.getWidth(), (int) (16 * scale));
        EXPECT_TRUE (render::near (r.images[0].destination, device ({ 0.0f, 14.0f, 220.0f, 12.0f }, scale)));
    }
}

// The bar runs from x = 6 to the slider position and is drawn only when longer than half a pixel:
// 6.5 gives a length of 0.5 and no bar, 6.6 gives 0.6 and a bar. Position 3 lies before the start
// and also gives none.
TEST (FaderLook, ValueBarAndCap)
{
    struct Case
    {
        float position;
        bool bar;
    };
    const Case cases[] { { 100.0f, true }, { 6.5f, false }, { 6.6f, true },
                         { 19.0f, true },  { 3.0f, false }, { 201.0f, true } };

    for (const auto& c : cases)
    {
        Fader fader;
        const auto& r = fader.draw ({ 19, 0, 182, 40 }, c.position);

        const auto start = 6.0f, v = c.position - start, cy = 20.0f;
        // Glow and bar have the same red, green and blue and differ in alpha, so they are told
        // apart by the full colour. The glow is 4 px high, the bar 2 px.
        const auto glow = r.fillsIn (amber.withAlpha ((juce::uint8) 56));
        const auto bar = r.fillsIn (amber);

        if (c.bar)
        {
            ASSERT_EQ (glow.size(), 1u) << c.position;
            ASSERT_EQ (bar.size(), 1u) << c.position;
            EXPECT_TRUE (render::near (render::boundsOf (glow[0]), { start, cy - 2.0f, v, 4.0f }, 1.0e-3f));
            EXPECT_TRUE (render::near (render::boundsOf (bar[0]), { start, cy - 1.0f, v, 2.0f }, 1.0e-3f));
        }
        else
        {
            EXPECT_TRUE (glow.empty()) << c.position;
            EXPECT_TRUE (bar.empty()) << c.position;
        }

        // The cap is last, centred on the value: its half-width is the thumb radius.
        ASSERT_FALSE (r.images.empty());
        const auto& cap = r.images.back();
        EXPECT_EQ (cap.centre, synthetic::spriteColour ("fader.cap"));
        // The left edge goes to a whole pixel, halves away from zero: position 6.5 gives -12.5 and
        // so -13, while 6.6 gives -12.4 and so -12.
        EXPECT_TRUE (render::near (cap.destination, { std::round (c.position - 19.0f), cy - 20.0f, 38.0f, 40.0f }))
            << c.position << ": " << cap.destination.toString();
        // Nothing may be drawn after the cap, or the bar would cover it.
        EXPECT_EQ (r.sequence.getLastCharacter(), 'I');
    }
}

TEST (FaderLook, MissingTrackStillShowsBarAndCap)
{
    auto options = faderOptions();
    // The track is the one sprite left out. The bar is a plain fill and the cap has its own
    // sprite, so neither depends on it.
    options.omitted.add ("fader.track");
    Fader fader (options);

    const auto& r = fader.draw ({ 19, 0, 182, 40 }, 120.0f);
    ASSERT_EQ (r.images.size(), 1u);
    EXPECT_EQ (r.images[0].centre, synthetic::spriteColour ("fader.cap"));
    EXPECT_EQ (r.fillsIn (amber).size(), 1u);
}

//==============================================================================
TEST (SliderLayout, GapsBelowAndRightOfTheSlider)
{
    const ui::AssetRef assets { synthetic::makeStore() };
    ModernKnobLookAndFeel knob (assets);
    FyxSliderLookAndFeel fader (assets);

    // A box below costs 4 px besides its height: 102 - 18 - 4 = 80 for the knob, 40 - 20 - 4 = 16
    // for the fader. A box to the right of a fader costs 14 px: 220 - 60 - 14 - 2 x 19 = 108. The
    // other places in the list have no gap.
    struct Case
    {
        const char* what;
        juce::LookAndFeel_V4* look;
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition box;
        juce::Rectangle<int> bounds;
        // In the tiny case 100 - 60 - 14 - 38 would be -12, and the width must stop at 0.
        juce::Rectangle<int> slider, text;
    };

    // JUCE's own layout: the box takes its size from the edge it sits on, and a
    // horizontal slider is inset by the thumb radius at both ends (19 for the fader).
    const Case cases[] {
        { "knob, box below",
          &knob,
          juce::Slider::RotaryHorizontalVerticalDrag,
          juce::Slider::TextBoxBelow,
          { 0, 0, 90, 102 },
          { 0, 0, 90, 80 },
          { 14, 84, 62, 18 } },
        { "knob, box above",
          &knob,
          juce::Slider::RotaryHorizontalVerticalDrag,
          juce::Slider::TextBoxAbove,
          { 0, 0, 90, 102 },
          { 0, 18, 90, 84 },
          { 14, 0, 62, 18 } },
        { "knob, box right",
          &knob,
          juce::Slider::RotaryHorizontalVerticalDrag,
          juce::Slider::TextBoxRight,
          { 0, 0, 120, 80 },
          { 0, 0, 58, 80 },
          { 58, 31, 62, 18 } },
        { "fader, box right",
          &fader,
          juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxRight,
          { 0, 0, 220, 40 },
          { 19, 0, 108, 40 },
          { 160, 10, 60, 20 } },
        { "fader, box left",
          &fader,
          juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxLeft,
          { 0, 0, 220, 40 },
          { 79, 0, 122, 40 },
          { 0, 10, 60, 20 } },
        { "fader, box below",
          &fader,
          juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxBelow,
          { 0, 0, 220, 40 },
          { 19, 0, 182, 16 },
          { 80, 20, 60, 20 } },
        { "fader, tiny, box right",
          &fader,
          juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxRight,
          { 0, 0, 100, 40 },
          { 19, 0, 0, 40 },
          { 40, 10, 60, 20 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, c.box);
        const auto faderBox = c.look == &fader;
        slider.setTextBoxStyle (c.box, false, faderBox ? 60 : 62, faderBox ? 20 : 18);
        slider.setBounds (c.bounds);

        // The look is asked directly and is not set on the slider, which here supplies just its
        // style, box and bounds.
        const auto layout = c.look->getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.slider) << c.what << ": " << layout.sliderBounds.toString();
        EXPECT_EQ (layout.textBoxBounds, c.text) << c.what << ": " << layout.textBoxBounds.toString();
    }

    juce::Slider any;
    EXPECT_EQ (fader.getSliderThumbRadius (any), 19);
}

TEST (SliderLayout, ValueBoxIsAnAmberDisplay)
{
    const ui::AssetRef assets { synthetic::makeStore() };
    ModernKnobLookAndFeel look (assets);

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The slider has its value box made by its look, so the look must be set before the box is
    // examined.
    slider.setLookAndFeel (&look);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 18);

    juce::Label* box = nullptr;

    // The slider offers no direct access to its value box, so it is looked for among the children.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);

    const auto font = box->getFont();
    EXPECT_EQ (font, makeMonoFont (12.0f));
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);

    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] {
        { juce::Label::textColourId, 0xffffb347 },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::Label::outlineColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xffffb347 },
        { juce::TextEditor::backgroundColourId, 0xff0b0702 },
        { juce::TextEditor::highlightColourId, 0x59ffb347 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x80ffb347 },
        { juce::CaretComponent::caretColourId, 0xffffb347 },
    };

    for (const auto& c : colours)
    {
        // findColour falls back to the look when the label has no colour of its own, so this check
        // is what proves that the colour was set on the box itself.
        EXPECT_TRUE (box->isColourSpecified (c.id)) << std::hex << c.id;
        EXPECT_EQ (box->findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
    }

    // Detaches the look while it is still alive, as the slider does not own it.
    slider.setLookAndFeel (nullptr);
}

namespace
{
    // Pixels of a label drawn by the look, or of the reference drawing.
    template <typename Draw>
    juce::Image renderInto (int w, int h, Draw&& draw)
    {
        // Starts out fully transparent, so that an alpha other than zero means something was
        // painted.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Walks the size of the first image, so both must have the same size, as they do here with
        // 62 x 18.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Guards comparisons against passing because both images are blank.
    bool anyPainted (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }
}

TEST (SliderLayout, ValueLabelDrawsAsADisplay)
{
    const ui::AssetRef assets { synthetic::makeStore() };
    ModernKnobLookAndFeel look (assets);

    juce::Component panel;
    juce::Slider slider;
    juce::Label label;
    // The label sits in a slider and the slider in a panel. The look has to recognise a slider's
    // label from this nesting, and the unplugged mark set below on the panel has to reach a label
    // two levels down.
    panel.addAndMakeVisible (slider);
    slider.addAndMakeVisible (label);
    label.setBounds (0, 0, 62, 18);
    label.setText ("-12.5 dB", juce::dontSendNotification);
    label.setFont (makeMonoFont (12.0f));

    const auto lcd = [&] (bool lit) {
        return renderInto (62, 18, [&] (juce::Graphics& g) {
            drawLcdText (g, { 0.0f, 0.0f, 62.0f, 18.0f }, "-12.5 dB", makeMonoFont (12.0f),
                         juce::Justification::centred, lit);
        });
    };
    // Draws afresh on each call, so it picks up changes made to the panel since the last one.
    const auto drawn = [&] { return renderInto (62, 18, [&] (juce::Graphics& g) { look.drawLabel (g, label); }); };

    EXPECT_TRUE (samePixels (drawn(), lcd (true)));

    // Lifted out of the rack: the display without its text.
    panel.getProperties().set (rackUnpluggedId(), true);
    EXPECT_TRUE (samePixels (drawn(), lcd (false)));
    // Shows that the lit and unlit references differ, without which the two comparisons above
    // would prove little.
    EXPECT_FALSE (samePixels (lcd (true), lcd (false)));
    clearRackUnplugged (panel);

    // While the value is typed in only the dark rounded window is drawn.
    label.setEditable (true);
    {
        // The label is on no screen, so JUCE asserts when the editor asks for the keyboard.
        const testhelpers::ExpectedAssertions offScreen;
        label.showEditor();
    }
    ASSERT_TRUE (label.isBeingEdited());
    {
        // A recorder is used here instead of pixels, as it shows that no text was drawn under the
        // editor and that the window is a single fill.
        render::Canvas c (62, 18);
        look.drawLabel (*c.g, label);
        EXPECT_TRUE (c.recorder->glyphs.empty());
        ASSERT_EQ (c.recorder->fills.size(), 1u);
        EXPECT_EQ (c.recorder->fills[0].fill.colour, juce::Colour (0xff0b0702));
        EXPECT_TRUE (render::near (render::boundsOf (c.recorder->fills[0]), { 0.0f, 0.0f, 62.0f, 18.0f }));
    }
    // Closes the editor and discards what it holds, so that the label is no longer being edited.
    label.hideEditor (true);

    // A label that is not a slider's is drawn the JUCE way.
    juce::Label caption;
    caption.setBounds (0, 0, 62, 18);
    caption.setText ("CAPTION", juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    // An unmodified JUCE look draws the reference. The caption has no parent slider, so both looks
    // must give the same pixels.
    juce::LookAndFeel_V4 plain;
    const auto plainPixels = renderInto (62, 18, [&] (juce::Graphics& g) { plain.drawLabel (g, caption); });
    EXPECT_TRUE (anyPainted (plainPixels));
    EXPECT_TRUE (
        samePixels (renderInto (62, 18, [&] (juce::Graphics& g) { look.drawLabel (g, caption); }), plainPixels));
}
