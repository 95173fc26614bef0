/*
 * Turns short strings into filled outlines by looking up a centre line for each character, laying
 * the lines out along a baseline and stroking the result once. A glyph table in fixed units feeds
 * both the measuring and the drawing code, which scale it by capHeight / 6. The two walk the text
 * separately with the same advance rule, so a change to spacing in one has to be made in the other
 * or centred text drifts. Nothing is cached: glyphs are rebuilt on every call, and the results
 * depend only on the text, the position and the three settings of StrokeText.
 */
#include "StrokeFont.h"

namespace gen
{
    namespace
    {
        // The width covers the centre line only, not the thickness of the stroke, which the layout
        // code adds in logical pixels. It is set by hand and never measured from the path, so
        // editing a shape means checking its width too.
        struct Glyph
        {
            // Used by every glyph that does not set its own width.
            float width = 4.0f;
            juce::Path centreLine;
        };

        // Centre lines in glyph units: x from 0 to the glyph width, y from 0 (cap
        // line) down to 6 (baseline).
        Glyph glyphFor (juce::juce_wchar c)
        {
            Glyph gl;
            auto& p = gl.centreLine;

            switch (c)
            {
                // A corner radius of 2 is half the width of 4, so the sides run straight into
                // round ends and the zero stays distinct from the wider, fully elliptical O.
                case '0': p.addRoundedRectangle (0.0f, 0.0f, 4.0f, 6.0f, 2.0f); break;
                case '1':
                    gl.width = 2.4f;
                    p.startNewSubPath (0.2f, 1.2f);
                    p.lineTo (1.6f, 0.0f);
                    p.lineTo (1.6f, 6.0f);
                    break;
                case '2':
                    p.startNewSubPath (0.2f, 1.6f);
                    // Control points may lie outside the 0 to 6 box because the curve only bends
                    // towards them. Here the y values 1.6, -0.4, -0.5 and 1.9 give 0.1 at the
                    // middle of the curve, just below the cap line.
                    p.cubicTo (0.3f, -0.4f, 3.9f, -0.5f, 3.8f, 1.9f);
                    p.cubicTo (3.7f, 3.0f, 1.0f, 4.4f, 0.0f, 6.0f);
                    p.lineTo (4.0f, 6.0f);
                    break;
                case '3':
                    p.startNewSubPath (0.3f, 1.0f);
                    p.cubicTo (1.2f, -0.3f, 3.8f, -0.2f, 3.7f, 1.5f);
                    p.cubicTo (3.6f, 2.6f, 2.5f, 2.9f, 1.6f, 2.9f);
                    p.cubicTo (3.0f, 2.9f, 4.0f, 3.5f, 4.0f, 4.5f);
                    p.cubicTo (4.0f, 6.2f, 1.0f, 6.6f, 0.1f, 5.0f);
                    break;
                case '4':
                    p.startNewSubPath (3.0f, 6.0f);
                    p.lineTo (3.0f, 0.0f);
                    p.lineTo (0.0f, 4.2f);
                    p.lineTo (4.0f, 4.2f);
                    break;
                case '5':
                    p.startNewSubPath (3.8f, 0.0f);
                    p.lineTo (0.6f, 0.0f);
                    p.lineTo (0.3f, 2.8f);
                    p.cubicTo (1.5f, 2.0f, 4.0f, 2.2f, 4.0f, 4.2f);
                    p.cubicTo (4.0f, 6.3f, 1.0f, 6.6f, 0.1f, 5.0f);
                    break;
                case '6':
                    p.startNewSubPath (3.4f, 0.6f);
                    p.cubicTo (2.5f, -0.3f, 0.0f, -0.2f, 0.0f, 3.5f);
                    p.lineTo (0.0f, 4.0f);
                    p.cubicTo (0.0f, 6.5f, 4.0f, 6.5f, 4.0f, 4.1f);
                    p.cubicTo (4.0f, 2.0f, 0.6f, 1.9f, 0.0f, 3.8f);
                    break;
                case '7':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (4.0f, 0.0f);
                    p.lineTo (1.4f, 6.0f);
                    break;
                case '8':
                    // The upper loop is narrower but shares its centre, x = 2, with the lower one,
                    // and they touch at y = 2.9, where the two strokes merge into the waist.
                    p.addEllipse (0.35f, 0.0f, 3.3f, 2.9f);
                    p.addEllipse (0.0f, 2.9f, 4.0f, 3.1f);
                    break;
                case '9':
                    p.startNewSubPath (0.6f, 5.4f);
                    p.cubicTo (1.5f, 6.3f, 4.0f, 6.2f, 4.0f, 2.5f);
                    p.lineTo (4.0f, 2.0f);
                    p.cubicTo (4.0f, -0.5f, 0.0f, -0.5f, 0.0f, 1.9f);
                    p.cubicTo (0.0f, 4.0f, 3.4f, 4.1f, 4.0f, 2.2f);
                    break;
                case '+':
                    p.startNewSubPath (0.0f, 3.0f);
                    p.lineTo (4.0f, 3.0f);
                    p.startNewSubPath (2.0f, 1.0f);
                    p.lineTo (2.0f, 5.0f);
                    break;
                case '-':
                    gl.width = 3.0f;
                    p.startNewSubPath (0.3f, 3.0f);
                    p.lineTo (2.7f, 3.0f);
                    break;
                case '!':
                    gl.width = 1.0f;
                    p.startNewSubPath (0.5f, 0.0f);
                    p.lineTo (0.5f, 4.0f);
                    // A segment only 0.05 units long: the rounded end caps swell it into a dot
                    // about as wide as the stroke.
                    p.startNewSubPath (0.5f, 5.9f);
                    p.lineTo (0.5f, 5.95f);
                    break;
                case 'A':
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (2.0f, 0.0f);
                    p.lineTo (4.0f, 6.0f);
                    p.startNewSubPath (0.7f, 4.0f);
                    p.lineTo (3.3f, 4.0f);
                    break;
                case 'B':
                    p.startNewSubPath (0.0f, 3.0f);
                    p.lineTo (2.4f, 3.0f);
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (2.3f, 0.0f);
                    p.cubicTo (4.0f, 0.0f, 4.0f, 3.0f, 2.4f, 3.0f);
                    p.cubicTo (4.3f, 3.0f, 4.3f, 6.0f, 2.5f, 6.0f);
                    // Closing draws the bottom edge from (2.5, 6) back to the stem. The middle bar
                    // is a subpath of its own, so it is not affected.
                    p.closeSubPath();
                    break;
                case 'D':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    p.lineTo (1.8f, 6.0f);
                    p.cubicTo (4.3f, 6.0f, 4.3f, 0.0f, 1.8f, 0.0f);
                    p.closeSubPath();
                    break;
                case 'E':
                    p.startNewSubPath (3.8f, 0.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    p.lineTo (3.8f, 6.0f);
                    p.startNewSubPath (0.0f, 3.0f);
                    p.lineTo (3.0f, 3.0f);
                    break;
                case 'F':
                    gl.width = 3.6f;
                    p.startNewSubPath (3.6f, 0.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    p.startNewSubPath (0.0f, 3.0f);
                    p.lineTo (2.8f, 3.0f);
                    break;
                case 'G':
                    p.startNewSubPath (3.8f, 1.2f);
                    p.cubicTo (3.0f, -0.4f, 0.0f, -0.4f, 0.0f, 3.0f);
                    p.cubicTo (0.0f, 6.4f, 4.0f, 6.4f, 4.0f, 3.4f);
                    p.lineTo (2.2f, 3.4f);
                    break;
                case 'I':
                    // The stem has no extent of its own, so its visible width comes entirely from
                    // the stroke, which the advance already accounts for.
                    gl.width = 0.0f;
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    break;
                case 'L':
                    gl.width = 3.4f;
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    p.lineTo (3.4f, 6.0f);
                    break;
                case 'M':
                    gl.width = 5.0f;
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (2.5f, 4.0f);
                    p.lineTo (5.0f, 0.0f);
                    p.lineTo (5.0f, 6.0f);
                    break;
                case 'N':
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (4.0f, 6.0f);
                    p.lineTo (4.0f, 0.0f);
                    break;
                case 'O':
                    p.addEllipse (0.0f, 0.0f, 4.4f, 6.0f);
                    gl.width = 4.4f;
                    break;
                case 'P':
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (2.4f, 0.0f);
                    p.cubicTo (4.0f, 0.0f, 4.0f, 3.2f, 2.4f, 3.2f);
                    p.lineTo (0.0f, 3.2f);
                    break;
                case 'R':
                    p.startNewSubPath (0.0f, 6.0f);
                    p.lineTo (0.0f, 0.0f);
                    p.lineTo (2.4f, 0.0f);
                    p.cubicTo (4.0f, 0.0f, 4.0f, 3.2f, 2.4f, 3.2f);
                    p.lineTo (0.0f, 3.2f);
                    p.startNewSubPath (2.1f, 3.2f);
                    p.lineTo (4.0f, 6.0f);
                    break;
                case 'S':
                    p.startNewSubPath (3.8f, 1.0f);
                    p.cubicTo (3.2f, -0.3f, 0.2f, -0.3f, 0.2f, 1.6f);
                    p.cubicTo (0.2f, 3.2f, 3.8f, 2.6f, 3.8f, 4.4f);
                    p.cubicTo (3.8f, 6.4f, 0.6f, 6.4f, 0.1f, 5.0f);
                    break;
                case 'T':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (4.0f, 0.0f);
                    p.startNewSubPath (2.0f, 0.0f);
                    p.lineTo (2.0f, 6.0f);
                    break;
                case 'U':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (0.0f, 4.0f);
                    p.cubicTo (0.0f, 6.4f, 4.0f, 6.4f, 4.0f, 4.0f);
                    p.lineTo (4.0f, 0.0f);
                    break;
                case 'V':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (2.0f, 6.0f);
                    p.lineTo (4.0f, 0.0f);
                    break;
                case 'X':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (4.0f, 6.0f);
                    p.startNewSubPath (4.0f, 0.0f);
                    p.lineTo (0.0f, 6.0f);
                    break;
                case 'Y':
                    p.startNewSubPath (0.0f, 0.0f);
                    p.lineTo (2.0f, 3.0f);
                    p.lineTo (4.0f, 0.0f);
                    p.startNewSubPath (2.0f, 3.0f);
                    p.lineTo (2.0f, 6.0f);
                    break;
                // The only lower-case letter in the table. Case is not folded, so other lower-case
                // letters end up in the default branch.
                case 'd':
                    gl.width = 3.6f;
                    p.startNewSubPath (3.6f, 0.0f);
                    p.lineTo (3.6f, 6.0f);
                    p.addEllipse (0.0f, 2.6f, 3.6f, 3.4f);
                    break;
                case ' ': gl.width = 2.4f; break;
                // Leaves the path empty, so the character shows as a gap and raises no error.
                // Among the capitals this applies to C, H, J, K, Q, W and Z; a label that needs
                // one must get a case here first.
                default: gl.width = 2.4f; break;
            }

            return gl;
        }
    }   // namespace

    // Measures from the outer edge of the first stroke to the far edge of the last glyph's box.
    // With the default settings "10" gives 2.4 + (2.1 + 1) + 4 + 1 = 10.5. Empty text still
    // returns strokeWidth, not zero.
    float StrokeText::width (const juce::String& text) const
    {
        auto unit = capHeight / 6.0f;
        float w = 0.0f;

        for (int i = 0; i < text.length(); ++i)
        {
            w += glyphFor (text[i]).width * unit;
            // Gaps go only between glyphs. Each includes a full strokeWidth, half for either
            // neighbour, so tracking is the clear space left between the strokes.
            if (i + 1 < text.length())
                w += tracking * capHeight + strokeWidth;
        }

        // Half a stroke sticks out at each end of the text.
        return w + strokeWidth;
    }

    // Collects all centre lines in one path before stroking. Empty text yields an empty path.
    juce::Path StrokeText::outline (const juce::String& text, juce::Point<float> origin) const
    {
        auto unit = capHeight / 6.0f;
        juce::Path centre;
        // Shifts the first centre line by half a stroke so that the ink of a glyph starting at x =
        // 0 begins at origin.x rather than left of it.
        auto x = origin.x + strokeWidth * 0.5f;

        for (int i = 0; i < text.length(); ++i)
        {
            auto gl = glyphFor (text[i]);
            // Scaling comes first, so the offset stays in logical pixels. Glyph y = 0 lands on
            // origin.y - capHeight and y = 6 on origin.y; the stroke reaches half its width beyond
            // both.
            centre.addPath (gl.centreLine, juce::AffineTransform::scale (unit).translated (x, origin.y - capHeight));
            // The same advance as in width(). For "10" at origin.x = 0, x goes from 0.5 to 6, and
            // the zero ends at 10 plus half a stroke, matching the measured 10.5.
            x += gl.width * unit + tracking * capHeight + strokeWidth;
        }

        juce::Path out;
        // Stroking after the scaling keeps the line thickness at strokeWidth whatever the cap
        // height. Curved joints and rounded caps also soften corners and open ends.
        juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (out, centre);
        return out;
    }

    juce::Path StrokeText::outlineCentred (const juce::String& text, juce::Point<float> c) const
    {
        // Centres the measured box, so side space built into a glyph counts: the 1 reaches only x
        // = 1.6 of its 2.4 units. For "10" at (20, 10) with default settings, the origin becomes
        // (14.75, 13).
        return outline (text, { c.x - width (text) * 0.5f, c.y + capHeight * 0.5f });
    }
}   // namespace gen
