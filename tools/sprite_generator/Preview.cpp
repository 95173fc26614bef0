// The contact sheet: every sprite where the editor puts it, with rough
// stand-ins for what the code draws over them (texts in the machine's fonts,
// knob ticks, value readouts, needles and phosphor traces), so that the whole
// look can be judged at once.

#include "Layout.h"
#include "Sprites.h"

#include <cmath>

namespace gen
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        const juce::Colour amber (0xffffc800), displayText (0xffffb347), displayBack (0xff0b0702);
        const juce::Colour optoAccent (0xff1a1a1a);

        // Passed to the drawing helpers in place of a separate target and sheet set. It holds
        // references, so both must outlive it. The unplugged flag is what lets the same panel code
        // draw a module in the rack and one in the hand.
        struct Canvas
        {
            juce::Graphics& g;
            const SheetSet& sheets;
            bool unplugged = false;   // lifted out of the rack: lamps, displays and meters off

            const std::pair<ManifestEntry, juce::Image>* find (const juce::String& name) const
            {
                auto it = sheets.find (name);
                return it == sheets.end() ? nullptr : &it->second;
            }

            // Like the asset handle's drawAsset: position plus the manifest offset,
            // everything scaled.
            void sprite (const juce::String& name, float x, float y, float scale = 1.0f, int frame = 0) const
            {
                auto* s = find (name);
                // A sheet that is not in the set draws nothing, and the rest of the preview goes
                // on.
                if (s == nullptr)
                    return;

                auto& [entry, image] = *s;
                // Frames are stacked downwards in the sheet. The height in pixels is twice entry.h
                // per frame, so an entry 72 high has frames of 144 pixels.
                auto frameH = image.getHeight() / entry.frames;
                // Images are drawn with the opacity of the current colour. Without this reset a
                // sprite drawn after a faint setColour would come out faint too.
                g.setOpacity (1.0f);
                // The frame number is clamped, so a value past either end shows the first or last
                // frame rather than an empty area.
                auto clip = image.getClippedImage (
                    { 0, juce::jlimit (0, entry.frames - 1, frame) * frameH, image.getWidth(), frameH });
                // The target size comes from the logical entry size, which brings the double-size
                // pixels back to the right measure.
                g.drawImage (clip,
                             { x + (float) entry.x * scale, y + (float) entry.y * scale, (float) entry.w * scale,
                               (float) entry.h * scale },
                             juce::RectanglePlacement::stretchToFit);
            }
        };

        juce::Font rackFont (float height, float horizontalScale, float kerning)
        {
            return juce::Font (height, juce::Font::bold)
                .withHorizontalScale (horizontalScale)
                .withExtraKerningFactor (kerning);
        }

        juce::Font monoFont (float height)
        {
            return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
        }

        void lcd (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Font font,
                  juce::Justification j, bool lit = true)
        {
            g.setColour (displayBack);
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);
            g.setColour (juce::Colour (0x0dffffff));
            // The faint line lies on the row at the bottom edge of the window and reads as light
            // caught by its lower lip.
            g.drawHorizontalLine ((int) r.getBottom(), r.getX() + 1.0f, r.getRight() - 1.0f);

            // A dark display keeps its glass: a weak sheen over the upper half and no text at all.
            if (! lit)
            {
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x0bffffff), r.getY() + 1.0f,
                                                                   juce::Colour (0x00ffffff),
                                                                   r.getY() + r.getHeight() * 0.5f));
                g.fillRoundedRectangle (r.reduced (1.0f), 1.5f);
                return;
            }

            g.setFont (font);
            auto area = r.reduced (4.0f, 0.0f);
            g.setColour (juce::Colour (0x47ffb347));
            // Two faint copies, one a unit down and one a unit right, give the text a glow. They
            // must come before the bright text, which would otherwise be tinted by them.
            g.drawText (text, area.translated (0.0f, 1.0f), j, false);
            g.drawText (text, area.translated (1.0f, 0.0f), j, false);
            g.setColour (displayText);
            g.drawText (text, area, j, false);
        }

        void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Colour c, juce::Font f,
                   juce::Justification j = juce::Justification::centred)
        {
            g.setColour (c);
            g.setFont (f);
            g.drawText (s, r, j, false);
        }

        // A knob as the knob look draws it: ticks, then the strip frame on top.
        void knob (const Canvas& c, juce::Rectangle<float> sliderArea, float position, juce::Colour tick)
        {
            // There are two knob strips, 72 and 80 units wide, and the shorter side of the area
            // picks one. The factor k scales the tick radii along with it, so the outer radius 33
            // becomes about 36.7 on the large knob.
            auto size = juce::jmin (sliderArea.getWidth(), sliderArea.getHeight()) < 76.0f ? 72.0f : 80.0f;
            auto k = size / 72.0f;
            auto centre = sliderArea.getCentre();
            const float start = layout::knobStartDegrees * pi / 180.0f, end = layout::knobEndDegrees * pi / 180.0f;

            for (int i = 0; i <= 10; ++i)
            {
                // Eleven ticks divide the sweep into ten equal steps. Angles count clockwise from
                // straight up, hence the sine for x and the negative cosine for y.
                auto a = (float) i / 10.0f * (end - start) + start;
                // Ticks 0, 5 and 10, the two ends and the middle, are longer, thicker and fully
                // opaque.
                bool major = i % 5 == 0;
                auto inner = (major ? 27.0f : 28.0f) * k, outer = (major ? 33.0f : 32.0f) * k;
                c.g.setColour (tick.withAlpha ((juce::uint8) (major ? 255 : 166)));
                c.g.drawLine ({ centre + juce::Point<float> (std::sin (a), -std::cos (a)) * inner,
                                centre + juce::Point<float> (std::sin (a), -std::cos (a)) * outer },
                              major ? 1.4f : 0.9f);
            }

            // Positions from 0 to 1 map to frames 0 to 127. A position of 0.55 gives 69.85 and so
            // frame 70. The strip name must follow the same size test as above, or the knob would
            // not fit its ticks.
            c.sprite (size < 76.0f ? "knob.72.strip" : "knob.80.strip", centre.x - size * 0.5f, centre.y - size * 0.5f,
                      1.0f, (int) std::lround (127.0f * position));
        }

        // A knob with its value readout below and its caption under that, as the
        // panels lay them out.
        void panelKnob (const Canvas& c, juce::Rectangle<float> bounds, juce::Rectangle<float> caption, float position,
                        const juce::String& value, const juce::String& name, juce::Colour accent)
        {
            // The readout takes the bottom 18 units of the bounds, and the knob area gives up 22,
            // which leaves a gap of 4 between them.
            auto box = juce::Rectangle<float> (bounds.getCentreX() - 31.0f, bounds.getBottom() - 18.0f, 62.0f, 18.0f);
            knob (c, bounds.withTrimmedBottom (22.0f), position, accent);
            lcd (c.g, box, value, monoFont (12.0f), juce::Justification::centred, ! c.unplugged);
            text (c.g, name, caption, accent, rackFont (10.0f, 1.0f, 0.18f));
        }

        void selector (const Canvas& c, juce::Rectangle<float> r, const juce::String& label, bool on)
        {
            // A selector without power shows its off artwork and label colour, whatever state was
            // asked for.
            on = on && ! c.unplugged;
            // Widths from 50 up use the artwork drawn 62 wide, smaller ones the artwork drawn 31
            // wide. A stereo key 36 wide is therefore the small one enlarged by 36 / 31, about
            // 1.16.
            auto wide = r.getWidth() >= 50.0f;
            auto base = juce::String (wide ? "button.selector.wide." : "button.selector.") + (on ? "on" : "off");
            c.sprite (base, r.getX(), r.getY(), r.getWidth() / (wide ? 62.0f : 31.0f));
            c.g.setFont (rackFont (10.0f, 1.0f, 0.0f));

            if (on)
            {
                // The lit label gets a warm copy one unit lower, drawn before the main text so
                // that it stays behind it.
                c.g.setColour (juce::Colour (0x80ffdcb4));
                c.g.drawText (label, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
            }

            c.g.setColour (on ? juce::Colour (0xfffff4e6) : juce::Colour (0xffa09b91));
            c.g.drawText (label, r, juce::Justification::centred, false);
        }

        void ledButton (const Canvas& c, juce::Rectangle<float> r, const juce::String& colour, bool lit,
                        const juce::String& label, juce::Colour accent)
        {
            lit = lit && ! c.unplugged;
            // The lamp is centred as a 14 unit square using whole numbers: a button 26 high puts
            // it 6 units down.
            c.sprite ("led." + colour + (lit ? ".on" : ".off"), r.getX() + 7.0f,
                      r.getY() + (float) (((int) r.getHeight() - 14) / 2));
            // The label starts 29 units in, clear of the lamp. The width is held at zero or more
            // because a lamp without a label, such as the bypass one, may have an area narrower
            // than the 35 units taken off.
            text (c.g, label, { r.getX() + 29.0f, r.getY(), juce::jmax (0.0f, r.getWidth() - 35.0f), r.getHeight() },
                  accent.withAlpha ((juce::uint8) 217), rackFont (10.0f, 1.0f, 0.18f),
                  juce::Justification::centredLeft);
        }

        void litButton (const Canvas& c, juce::Rectangle<float> r, const juce::String& label, bool on)
        {
            // The artwork is 134 units wide and is scaled evenly by width, so the height follows
            // from it and not from r.
            c.sprite (on ? "button.lit.on" : "button.lit.off", r.getX(), r.getY(), r.getWidth() / 134.0f);
            text (c.g, label, r, on ? juce::Colour (0xff3a1a00) : juce::Colour (0xff6a675f),
                  rackFont (10.5f, 1.0f, 0.14f));
        }

        void vuMeter (const Canvas& c, juce::Rectangle<float> r, const juce::String& face, float gainReductionDb)
        {
            auto& g = c.g;
            // The meter artwork is 170 by 95 units. Everything below is in those units times s.
            auto s = r.getWidth() / 170.0f;
            juce::Graphics::ScopedSaveState state (g);
            // Moves the origin to the meter's corner and centres the scaled height of 95 within r.
            // The saved state takes the shift away again on return.
            g.addTransform (
                juce::AffineTransform::translation (r.getX(), r.getY() + (r.getHeight() - 95.0f * s) * 0.5f));

            c.sprite ("vu.housing", 0.0f, 0.0f, s);
            c.sprite (face, 0.0f, 0.0f, s);

            auto F = layout::vuFaceWindow * s;
            {
                juce::Graphics::ScopedSaveState clip (g);
                // Keeps the needle, its shadow and the lower cover inside the face window. The
                // clip ends with this block, so that the glass can cover the whole meter.
                g.reduceClipRegion (F.toNearestInt());
                auto P = layout::needlePivot * s;
                auto R = layout::needleRadius * s;
                // Zero degrees is straight up and negative angles lean left. Without power the
                // needle rests at -47 degrees and the reading is ignored.
                auto a = (c.unplugged ? -47.0f : layout::vuDegrees (gainReductionDb)) * pi / 180.0f;
                juce::Point<float> tip (P.x + std::sin (a) * R, P.y - std::cos (a) * R);
                g.setColour (juce::Colour (0x2e000000));
                // The shadow is drawn first and shifted right by 1.5 units, with its tip one unit
                // lower as well, so the needle seems to float above the face.
                g.drawLine ({ P.translated (1.5f * s, 0.0f), tip.translated (1.5f * s, s) }, 1.6f * s);
                g.setColour (juce::Colour (0xff1e140c));
                g.drawLine ({ P, tip }, 1.6f * s);

                // A dark cover hides the foot of the needle. It fills the lowest 13 percent of the
                // window and its top edge is bowed. A quadratic curve reaches half way to its
                // control point, so a control 2m above the ends makes the crest m above them,
                // which is where the gradient below begins.
                auto L = F.getBottom(), N = L - 0.13f * F.getHeight(), m = 2.5f * s, cx = F.getCentreX();
                juce::Path band, curve;
                band.startNewSubPath (F.getX(), L);
                band.lineTo (F.getX(), N);
                band.quadraticTo (cx, N - 2.0f * m, F.getRight(), N);
                band.lineTo (F.getRight(), L);
                band.closeSubPath();
                curve.startNewSubPath (F.getX(), N);
                curve.quadraticTo (cx, N - 2.0f * m, F.getRight(), N);

                // Three strokes from wide to narrow overlap to a soft shadow above the cover. For
                // n = 3 the stroke is 4.8 units wide and moved up 1.2. The cover is filled
                // afterwards and hides the lower part of them.
                for (int n = 3; n >= 1; --n)
                {
                    g.setColour (juce::Colour (0x14000000));
                    g.strokePath (curve, juce::PathStrokeType (1.6f * (float) n * s),
                                  juce::AffineTransform::translation (0.0f, -0.4f * (float) n * s));
                }

                g.setGradientFill (
                    juce::ColourGradient::vertical (juce::Colour (0xff343434), N - m, juce::Colour (0xff0e0e0e), L));
                g.fillPath (band);
                g.setColour (juce::Colour (0x38ffffff));
                g.strokePath (curve, juce::PathStrokeType (s));

                // Without power, the face, the needle and the cover are dimmed together. A brown
                // veil comes first, then extra darkness from the top down to 45 percent, and last
                // a very weak glow from the bottom centre.
                if (c.unplugged)
                {
                    g.setColour (juce::Colour (0xbd15130f));
                    g.fillRect (F);
                    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x8c000000), F.getY(),
                                                                       juce::Colour (0x00000000),
                                                                       F.getY() + 0.45f * F.getHeight()));
                    g.fillRect (F);
                    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0dd8cbb4), cx, L,
                                                             juce::Colour (0x00ffffff), cx,
                                                             F.getY() + 0.4f * F.getHeight(), true));
                    g.fillRect (F);
                }
            }

            // The glass goes last, over the needle and the dimming.
            c.sprite ("vu.glass", 0.0f, 0.0f, s);
        }

        // A phosphor-like glow: the path stroked wide and faint, then narrow and hot.
        void phosphor (juce::Graphics& g, const juce::Path& p, juce::Colour colour, float s)
        {
            // The factor s scales the stroke widths with the display, so the glow keeps its
            // proportions at other sizes.
            for (auto [width, alpha] :
                 { std::pair<float, float> { 6.0f, 0.06f }, { 3.5f, 0.12f }, { 1.8f, 0.35f }, { 0.9f, 0.9f } })
            {
                g.setColour (colour.withAlpha (alpha));
                g.strokePath (p, juce::PathStrokeType (width * s, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
            }

            // A thin, nearly white core on top makes the middle of the trace look hottest.
            g.setColour (juce::Colour (0xfffff0d8).withAlpha (0.5f));
            g.strokePath (p, juce::PathStrokeType (0.4f * s));
        }

        void waveScope (const Canvas& c, juce::Rectangle<float> r)
        {
            auto s = r.getWidth() / 170.0f;
            juce::Graphics::ScopedSaveState state (c.g);
            c.g.addTransform (juce::AffineTransform::translation (r.getX(), r.getY()));
            c.sprite ("scope.bezel", 0.0f, 0.0f, s);

            juce::Path trace;
            for (int i = 0; i < 256; ++i)
            {
                auto t = (float) i / 255.0f;
                // Two sine cycles with tops flattened by tanh, as saturation would do, plus a
                // small ripple. The value stays within about 0.8, so the trace keeps within some
                // 30 units of the middle line at 47.5 and inside the screen.
                auto v = std::tanh (2.2f * std::sin (t * 2.0f * pi * 2.0f)) * 0.78f + 0.04f * std::sin (t * 40.0f);
                juce::Point<float> p ((8.0f + 154.0f * t) * s, (47.5f - v * 37.0f) * s);
                if (i == 0)
                    trace.startNewSubPath (p);
                else
                    trace.lineTo (p);
            }

            if (! c.unplugged)
            {
                juce::Graphics::ScopedSaveState clip (c.g);
                // The wide strokes of the glow would otherwise spill onto the bezel. The clip is
                // dropped before the glass is drawn.
                c.g.reduceClipRegion (
                    juce::Rectangle<float> (5.0f * s, 5.0f * s, 160.0f * s, 85.0f * s).toNearestInt());
                phosphor (c.g, trace, juce::Colour (0xffffa526), s);
            }

            // Drawn with or without power, so a dead scope still shows its glass over an empty
            // screen.
            c.sprite ("scope.glass.wave", 0.0f, 0.0f, s);
        }

        void imager (const Canvas& c, juce::Rectangle<float> r, float spread, float correlation)
        {
            auto s = r.getWidth() / 170.0f;
            juce::Graphics::ScopedSaveState state (c.g);
            c.g.addTransform (juce::AffineTransform::translation (r.getX(), r.getY()));
            c.sprite ("scope.bezel", 0.0f, 0.0f, s);

            // A fixed seed gives the same cloud on every run, so two previews differ only where
            // the artwork does.
            juce::Random random (1234);
            juce::Path cloud;
            for (int i = 0; i < 700; ++i)
            {
                auto gaussian = [&random] {
                    // Box-Muller: two even random numbers make one normally distributed one. The
                    // lower limit on u keeps the logarithm away from zero.
                    auto u = juce::jmax (1.0e-6f, random.nextFloat()), v = random.nextFloat();
                    return std::sqrt (-2.0f * std::log (u)) * std::cos (2.0f * pi * v);
                };
                // The absolute value sends the dots upwards from the base point, while side keeps
                // its sign and scatters them to the left and right. A larger spread widens the
                // cloud without changing its height.
                auto mid = std::abs (gaussian()) * 0.42f;
                auto side = gaussian() * 0.16f * spread;
                // The base point is (85, 79). Heights are capped at 62 units, so no dot centre
                // rises above y = 17.
                auto x = 85.0f + side * 62.0f, y = 79.0f - juce::jmin (1.0f, mid) * 62.0f;
                cloud.addEllipse (x * s - 0.35f * s, y * s - 0.35f * s, 0.7f * s, 0.7f * s);
            }

            if (! c.unplugged)
            {
                juce::Graphics::ScopedSaveState clip (c.g);
                c.g.reduceClipRegion (
                    juce::Rectangle<float> (5.0f * s, 5.0f * s, 160.0f * s, 85.0f * s).toNearestInt());
                c.g.setColour (juce::Colour (0xffffa526).withAlpha (0.16f));
                // Stroking the outlines of the dots in a faint colour gives them a halo, and the
                // fill then adds the brighter centres.
                c.g.strokePath (cloud, juce::PathStrokeType (1.6f * s));
                c.g.setColour (juce::Colour (0xffffc46b).withAlpha (0.7f));
                c.g.fillPath (cloud);

                // The marker moves 40 units either way from the middle: a correlation of 0.35 puts
                // it at 99, and -1 would put it at 45.
                auto mx = 85.0f + 40.0f * correlation;
                c.g.setColour (juce::Colour (0xffff9a2e).withAlpha (0.35f));
                // The bar joins the middle to the marker. Taking the smaller x as its start lets
                // it grow leftwards for negative values, and the extra 2.2 of width holds the two
                // round ends.
                c.g.fillRoundedRectangle (juce::jmin (85.0f, mx) * s - 1.1f * s, 83.9f * s,
                                          (std::abs (mx - 85.0f) + 2.2f) * s, 2.2f * s, 1.1f * s);
                // The halo of radius 2.6 and the core of radius 1.1 share the bar's centre line at
                // y = 85.
                c.g.fillEllipse ((mx - 2.6f) * s, 82.4f * s, 5.2f * s, 5.2f * s);
                c.g.setColour (juce::Colour (0xffffdcaa));
                c.g.fillEllipse ((mx - 1.1f) * s, 83.9f * s, 2.2f * s, 2.2f * s);
            }

            c.sprite ("scope.glass.imager", 0.0f, 0.0f, s);
        }

        void keyIcon (juce::Graphics& g, juce::Rectangle<float> r, int kind)   // 0 gear, 1 left, 2 right
        {
            auto cx = r.getCentreX(), cy = r.getCentreY();
            juce::Path p;

            if (kind == 0)
            {
                for (int i = 0; i < 6; ++i)
                {
                    juce::Path tooth;
                    // The tooth reaches from 6.2 to 3.6 units from the centre. That is one unit
                    // into the body of radius 4.6, so no gap shows where they meet. The rotation
                    // then sets six teeth 60 degrees apart.
                    tooth.addRectangle (-1.6f, -6.2f, 3.2f, (6.2f - 4.6f) + 1.0f);
                    p.addPath (tooth,
                               juce::AffineTransform::rotation ((float) i * 6.2831855f / 6.0f).translated (cx, cy));
                }
                p.addEllipse (cx - 4.6f, cy - 4.6f, 9.2f, 9.2f);
            }
            else
            {
                auto xl = cx - 4.0f, xr = cx + 4.0f, top = cy - 5.0f, bottom = cy + 5.0f;
                if (kind == 1)
                {
                    p.startNewSubPath (xr, top);
                    p.lineTo (xr, bottom);
                    p.lineTo (xl, cy);
                }
                else
                {
                    p.startNewSubPath (xl, top);
                    p.lineTo (xl, bottom);
                    p.lineTo (xr, cy);
                }
                p.closeSubPath();
            }

            g.setColour (juce::Colour (0x73000000));
            // A translucent copy 0.8 lower serves as the icon's shadow and has to be drawn before
            // the icon.
            g.fillPath (p, juce::AffineTransform::translation (0.0f, 0.8f));
            g.setColour (juce::Colour (0xff2a2a2c));
            g.fillPath (p);

            if (kind == 0)
            {
                g.setColour (juce::Colour (0xff8c8c8a));
                // The gear's hole is a light dot painted over the filled shape, not an opening in
                // it.
                g.fillEllipse (cx - 1.8f, cy - 1.8f, 3.6f, 3.6f);
            }
        }

        void header (const Canvas& c, juce::Colour accent, juce::Graphics& g, int slot, const juce::String& title)
        {
            // Two digits with a leading zero, so slot 1 reads 01. The number is shown as passed
            // in, and modulePanel adds one to its zero-based slot.
            text (g, juce::String::formatted ("%02d", slot), { 12.0f, 12.0f, 20.0f, 16.0f }, accent.withAlpha (0.6f),
                  monoFont (11.0f), juce::Justification::centredLeft);
            text (g, title, { 32.0f, 12.0f, 190.0f - 64.0f, 16.0f }, accent, rackFont (12.5f, 1.2f, 0.16f),
                  juce::Justification::centredLeft);
            // The lamp is asked for as lit, but ledButton turns it off on an unplugged panel. The
            // empty label leaves just the lamp.
            ledButton (c, layout::bypassLed.toFloat(), "amber", true, {}, accent);
        }

        void stereoSelector (const Canvas& c, juce::Point<float> origin, int selected, juce::Colour accent)
        {
            const char* labels[] { "L/R", "M/S", "MID", "SIDE" };
            // Four keys in two columns and two rows: k = 3 lands in the second of each, 45 units
            // right and 46 down from the origin. The engraved box in drawFaceplate is fitted to
            // this grid and its caption, so a change here needs one there.
            for (int k = 0; k < 4; ++k)
                selector (c,
                          { origin.x + 5.0f + (float) (k % 2) * 40.0f, origin.y + 18.0f + (float) (k / 2) * 28.0f,
                            36.0f, 24.0f },
                          labels[k], k == selected);
            text (c.g, "STEREO", { origin.x, origin.y + 78.0f, 87.0f, 12.0f }, accent, rackFont (10.0f, 1.0f, 0.18f));
        }

        juce::Rectangle<float> knobAt (int place) { return layout::panelKnob (place).toFloat(); }
        juce::Rectangle<float> captionAt (int place) { return layout::panelCaption (place).toFloat(); }

        // One module panel with its controls, drawn at the origin.
        void modulePanel (const Canvas& c, int slot, const juce::String& module)
        {
            // Positions are relative to the panel corner. The caller moves the origin for a panel
            // in the rack, or gives a separate image for a lifted one.
            auto& g = c.g;

            const bool opto = module == "opto";
            const auto accent = opto ? optoAccent : amber;
            const auto display = layout::panelDisplay.toFloat();
            // Both width modules, pre and post, use one faceplate. The other names are also the
            // first part of their sheet names.
            c.sprite ((module == "pre" || module == "post" ? juce::String ("width") : module) + ".faceplate", 0.0f,
                      0.0f);

            if (module == "sat")
            {
                header (c, accent, g, slot + 1, "SATURATION");
                waveScope (c, display);
                panelKnob (c, knobAt (0), captionAt (0), 0.55f, "1.5 dB", "Input", accent);
                panelKnob (c, knobAt (1), captionAt (1), 0.35f, "3.5", "Drive", accent);
                selector (c, { 31.0f, 278.0f, 62.0f, 26.0f }, "EVEN", true);
                selector (c, { 97.0f, 278.0f, 62.0f, 26.0f }, "ODD", false);
                text (g, "Harmonics", { 0.0f, 310.0f, 190.0f, 12.0f }, accent, rackFont (10.0f, 1.0f, 0.18f));
            }
            else if (module == "fet")
            {
                header (c, accent, g, slot + 1, "FET COMP");
                vuMeter (c, display, "vu.face.gr", -4.0f);
                panelKnob (c, knobAt (0), captionAt (0), 0.62f, "6.0 dB", "Input", accent);
                panelKnob (c, knobAt (1), captionAt (1), 0.5f, "0.0 dB", "Output", accent);
                panelKnob (c, knobAt (2), captionAt (2), 0.3f, "4.0", "Attack", accent);
                panelKnob (c, knobAt (3), captionAt (3), 0.45f, "4.0", "Release", accent);
                panelKnob (c, knobAt (4), captionAt (4), 0.0f, "20 Hz", "SC HPF", accent);
                stereoSelector (c, { 95.0f, 392.0f }, 0, accent);
                const char* ratios[] { "4:1", "8:1", "12:1", "20:1", "ALL" };
                // Keys 31 wide at a pitch of 35 run from x = 9 to 180, inside the engraved ratio
                // box from 5 to 185.
                for (int i = 0; i < 5; ++i)
                    selector (c, { 9.0f + 35.0f * (float) i, 514.0f, 31.0f, 24.0f }, ratios[i], i == 0);
                text (g, "Ratio", { 0.0f, 544.0f, 190.0f, 12.0f }, accent, rackFont (10.0f, 1.0f, 0.18f));
                ledButton (c, { 4.0f, 567.0f, 104.0f, 26.0f }, "amber", false, "SC Listen", accent);
                ledButton (c, { 102.0f, 567.0f, 86.0f, 26.0f }, "red", false, "Ext Key", accent);
            }
            else if (module == "opto")
            {
                header (c, accent, g, slot + 1, "OPTO COMP");
                vuMeter (c, display, "vu.face.gr", -2.5f);
                panelKnob (c, knobAt (0), captionAt (0), 0.5f, "0.0 dB", "Gain", accent);
                panelKnob (c, knobAt (1), captionAt (1), 0.4f, "40.0", "Peak Red", accent);
                panelKnob (c, knobAt (2), captionAt (2), 0.0f, "20 Hz", "SC HPF", accent);
                stereoSelector (c, { 95.0f, 274.0f }, 1, accent);
                ledButton (c, { 4.0f, 567.0f, 104.0f, 26.0f }, "amber", false, "SC Listen", accent);
                ledButton (c, { 102.0f, 567.0f, 86.0f, 26.0f }, "red", true, "Ext Key", accent);
            }
            else
            {
                // Reached by pre, post and any name not tested above. The two differ in their
                // readings: pre shows a narrow cloud with high correlation, post a wide one with
                // low.
                header (c, accent, g, slot + 1, "WIDTH");
                imager (c, display, module == "pre" ? 0.8f : 1.6f, module == "pre" ? 0.8f : 0.35f);
                panelKnob (c, knobAt (0), captionAt (0), module == "pre" ? 0.5f : 0.62f,
                           module == "pre" ? "0 %" : "25 %", "Width", accent);
                panelKnob (c, knobAt (1), captionAt (1), 0.2f, "120 Hz", "Mono Below", accent);
                ledButton (c, { 4.0f, 567.0f, 132.0f, 26.0f }, "amber", false, "SC Listen", accent);
            }
        }

        void fader (const Canvas& c, juce::Rectangle<float> slider, float proportion, const juce::String& value)
        {
            // This is the travel of the cap's centre. The slider gives up 60 for the readout, 14
            // for the gap before it and 19 at either end of the track. A slider 300 wide leaves a
            // travel of 188 and a track of 226, and 226 + 14 + 60 makes 300 again.
            auto x = slider.getX() + 19.0f, width = slider.getWidth() - 60.0f - 38.0f - 14.0f;
            auto cy = slider.getCentreY();
            auto left = x - 19.0f, right = x + width + 19.0f, top = cy - 6.0f;
            auto pos = x + proportion * width;

            if (auto* s = c.find ("fader.track"))
            {
                auto& image = s->second;
                auto W = image.getWidth(), H = image.getHeight();
                // The track is drawn in three pieces so that its rounded ends keep their shape at
                // any length. The ends are 8 of its 132 units: in a sheet 264 pixels wide that is
                // 16 pixels each, and just the middle piece is stretched.
                auto capPx = juce::roundToInt ((float) W / 132.0f * 8.0f);
                auto trackWidth = right - left;
                c.g.drawImage (image.getClippedImage ({ 0, 0, capPx, H }), { left, top, 8.0f, 12.0f },
                               juce::RectanglePlacement::stretchToFit);
                c.g.drawImage (image.getClippedImage ({ capPx, 0, W - 2 * capPx, H }),
                               { left + 8.0f, top, trackWidth - 16.0f, 12.0f }, juce::RectanglePlacement::stretchToFit);
                c.g.drawImage (image.getClippedImage ({ W - capPx, 0, capPx, H }), { right - 8.0f, top, 8.0f, 12.0f },
                               juce::RectanglePlacement::stretchToFit);
            }

            // The amber fill starts 6 units inside the track while the cap's travel starts 19
            // inside it, so at zero the fill is still 13 long.
            auto start = left + 6.0f, v = pos - start;
            if (v > 0.5f)
            {
                c.g.setColour (amber.withAlpha ((juce::uint8) 56));
                c.g.fillRoundedRectangle (start, cy - 2.0f, v, 4.0f, 1.5f);
                c.g.setColour (amber);
                c.g.fillRect (start, cy - 1.0f, v, 2.0f);
            }

            // The cap comes after the track and the fill so that it covers the end of the fill.
            c.sprite ("fader.cap", pos - 15.0f, cy - 18.0f);
            lcd (c.g, { slider.getRight() - 60.0f, cy - 10.0f, 60.0f, 20.0f }, value, monoFont (12.0f),
                 juce::Justification::centred);
        }
    }   // namespace

    // Paints the window from back to front: background, modules, header, output column, strip and,
    // for a drag, the lifted panel. A negative draggedSlot means no drag, and hoveredSlot then has
    // no effect. Slots count from zero, so 2 and 3 lift the third module over the fourth place.
    juce::Image composePreview (const SheetSet& sheets, float scale, int draggedSlot, int hoveredSlot)
    {
        juce::Image out (juce::Image::ARGB, juce::roundToInt (layout::windowW * scale),
                         juce::roundToInt (layout::windowH * scale), true, juce::SoftwareImageType());
        juce::Graphics g (out);
        // From here on coordinates are logical window units, and the scale only decides how many
        // pixels they cover.
        g.addTransform (juce::AffineTransform::scale (scale));
        // At scale 1 the double-size sheets are shrunk to half, which would look rough with plain
        // sampling.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        Canvas c { g, sheets };

        // The cached background.
        g.fillAll (juce::Colour (0xff0c0c0c));
        c.sprite ("frame.cheeks", 0.0f, 0.0f);
        c.sprite ("output.faceplate", (float) layout::outputFaceplate.x, (float) layout::outputFaceplate.y);
        c.sprite ("fyx.strip", (float) layout::strip.x, (float) layout::strip.y);
        text (g, "FYXALUME", { 74.0f, 16.0f, 290.0f, 11.0f }, amber, rackFont (9.5f, 1.0f, 0.55f),
              juce::Justification::centredLeft);
        text (g, "CORVANE", { 74.0f, 27.0f, 290.0f, 30.0f }, juce::Colour (0xffece9e1), rackFont (29.0f, 1.18f, 0.03f),
              juce::Justification::centredLeft);
        text (g, "OUTPUT", { 1070.0f, 80.0f, 130.0f, 16.0f }, amber, rackFont (12.5f, 1.2f, 0.16f),
              juce::Justification::centredLeft);

        // The rack in its default order.
        const char* modules[] { "sat", "pre", "fet", "post", "opto" };
        for (int slot = 0; slot < 5; ++slot)
        {
            // The dragged module leaves an empty slot here and is itself painted at the very end.
            if (slot == draggedSlot)
            {
                c.sprite ("frame.slot.empty", (float) layout::slotX (slot), (float) layout::slotY);
                continue;
            }

            // Restores the origin after each module, so the shifts do not add up from slot to
            // slot.
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::translation ((float) layout::slotX (slot), (float) layout::slotY));
            modulePanel (c, slot, modules[slot]);
        }

        // Header controls.
        auto preset = layout::presetSelector.toFloat();
        // The second number picks the icon: an arrow to the left at the start of the selector and
        // one to the right at its end, 26 units in from the edge.
        for (auto [x, kind] : { std::pair<float, int> { preset.getX(), 1 }, { preset.getRight() - 26.0f, 2 } })
        {
            juce::Rectangle<float> key (x, preset.getY() + 1.0f, 26.0f, 26.0f);
            c.sprite ("button.key.off", key.getX(), key.getY());
            keyIcon (g, key, kind);
        }
        lcd (g, layout::presetDisplay.toFloat(), "PRESET  DEFAULT", monoFont (12.5f).withExtraKerningFactor (0.06f),
             juce::Justification::centredLeft);

        auto os = layout::oversamplingToggle.toFloat();
        text (g, "OVERSAMPLING", { os.getX(), os.getY(), 88.0f, os.getHeight() }, amber.withAlpha (0.9f),
              rackFont (10.0f, 1.0f, 0.18f), juce::Justification::centredRight);
        // The lever is up, so the upper label 2X is bright and 4X below it is dimmed. Change all
        // three together.
        c.sprite ("toggle.bat.up", os.getX() + 96.0f, os.getY());
        text (g, "2X", { os.getX() + 134.0f, os.getY() + 2.0f, 24.0f, 14.0f }, amber.withAlpha (0.9f),
              rackFont (10.0f, 1.0f, 0.18f), juce::Justification::centredLeft);
        text (g, "4X", { os.getX() + 134.0f, os.getY() + 30.0f, 24.0f, 14.0f }, amber.withAlpha (0.35f),
              rackFont (10.0f, 1.0f, 0.18f), juce::Justification::centredLeft);

        auto about = layout::aboutKey.toFloat();
        c.sprite ("button.key.off", about.getX(), about.getY());
        keyIcon (g, about, 0);

        // Output column.
        const char* names[] { "MIX", "OUTPUT", "CEILING" };
        const char* values[] { "100 %", "0.0 dB", "-0.3 dB" };
        const float positions[] { 1.0f, 0.5f, 0.97f };
        for (int i = 0; i < 3; ++i)
        {
            auto k = layout::outputKnob (i).toFloat();
            // The split of knob and readout repeats the 22 and 18 units of panelKnob. The
            // captions, though, come from the output layout.
            knob (c, k.withTrimmedBottom (22.0f), positions[i], amber);
            lcd (g, { k.getCentreX() - 31.0f, k.getBottom() - 18.0f, 62.0f, 18.0f }, values[i], monoFont (12.0f),
                 juce::Justification::centred);
            text (g, names[i], layout::outputCaption (i).toFloat(), amber, rackFont (10.0f, 1.0f, 0.18f));
        }
        vuMeter (c, layout::limiterMeter.toFloat(), "vu.face.limiter", -1.2f);
        litButton (c, layout::volMatchButton.toFloat(), "Vol Match", false);
        litButton (c, layout::limiterButton.toFloat(), "Limiter", true);

        // Character strip.
        auto toggle = layout::fyxToggle.toFloat();
        c.sprite ("toggle.bat.up", toggle.getX(), toggle.getY());
        c.sprite ("led.green.on", toggle.getX() + 42.0f, toggle.getY() + 16.0f);
        c.sprite ("fyx.badge.on", toggle.getX() - 6.0f, toggle.getY());
        text (g, "MODE", { toggle.getX() + 156.0f, toggle.getY(), 44.0f, toggle.getHeight() }, amber.withAlpha (0.9f),
              rackFont (11.0f, 1.0f, 0.18f), juce::Justification::centredLeft);

        const char* strip[] { "GLUE", "SMEAR", "PUSH" };
        const float amounts[] { 0.35f, 0.0f, 0.6f };
        for (int i = 0; i < 3; ++i)
        {
            text (g, strip[i], layout::fyxCaption (i).toFloat(), amber, rackFont (11.5f, 1.0f, 0.18f),
                  juce::Justification::centredLeft);
            // One amount sets both the cap and the readout, so they cannot disagree: 0.35 reads as
            // 35 %.
            fader (c, layout::fyxSlider (i).toFloat(), amounts[i],
                   juce::String (juce::roundToInt (amounts[i] * 100.0f)) + " %");
        }

        // Runs after everything else, since the lifted panel has to lie over its neighbours, the
        // header and the strip.
        if (draggedSlot >= 0)
        {
            // The drop outline, then the lifted panel over its shadow, tilted
            // and enlarged the way the panel renders its drag image.
            g.setColour (amber.withAlpha (0.45f));
            g.drawRoundedRectangle ((float) (70 + layout::slotPitch * hoveredSlot), 70.0f, 186.0f, 596.0f, 4.0f, 2.0f);

            const auto pw = (float) layout::panelW, ph = (float) layout::panelH;
            // The panel grows by 3 percent and turns by -0.0209 radians, about 1.2 degrees
            // anticlockwise, both around its own centre. The move to the hovered slot, 46 left and
            // 14 up from its corner, must come last, or it would be scaled and turned as well.
            auto lift = juce::AffineTransform::scale (1.03f, 1.03f, pw * 0.5f, ph * 0.5f)
                            .followedBy (juce::AffineTransform::rotation (-0.02094395f, pw * 0.5f, ph * 0.5f))
                            .translated ((float) layout::slotX (hoveredSlot) - 46.0f, (float) layout::slotY - 14.0f);

            // The panel is first drawn upright into its own image and then tilted as a whole. Its
            // pixel size includes the scale, so it carries as much detail as the rest of the
            // window.
            juce::Image panel (juce::Image::ARGB, juce::roundToInt (pw * scale), juce::roundToInt (ph * scale), true,
                               juce::SoftwareImageType());
            {
                // The block ends this graphics object before the image is drawn from.
                juce::Graphics pg (panel);
                pg.addTransform (juce::AffineTransform::scale (scale));
                Canvas lifted { pg, sheets, true };
                // The panel keeps the number of the slot it came from, not of the one it hovers
                // over, and the unplugged canvas turns off its lamps, displays and meters.
                modulePanel (lifted, draggedSlot, modules[draggedSlot]);
            }

            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (lift);
            // The shadow goes under the panel and shares its tilt. As with the faceplates, pre and
            // post both use the width sheet, and its manifest offset places it around the panel.
            c.sprite (juce::String (modules[draggedSlot]) == "pre" || juce::String (modules[draggedSlot]) == "post"
                          ? "width.shadow.lifted"
                          : juce::String (modules[draggedSlot]) + ".shadow.lifted",
                      0.0f, 0.0f);
            // Needed even though sprite also sets it: if the shadow sheet is absent, sprite
            // returns early and the opacity of an earlier colour would still apply.
            g.setOpacity (1.0f);
            g.drawImage (panel, { 0.0f, 0.0f, pw, ph }, juce::RectanglePlacement::stretchToFit);
        }

        return out;
    }
}   // namespace gen
