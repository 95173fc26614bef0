#include <gtest/gtest.h>

#include "rack_ui/RackFonts.h"
#include "rack_ui/RenderedVUMeter.h"
#include "tests/helpers/AssertionLog.h"
#include "tests/helpers/KitTestAccess.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/SyntheticAssets.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    // The printed scale: dB and degrees, linear in between.
    constexpr float scaleDb[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };
    constexpr float scaleDeg[] { -45, -30, -20, -11, 0, 7, 15, 23, 30, 36, 42 };

    // The geometry of the shipped "vu" object.
    const juce::Point<float> pivot (84.9f, 119.75f);
    constexpr float radius = 91.8f;
    const juce::Rectangle<float> face (9.0f, 9.0f, 152.0f, 77.0f);

    const juce::Colour needleColour (0xff1e140c);

    // Counts the repaints a component asks for.
    struct RepaintCounter : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++count;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>&) override
        {
            ++count;
            return true;
        }
        void releaseResources() override {}

        int count = 0;
    };

    struct Meter
    {
        explicit Meter (synthetic::Options options = {}, juce::String faceName = "vu.face.gr")
            : assets (synthetic::makeStore (std::move (options))),
              meter (assets, faceName)
        {
            meter.setSize (170, 95);
        }

        double position() { return KitTestAccess::needle (meter).position; }

        render::Recorder& paint (float scale = 1.0f, std::optional<float> reported = {})
        {
            canvas = std::make_unique<render::Canvas> (meter.getWidth(), meter.getHeight(), scale);
            canvas->recorder->reportedScale = reported;
            meter.paint (*canvas->g);
            return *canvas->recorder;
        }

        ui::AssetRef assets;
        RenderedVUMeter meter;
        std::unique_ptr<render::Canvas> canvas;
    };

    // A point on the needle's line, a fraction of the radius out from the pivot.
    juce::Point<float> alongNeedle (float degrees, float fraction, float s = 1.0f, float shift = 0.0f)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { (pivot.x + std::sin (a) * radius * fraction) * s,
                 (pivot.y - std::cos (a) * radius * fraction) * s + shift };
    }
}

TEST (VuScale, DecibelsToDegrees)
{
    struct Case
    {
        float db, degrees;
    };
    std::vector<Case> cases { { -20, -45 }, { -8.5f, -25 },      { 0, 23 },    { 3, 42 },    { 10, 42 },
                              { -40, -45 }, { notANumber, -45 }, { inf, -45 }, { -inf, -45 } };

    // Every mark, and the middle of every segment.
    for (int i = 0; i < 11; ++i)
    {
        cases.push_back ({ scaleDb[i], scaleDeg[i] });

        if (i > 0)
            cases.push_back ({ (scaleDb[i - 1] + scaleDb[i]) / 2, (scaleDeg[i - 1] + scaleDeg[i]) / 2 });
    }

    for (const auto& c : cases)
        EXPECT_NEAR (vuDbToAngle (c.db), c.degrees, 1.0e-4f) << c.db;
}

TEST (VuMeter, GainReductionSetsTheTarget)
{
    struct Case
    {
        float db;
        double target;
    };
    const Case cases[] { { notANumber, 23 }, { inf, 23 },    { -inf, 23 }, { 6, 23 },   { 0, 23 },
                         { -1, 15 },         { -8.5f, -25 }, { -20, -45 }, { -30, -45 } };

    for (const auto& c : cases)
    {
        Meter m;
        KitTestAccess::needle (m.meter).target = 99.0;
        m.meter.setGainReductionDb (c.db);
        EXPECT_NEAR (KitTestAccess::needle (m.meter).target, c.target, 1.0e-5) << c.db;
    }
}

TEST (VuMeter, FreshMeterRestsAtZero)
{
    Meter m;
    auto& needle = KitTestAccess::needle (m.meter);
    EXPECT_EQ (needle.position, 23.0);
    EXPECT_EQ (needle.target, 23.0);
    EXPECT_EQ (needle.velocity, 0.0);
    EXPECT_EQ (KitTestAccess::lastPaintedAngle (m.meter), 23.0f);

    m.meter.setGainReductionDb (0.0f);
    m.meter.tick (1.0, true);
    EXPECT_EQ (m.position(), 23.0);
}

