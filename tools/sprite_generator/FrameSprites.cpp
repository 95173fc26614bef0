/*
 * Paints the fixed artwork around the modules: the window frame with its wooden cheeks, the output
 * column's plate, the strip under the rack and its badge in two states. Each drawer starts from a
 * sheet of the manifest entry's size and works from back to front, so a later step covers or
 * shades what lies below it and the order of calls matters. Wood and the rack well are computed
 * pixel by pixel, while rules, recesses, screws and lettering are vector strokes on top. Positions
 * come partly from gen::layout and partly from literals chosen to match it, so a change there can
 * need a change here. addFrameSprites puts the drawers in the table under their sprite names.
 */
#include "Layout.h"
#include "Plates.h"
#include "Sprites.h"
#include "StrokeFont.h"

#include <cmath>

namespace gen
{
    namespace
    {
        constexpr float cheekW = 52.0f;
        // In window pixels this runs from 64 to 1216 across and 64 to 672 down. The panels in
        // layout start at 68, 68 and are 600 tall, so 4 px of the well stays visible above and
        // below them.
        const juce::Rectangle<float> rackWell { 64.0f, 64.0f, 1152.0f, 608.0f };

        // Oiled walnut end cheeks: grain running down the cheek, a soft sheen.
        void drawCheek (juce::Image& image, juce::Rectangle<float> area, bool left, juce::uint32 seed)
        {
            const float corner = 7.0f;

            paintRegion (
                image, area,
                [&] (float x, float y) {
                    // Noise is sampled in coordinates local to the cheek, so the grain depends on
                    // the seed and not on where the cheek sits in the sheet.
                    auto lx = x - area.getX(), ly = y - area.getY();
                    auto w = area.getWidth(), h = area.getHeight();

                    // Rounded outer corners only.
                    auto outerX = left ? lx : w - lx;
                    // Both distances are zero outside the corner zone, so only a pixel that is
                    // inside it on both axes gets rounded. At outerX 2 and ly 3 they are 5 and 4,
                    // hypot gives 6.4 and cornerD is -0.6, which is inside the curve.
                    auto cxD = juce::jmax (0.0f, corner - outerX);
                    auto cyD = juce::jmax (0.0f, juce::jmax (corner - ly, ly - (h - corner)));
                    auto cornerD = std::hypot (cxD, cyD) - corner;
                    // The alpha formula at the end already reaches zero at cornerD 0.25, so
                    // leaving at 0.5 saves the noise work without cutting into the soft edge.
                    if (cxD > 0.0f && cyD > 0.0f && cornerD > 0.5f)
                        return Rgba {};

                    // Growth rings: bent bands along y, with fine pores.
                    auto warp = fractalNoise2 (seed, lx * 0.03f, ly * 0.004f, 3) * 6.0f;
                    // The factor 0.55 gives a band about every 11.4 px, or four to five across a
                    // 52 px cheek. The warp and the slow sine in ly shift the bands sideways so
                    // that they don't run dead straight.
                    auto rings = std::sin ((lx + warp + 0.8f * std::sin (ly * 0.011f)) * 0.55f);
                    // Here and in the pores, y is scaled far less than x, which stretches the
                    // noise into streaks along the cheek.
                    auto figure = fractalNoise2 (seed + 9u, lx * 0.12f, ly * 0.012f, 3);
                    auto pores = valueNoise2 (seed + 17u, lx * 1.6f, ly * 0.09f);
                    auto t = clamp01 (0.5f + 0.13f * rings + 0.26f * figure + 0.07f * pores);
                    auto wood = mix (Rgba::hex (0xff24150c), Rgba::hex (0xff5a3822), t);

                    // Oil finish: a broad sheen down the middle of the cheek, darker edges.
                    auto across = lx / w;
                    // The peaks at 0.42 and 0.58 mirror each other, so both sheens lie about 21.8
                    // px from the outer edge of their cheek. The strength falls to about 37% at
                    // 0.31 of the width from the peak.
                    auto sheen = std::exp (-std::pow ((across - (left ? 0.42f : 0.58f)) * 3.2f, 2.0f));
                    wood = wood.plus (0.06f * sheen);
                    auto edge = juce::jmin (lx, w - lx);
                    wood = wood.scaled (0.55f + 0.45f * smoothstep (0.0f, 3.0f, edge));
                    wood = wood.scaled (0.75f + 0.25f * smoothstep (0.0f, 10.0f, juce::jmin (ly, h - ly)));

                    // Alpha is set after all the shading, so none of the colour steps can change
                    // the half-pixel ramp that smooths the rounded corners.
                    wood.a = (cxD > 0.0f && cyD > 0.0f) ? clamp01 (0.5f - cornerD * 2.0f) : 1.0f;
                    return wood;
                },
                1);
        }

