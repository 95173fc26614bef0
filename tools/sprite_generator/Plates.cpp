/*
 * Shades brushed sheet metal pixel by pixel. The three finish functions fill in a PlateFinish, and
 * drawPlate and drawGrille pass shadeRegion a lambda that turns a position into a colour. For a
 * plate, the signed distance and normal from roundedRectDistance decide the outline, the bevel and
 * the edge coverage. A grille is meant to go over a finished plate with the same finish, as it
 * yields a default Rgba wherever there is no hole or chamfer.
 */
#include "Plates.h"

#include <cmath>

namespace gen
{
    PlateFinish darkAnodised (juce::uint32 seed)
    {
        // The values are positional and must follow the field order of PlateFinish: base,
        // brushing, topLight, verticalBrushing, light, seed.
        return { Rgba::hex (0xff2a2b2d), 0.022f, 0.035f, true, false, seed };
    }

    PlateFinish blackAnodised (juce::uint32 seed)
    {
        return { Rgba::hex (0xff1b1c1e), 0.018f, 0.03f, true, false, seed };
    }

    PlateFinish lightAnodised (juce::uint32 seed) { return { Rgba::hex (0xffcbc9c2), 0.03f, 0.05f, true, true, seed }; }

    namespace
    {
        // Signed distance to a rounded rectangle (negative inside) and the outward
        // normal of its nearest edge.
        float roundedRectDistance (juce::Rectangle<float> r, float corner, float x, float y, float& nx, float& ny)
        {
            // Taking absolute values folds the four quadrants into one, and the half sizes are
            // shrunk by the corner radius. The distance to that inner box, less the radius, is the
            // distance to the rounded outline.
            auto hx = r.getWidth() * 0.5f - corner, hy = r.getHeight() * 0.5f - corner;
            auto px = x - r.getCentreX(), py = y - r.getCentreY();
            auto qx = std::abs (px) - hx, qy = std::abs (py) - hy;
            auto ox = juce::jmax (qx, 0.0f), oy = juce::jmax (qy, 0.0f);
            auto outside = std::hypot (ox, oy);

            if (outside > 0.0f)
            {
                nx = ox / outside * (px < 0 ? -1.0f : 1.0f);
                ny = oy / outside * (py < 0 ? -1.0f : 1.0f);
            }
            else if (qx > qy)
            {
                // Inside the inner box the larger of qx and qy belongs to the nearer edge, so the
                // normal points straight at that one.
                nx = px < 0 ? -1.0f : 1.0f;
                ny = 0.0f;
            }
            else
            {
                nx = 0.0f;
                ny = py < 0 ? -1.0f : 1.0f;
            }

            // At the centre of a 190 by 600 plate with corner 2.5, qx is -92.5 and qy is -297.5,
            // so the result is -92.5 - 2.5 = -95, the distance to the nearer side.
            return outside + juce::jmin (juce::jmax (qx, qy), 0.0f) - corner;
        }
    }   // namespace

    void drawPlate (juce::Image& image, juce::Rectangle<float> area, float corner, const PlateFinish& f)
    {
        const float bevel = 1.4f;

        shadeRegion (
            image, area,
            [&] (float x, float y) {
                float nx = 0, ny = 0;
                auto d = roundedRectDistance (area, corner, x, y, nx, ny);

                if (d > 0.0f)
                    return Rgba {};

                // Positions relative to the plate keep the streaks and the top light the same
                // wherever the plate sits on its sheet.
                auto lx = x - area.getX(), ly = y - area.getY();
                auto streak = f.verticalBrushing ? brushedVertical (f.seed, lx, ly)
                                                 : brushedHorizontal (f.seed, lx, ly);
                auto v = f.brushing * streak + f.topLight * (0.5f - ly / area.getHeight());
                auto c = f.base.plus (v);

                // Bevelled rim: lit where the edge faces the light (up and left).
                if (-d < bevel)
                {
                    // A top edge has the normal (0, -1) and gives +0.83, which lightens it. A
                    // right edge gives -0.55 and a bottom edge -0.83, which darken. The effect
                    // fades to nothing 1.4 units in.
                    auto facing = -(nx * 0.55f + ny * 0.83f);
                    auto t = 1.0f - (-d) / bevel;
                    c = c.plus ((f.light ? 0.16f : 0.09f) * facing * t);
                }

                // Dark outline where the plate meets its neighbours.
                if (-d < 0.5f)
                    c = c.scaled (0.55f);

                // Coverage for a soft edge: one half on the outline itself, full from 0.25 units
                // inside.
                c.a = clamp01 (-d * 2.0f + 0.5f);
                return c;
            },
            2);
    }