TEST (VuMeter, StepResponseIsTheSameAtEveryFrameRate)
{
    // The reference: the needle stepped one millisecond at a time.
    Meter reference;
    reference.meter.setGainReductionDb (-20.0f);
    std::vector<double> byStep { reference.position() };

    for (int n = 1; n <= 1000; ++n)
    {
        reference.meter.tick (0.001, false);
        byStep.push_back (reference.position());
    }

    const struct
    {
        const char* name;
        double dt;
    } rates[] { { "60 Hz", 1.0 / 60.0 }, { "144 Hz", 1.0 / 144.0 }, { "1 ms", 0.001 } };

    for (const auto& rate : rates)
    {
        Meter m;
        m.meter.setGainReductionDb (-20.0f);

        double lowest = 23.0, lastOutside = 0.0;
        const auto frames = (int) std::lround (1.0 / rate.dt);

        for (int frame = 1; frame <= frames; ++frame)
        {
            m.meter.tick (rate.dt, true);
            const auto t = frame * rate.dt;
            const auto p = m.position();

            // Whatever the frame length, the needle is where whole milliseconds of motion put it.
            const auto n = (size_t) std::lround (t * 1000.0);
            EXPECT_TRUE (p == byStep[n] || p == byStep[n - 1]) << rate.name << " t " << t;

            lowest = std::min (lowest, p);

            if (std::abs (p + 45.0) > 1.0)
                lastOutside = t;
        }

        // Overshoot to about -45.8 degrees, within a degree of the target from about 0.29 s on.
        EXPECT_NEAR (lowest, -45.8, 0.1) << rate.name;
        EXPECT_GT (lastOutside, 0.27) << rate.name;
        EXPECT_LT (lastOutside, 0.30) << rate.name;
        std::printf ("[vu] %s: lowest %.3f deg, outside 1 deg until %.3f s\n", rate.name, lowest, lastOutside);
    }
}

TEST (VuMeter, RepaintsOnlyWhenAllowedAndMoved)
{
    Meter m;
    auto* counter = new RepaintCounter();
    m.meter.setCachedComponentImage (counter);   // the meter owns it
    m.meter.setVisible (true);
    counter->count = 0;
    m.meter.setGainReductionDb (-20.0f);

    // Half a millisecond is no step at all.
    m.meter.tick (0.0005, true);
    EXPECT_EQ (m.position(), 23.0);
    EXPECT_EQ (counter->count, 0);

    // The next 0.6 ms completes one step, 68 x 182.25 x 1e-6 degrees, and keeps 0.1 ms.
    m.meter.tick (0.0006, true);
    EXPECT_NEAR (m.position(), 23.0 - 68.0 * 182.25 * 1.0e-6, 1.0e-12);
    EXPECT_NEAR (KitTestAccess::needle (m.meter).accumulator, 0.0001, 1.0e-12);
    EXPECT_EQ (counter->count, 1);
    EXPECT_EQ (KitTestAccess::lastPaintedAngle (m.meter), (float) m.position());

    // Large motion without permission never repaints.
    for (int i = 0; i < 10; ++i)
        m.meter.tick (0.02, false);

    EXPECT_LT (m.position(), 0.0);
    EXPECT_EQ (counter->count, 1);

    // The next allowed tick does, even without motion of its own.
    m.meter.tick (0.0, true);
    EXPECT_EQ (counter->count, 2);
    m.meter.tick (0.0, true);
    EXPECT_EQ (counter->count, 2);

    // Settled: moves below 0.01 degrees ask for nothing.
    for (int i = 0; i < 200; ++i)
        m.meter.tick (0.02, true);

    const auto settled = counter->count;
    m.meter.tick (0.02, true);
    EXPECT_EQ (counter->count, settled);
}

TEST (VuMeter, LongGapsCountAsAQuarterSecond)
{
    Meter gap, quarter;
    gap.meter.setGainReductionDb (-20.0f);
    quarter.meter.setGainReductionDb (-20.0f);
    gap.meter.tick (2.0, false);
    quarter.meter.tick (0.25, false);
    EXPECT_EQ (gap.position(), quarter.position());
    EXPECT_NE (gap.position(), 23.0);

    // Steps that do not go forward are ignored.
    const auto before = gap.position();

    for (const double dt : { 0.0, -1.0, (double) notANumber, (double) inf })
        gap.meter.tick (dt, false);

    EXPECT_EQ (gap.position(), before);
}