        juce::Image drawFrame (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            // Cheeks and chassis follow the entry's size, but the well, header rules and corner
            // screws use fixed window coordinates. They only line up when the sprite covers the
            // whole 1280 x 760 window from its origin.
            const auto W = (float) entry.w, H = (float) entry.h;

            // Chassis between the cheeks: black anodised, brushed across.
            auto chassis = blackAnodised (501u);
            chassis.verticalBrushing = false;
            chassis.topLight = 0.02f;
            // The plate reaches 4 px under each cheek, so no gap can show at the joint. The cheeks
            // must therefore be drawn after it.
            drawPlate (image, { cheekW - 4.0f, 0.0f, W - 2.0f * cheekW + 8.0f, H }, 2.0f, chassis);

            // The rack well behind the modules, deepest at its edges.
            paintRegion (
                image, rackWell,
                [] (float x, float y) {
                    auto d = juce::jmin (juce::jmin (x - rackWell.getX(), rackWell.getRight() - x),
                                         juce::jmin (y - rackWell.getY(), rackWell.getBottom() - y));
                    // Brightness rises from 0.012 at the edge to 0.042 at 20 px inside and stays
                    // level from there.
                    auto v = 0.012f + 0.03f * smoothstep (0.0f, 20.0f, d);
                    return Rgba::grey (v);
                },
                1);

            // Rails along the top and bottom of the well.
            auto rail = darkAnodised (511u);
            rail.verticalBrushing = false;
            // The rails cover y 66 to 78 and 658 to 670. Panels hide all but 2 px of each, except
            // in the 8 px gaps between slots, where the full rail height shows.
            drawPlate (image, { rackWell.getX(), rackWell.getY() + 2.0f, rackWell.getWidth(), 12.0f }, 1.0f, rail);
            drawPlate (image, { rackWell.getX(), rackWell.getBottom() - 14.0f, rackWell.getWidth(), 12.0f }, 1.0f,
                       rail);

            drawCheek (image, { 0.0f, 0.0f, cheekW, H }, true, 601u);
            drawCheek (image, { W - cheekW, 0.0f, cheekW, H }, false, 602u);

            SheetGraphics sg (image);
            auto& g = sg.g;

            // Shadows: the header lip over the well, the cheeks onto the chassis.
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xd0000000), rackWell.getY(),
                                                               juce::Colour (0x00000000), rackWell.getY() + 10.0f));
            g.fillRect (rackWell.withHeight (10.0f));
            // Each pair runs from the dark end to the clear end. The right one goes backwards,
            // 1228 to 1222 in a 1280 px window, so the fill below sorts the two values to get a
            // positive width while the gradient keeps its direction.
            for (auto [x0, x1] :
                 { std::pair<float, float> { cheekW, cheekW + 6.0f }, { W - cheekW, W - cheekW - 6.0f } })
            {
                g.setGradientFill (
                    juce::ColourGradient::horizontal (juce::Colour (0x90000000), x0, juce::Colour (0x00000000), x1));
                g.fillRect (
                    juce::Rectangle<float>::leftTopRightBottom (juce::jmin (x0, x1), 0.0f, juce::jmax (x0, x1), H));
            }

            // Bright lip round the well opening.
            g.setColour (juce::Colour (0x26ffffff));
            g.drawRoundedRectangle (rackWell.expanded (0.6f), 2.0f, 0.6f);
            g.setColour (juce::Colour (0xff000000));
            // This stroke covers 0.6 px inside to 0.2 px outside the opening, and the bright one
            // starts 0.3 px outside, so the two lines lie side by side without overlapping.
            g.drawRoundedRectangle (rackWell.expanded (-0.2f), 1.5f, 0.8f);

            // Header: the preset window, engraved rules, screws. The title area,
            // the oversampling switch and the about key sit on plain metal.
            drawRecess (g, layout::presetSelector.toFloat().expanded (6.0f, 5.0f), 5.0f, false);
            drawEngravedLine (g, { 74.0f, 8.0f }, { 1206.0f, 8.0f }, false, 0.8f);
            drawEngravedLine (g, { 378.0f, 18.0f }, { 378.0f, 54.0f }, false, 0.8f);
            // This rule and the next stand 12 px clear of their neighbours: the preset selector
            // ends at 974, the oversampling switch spans 998 to 1156 and the about key starts at
            // 1180. They are literals and must be moved by hand if those rectangles change.
            drawEngravedLine (g, { 986.0f, 14.0f }, { 986.0f, 58.0f }, false, 0.8f);
            drawEngravedLine (g, { 1168.0f, 14.0f }, { 1168.0f, 58.0f }, false, 0.8f);

            // The screws sit in the 12 px strips between cheek and well, 52 to 64 on the left and
            // 1216 to 1228 on the right.
            for (auto p :
                 { juce::Point<float> (60.0f, 34.0f), { 1220.0f, 34.0f }, { 60.0f, 680.5f }, { 1220.0f, 680.5f } })
                drawScrew (g, p, 3.0f, 0.2f + p.x * 0.001f);

            // Cheek bolts.
            for (auto x : { cheekW * 0.5f, W - cheekW * 0.5f })
                for (auto y : { 40.0f, H - 40.0f })
                    drawScrew (g, { x, y }, 3.4f, x * 0.01f + y * 0.001f);

            // Comes after all drawing so that it works on the finished pixels, shadows and screws
            // included.
            quantise (image, 2);
            return image;
        }

        //==============================================================================
        // Output column: the master section's plate, a shade darker than the modules.
        juce::Image drawOutputFaceplate (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto finish = blackAnodised (701u);
            drawPlate (image, { 0.0f, 0.0f, (float) entry.w, (float) entry.h }, 2.5f, finish);

            SheetGraphics sg (image);
            auto& g = sg.g;
            const auto origin = layout::outputFaceplate.toFloat();
            // Turns window rectangles into sprite coordinates, which holds only while the sprite
            // is placed at layout::outputFaceplate. The limiter meter at 1068, 494 lands at 10,
            // 426.
            auto local = [origin] (juce::Rectangle<int> r) { return r.toFloat() - origin; };

            drawEngravedLine (g, { 8.0f, 37.0f }, { (float) entry.w - 8.0f, 37.0f }, false);
            drawRecess (g, local (layout::limiterMeter).expanded (1.5f, 2.5f), 5.0f, false);
            drawEngravedRoundedRect (
                g, local (layout::volMatchButton).getUnion (local (layout::limiterButton)).expanded (5.0f, 5.0f), 4.0f,
                false);

            // Thin rules between the three knobs.
            for (int i = 0; i < 2; ++i)
            {
                // Gives y 166 and 294, each 2 px above the top of the next knob. Two passes are
                // enough because nothing is ruled off below the third.
                auto y = (float) (layout::outputCaption (i).getBottom() + 8) - origin.y;
                drawEngravedLine (g, { 24.0f, y }, { (float) entry.w - 24.0f, y }, false, 0.7f);
            }

            drawScrew (g, { (float) entry.w * 0.5f, 5.6f }, 2.8f, 0.8f);
            // Mirrors the top screw for a plate 600 px tall (600 - 5.6), so it doesn't follow a
            // change in the entry's height.
            drawScrew (g, { (float) entry.w * 0.5f, 594.4f }, 2.8f, 0.1f);
            return image;
        }

        //==============================================================================
        // The character strip: a long black plate under the rack, on a soft shadow,
        // divided into the switch section and the three fader sections.
        juce::Image drawFyxStrip (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            // The entry's offset is negative, so negating it moves the plate inwards: -8 puts it
            // at 8, 8 and leaves a margin for the shadow to spread into.
            const auto plate = juce::Rectangle<float> ((float) -entry.x, (float) -entry.y, (float) layout::stripW,
                                                       (float) layout::stripH);

            juce::Path outline;
            outline.addRoundedRectangle (plate, 3.0f);
            // The shadow goes in before the plate, which then hides all of it but the fringe,
            // pushed 2.5 px down.
            composite (image, shadowOf (outline, entry.w, entry.h, juce::Colour (0xc0000000), 3.0f), 0.0f, 2.5f);

            auto finish = blackAnodised (801u);
            finish.verticalBrushing = false;
            drawPlate (image, plate, 3.0f, finish);

            SheetGraphics sg (image);
            auto& g = sg.g;
            // With an offset of -8 the sprite's left edge is at window x 60, so a rule at 296 is
            // drawn at 236. The rules at 598 and 908 fall midway between one slider's end and the
            // next caption.
            auto toSprite = [&entry] (float editorX) { return editorX - (float) layout::strip.x - (float) entry.x; };

            // Section rules in the gaps between the switch and the three faders.
            for (auto editorX : { 296.0f, 598.0f, 908.0f })
                drawEngravedLine (g, { toSprite (editorX), plate.getY() + 7.0f },
                                  { toSprite (editorX), plate.getBottom() - 7.0f }, false);

            // Seat of the badge.
            auto badge = juce::Rectangle<float> (toSprite ((float) layout::badge.x),
                                                 (float) (layout::badge.y - layout::strip.y - entry.y), 86.0f, 34.0f);
            // layout::badge is only a point, so the 86 x 34 size is written here and has to agree
            // with the badge sprite. At y 14 the seat is centred in the 46 px plate, 6 px from
            // either edge.
            drawRecess (g, badge.reduced (0.5f), 7.0f, false);

            quantise (image, 2);
            return image;
        }

        // The character stage's badge: chrome rim, smoked glass field and the
        // lettering behind it, lit green while the stage runs.
        juce::Image drawFyxBadge (const ManifestEntry& entry, bool lit)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto body = juce::Rectangle<float> ((float) entry.w, (float) entry.h).reduced (1.0f);
            const auto field = body.reduced (2.6f);

            StrokeText letters;
            letters.capHeight = 16.0f;
            letters.strokeWidth = 3.1f;
            letters.tracking = 0.2f;
            // One outline serves the unlit letters, the halo and the lit letters, so the text
            // doesn't shift when the badge changes state.
            const auto glyphs = letters.outlineCentred ("FYX!", field.getCentre().translated (0.0f, 0.2f));

            {
                SheetGraphics sg (image);
                auto& g = sg.g;

                // Chrome rim.
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe9e9e6), body.getY(),
                                                                   juce::Colour (0xff5a5a5c), body.getBottom()));
                g.fillRoundedRectangle (body, 7.0f);
                g.setColour (juce::Colour (0xff000000));
                g.drawRoundedRectangle (body, 7.0f, 0.6f);

                // Glass field.
                g.setGradientFill (
                    juce::ColourGradient::vertical (juce::Colour (lit ? 0xff0c1a10 : 0xff111312), field.getY(),
                                                    juce::Colour (lit ? 0xff08100a : 0xff070808), field.getBottom()));
                g.fillRoundedRectangle (field, 5.0f);

                if (! lit)
                {
                    // Unlit tubes: dark glass letters that only catch the room light.
                    g.setColour (juce::Colour (0xff27302a));
                    g.fillPath (glyphs);
                    g.setColour (juce::Colour (0x30ffffff));
                    g.strokePath (glyphs, juce::PathStrokeType (0.4f),
                                  juce::AffineTransform::translation (0.0f, -0.3f));
                }
            }

            if (lit)
            {
                // Glow first, then the bright letters over it.
                auto halo = shadowOf (glyphs, entry.w, entry.h, juce::Colour (0xff35ff6a), 3.2f);
                juce::Path fieldPath;
                fieldPath.addRoundedRectangle (field, 5.0f);
                // Trims the glow to the glass field before it is composited; otherwise green would
                // spill over the chrome rim.
                maskToPath (halo, fieldPath);
                composite (image, halo);
                // The second pass strengthens the glow beyond what one blurred copy gives.
                composite (image, halo);

                SheetGraphics sg (image);
                sg.g.setColour (juce::Colour (0xff8dffa8));
                sg.g.fillPath (glyphs);
                StrokeText core = letters;
                // Thinner strokes at the same centre leave a pale core with about 0.95 px of green
                // on either side. Text and position must match those used for glyphs, or the core
                // slips out of the letters.
                core.strokeWidth = 1.2f;
                sg.g.setColour (juce::Colour (0xffeaffee));
                sg.g.fillPath (core.outlineCentred ("FYX!", field.getCentre().translated (0.0f, 0.2f)));
            }

            {
                // Glass reflection over everything.
                SheetGraphics sg (image);
                auto& g = sg.g;
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x26ffffff), field.getY(),
                                                                   juce::Colour (0x00ffffff), field.getCentreY()));
                // The gradient is fully clear at the field's centre. On a 34 px badge this shape
                // ends about 0.7 px below that, so its lower edge doesn't show.
                g.fillRoundedRectangle (field.reduced (0.6f).withTrimmedBottom (field.getHeight() * 0.45f), 4.5f);
                g.setColour (juce::Colour (0xc0000000));
                g.drawRoundedRectangle (field, 5.0f, 0.7f);
            }

            return image;
        }
    }   // namespace

    void addFrameSprites (DrawerTable& t)
    {
        t["frame.cheeks"] = drawFrame;
        t["output.faceplate"] = drawOutputFaceplate;
        t["fyx.strip"] = drawFyxStrip;
        // A table entry is called with the manifest entry alone, so the lambdas fix the lit flag
        // and let one drawer serve both states.
        t["fyx.badge.on"] = [] (const ManifestEntry& s) { return drawFyxBadge (s, true); };
        t["fyx.badge.off"] = [] (const ManifestEntry& s) { return drawFyxBadge (s, false); };
    }
}   // namespace gen