    void drawGrille (juce::Image& image, juce::Rectangle<float> area, float pitch, float holeR, const PlateFinish& f)
    {
        // The factor is half the square root of three, which puts holes in adjacent rows one pitch
        // apart. A pitch of 5 gives rows 4.33 apart.
        const float rowStep = pitch * 0.8660254f;

        shadeRegion (
            image, area,
            [&] (float x, float y) {
                // Nearest hole of a hexagonal pattern.
                auto row = std::round ((y - area.getY() - holeR) / rowStep);
                // This is the index of the last row, not a count. A field 176 high with radius
                // 1.25 gives 173.5 / 4.33, so rows 0 to 40 exist.
                auto rows = std::floor ((area.getHeight() - 2.0f * holeR) / rowStep);
                Rgba best;
                float bestD = 1.0e9f, bdx = 0, bdy = 0;

                // Even rows hold one hole more than odd rows, which sit half a pitch in.
                const auto evenCols = std::floor ((area.getWidth() - 2.0f * holeR) / pitch);
                // Centres the pattern. For a width of 130 at pitch 5, evenCols is 25, so 26 holes
                // span 125 units with 2.5 left over on either side.
                const auto left = area.getX() + (area.getWidth() - evenCols * pitch) * 0.5f;

                // The row nearest in height need not hold the nearest hole, because odd rows are
                // shifted sideways, so the rows above and below are tried too.
                for (float r = row - 1; r <= row + 1; ++r)
                {
                    if (r < 0 || r > rows)
                        continue;

                    const bool odd = std::fmod (r, 2.0f) != 0.0f;
                    const auto x0 = left + (odd ? pitch * 0.5f : 0.0f);
                    const auto col = juce::jlimit (0.0f, evenCols - (odd ? 1.0f : 0.0f), std::round ((x - x0) / pitch));
                    const auto hx = x0 + col * pitch, hy = area.getY() + holeR + r * rowStep;
                    const auto d = std::hypot (x - hx, y - hy);

                    if (d < bestD)
                    {
                        bestD = d;
                        bdx = x - hx;
                        bdy = y - hy;
                    }
                }

                if (bestD > holeR + 0.6f)
                    return best;

                if (bestD > holeR)
                {
                    // Chamfer round the hole: lit on its far (lower right) side.
                    auto facing = (bdx * 0.55f + bdy * 0.83f) / juce::jmax (bestD, 1.0e-4f);
                    auto t = 1.0f - (bestD - holeR) / 0.6f;
                    return facing > 0 ? Rgba::grey (1.0f, (f.light ? 0.5f : 0.12f) * facing * t)
                                      : Rgba::grey (0.0f, 0.5f * -facing * t);
                }

                // Into the hole: darkness behind, the lower wall catching some light.
                auto wall = clamp01 ((bdy / holeR) * 0.9f + 0.1f) * smoothstep (holeR * 0.35f, holeR, bestD);
                auto c = Rgba::grey (0.015f + wall * (f.light ? 0.35f : 0.12f));
                // The same soft edge as on the plate: half coverage at the rim, full from 0.25
                // units inside the hole.
                c.a = clamp01 ((holeR - bestD) * 2.0f + 0.5f);
                return c;
            },
            3);
    }

    void drawRecess (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool light)
    {
        g.setColour (juce::Colour (0xff000000).withAlpha (light ? 0.25f : 0.45f));
        g.fillRoundedRectangle (r, corner);
        drawEngravedRoundedRect (g, r, corner, light, 1.0f);
    }
}   // namespace gen