//==============================================================================
TEST (VuMeter, LayersFollowSizeAndScale)
{
    struct Case
    {
        float reported, used;
    };
    const Case cases[] { { 0.0f, 1.0f }, { -1.0f, 1.0f }, { 12.0f, 8.0f },
                         { 0.3f, 0.5f }, { 2.0f, 2.0f },  { 1.5f, 1.5f } };

    for (const auto& c : cases)
    {
        Meter m;
        {
            // JUCE's strokes assert on a context that reports no positive scale.
            const testhelpers::ExpectedAssertions badScale (c.reported <= 0.0f);
            m.paint (1.0f, c.reported);
        }
        EXPECT_EQ (KitTestAccess::layerScale (m.meter), c.used) << c.reported;

        const auto& base = KitTestAccess::baseLayer (m.meter);
        EXPECT_EQ (base.getWidth(), (int) std::round (170.0f * c.used)) << c.reported;
        EXPECT_EQ (base.getHeight(), (int) std::round (95.0f * c.used)) << c.reported;
        EXPECT_EQ (KitTestAccess::glassLayer (m.meter).getBounds(), base.getBounds());
    }

    // Small scale moves reuse the layers; a move of 0.001 or more, or a new size, rebuilds them.
    Meter m;
    m.paint (1.0f, 2.0f);
    const auto first = KitTestAccess::baseLayer (m.meter);
    m.paint (1.0f, 2.0005f);
    EXPECT_TRUE (KitTestAccess::baseLayer (m.meter) == first);
    m.paint (1.0f, 2.002f);
    const auto second = KitTestAccess::baseLayer (m.meter);
    EXPECT_FALSE (second == first);
    m.meter.setSize (134, 74);
    m.paint (1.0f, 2.002f);
    EXPECT_FALSE (KitTestAccess::baseLayer (m.meter) == second);
    EXPECT_EQ (KitTestAccess::baseLayer (m.meter).getWidth(), 268);
}

TEST (VuMeter, DrawsLayersNeedleAndHood)
{
    for (const auto* faceName : { "vu.face.gr", "vu.face.limiter" })
    {
        Meter m ({}, faceName);
        m.meter.setGainReductionDb (-5.0f);

        for (int i = 0; i < 8; ++i)
            m.meter.tick (0.25, false);
        ASSERT_NEAR (m.position(), -11.0, 0.05);

        const auto& r = m.paint();
        // Base layer, needle shadow and needle, three hood shadows, hood band, hood edge, glass.
        EXPECT_EQ (r.sequence, "IFFFFFFFI");
        ASSERT_EQ (r.images.size(), 2u);

        const auto& base = r.images[0].image;
        EXPECT_TRUE (render::near (r.images[0].destination, { 0.0f, 0.0f, 170.0f, 95.0f }));
        EXPECT_TRUE (render::near (r.images[1].destination, { 0.0f, 0.0f, 170.0f, 95.0f }));
        EXPECT_EQ (base.getPixelAt (2, 2), synthetic::spriteColour ("vu.housing"));
        EXPECT_EQ (base.getPixelAt (85, 40), synthetic::spriteColour (faceName));
        EXPECT_EQ (r.images[1].image.getPixelAt (85, 40), synthetic::spriteColour ("vu.glass"));
        EXPECT_EQ (r.images[1].image.getPixelAt (2, 2).getAlpha(), 0);

        const auto needle = r.fillsIn (needleColour);
        ASSERT_EQ (needle.size(), 1u);
        const auto angle = (float) m.position();
        EXPECT_TRUE (needle[0].shape.contains (alongNeedle (angle, 0.5f)));
        EXPECT_TRUE (needle[0].shape.contains (alongNeedle (angle, 0.99f)));
        EXPECT_FALSE (needle[0].shape.contains (alongNeedle (angle + 3.0f, 0.9f)));
        EXPECT_EQ (r.fillsIn (juce::Colour (0x2e000000)).size(), 1u);
        EXPECT_EQ (r.fillsIn (juce::Colour (0x14000000)).size(), 3u);

        // The hood's curve runs across the face, its apex 2.5 px above its ends.
        const auto edge = r.fillsIn (juce::Colour (0x38ffffff));
        ASSERT_EQ (edge.size(), 1u);
        const auto ends = face.getBottom() - 0.13f * face.getHeight();
        EXPECT_NEAR (render::boundsOf (edge[0]).getX(), face.getX(), 0.6f);
        EXPECT_NEAR (render::boundsOf (edge[0]).getRight(), face.getRight(), 0.6f);
        EXPECT_NEAR (render::boundsOf (edge[0]).getCentreY(), ends - 1.25f, 0.1f);
    }
}

