/*
 * Draws the sprite sheets for knobs, lamps, buttons, keys, a fader and a toggle, and enters a
 * drawing function for each in the caller's table under a string key. A drawer takes a manifest
 * entry, gets a blank image of the entry's size from makeSheet, fills it and returns it, so
 * sprites share no state. Two techniques are mixed: per-pixel functions that derive colour and
 * alpha from a surface normal, and gradient fills and lines through SheetGraphics. Layers are laid
 * from back to front, shadows first and rims last, so the order of calls inside a drawer is part
 * of the picture.
 */
#include "Layout.h"
#include "Shading.h"
#include "Sprites.h"

#include <cmath>

namespace gen
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;

        //==============================================================================
        // Knobs: a black fluted skirt under a spun-aluminium cap. The light stays put
        // while the flutes and the pointer turn with the value over the slider's
        // rotary range, one frame per step.
        struct KnobGeometry
        {
            // Multiplies the radii below, so one set of proportions serves different frame widths:
            // an 80 px frame gives k = 80 / 72 = 1.11 and a skirt radius of 27.8 px. knobPixel
            // relies on the radii growing in the order cap, capStep, skirt, shadowEnd.
            float k;   // size / 72
            float skirt() const { return 25.0f * k; }
            float shadowEnd() const { return 26.4f * k; }   // the ticks start at 27k
            float cap() const { return 17.0f * k; }
            float capStep() const { return 18.6f * k; }
        };

        // Colours one point, with x and y measured from the knob's centre and y growing downwards.
        // It sorts the point by radius, from the outside in, into shadow, skirt, step or cap, then
        // runs the finishing passes that the solid zones share. The angle is in radians and moves
        // just the flutes, the index line and the groove; the rest depends on the fixed light.
        Rgba knobPixel (const KnobGeometry& geo, float x, float y, float pointerAngle)
        {
            const auto r = std::hypot (x, y);
            const auto Rs = geo.skirt(), Rc = geo.cap(), k = geo.k;

            // Transparent beyond the shadow, which leaves that area free for whatever is drawn
            // underneath.
            if (r >= geo.shadowEnd())
                return {};

            // Unit vector from the centre to the point. The exact centre has no direction, so it
            // gets a zero vector instead of a division by zero.
            const auto ux = r > 1.0e-4f ? x / r : 0.0f;
            const auto uy = r > 1.0e-4f ? y / r : 0.0f;

            if (r >= Rs)
            {
                // Contact shadow on the faceplate, heavier away from the light.
                auto t = (r - Rs) / (geo.shadowEnd() - Rs);
                // (0.55, 0.83) is close to a unit vector pointing down and right, away from the
                // light. On that side away is about 1 and the shadow starts at alpha 0.62 beside
                // the skirt; on the lit side the clamp leaves 0.55, so it starts at 0.34.
                auto away = 0.55f + 0.45f * juce::jmax (0.0f, ux * 0.55f + uy * 0.83f);
                auto a = std::pow (1.0f - t, 1.6f) * 0.62f * away;
                return Rgba::grey (0.0f, a);
            }

            // Pointer direction: angle 0 points up and grows clockwise.
            const float px = std::sin (pointerAngle), py = -std::cos (pointerAngle);
            // Distance from the centre in the pointer's direction, negative on the opposite half.
            // Since across has no sign, the lower limits on along are what stop the line and the
            // groove from appearing opposite the pointer as well.
            const auto along = x * px + y * py;
            const auto across = std::abs (x * py - y * px);
            // The difference can leave the range -pi to pi. This does not show because theta is
            // used just in sines and cosines of a whole multiple, 48; a fractional multiple would
            // leave a seam where atan2 wraps round.
            const auto theta = std::atan2 (y, x) - std::atan2 (py, px);   // angle relative to the pointer

            Rgba c;

            if (r > geo.capStep())
            {
                // Skirt: a flat fluted ring that rounds off at its rim.
                const auto rimStart = Rs - 2.2f * k;
                // Zero means the surface faces the viewer. The power of 1.5 lets the rounding
                // begin gently: with k = 1 the rim starts at 22.8, so r = 24 gives (1.2 / 2.2)^1.5
                // * 0.92 = 0.37, and the slope reaches 0.92 at 25.
                float slope = 0.0f;

                if (r > rimStart)
                    slope = std::pow ((r - rimStart) / (Rs - rimStart), 1.5f) * 0.92f;

                // Flutes: 36 shallow grooves turning with the knob.
                const auto flute = std::sin (theta * 48.0f);
                // The flutes fade in over the first 1.2k outside the step and fade out again as
                // the rim rounds off, so they have no hard end at either side.
                const auto fluteDepth = smoothstep (geo.capStep(), geo.capStep() + 1.2f * k, r) * (1.0f - slope);
                const auto tangentTilt = 0.16f * flute * fluteDepth;
                Vec3 n = radialSlope (ux, uy, slope);
                // (-uy, ux) runs along the circumference, so this tips the normal sideways into
                // the groove walls. The sum is no longer of unit length and has to be normalised
                // before shading.
                n = Vec3 { n.x - uy * tangentTilt, n.y + ux * tangentTilt, n.z }.normalised();

                Material skirt { Rgba::hex (0xff1b1b1d), 0.35f, 0.9f, 0.55f, 26.0f };
                c = shade (skirt, n);

                // Groove bottoms catch less light.
                c = c.scaled (1.0f - 0.07f * juce::jmax (0.0f, -std::cos (theta * 48.0f)) * fluteDepth);

                // Painted index line on the skirt.
                const auto lineW = 0.85f * k;
                // Confines the paint to a short radial bar. With k = 1 it runs from 19.2 to 24
                // along the pointer and is 0.85 wide on either side of its axis.
                if (along > geo.capStep() + 0.6f * k && along < Rs - 1.0f * k && across < lineW)
                {
                    // The edges are given from high to low: the paint is full near the axis and
                    // fades out towards lineW, which softens the long sides of the bar.
                    auto edge = smoothstep (lineW, lineW * 0.55f, across);
                    // Shaded with the skirt's own normal, so the paint follows the flutes and the
                    // light instead of lying flat on top.
                    Rgba paint = shade ({ Rgba::hex (0xffeeeae0), 0.55f, 0.5f, 0.25f, 16.0f }, n);
                    c = mix (c, paint, edge);
                }
            }
            else if (r > Rc)
            {
                // The step down from cap to skirt: in the cap's shadow.
                auto t = (r - Rc) / (geo.capStep() - Rc);
                // Runs from 0 on the side away from the light to 1 on the lit side. Together with
                // t it keeps the step between about 0.03 and 0.11 grey, dark enough to separate
                // cap and skirt.
                auto lit = 0.5f + 0.5f * (-(ux * 0.55f + uy * 0.83f));
                c = Rgba::grey (0.03f + 0.05f * t + 0.03f * lit);
            }
            else
            {
                // Spun-aluminium cap with a chamfered edge.
                const auto chamfer = Rc - 1.3f * k;
                // The slope jumps from 0 to 0.55 at the chamfer and climbs to 0.85 at the cap's
                // edge. The jump is what gives the chamfer a crisp inner line.
                float slope = r > chamfer ? 0.55f + 0.3f * (r - chamfer) / (Rc - chamfer) : 0.0f;
                Vec3 n = radialSlope (ux, uy, slope);

                Material alu { Rgba::hex (0xffadaeb0), 0.45f, 0.55f, 0.35f, 30.0f };
                c = shade (alu, n);

                if (r <= chamfer)
                {
                    // Concentric machining rings and the two bright streaks spun
                    // metal shows towards and away from the light.
                    const auto phi = std::atan2 (y, x);
                    const auto lightPhi = std::atan2 (keyLight().y, keyLight().x);
                    // The absolute value makes two opposite lobes out of one cosine, and the sixth
                    // power narrows them. phi is not taken relative to the pointer, so the streaks
                    // stay still from frame to frame.
                    const auto streak = std::pow (std::abs (std::cos (phi - lightPhi)), 6.0f);
                    // The noise depends on the radius alone, which makes it concentric. Dividing
                    // by k keeps the same ring pattern at both knob sizes instead of adding rings
                    // to the larger one.
                    const auto rings = valueNoise1 (4711u, r * 5.0f / k) * 0.03f
                                       + valueNoise1 (4712u, r * 1.3f / k) * 0.025f;
                    // The -0.09 offsets the added light: before the rings, the cap changes by
                    // -0.09 between the streaks and by +0.15 at their peak.
                    c = c.plus (0.24f * streak - 0.09f + rings);

                    // A soft darkening towards the middle, where the spindle sits.
                    c = c.plus (-0.04f * (1.0f - smoothstep (0.0f, 4.0f * k, r)));
                }

                // Engraved pointer groove in the cap.
                const auto grooveW = 0.85f * k;
                // The groove begins 4k from the centre and stops 0.3k short of the chamfer, so it
                // never cuts the bevelled edge. It is mixed in after the streaks and rings, which
                // it therefore covers.
                if (along > 4.0f * k && along < chamfer - 0.3f * k && across < grooveW)
                {
                    auto edge = smoothstep (grooveW, grooveW * 0.4f, across);
                    c = mix (c, Rgba::grey (0.09f), edge);
                }
            }

            // Cap edge catches a thin highlight on the lit side.
            if (std::abs (r - Rc) < 0.35f * k)
            {
                // This runs after the zone branches because the band reaches 0.35k to both sides
                // of the cap's radius and so touches cap and step alike. The clamp limits it to
                // the half that faces the light.
                auto lit = juce::jmax (0.0f, -(ux * 0.55f + uy * 0.83f));
                c = c.plus (0.25f * lit);
            }

            c.a = 1.0f;
            // Neutral grey throughout: equal channels compress far better, and the
            // strip is the largest sheet of the set.
            c = Rgba::grey ((c.r + c.g + c.b) / 3.0f);

            // Antialias the outer silhouette into the shadow.
            if (r > Rs - 0.5f)
            {
                // Coverage falls from 1 at half a pixel inside the skirt's radius to 0 at the
                // radius itself. The half pixel is not multiplied by k, so the edge is equally
                // sharp at both sizes.
                auto t = juce::jlimit (0.0f, 1.0f, (Rs - r) / 0.5f);
                // The backing alpha of 0.62 equals the contact shadow's greatest strength, so on
                // the side away from the light the rim runs into the shadow without a pale gap.
                c = over (c.withAlpha (t), Rgba::grey (0.0f, 0.62f));
            }

            return c;
        }

        // Stacks the frames from top to bottom in one tall sheet, frame 0 at the start of the
        // rotary range. The scale comes from the entry's width, so the frame should be square for
        // the knob to fill it evenly.
        juce::Image drawKnobStrip (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h, entry.frames);
            KnobGeometry geo { (float) entry.w / 72.0f };
            const auto cx = (float) entry.w * 0.5f, cy = (float) entry.h * 0.5f;

            for (int f = 0; f < entry.frames; ++f)
            {
                // Dividing by frames - 1 puts the last frame exactly on the end angle: with 101
                // frames, frame 50 gives 0.5 and frame 100 gives 1. A single frame would divide by
                // zero, so it takes the start angle.
                const auto t = entry.frames > 1 ? (float) f / (float) (entry.frames - 1) : 0.0f;
                const auto angle = juce::jmap (t, layout::knobStartDegrees, layout::knobEndDegrees) * pi / 180.0f;
                const auto top = (float) (f * entry.h);

                // The region limits painting to this frame's slice. The callback gets sheet
                // coordinates, so top has to be subtracted as well as the centre.
                paintRegion (
                    image, { 0.0f, top, (float) entry.w, (float) entry.h },
                    [&] (float x, float y) { return knobPixel (geo, x - cx, y - top - cy, angle); }, 4);
            }

            // Applied once to the finished strip, after the last frame, so all frames get the same
            // treatment.
            quantise (image, 2);
            return image;
        }

        //==============================================================================
        // LEDs: a 14 px lamp (dark chrome bezel around a domed lens) inside a 6 px
        // margin that holds the glow of the lit lamp.
        struct LedColours
        {
            // core, mid and edge are the lit lens from its middle outwards, glow is the light
            // spilled on bezel and plate, and unlit is the base colour of the dark lens.
            juce::uint32 core, mid, edge, glow, unlit;
        };

        LedColours ledColours (const juce::String& word)
        {
            if (word == "green")
                return { 0xffeaffe6, 0xff4cff6a, 0xff10a032, 0xff2cff58, 0xff0f2a14 };
            if (word == "red")
                return { 0xffffe6d8, 0xffff3a22, 0xffb00c06, 0xffff2410, 0xff380c09 };
            // Amber is also the fallback: a word other than green or red, even a misspelt one,
            // gives an amber lamp without an error.
            return { 0xfffff2c8, 0xffffb41e, 0xffd86c00, 0xffffa000, 0xff3c2706 };
        }

        // Paints the lamp in three zones by distance from the centre: surroundings, bezel and
        // lens. The on and off pictures share the same geometry, so swapping them does not make
        // the lamp jump.
        juce::Image drawLed (const ManifestEntry& entry, const juce::String& colourWord, bool lit)
        {
            auto image = makeSheet (entry.w, entry.h);
            const auto col = ledColours (colourWord);
            const float cx = (float) entry.w * 0.5f, cy = (float) entry.h * 0.5f;
            // Radii in fixed units that do not scale with the entry. The glow ends 6 beyond the
            // bezel, 13 from the centre, so a sheet smaller than 26 by 26 would cut it off.
            const float bezel = 7.0f, lens = 5.3f;

            paintRegion (
                image, { 0.0f, 0.0f, (float) entry.w, (float) entry.h },
                [&] (float x, float y) {
                    const auto dx = x - cx, dy = y - cy;
                    const auto r = std::hypot (dx, dy);
                    const auto ux = r > 1.0e-4f ? dx / r : 0.0f, uy = r > 1.0e-4f ? dy / r : 0.0f;
                    Rgba c;

                    if (r > bezel)
                    {
                        // Seat shadow, then the glow that the lit lens throws on the plate.
                        auto shadow = Rgba::grey (0.0f, 0.55f * (1.0f - smoothstep (bezel, bezel + 1.4f, r)));
                        c = shadow;

                        if (lit)
                        {
                            // Distance into the margin, from 0 at the bezel to 1 at the end of the
                            // glow. At r = 10, t is 0.5 and the alpha is 0.5 * exp(-1.05) = 0.17.
                            auto t = (r - bezel) / 6.0f;
                            // The exponential alone never reaches zero. The second factor takes it
                            // down to nothing between 5.2 and 6, so no faint square shows at the
                            // sheet's border.
                            auto glowAlpha = 0.5f * std::exp (-4.2f * t * t)
                                             * (1.0f - smoothstep (5.2f, 6.0f, r - bezel));
                            c = over (Rgba::hex (col.glow, glowAlpha), c);
                        }

                        // Returns before the alpha is forced to 1 below, because shadow and glow
                        // must stay translucent over the plate.
                        return c;
                    }

                    if (r > lens)
                    {
                        // Bezel: a rounded chrome ring.
                        auto t = (r - lens) / (bezel - lens);
                        // Runs from -0.72 at the lens through 0 at t = 0.45 to 0.88 at the outer
                        // edge, which gives the ring a crown with a fall on both sides.
                        auto slope = (t - 0.45f) * 1.6f;
                        // radialSlope is given a positive amount here, so a negative slope is
                        // expressed by turning the direction round: inside the crown the normal
                        // leans towards the lens.
                        Vec3 n = radialSlope (ux * (slope < 0 ? -1.0f : 1.0f), uy * (slope < 0 ? -1.0f : 1.0f),
                                              std::abs (slope));
                        c = shade ({ Rgba::hex (0xff5a5a5c), 0.3f, 0.7f, 0.8f, 30.0f }, n);

                        if (lit)
                            c = over (Rgba::hex (col.glow, 0.22f * (1.0f - t)), c);
                    }
                    else
                    {
                        // Domed lens.
                        auto t = r / lens;
                        // The tilt grows evenly from the middle to 0.75 at the rim. Just the unlit
                        // branch uses this normal; a lit lens gives off its own light and is
                        // coloured without shading.
                        Vec3 n = radialSlope (ux, uy, t * 0.75f);
                        Rgba body;

                        if (lit)
                        {
                            auto core = Rgba::hex (col.core), mid = Rgba::hex (col.mid), edge = Rgba::hex (col.edge);
                            // Two blends meet at t = 0.45, where both give mid, so there is no
                            // visible ring at the join.
                            body = t < 0.45f ? mix (core, mid, smoothstep (0.0f, 0.45f, t))
                                             : mix (mid, edge, smoothstep (0.45f, 1.0f, t));
                            // Hot spot slightly below the middle, where the die sits.
                            auto die = std::exp (-((dx * dx) + (dy - 0.6f) * (dy - 0.6f)) / 3.5f);
                            // Pulls the colour at most halfway to core, strongest 0.6 below the
                            // centre and fading with the squared distance.
                            body = mix (body, Rgba::hex (col.core), 0.5f * die);
                        }
                        else
                        {
                            auto unlit = Rgba::hex (col.unlit);
                            body = shade ({ unlit.scaled (1.6f), 0.45f, 0.55f, 0.0f, 1.0f }, n);
                            // Light gathering at the bottom of the lens, as in tinted glass.
                            body = mix (body, unlit.scaled (2.6f),
                                        0.45f * smoothstep (0.2f, 0.95f, t) * clamp01 (uy + 0.3f));
                            // Darkens the outer quarter of the lens by up to 35 percent, which
                            // sets it off from the bezel.
                            body = body.scaled (1.0f - 0.35f * smoothstep (0.75f, 1.0f, t));
                        }

                        // Specular reflections of the room: a window up left, a rim below.
                        auto hx = dx + 1.9f, hy = dy + 2.1f;
                        // A soft spot centred 1.9 left of and 2.1 above the middle. The larger
                        // weight on hy makes it wider than it is tall. It is weaker on the lit
                        // lens, which is already bright.
                        auto spec1 = std::exp (-(hx * hx * 1.1f + hy * hy * 1.9f) / 1.1f) * (lit ? 0.55f : 0.75f);
                        // clamp01 (uy) drops the upper half, so the rim light shows just along the
                        // bottom of the lens.
                        auto spec2 = smoothstep (0.7f, 0.95f, t) * clamp01 (uy) * (lit ? 0.1f : 0.12f);
                        c = body.plus (spec1 + spec2);
                    }

                    c.a = 1.0f;
                    return c;
                },
                4);

            return image;
        }

        //==============================================================================
        // Buttons with a face that the look-and-feel writes text on.
        enum class Face
        {
            // There is no picture for a button that is both lit and pressed: down is drawn dark
            // whatever state it was in before.
            off,
            on,
            down
        };

        // The gradient spans the rectangle's own top and bottom, so a face that is shifted or
        // shrunk still shows the full range of colours.
        void fillRoundedGradient (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top,
                                  juce::Colour bottom)
        {
            g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
            g.fillRoundedRectangle (r, corner);
        }

        // The well the button sits in, and its soft shadow.
        void drawButtonSeat (juce::Graphics& g, juce::Rectangle<float> body, float corner)
        {
            // Grown by 0.6 and lowered by 0.4, the dark shape shows 1.0 below the button but just
            // 0.2 above it, which reads as light from above. The face is painted over its middle
            // later.
            g.setColour (juce::Colour (0x99000000));
            g.fillRoundedRectangle (body.expanded (0.6f).translated (0.0f, 0.4f), corner + 0.6f);
            g.setColour (juce::Colour (0x1effffff));
            g.drawRoundedRectangle (body.expanded (0.9f).translated (0.0f, 0.6f), corner + 0.9f, 0.5f);
        }

        // A translucent illuminated cap: dark smoked when off, amber when lit.
        juce::Image drawLitButton (const ManifestEntry& entry, Face face)
        {
            auto image = makeSheet (entry.w, entry.h);
            SheetGraphics sg (image);
            auto& g = sg.g;
            const auto bounds = juce::Rectangle<float> ((float) entry.w, (float) entry.h);
            // The margin leaves room for the seat's shadow, which reaches 1.0 below the body.
            auto body = bounds.reduced (1.6f, 1.6f);
            const float corner = 3.0f;

            // Drawn before the body is moved for the pressed state. The well thus stays in place
            // and the cap alone seems to travel.
            drawButtonSeat (g, body, corner);

            // Shrinking by 0.4 and lowering by 0.5 moves the top edge down 0.9 but the bottom edge
            // up just 0.1, so the cap sinks into its well rather than sliding out of it.
            if (face == Face::down)
                body = body.reduced (0.4f).translated (0.0f, 0.5f);

            if (face == Face::on)
            {
                fillRoundedGradient (g, body, corner, juce::Colour (0xffffc64a), juce::Colour (0xffe08a06));
                // The lamp behind the diffuser: brightest in the middle.
                juce::ColourGradient hot (juce::Colour (0xa0fff0c0), body.getCentreX(), body.getCentreY(),
                                          juce::Colour (0x00ffd070), body.getCentreX() + body.getWidth() * 0.48f,
                                          body.getCentreY(), true);
                // The gradient is radial, with a radius of 48 percent of the body's width, and its
                // outer colour has zero alpha. Beyond that radius the amber face shows through
                // unchanged.
                g.setGradientFill (hot);
                g.fillRoundedRectangle (body, corner);
                // Edges of the diffuser glow darker orange.
                g.setColour (juce::Colour (0x80a04800));
                g.drawRoundedRectangle (body.reduced (0.5f), corner - 0.5f, 1.0f);
                g.setColour (juce::Colour (0x70fff4d0));
                g.drawLine (body.getX() + corner, body.getY() + 0.9f, body.getRight() - corner, body.getY() + 0.9f,
                            0.6f);
            }
            else
            {
                const bool down = face == Face::down;
                // The pressed face turns the gradient round, darker at the top than at the bottom,
                // so it looks hollow where the resting face looks raised.
                fillRoundedGradient (g, body, corner, juce::Colour (down ? 0xff1c1b1a : 0xff33322f),
                                     juce::Colour (down ? 0xff232220 : 0xff1d1c1b));
                // Frosted diffuser: a faint inner sheen at the top, none when pressed.
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (down ? 0x00ffffff : 0x18ffffff),
                                                                   body.getY(), juce::Colour (0x00ffffff),
                                                                   body.getCentreY()));
                g.fillRoundedRectangle (body.reduced (1.0f), corner - 1.0f);

                if (down)
                {
                    // Pressed in: the rim shades the top of the face.
                    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x90000000), body.getY(),
                                                                       juce::Colour (0x00000000), body.getY() + 5.0f));
                    g.fillRoundedRectangle (body, corner);
                }
                else
                {
                    g.setColour (juce::Colour (0x30ffffff));
                    g.drawLine (body.getX() + corner, body.getY() + 0.8f, body.getRight() - corner, body.getY() + 0.8f,
                                0.6f);
                }
            }

            // The rim goes on last and is centred on the body's edge, so it covers the ends of the
            // gradients and tidies the outline in all three states.
            g.setColour (juce::Colour (0xd0000000));
            g.drawRoundedRectangle (body, corner, 0.8f);
            return image;
        }

        // Small selector keys: grey caps that glow deep orange when selected.
        juce::Image drawSelectorButton (const ManifestEntry& entry, Face face)
        {
            auto image = makeSheet (entry.w, entry.h);
            SheetGraphics sg (image);
            auto& g = sg.g;
            // Body and gradients follow the entry's size while corner and line widths stay fixed.
            // This lets the normal and the wide selector keys share this drawer.
            auto body = juce::Rectangle<float> ((float) entry.w, (float) entry.h).reduced (1.5f, 1.5f);
            const float corner = 2.6f;

            drawButtonSeat (g, body, corner);

            // The top edge drops by 0.8 and the bottom edge by 0.2, a little less travel than the
            // larger lit button has.
            if (face == Face::down)
                body = body.reduced (0.3f).translated (0.0f, 0.5f);

            if (face == Face::on)
            {
                fillRoundedGradient (g, body, corner, juce::Colour (0xffe27a1e), juce::Colour (0xffa8460a));
                juce::ColourGradient hot (juce::Colour (0x90ffb060), body.getCentreX(), body.getCentreY() + 1.0f,
                                          juce::Colour (0x00ff9040), body.getCentreX() + body.getWidth() * 0.55f,
                                          body.getCentreY(), true);
                // Centred 1 below the middle, unlike the lit button's glow, and laid over the
                // orange face; its outer colour is transparent.
                g.setGradientFill (hot);
                g.fillRoundedRectangle (body, corner);
                g.setColour (juce::Colour (0x80ffd8a8));
                g.drawLine (body.getX() + corner, body.getY() + 0.8f, body.getRight() - corner, body.getY() + 0.8f,
                            0.6f);
            }
            else if (face == Face::off)
            {
                fillRoundedGradient (g, body, corner, juce::Colour (0xff3d3c39), juce::Colour (0xff252423));
                g.setColour (juce::Colour (0x2effffff));
                g.drawLine (body.getX() + corner, body.getY() + 0.8f, body.getRight() - corner, body.getY() + 0.8f,
                            0.6f);
                // A dark line along the bottom answers the light one at the top, which makes the
                // resting cap look raised. The pressed face has neither.
                g.setColour (juce::Colour (0x40000000));
                g.drawLine (body.getX() + corner, body.getBottom() - 0.8f, body.getRight() - corner,
                            body.getBottom() - 0.8f, 0.8f);
            }
            else
            {
                // Reached for down alone. The face gets lighter downwards, and the black fade over
                // its top 4 units acts as the shadow of the rim.
                fillRoundedGradient (g, body, corner, juce::Colour (0xff1e1d1c), juce::Colour (0xff2a2927));
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x80000000), body.getY(),
                                                                   juce::Colour (0x00000000), body.getY() + 4.0f));
                g.fillRoundedRectangle (body, corner);
            }

            g.setColour (juce::Colour (0xe0000000));
            g.drawRoundedRectangle (body, corner, 0.8f);
            return image;
        }

        // Square keys: a light brushed-aluminium cap for the dark gear and arrows.
        juce::Image drawKey (const ManifestEntry& entry, bool down)
        {
            auto image = makeSheet (entry.w, entry.h);
            // Declared outside the block below because the pressed shift made there must also
            // reach the brushing, the bevel and the outline.
            auto body = juce::Rectangle<float> ((float) entry.w, (float) entry.h).reduced (1.8f);
            const float corner = 3.4f;

            {
                // The block ends this drawing context before shadeRegion works on the image's
                // pixels; a second context is opened afterwards for the lines that lie over the
                // brushing.
                SheetGraphics sg (image);
                auto& g = sg.g;
                drawButtonSeat (g, body, corner);

                if (down)
                    body = body.reduced (0.5f).translated (0.0f, 0.5f);

                fillRoundedGradient (g, body, corner, juce::Colour (down ? 0xffa19f9a : 0xffc4c3be),
                                     juce::Colour (down ? 0xff7c7b77 : 0xff8e8d88));
            }

            // Fine brushing across the cap.
            const auto face = body.reduced (1.0f);
            shadeRegion (
                image, face,
                [&] (float x, float y) {
                    juce::Path p;
                    // Two overlapping rectangles form a cross that leaves out a 2.4 square at each
                    // corner, so the brushing does not spill past the rounded corners.
                    auto inside = face.reduced (corner - 1.0f, 0.0f).contains (x, y)
                                  || face.reduced (0.0f, corner - 1.0f).contains (x, y);
                    if (! inside)
                        return Rgba {};
                    // Sampled in sheet coordinates, not relative to the face, so the grain is the
                    // same in both pictures and does not change when the key is pressed.
                    auto v = brushedHorizontal (77u, x * 1.5f, y * 1.5f);
                    // The sign picks white or black and the size sets the alpha: 0.5 gives white
                    // at 4 percent, -0.5 gives black at 4 percent. The face gradient underneath
                    // stays visible.
                    return v > 0.0f ? Rgba::grey (1.0f, 0.08f * v) : Rgba::grey (0.0f, -0.08f * v);
                },
                2);

            SheetGraphics sg (image);
            auto& g = sg.g;
            // Bevel: lit top edge, shaded bottom edge.
            g.setColour (juce::Colour (down ? 0x50ffffff : 0x90ffffff));
            g.drawLine (body.getX() + corner, body.getY() + 0.7f, body.getRight() - corner, body.getY() + 0.7f, 0.7f);
            g.setColour (juce::Colour (0x50000000));
            g.drawLine (body.getX() + corner, body.getBottom() - 0.7f, body.getRight() - corner,
                        body.getBottom() - 0.7f, 0.8f);

            if (down)
            {
                // Laid over the brushing and the bevel, so the shadow dims them too at the top of
                // the pressed cap.
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x50000000), body.getY(),
                                                                   juce::Colour (0x00000000), body.getY() + 4.0f));
                g.fillRoundedRectangle (body, corner);
            }

            g.setColour (juce::Colour (0xd0000000));
            g.drawRoundedRectangle (body, corner, 0.8f);
            return image;
        }

        //==============================================================================
        // Fader: a machined slot whose middle is the same in every column (the
        // look-and-feel stretches it), and a black cap with a white index line.
        juce::Image drawFaderTrack (const ManifestEntry& entry)
        {
            // Whatever varies along x has to stay near the ends, or stretching would smear it. The
            // rounded ends and the line ends lie within 5.4 of each side: the slot starts at 3 and
            // its corner takes another 2.4.
            auto image = makeSheet (entry.w, entry.h);
            SheetGraphics sg (image);
            auto& g = sg.g;
            const auto w = (float) entry.w, h = (float) entry.h;
            const auto cy = h * 0.5f;

            // Recess milled into the plate.
            auto outer = juce::Rectangle<float> (0.5f, cy - 4.6f, w - 1.0f, 9.2f);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff050505), outer.getY(),
                                                               juce::Colour (0xff1e1e1f), outer.getBottom()));
            // The radius is half the height of 9.2, which makes the ends full half circles; the
            // slot does the same with 2.4 and 4.8.
            g.fillRoundedRectangle (outer, 4.6f);
            // Plate edge catching the light under the recess.
            g.setColour (juce::Colour (0x2affffff));
            g.drawLine (outer.getX() + 4.0f, outer.getBottom() + 0.45f, outer.getRight() - 4.0f,
                        outer.getBottom() + 0.45f, 0.6f);
            g.setColour (juce::Colour (0xc0000000));
            g.drawLine (outer.getX() + 4.0f, outer.getY() + 0.35f, outer.getRight() - 4.0f, outer.getY() + 0.35f, 0.7f);

            // The slot the cap runs in, where the amber value bar is drawn.
            auto slot = juce::Rectangle<float> (3.0f, cy - 2.4f, w - 6.0f, 4.8f);
            g.setColour (juce::Colour (0xff000000));
            g.fillRoundedRectangle (slot, 2.4f);
            g.setColour (juce::Colour (0x24ffffff));
            g.drawLine (slot.getX() + 2.4f, slot.getBottom() - 0.3f, slot.getRight() - 2.4f, slot.getBottom() - 0.3f,
                        0.5f);
            return image;
        }

        juce::Image drawFaderCap (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            // The cap centres on the value position: 19 px from the left, 20 from the top.
            const auto body = juce::Rectangle<float> (19.0f - 10.0f, 20.0f - 15.0f, 20.0f, 30.0f);
            const float corner = 2.6f;

            juce::Path outline;
            outline.addRoundedRectangle (body, corner);
            // Must come before the body, which then hides all of the shadow but the part that
            // shows round and below it.
            composite (image, shadowOf (outline, entry.w, entry.h, juce::Colour (0xc0000000), 2.2f), 0.0f, 2.0f);

            // Body: black, slightly concave across its width, lit from above.
            paintRegion (
                image, body.expanded (0.5f),
                [&] (float x, float y) {
                    juce::Point<float> p (x, y);
                    // Position within the body from 0 to 1. The clamp matters because the painted
                    // region is 0.5 larger than the body on each side.
                    auto inX = juce::jlimit (0.0f, 1.0f, (x - body.getX()) / body.getWidth());
                    auto inY = juce::jlimit (0.0f, 1.0f, (y - body.getY()) / body.getHeight());
                    // Concave dish: normal tilts towards the middle.
                    auto tilt = (0.5f - inX) * 0.9f;
                    // The first and last 12 percent of the height, 3.6 each, lean up and down as
                    // bevels; the flat part between them has just the sideways dish, from 0.45 at
                    // the left edge to -0.45 at the right.
                    Vec3 n { tilt, (inY < 0.12f ? -0.8f : (inY > 0.88f ? 0.8f : 0.0f)), 1.0f };
                    auto c = shade ({ Rgba::hex (0xff1c1c1e), 0.35f, 0.8f, 0.45f, 14.0f }, n.normalised());

                    // Ridges across the grip.
                    auto ridge = std::sin ((y - body.getY()) * 2.1f);
                    if (inY > 0.15f && inY < 0.85f)
                        c = c.plus (0.018f * ridge);

                    // Index line.
                    auto lineD = std::abs (x - body.getCentreX());
                    // The line runs down the middle, 0.8 to either side, and is solid within 0.45
                    // of its axis. It stops 7 percent short of both ends.
                    if (lineD < 0.8f && inY > 0.07f && inY < 0.93f)
                        c = mix (c, Rgba::hex (0xfff4f1ea), smoothstep (0.8f, 0.45f, lineD));

                    // Rounded silhouette.
                    auto dx = juce::jmax (0.0f, juce::jmax (body.getX() + corner - x, x - (body.getRight() - corner)));
                    auto dy = juce::jmax (0.0f, juce::jmax (body.getY() + corner - y, y - (body.getBottom() - corner)));
                    // Signed distance to the rounded outline, negative inside. dx and dy are
                    // measured from the corner's centre line and are zero in the core, so straight
                    // sides and corners need no separate cases.
                    auto d = std::hypot (dx, dy) - corner;
                    // Full at 0.25 inside the outline, half on it and zero at 0.25 outside, which
                    // is why the region is larger than the body.
                    c.a = clamp01 (0.5f - d * 2.0f);
                    juce::ignoreUnused (p);
                    return c;
                },
                4);

            SheetGraphics sg (image);
            sg.g.setColour (juce::Colour (0x40ffffff));
            sg.g.drawLine (body.getX() + corner, body.getY() + 0.6f, body.getRight() - corner, body.getY() + 0.6f,
                           0.6f);
            sg.g.setColour (juce::Colour (0xe0000000));
            sg.g.drawRoundedRectangle (body, corner, 0.6f);
            return image;
        }

        //==============================================================================
        // Bat-handle toggle: a chrome lever out of a hex nut, pointing up or down.
        // The light stays above, so the two positions are drawn, not mirrored.
        juce::Image drawBatToggle (const ManifestEntry& entry, bool up)
        {
            auto image = makeSheet (entry.w, entry.h);
            const juce::Point<float> c ((float) entry.w * 0.5f, (float) entry.h * 0.5f);
            // Sign of the lever's direction in y, which grows downwards. Tip, rod and normal use
            // it, so both positions come from the same code.
            const float dir = up ? -1.0f : 1.0f;
            const float leverLength = 15.5f, ballR = 3.3f;
            const juce::Point<float> tip (c.x, c.y + dir * leverLength);
            const float washerR = 10.0f, nutR = 7.6f, bushingR = 3.9f;

            // Lever and ball as a path, for the shadow it throws on the panel.
            juce::Path lever;
            // The same taper as the rod painted below, 2.5 to 1.6 on either side, and the same
            // ball. If those numbers change there, they must change here or the shadow no longer
            // fits the lever.
            lever.startNewSubPath (c.x - 2.5f, c.y);
            lever.lineTo (tip.x - 1.6f, tip.y);
            lever.lineTo (tip.x + 1.6f, tip.y);
            lever.lineTo (c.x + 2.5f, c.y);
            lever.closeSubPath();
            lever.addEllipse (tip.x - ballR, tip.y - ballR, ballR * 2.0f, ballR * 2.0f);

            juce::Path washer;
            washer.addEllipse (c.x - washerR, c.y - washerR, washerR * 2.0f, washerR * 2.0f);
            composite (image, shadowOf (washer, entry.w, entry.h, juce::Colour (0xb0000000), 1.2f), 0.3f, 1.0f);
            // Laid before the washer and nut, so they cover its inner part and the lever's shadow
            // shows just on the panel beyond them.
            composite (image, shadowOf (lever, entry.w, entry.h, juce::Colour (0x80000000), 1.5f), 1.8f,
                       up ? 3.2f : 2.2f);

            // Knurled washer, chamfered hex nut, threaded bushing.
            shadeRegion (
                image, { c.x - washerR - 0.5f, c.y - washerR - 0.5f, washerR * 2.0f + 1.0f, washerR * 2.0f + 1.0f },
                [&] (float x, float y) {
                    auto dx = x - c.x, dy = y - c.y;
                    auto r = std::hypot (dx, dy);
                    auto ux = r > 0 ? dx / r : 0.0f, uy = r > 0 ? dy / r : 0.0f;

                    if (r > washerR)
                        return Rgba {};

                    // Distance to the hexagon's flats (flats at the top and bottom).
                    auto a = std::atan2 (dy, dx);
                    // Folds the angle into -30 to 30 degrees around the nearest face normal. The
                    // added 4 * pi keeps the operand of fmod positive, since atan2 can return -pi.
                    // For a = 70 degrees: 100 mod 60 is 40, so sector is 10 and faceAngle is 60.
                    auto sector = std::fmod (a + pi / 6.0f + 4.0f * pi, pi / 3.0f) - pi / 6.0f;
                    // Distance measured along the face normal, constant on a line parallel to that
                    // face. Comparing it with nutR therefore cuts a hexagon, where comparing r
                    // would cut a circle.
                    auto hexR = r * std::cos (sector);
                    auto faceAngle = a - sector;
                    Rgba col;

                    // The tests go from the outside in, and each relies on the ones before it
                    // having failed: washer, nut chamfer, nut face, thread, then the dark hole.
                    if (hexR > nutR)
                    {
                        auto knurl = std::sin (a * 60.0f);
                        auto t = (r - nutR) / (washerR - nutR);
                        // The sine tips the normal back and forth along the circumference to
                        // suggest knurling. The surface is nearly flat up to t = 0.6, which is r =
                        // 9.04, and then bends to a slope of 0.8 at the rim.
                        auto n = radialSlope (ux - uy * 0.25f * knurl, uy + ux * 0.25f * knurl,
                                              t > 0.6f ? (t - 0.6f) * 2.0f : 0.05f);
                        col = chrome (n).scaled (0.7f);
                    }
                    else if (hexR > nutR - 1.3f)
                        col = chrome (radialSlope (std::cos (faceAngle), std::sin (faceAngle), 0.62f));
                    else if (r > bushingR)
                        col = chrome (radialSlope (std::cos (faceAngle), std::sin (faceAngle), 0.05f)).scaled (0.92f);
                    else if (r > 2.6f)
                    {
                        auto thread = 0.5f + 0.5f * std::sin (r * 10.0f);
                        col = chrome (radialSlope (ux, uy, 0.25f + 0.5f * thread));
                    }
                    else
                        col = Rgba::grey (0.05f);

                    // Hard silhouette of the nut over the washer.
                    if (hexR > nutR - 0.25f && hexR <= nutR)
                        col = col.scaled (0.4f);

                    // Fades the washer out over its last half unit.
                    col.a = clamp01 ((washerR - r) * 2.0f);
                    return col;
                },
                4);

            // The lever: a tapered chrome rod with a ball end.
            shadeRegion (
                image,
                { c.x - ballR - 1.0f, juce::jmin (c.y, tip.y) - ballR - 1.0f, 2.0f * ballR + 2.0f,
                  leverLength + 2.0f * ballR + 2.0f },
                [&] (float x, float y) {
                    Rgba col;
                    auto ballD = std::hypot (x - tip.x, y - tip.y);

                    // Tested before the rod, which runs on to the ball's centre, so the ball
                    // covers the rod's end.
                    if (ballD < ballR)
                    {
                        // The slope grows from 0 at the middle to 1 at the edge, as on a ball. The
                        // lower limit on the divisor avoids dividing by zero at the exact centre.
                        auto n = radialSlope ((x - tip.x) / juce::jmax (ballD, 1.0e-4f),
                                              (y - tip.y) / juce::jmax (ballD, 1.0e-4f), ballD / ballR);
                        col = chrome (n);
                        col.a = clamp01 ((ballR - ballD) * 2.5f);
                        return col;
                    }

                    auto along = (y - c.y) * dir;
                    // Narrows from 2.5 at the nut to 1.6 at the tip, so halfway along it is 2.05.
                    // It never gets near zero, which the division below depends on.
                    auto halfW = 2.5f - 0.9f * juce::jlimit (0.0f, 1.0f, along / leverLength);
                    auto across = x - c.x;

                    if (along < 0.0f || along > leverLength || std::abs (across) > halfW)
                        return col;

                    // Round in section, leaning towards the viewer at its tip.
                    auto s = across / halfW;
                    // s is -1 and 1 at the rod's sides, and the root gives the depth of a round
                    // section. The floor of 0.04 holds z at 0.2 or more, so the normal at the
                    // edges keeps facing the viewer a little.
                    Vec3 n { s * 0.96f, dir * 0.12f, std::sqrt (juce::jmax (0.04f, 1.0f - s * s)) };
                    col = chrome (n.normalised());
                    col.a = clamp01 ((halfW - std::abs (across)) * 3.0f);
                    return col;
                },
                4);

            return image;
        }
    }   // namespace

    // Fills the table with drawers but draws nothing; the work happens when an entry is called
    // with its manifest entry. The caller must use these exact strings to find them.
    void addControlSprites (DrawerTable& t)
    {
        for (auto colour : { "amber", "green", "red" })
        {
            const juce::String word (colour);
            // word is captured by value because the function outlives this pass of the loop. The
            // text picks the palette in ledColours, where amber is reached through the fallback.
            t["led." + word + ".on"] = [word] (const ManifestEntry& s) { return drawLed (s, word, true); };
            t["led." + word + ".off"] = [word] (const ManifestEntry& s) { return drawLed (s, word, false); };
        }

        const std::pair<const char*, Face> faces[] { { "off", Face::off }, { "on", Face::on }, { "down", Face::down } };

        for (auto& [word, face] : faces)
        {
            // A plain copy, because a structured binding cannot be captured by a lambda before
            // C++20.
            const auto f = face;
            t[juce::String ("button.lit.") + word] = [f] (const ManifestEntry& s) { return drawLitButton (s, f); };
            t[juce::String ("button.selector.") + word] = [f] (const ManifestEntry& s) {
                return drawSelectorButton (s, f);
            };
            t[juce::String ("button.selector.wide.") + word] = [f] (const ManifestEntry& s) {
                return drawSelectorButton (s, f);
            };
        }

        t["button.key.off"] = [] (const ManifestEntry& s) { return drawKey (s, false); };
        t["button.key.down"] = [] (const ManifestEntry& s) { return drawKey (s, true); };
        t["fader.track"] = drawFaderTrack;
        t["fader.cap"] = drawFaderCap;
        t["toggle.bat.up"] = [] (const ManifestEntry& s) { return drawBatToggle (s, true); };
        t["toggle.bat.down"] = [] (const ManifestEntry& s) { return drawBatToggle (s, false); };
        // Both sizes share one function: the width in the entry sets the scale, and its frame
        // count sets the length of the strip.
        t["knob.72.strip"] = drawKnobStrip;
        t["knob.80.strip"] = drawKnobStrip;
    }
}   // namespace gen
