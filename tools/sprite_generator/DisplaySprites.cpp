#include "Layout.h"
#include "Plates.h"
#include "Sprites.h"
#include "StrokeFont.h"

#include <cmath>

namespace gen
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;

        using layout::needlePivot;
        const auto faceWindow = layout::vuFaceWindow;
        const auto dbToDegrees = layout::vuDegrees;

        // A point at a radius from the needle pivot, in face-sprite coordinates.
        juce::Point<float> onScale (float degrees, float radius)
        {
            auto a = degrees * pi / 180.0f;
            return needlePivot - faceWindow.getPosition() + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
        }

        //==============================================================================
        // Housing: a black bezel with a bright inner lip around the face window.
        juce::Image drawVuHousing (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto outer = juce::Rectangle<float> ((float) entry.w, (float) entry.h);
            drawPlate (image, outer.reduced (0.3f), 5.0f, blackAnodised (301u));

            SheetGraphics sg (image);
            auto& g = sg.g;

            // Chamfer down to the window: dark on top, catching light below.
            auto chamfer = faceWindow.expanded (3.0f);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff060606), chamfer.getY(),
                                                               juce::Colour (0xff3a3a3c), chamfer.getBottom()));
            g.fillRoundedRectangle (chamfer, 3.5f);
            g.setColour (juce::Colour (0xff000000));
            g.fillRoundedRectangle (faceWindow.expanded (0.8f), 1.5f);
            g.setColour (juce::Colour (0x30ffffff));
            g.drawRoundedRectangle (chamfer.expanded (0.4f), 3.8f, 0.5f);

            // Four small screws hold the bezel.
            for (auto p : { juce::Point<float> (4.2f, 4.2f), { 165.8f, 4.2f }, { 4.2f, 90.8f }, { 165.8f, 90.8f } })
                drawScrew (g, p, 1.7f, 0.6f + p.x * 0.01f);

            return image;
        }

        // Face: warm cream card, lit from behind, with the scale of the meter's own
        // curve so that the needle points at the printed values.
        juce::Image drawVuFace (const ManifestEntry& entry, bool limiter)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto w = (float) entry.w, h = (float) entry.h;
            const auto pivot = needlePivot - faceWindow.getPosition();

            paintRegion (
                image, { 0.0f, 0.0f, w, h },
                [&] (float x, float y) {
                    // Backlight from two lamps below the face, falling off upwards.
                    auto d = std::hypot ((x - w * 0.5f) / w, (y - h * 1.05f) / h);
                    auto glow = std::exp (-d * d * 1.4f);
                    auto paper = mix (Rgba::hex (0xffd6c69c), Rgba::hex (0xfff6ebcc), glow);
                    auto grain = valueNoise2 (515u, x * 0.9f, y * 0.9f) * 0.006f;
                    auto vignette =
                        0.06f
                        * (1.0f - smoothstep (0.0f, 10.0f, juce::jmin (juce::jmin (x, w - x), juce::jmin (y, h - y))));
                    return paper.plus (grain - vignette);
                },
                2);

            SheetGraphics sg (image);
            auto& g = sg.g;
            const juce::Colour ink (0xff1f1a14), red (0xffb8261a);
            const float arcR = 80.0f, tickOut = 86.5f;

            // Main arc, black to 0 and red above it.
            auto arc = [&] (float fromDb, float toDb, float radius, float thickness, juce::Colour c) {
                juce::Path p;
                p.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, dbToDegrees (fromDb) * pi / 180.0f,
                                 dbToDegrees (toDb) * pi / 180.0f, true);
                g.setColour (c);
                g.strokePath (p, juce::PathStrokeType (thickness));
            };

            arc (-20.0f, 0.0f, arcR, 0.7f, ink);
            arc (0.0f, 3.0f, arcR, 0.7f, red);
            arc (0.0f, 3.0f, arcR + 2.3f, 3.6f, red.withAlpha (0.85f));   // the red band

            // Ticks: long at every numbered value, short in between.
            struct Mark
            {
                float db;
                bool major;
            };
            const Mark marks[] { { -20, true },   { -15, false },   { -10, true },   { -8.5f, false }, { -7, true },
                                 { -6, false },   { -5, true },     { -4, false },   { -3, true },     { -2.5f, false },
                                 { -2, true },    { -1.5f, false }, { -1, true },    { -0.5f, false }, { 0, true },
                                 { 0.5f, false }, { 1, true },      { 1.5f, false }, { 2, true },      { 2.5f, false },
                                 { 3, true } };

            for (auto m : marks)
            {
                auto deg = dbToDegrees (m.db);
                auto inner = m.major ? arcR : arcR;
                auto outer = m.major ? tickOut : arcR + 3.5f;
                g.setColour (m.db > 0.01f ? red : ink);
                g.drawLine ({ onScale (deg, inner), onScale (deg, outer) }, m.major ? 0.9f : 0.6f);
            }

            // Numerals above the arc, as engraved strokes.
            StrokeText numerals;
            numerals.capHeight = 5.2f;
            numerals.strokeWidth = 0.72f;
            numerals.tracking = 0.12f;
            const int values[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };

            for (auto v : values)
            {
                auto label = juce::String (std::abs (v));
                if (v > 0)
                    label = "+" + label;
                auto centre = onScale (dbToDegrees ((float) v), tickOut + 6.4f);
                g.setColour (v > 0 ? red : ink);
                g.fillPath (numerals.outlineCentred (label, centre));
            }

            // Inner reference arc and the legend.
            arc (-20.0f, 3.0f, arcR - 9.0f, 0.45f, ink.withAlpha (0.6f));

            StrokeText legend;
            legend.capHeight = 6.0f;
            legend.strokeWidth = 0.9f;
            legend.tracking = 0.28f;
            g.setColour (ink);
            g.fillPath (legend.outlineCentred (limiter ? "LIMIT" : "GR", { pivot.x, 49.0f }));

            StrokeText small;
            small.capHeight = 3.8f;
            small.strokeWidth = 0.6f;
            small.tracking = 0.2f;
            g.setColour (ink.withAlpha (0.8f));
            g.fillPath (small.outlineCentred ("dB", { pivot.x, 57.5f }));

            if (limiter)
            {
                // The limiter face marks its working range with a thin red arc.
                arc (-6.0f, 0.0f, arcR - 9.0f, 1.4f, red.withAlpha (0.75f));
            }

            // Faint shadow of the bezel lip on the face.
            g.setGradientFill (
                juce::ColourGradient::vertical (juce::Colour (0x50000000), 0.0f, juce::Colour (0x00000000), 5.0f));
            g.fillRect (0.0f, 0.0f, w, 5.0f);
            return image;
        }

        // Glass: nearly clear, with a soft reflection across the top and a bright
        // edge where the pane meets the bezel.
        void drawGlassSheen (juce::Image& image, const ManifestEntry& entry)
        {
            const auto w = (float) entry.w, h = (float) entry.h;

            shadeRegion (
                image, { 0.0f, 0.0f, w, h },
                [&] (float x, float y) {
                    // A broad reflection of a window, above a gently curved line.
                    auto curve = h * 0.42f - 0.10f * h * std::sin (x / w * pi) + (x / w) * h * 0.12f;
                    auto above = 1.0f - smoothstep (curve - 2.0f, curve + 1.5f, y);
                    auto fadeDown = 1.0f - y / h;
                    auto reflection = 0.085f * above * fadeDown * (0.6f + 0.4f * (1.0f - x / w));

                    // Edge of the pane.
                    auto edge = juce::jmin (juce::jmin (x, w - x), juce::jmin (y, h - y));
                    auto rim = 0.16f * (1.0f - smoothstep (0.0f, 1.2f, edge));

                    return Rgba::grey (1.0f, juce::jmin (1.0f, reflection + rim));
                },
                2);
        }

        juce::Image drawVuGlass (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            drawGlassSheen (image, entry);
            return image;
        }

        //==============================================================================
        // Scope bezel: black frame around a dark tube face that glows faintly in
        // its middle, as an idle phosphor screen does.
        juce::Image drawScopeBezel (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto outer = juce::Rectangle<float> ((float) entry.w, (float) entry.h);
            const auto screen = juce::Rectangle<float> (5.0f, 5.0f, 160.0f, 85.0f);
            drawPlate (image, outer.reduced (0.3f), 5.0f, blackAnodised (401u));

            paintRegion (
                image, screen,
                [&] (float x, float y) {
                    auto dx = (x - screen.getCentreX()) / screen.getWidth(),
                         dy = (y - screen.getCentreY()) / screen.getHeight();
                    auto d = dx * dx + dy * dy;
                    auto v = 0.045f * std::exp (-d * 3.0f) + 0.012f;
                    auto edge = juce::jmin (juce::jmin (x - screen.getX(), screen.getRight() - x),
                                            juce::jmin (y - screen.getY(), screen.getBottom() - y));
                    v *= smoothstep (0.0f, 4.0f, edge) * 0.5f + 0.5f;
                    return Rgba { v * 1.05f, v * 0.98f, v * 0.9f, 1.0f };
                },
                2);

            SheetGraphics sg (image);
            auto& g = sg.g;
            // The tube's edge: a black gasket with a thin highlight below.
            g.setColour (juce::Colour (0xff000000));
            g.drawRoundedRectangle (screen.expanded (0.4f), 2.0f, 1.0f);
            g.setColour (juce::Colour (0x22ffffff));
            g.drawLine (screen.getX() + 2.0f, screen.getBottom() + 1.4f, screen.getRight() - 2.0f,
                        screen.getBottom() + 1.4f, 0.5f);
            return image;
        }

        // Graticules are etched into the glass, faintly, so that they sit in front of
        // the trace like those of a real tube.
        const juce::Colour graticule (0xffffd9a8);

        juce::Image drawScopeGlass (const ManifestEntry& entry, bool imager)
        {
            auto image = makeSheet (entry.w, entry.h);

            {
                SheetGraphics sg (image);
                auto& g = sg.g;

                if (imager)
                {
                    // Half disc of the vector scope (centre 80, 74, radius 62 in the
                    // window), the mono and one-channel lines, and the correlation
                    // scale under it.
                    const juce::Point<float> c (80.0f, 74.0f);
                    const float r = 62.0f;
                    juce::Path rim;
                    rim.addCentredArc (c.x, c.y, r, r, 0.0f, -pi * 0.5f, pi * 0.5f, true);
                    g.setColour (graticule.withAlpha (0.2f));
                    g.strokePath (rim, juce::PathStrokeType (0.55f));

                    juce::Path half;
                    half.addCentredArc (c.x, c.y, r * 0.5f, r * 0.5f, 0.0f, -pi * 0.5f, pi * 0.5f, true);
                    g.setColour (graticule.withAlpha (0.11f));
                    g.strokePath (half, juce::PathStrokeType (0.45f), {});

                    g.setColour (graticule.withAlpha (0.16f));
                    g.drawLine (c.x - r, c.y, c.x + r, c.y, 0.5f);
                    g.drawLine (c.x, c.y, c.x, c.y - r, 0.45f);
                    auto diag = r * 0.70710677f;
                    g.setColour (graticule.withAlpha (0.11f));
                    g.drawLine (c.x, c.y, c.x - diag, c.y - diag, 0.45f);
                    g.drawLine (c.x, c.y, c.x + diag, c.y - diag, 0.45f);

                    // Correlation scale: -1 .. +1 across x 40 .. 120 at y 80.
                    g.setColour (graticule.withAlpha (0.14f));
                    g.drawLine (40.0f, 80.0f, 120.0f, 80.0f, 0.4f);
                    for (int i = 0; i <= 4; ++i)
                    {
                        auto x = 40.0f + 20.0f * (float) i;
                        auto len = (i == 2) ? 2.2f : 1.4f;
                        g.drawLine (x, 80.0f - len, x, 80.0f + len, 0.45f);
                    }
                }
                else
                {
                    // Waveform grid: the sweep spans x 3 .. 157, +1 .. -1 spans y 5.5 .. 79.5.
                    const float left = 3.0f, right = 157.0f, top = 5.5f, bottom = 79.5f, mid = 42.5f;

                    for (int i = 0; i <= 8; ++i)
                    {
                        auto x = left + (right - left) * (float) i / 8.0f;
                        g.setColour (graticule.withAlpha (i == 4 ? 0.15f : 0.09f));
                        g.drawLine (x, top, x, bottom, 0.45f);
                    }

                    for (int i = 0; i <= 4; ++i)
                    {
                        auto y = top + (bottom - top) * (float) i / 4.0f;
                        g.setColour (graticule.withAlpha (i == 2 ? 0.17f : 0.09f));
                        g.drawLine (left, y, right, y, i == 2 ? 0.55f : 0.45f);
                    }

                    // Minor divisions along the centre lines.
                    g.setColour (graticule.withAlpha (0.14f));
                    for (int i = 0; i <= 40; ++i)
                    {
                        auto x = left + (right - left) * (float) i / 40.0f;
                        g.drawLine (x, mid - 1.0f, x, mid + 1.0f, 0.4f);
                    }
                    for (int i = 0; i <= 20; ++i)
                    {
                        auto y = top + (bottom - top) * (float) i / 20.0f;
                        g.drawLine (80.0f - 1.0f, y, 80.0f + 1.0f, y, 0.4f);
                    }
                }
            }

            drawGlassSheen (image, entry);
            return image;
        }
    }   // namespace

    void addDisplaySprites (DrawerTable& t)
    {
        t["vu.housing"] = drawVuHousing;
        t["vu.face.gr"] = [] (const ManifestEntry& s) { return drawVuFace (s, false); };
        t["vu.face.limiter"] = [] (const ManifestEntry& s) { return drawVuFace (s, true); };
        t["vu.glass"] = drawVuGlass;
        t["scope.bezel"] = drawScopeBezel;
        t["scope.glass.imager"] = [] (const ManifestEntry& s) { return drawScopeGlass (s, true); };
        t["scope.glass.wave"] = [] (const ManifestEntry& s) { return drawScopeGlass (s, false); };
    }
}   // namespace gen