TEST (VuMeter, AFreshMeterShowsTheNeedleAtZero)
{
    Meter m;
    const auto& r = m.paint (2.0f);
    const auto needle = r.fillsIn (needleColour);
    ASSERT_EQ (needle.size(), 1u);
    EXPECT_TRUE (needle[0].shape.contains (alongNeedle (23.0f, 0.8f, 2.0f)));
    EXPECT_FALSE (needle[0].shape.contains (alongNeedle (21.0f, 0.8f, 2.0f)));
}

TEST (VuMeter, NarrowMeterCentresTheDesignFrame)
{
    Meter m;
    m.meter.setSize (134, 74);
    m.meter.setGainReductionDb (-20.0f);
    KitTestAccess::needle (m.meter).reset (0.0f);   // straight up

    const auto s = 134.0f / 170.0f;
    const auto shift = (74.0f - 95.0f * s) / 2.0f;   // up by (95 s - 74) / 2
    const auto& r = m.paint();

    const auto needle = r.fillsIn (needleColour);
    ASSERT_EQ (needle.size(), 1u);
    const auto bounds = render::boundsOf (needle[0]);
    EXPECT_NEAR (bounds.getY(), (pivot.y - radius) * s + shift, 1.0e-3f);
    EXPECT_NEAR (bounds.getBottom(), pivot.y * s + shift, 1.0e-3f);
    EXPECT_NEAR (bounds.getCentreX(), pivot.x * s, 1.0e-3f);

    ASSERT_EQ (r.images.size(), 2u);
    EXPECT_TRUE (render::near (r.images[1].destination, { 0.0f, 0.0f, 134.0f, 74.0f }));
}

TEST (VuMeter, UnpluggedNeedleRestsAndTheFaceDarkens)
{
    // Without the glass on top, so that the face shows.
    synthetic::Options options;
    options.omitted.add ("vu.glass");
    Meter m (options);
    juce::Component panel;
    panel.addAndMakeVisible (m.meter);
    m.meter.setGainReductionDb (-10.0f);
    m.meter.tick (1.0, false);

    m.paint();
    const auto plugged = m.canvas->finish().createCopy();

    panel.getProperties().set (rackUnpluggedId(), true);
    const auto& r = m.paint();

    EXPECT_EQ (r.sequence, "IFFFFFFFFFFI");   // three fills of the face on top of the hood
    const auto needle = r.fillsIn (needleColour);
    ASSERT_EQ (needle.size(), 1u);
    EXPECT_TRUE (needle[0].shape.contains (alongNeedle (-47.0f, 0.8f)));
    EXPECT_FALSE (needle[0].shape.contains (alongNeedle (-30.0f, 0.8f)));

    const auto shade = r.fillsIn (juce::Colour (0xbd15130f));
    ASSERT_EQ (shade.size(), 1u);
    EXPECT_TRUE (render::near (render::boundsOf (shade[0]), face));

    int gradients = 0;

    for (const auto& f : r.fills)
        if (f.fill.isGradient() && render::near (render::boundsOf (f), face))
            ++gradients;

    EXPECT_EQ (gradients, 2);

    const auto unplugged = m.canvas->finish();
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    EXPECT_LT (brightness (unplugged.getPixelAt (40, 30)), brightness (plugged.getPixelAt (40, 30)) / 2);

    // Taking the property away plugs it back in.
    clearRackUnplugged (panel);
    EXPECT_EQ (m.paint().sequence, "IFFFFFFFI");
}

TEST (VuMeter, LayersLandOnWholeDevicePixels)
{
    auto assets = synthetic::makeStore();
    const ui::AssetRef ref (assets);
    juce::Component window;
    juce::Component panel;
    RenderedVUMeter meter (ref, "vu.face.gr");
    window.setBounds (0, 0, 400, 300);
    window.addAndMakeVisible (panel);
    panel.setBounds (3, 2, 300, 200);
    panel.addAndMakeVisible (meter);
    meter.setBounds (4, 5, 170, 95);

    render::Canvas canvas (400, 300, 1.5f);
    window.paintEntireComponent (*canvas.g, false);

    // The meter sits at (7, 7), 10.5 device pixels each way: moved to 11, halves away from zero.
    const auto& images = canvas.recorder->images;
    ASSERT_EQ (images.size(), 2u);

    for (const auto& image : images)
        EXPECT_TRUE (render::near (image.destination, { 11.0f, 11.0f, 255.0f, 143.0f }, 1.0e-3f))
            << image.destination.toString();
}

TEST (VuMeter, MissingSpritesStillShowNeedleAndHood)
{
    synthetic::Options options;
    options.omitted.addArray ({ "vu.housing", "vu.glass", "vu.face.gr" });
    Meter m (options);
    const auto& r = m.paint();
    EXPECT_EQ (r.fillsIn (needleColour).size(), 1u);
    ASSERT_EQ (r.images.size(), 2u);
    EXPECT_EQ (r.images[0].image.getPixelAt (85, 40).getAlpha(), 0);

    // Nothing at all for a meter without a size.
    Meter empty;
    empty.meter.setSize (0, 0);
    const auto& nothing = empty.paint();
    EXPECT_TRUE (nothing.sequence.isEmpty()) << nothing.sequence;
}

//==============================================================================
// Pixel checks at twice the logical resolution, without the glass, against
// colours worked out from the drawing's geometry and the design's colours.
namespace
{
    struct Rendered
    {
        juce::Image image;

        // The device pixel whose centre is nearest to the logical point (scale 2).
        juce::Colour at (float x, float y) const { return image.getPixelAt ((int) (x * 2.0f), (int) (y * 2.0f)); }
    };

    Rendered renderWithoutGlass (std::function<void (RenderedVUMeter&)> setUp, int width = 170, int height = 95,
                                 bool unplugged = false)
    {
        synthetic::Options options;
        options.omitted.add ("vu.glass");
        Meter m (options);
        juce::Component panel;
        panel.addAndMakeVisible (m.meter);
        m.meter.setSize (width, height);
        setUp (m.meter);

        if (unplugged)
            panel.getProperties().set (rackUnpluggedId(), true);

        m.paint (2.0f);
        return { m.canvas->finish().createCopy() };
    }

    // `colour` seen through `layers` passes of black at alpha a.
    juce::Colour darkened (juce::Colour colour, int alpha, int layers = 1)
    {
        const auto keep = std::pow (1.0 - alpha / 255.0, layers);
        return juce::Colour ((juce::uint8) std::lround (colour.getRed() * keep),
                             (juce::uint8) std::lround (colour.getGreen() * keep),
                             (juce::uint8) std::lround (colour.getBlue() * keep));
    }

    // src at alpha a (0..255, fractional) over dst.
    juce::Colour over (juce::Colour src, double alpha, juce::Colour dst)
    {
        const auto mix = [alpha] (int s, int d) {
            return (juce::uint8) std::lround (s * alpha / 255.0 + d * (1.0 - alpha / 255.0));
        };
        return juce::Colour (mix (src.getRed(), dst.getRed()), mix (src.getGreen(), dst.getGreen()),
                             mix (src.getBlue(), dst.getBlue()));
    }

    ::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto d = std::max ({ std::abs (actual.getRed() - expected.getRed()),
                                   std::abs (actual.getGreen() - expected.getGreen()),
                                   std::abs (actual.getBlue() - expected.getBlue()) });

        if (d <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
               << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
    }

    // The hood, from its design: band top N, the curve's height above N at x.
    constexpr float hoodBottom = 86.0f;                      // face bottom L
    constexpr float hoodEnds = hoodBottom - 0.13f * 77.0f;   // N
    float hoodCurveY (float x)
    {
        const float t = (x - 9.0f) / 152.0f;   // the control point sits in the middle
        return hoodEnds - 2.0f * 2.5f * 2.0f * t * (1.0f - t);
    }

    juce::Colour bandColour (float y)
    {
        const float top = hoodEnds - 2.5f;
        const float share = (y - top) / (hoodBottom - top);
        const auto grey = (juce::uint8) std::lround (0x34 + (0x0e - 0x34) * share);
        return juce::Colour (grey, grey, grey);
    }
}

TEST (VuMeter, PixelsOfTheFaceClipTheNeedleShadowAndTheHood)
{
    const auto r = renderWithoutGlass ([] (RenderedVUMeter& meter) { KitTestAccess::needle (meter).reset (0.0f); });
    const auto faceColour = synthetic::spriteColour ("vu.face.gr");
    const auto housingColour = synthetic::spriteColour ("vu.housing");

    // Straight up, the needle runs from the pivot below the frame to 27.95; the
    // housing under the face keeps its own colour.
    EXPECT_TRUE (sameColour (r.at (84.9f, 50.25f), needleColour));
    EXPECT_TRUE (sameColour (r.at (84.9f, 90.25f), housingColour)) << "the face clip";
    EXPECT_TRUE (sameColour (r.at (84.9f, 94.25f), housingColour)) << "the face clip";

    // Its shadow: 1.5 to the right, its tip 1 lower (from 28.95 down).
    EXPECT_TRUE (sameColour (r.at (86.75f, 50.25f), darkened (faceColour, 0x2e)));
    EXPECT_TRUE (sameColour (r.at (86.75f, 29.25f), darkened (faceColour, 0x2e)));
    EXPECT_TRUE (sameColour (r.at (86.75f, 28.25f), faceColour));
    EXPECT_TRUE (sameColour (r.at (83.25f, 50.25f), faceColour));

    // The hood's shadow above its curve: three strokes shifted up by 0.4, 0.8
    // and 1.2 with half-widths 0.8, 1.6 and 2.4, so one, two and three of them
    // lie over these rows; the band below in its gradient.
    const float x = 120.25f;
    const float curve = hoodCurveY (x);
    const struct
    {
        float above;
        int layers;
    } shadow[] { { 3.05f, 1 }, { 1.85f, 2 }, { 0.85f, 3 } };

    for (const auto& s : shadow)
    {
        const float y = std::floor ((curve - s.above) * 2.0f) / 2.0f + 0.25f;   // a device pixel wholly inside
        EXPECT_TRUE (sameColour (r.at (x, y), darkened (faceColour, 0x14, s.layers))) << s.layers << " shadow strokes";
    }

    for (const float y : { 78.25f, 82.25f, 85.75f })
        EXPECT_TRUE (sameColour (r.at (x, y), bandColour (y))) << "band at " << y;
}

TEST (VuMeter, UnpluggedFaceGlowsFromTheHood)
{
    const auto r = renderWithoutGlass ([] (RenderedVUMeter&) {}, 170, 95, true);

    // Over the band, just above the face bottom: the darkening fill, then the
    // glow from (85, 86) out to 0.4 of the face height, here 1.25 from its centre.
    const float y = 84.75f;
    const auto shaded = over (juce::Colour (0xff15130f), 0xbd, bandColour (y));
    const double glowAlpha = 0x0d * (1.0 - 1.25 / (hoodBottom - (9.0 + 0.4 * 77.0)));
    EXPECT_TRUE (sameColour (r.at (85.25f, y), over (juce::Colour (0xffd8cbb4), glowAlpha, shaded)));

    // Half-way out the glow is half as strong.
    const float y2 = 63.25f;
    const auto faceShaded = over (juce::Colour (0xff15130f), 0xbd, synthetic::spriteColour ("vu.face.gr"));
    const double halfAlpha = 0x0d * (1.0 - (hoodBottom - y2) / (hoodBottom - (9.0 + 0.4 * 77.0)));
    EXPECT_TRUE (sameColour (r.at (85.25f, y2), over (juce::Colour (0xffd8cbb4), halfAlpha, faceShaded), 2));
}

TEST (VuMeter, LayersHoldTheDesignFrameCentredInATallMeter)
{
    // 170 x 125: the 95-unit frame sits 15 down in the cached layer too.
    const auto r = renderWithoutGlass ([] (RenderedVUMeter&) {}, 170, 125);
    const auto housingColour = synthetic::spriteColour ("vu.housing");

    EXPECT_EQ (r.at (2.25f, 14.25f).getAlpha(), 0);
    EXPECT_TRUE (sameColour (r.at (2.25f, 15.75f), housingColour));
    EXPECT_TRUE (sameColour (r.at (2.25f, 109.25f), housingColour));
    EXPECT_EQ (r.at (2.25f, 110.75f).getAlpha(), 0);
    EXPECT_TRUE (sameColour (r.at (85.25f, 15.0f + 30.25f), synthetic::spriteColour ("vu.face.gr")));
}
