/*
 * Software drawing toolkit for sprite sheets, working in logical units that are multiplied by
 * sheetScale to reach pixels. Colours travel as straight (unpremultiplied) float values through
 * the colour helpers and the per-point Field callbacks, then become premultiplied bytes once they
 * are written to an ARGB image. Seeded noise supplies repeatable texture, region shading samples a
 * Field into pixels, and whole-image passes blur, mask or quantise the result. Vector helpers draw
 * hardware details through an ordinary Graphics context. The pixel passes reinterpret image memory
 * as PixelARGB, so the images given to them must be in ARGB format, as makeSheet creates them.
 */
#include "Raster.h"

#include <cmath>
#include <vector>

namespace gen
{
    // The top byte of argb is ignored: opacity comes from the alpha argument alone, so 0xff804020
    // and 0x00804020 give the same result.
    Rgba Rgba::hex (juce::uint32 argb, float alpha)
    {
        return { (float) ((argb >> 16) & 0xff) / 255.0f, (float) ((argb >> 8) & 0xff) / 255.0f,
                 (float) (argb & 0xff) / 255.0f, alpha };
    }

    float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

    // The edges must differ, since their difference is the divisor. Passing edge0 greater than
    // edge1 is valid and gives a falling ramp, because the ratio still runs from 0 at edge0 to 1
    // at edge1.
    float smoothstep (float edge0, float edge1, float v)
    {
        auto t = clamp01 ((v - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    // Interpolates straight channels and alpha independently. t is not clamped, so values outside
    // 0..1 extrapolate beyond the two colours.
    Rgba mix (Rgba a, Rgba b, float t)
    {
        return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
    }

    // Source-over for straight colours: each channel is weighted by its alpha contribution, then
    // divided by the combined alpha to become straight again. White at alpha 0.5 over opaque black
    // gives alpha 0.5 + 1 * 0.5 = 1 and channels of 0.5.
    Rgba over (Rgba top, Rgba bottom)
    {
        auto a = top.a + bottom.a * (1.0f - top.a);

        // Two fully transparent inputs would otherwise divide by zero below.
        if (a <= 0.0f)
            return {};

        auto channel = [&] (float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
        return { channel (top.r, bottom.r), channel (top.g, bottom.g), channel (top.b, bottom.b), a };
    }

    juce::Colour toColour (Rgba c)
    {
        auto byte = [] (float v) { return (juce::uint8) juce::roundToInt (clamp01 (v) * 255.0f); };
        return juce::Colour (byte (c.r), byte (c.g), byte (c.b), byte (c.a));
    }

    // Scrambles bits so that neighbouring inputs give unrelated outputs. Each step is reversible,
    // so distinct inputs never collide, but zero maps to zero; callers add constants to keep small
    // inputs such as index 0 away from that fixed point.
    static juce::uint32 mixBits (juce::uint32 h)
    {
        h ^= h >> 16;
        h *= 0x7feb352dU;
        h ^= h >> 15;
        h *= 0x846ca68bU;
        h ^= h >> 16;
        return h;
    }

    // Repeatable noise in roughly -1..1: the same seed and index give the same value, with no
    // stored state. Changing any constant here changes all texture built on it.
    float hashNoise (juce::uint32 seed, int i)
    {
        auto h = mixBits (seed * 0x9e3779b9U ^ mixBits ((juce::uint32) i + 0x632be5abU));
        // Keeps 24 bits because a float holds integers of that size exactly. Dividing by about
        // half the maximum gives 0..2, which is then shifted to be centred on zero.
        return (float) (h & 0xffffff) / (float) 0x7fffff - 1.0f;
    }

    float hashNoise2 (juce::uint32 seed, int i, int j)
    {
        // Folds the row into the seed so each row gets its own sequence. The added constant stops
        // row 0 from hashing to zero and repeating the one-dimensional noise of the same seed.
        return hashNoise (seed ^ mixBits ((juce::uint32) j * 0x85ebca6bU + 0x27d4eb2fU), i);
    }

    // Has zero slope at 0 and 1, so interpolated noise shows no crease at lattice points. Unlike
    // smoothstep it does not clamp, as callers pass a fraction already in range.
    static float fade (float t) { return t * t * (3.0f - 2.0f * t); }

    float valueNoise1 (juce::uint32 seed, float x)
    {
        // floor, not a plain cast, keeps the fraction in 0..1 for negative positions: x = -0.25
        // gives cell -1 and fraction 0.75, where truncation would give cell 0 and a negative
        // fraction.
        auto i = (int) std::floor (x);
        auto t = fade (x - (float) i);
        return hashNoise (seed, i) * (1.0f - t) + hashNoise (seed, i + 1) * t;
    }

    float valueNoise2 (juce::uint32 seed, float x, float y)
    {
        auto i = (int) std::floor (x);
        auto j = (int) std::floor (y);
        auto tx = fade (x - (float) i);
        auto ty = fade (y - (float) j);
        // Blends along x on the two lattice rows around y, then blends those two results along y.
        auto a = hashNoise2 (seed, i, j) * (1.0f - tx) + hashNoise2 (seed, i + 1, j) * tx;
        auto b = hashNoise2 (seed, i, j + 1) * (1.0f - tx) + hashNoise2 (seed, i + 1, j + 1) * tx;
        return a * (1.0f - ty) + b * ty;
    }

    // Each octave halves the amplitude and doubles the frequency. The result is not limited to
    // -1..1: three octaves have amplitudes summing to 0.875, so after the 1.6 gain the bound is
    // about 1.4. Zero octaves give 0.
    float fractalNoise2 (juce::uint32 seed, float x, float y, int octaves)
    {
        float sum = 0.0f, amp = 0.5f, freq = 1.0f;

        for (int o = 0; o < octaves; ++o)
        {
            // A separate seed per octave keeps the layers from repeating the same lattice values
            // at different scales.
            sum += amp * valueNoise2 (seed + (juce::uint32) o * 101u, x * freq, y * freq);
            amp *= 0.5f;
            freq *= 2.0f;
        }

        return sum * 1.6f;
    }

    float brushedVertical (juce::uint32 seed, float x, float y)
    {
        // Fine streaks across x, each drifting slowly along y.
        auto fine = valueNoise2 (seed, x * 2.6f, y * 0.02f);
        auto medium = valueNoise2 (seed + 3u, x * 0.7f, y * 0.008f);
        auto coarse = valueNoise2 (seed + 7u, x * 0.12f, y * 0.004f);
        // The weights add up to 1.27, so coinciding peaks need the clamp to stay in range.
        return juce::jlimit (-1.0f, 1.0f, fine * 0.75f + medium * 0.3f + coarse * 0.22f);
    }

    float brushedHorizontal (juce::uint32 seed, float x, float y) { return brushedVertical (seed, y, x); }

    // Stacks frames vertically in one cleared image, with w and h being the logical size of a
    // single frame. A frame count below 1 still yields one frame.
    juce::Image makeSheet (int w, int h, int frames)
    {
        return juce::Image (juce::Image::ARGB, w * sheetScale, h * sheetScale * juce::jmax (1, frames), true,
                            juce::SoftwareImageType());
    }

    SheetGraphics::SheetGraphics (juce::Image& image, int frameHeight, int frameIndex) : g (image)
    {
        // The translation applies before the scale, so callers draw in frame-local logical units.
        // With frameHeight 40 and frameIndex 2, y = 5 becomes logical 85 and then 85 * sheetScale
        // pixels. No clip is set, so drawing past the frame's edge lands in its neighbour.
        g.addTransform (
            juce::AffineTransform::translation (0.0f, (float) (frameHeight * frameIndex)).scaled ((float) sheetScale));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    }

    // Shared sampling loop for shadeRegion and paintRegion: averages ss * ss field samples per
    // pixel and hands the premultiplied mean to combine. ss must be at least 1. Field coordinates
    // are logical units of the whole sheet, not of one frame.
    template <typename Combine>
    static void forRegion (juce::Image& image, juce::Rectangle<float> area, const Field& field, int ss, Combine combine)
    {
        // Rounds outwards to whole pixels, so the field is also sampled slightly outside area. The
        // area only bounds the work; the field must return zero alpha wherever nothing should
        // appear. Clipping to the image keeps the pixel access in bounds.
        auto px = (area * (float) sheetScale).getSmallestIntegerContainer().getIntersection (image.getBounds());

        if (px.isEmpty())
            return;

        juce::Image::BitmapData data (image, px.getX(), px.getY(), px.getWidth(), px.getHeight(),
                                      juce::Image::BitmapData::readWrite);
        const auto inv = 1.0f / (float) (ss * ss);

        for (int y = 0; y < px.getHeight(); ++y)
        {
            for (int x = 0; x < px.getWidth(); ++x)
            {
                float r = 0, g = 0, b = 0, a = 0;

                for (int sy = 0; sy < ss; ++sy)
                {
                    for (int sx = 0; sx < ss; ++sx)
                    {
                        // Samples sit at the centres of sub-cells: with ss = 2, pixel 10 is
                        // sampled at 10.25 and 10.75 before conversion to logical units.
                        auto lx = ((float) (px.getX() + x) + ((float) sx + 0.5f) / (float) ss) / (float) sheetScale;
                        auto ly = ((float) (px.getY() + y) + ((float) sy + 0.5f) / (float) ss) / (float) sheetScale;
                        auto c = field (lx, ly);
                        auto ca = clamp01 (c.a);
                        // Weighting colour by alpha before averaging keeps the colour of
                        // transparent samples from tinting antialiased edges.
                        r += clamp01 (c.r) * ca;
                        g += clamp01 (c.g) * ca;
                        b += clamp01 (c.b) * ca;
                        a += ca;
                    }
                }

                auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                combine (*p, r * inv, g * inv, b * inv, a * inv);
            }
        }
    }

    static juce::uint8 toByte (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0f)); }

    void shadeRegion (juce::Image& image, juce::Rectangle<float> area, const Field& field, int ss)
    {
        forRegion (image, area, field, ss, [] (juce::PixelARGB& p, float r, float g, float b, float a) {
            // Premultiplied source over premultiplied destination.
            auto keep = 1.0f - a;
            auto dr = (float) p.getRed() / 255.0f, dg = (float) p.getGreen() / 255.0f;
            auto db = (float) p.getBlue() / 255.0f, da = (float) p.getAlpha() / 255.0f;
            // setARGB stores the bytes as given, so they must already be premultiplied. The source
            // colour is therefore added without another multiplication by a.
            p.setARGB (toByte (a + da * keep), toByte (r + dr * keep), toByte (g + dg * keep), toByte (b + db * keep));
        });
    }

    // Replaces pixels instead of blending, so a field returning zero alpha erases what was there.
    void paintRegion (juce::Image& image, juce::Rectangle<float> area, const Field& field, int ss)
    {
        forRegion (image, area, field, ss, [] (juce::PixelARGB& p, float r, float g, float b, float a) {
            p.setARGB (toByte (a), toByte (r), toByte (g), toByte (b));
        });
    }

    // Running-sum box blur whose cost does not depend on radius. Stride 1 walks a row and stride w
    // walks a column. Samples beyond the ends count as zero while the divisor stays at full width,
    // so content fades at the borders: 1, 1, 1 with radius 1 becomes 2/3, 1, 2/3.
    static void boxBlurLine (float* line, int n, int stride, int radius, std::vector<float>& tmp)
    {
        if (radius < 1 || n < 2)
            return;

        tmp.resize ((size_t) n);
        const auto width = (float) (2 * radius + 1);
        float sum = 0.0f;

        auto at = [&] (int i) { return line[(size_t) (juce::jlimit (0, n - 1, i) * stride)]; };

        for (int i = -radius; i <= radius; ++i)
            sum += (i < 0 || i >= n) ? 0.0f : at (i);

        for (int i = 0; i < n; ++i)
        {
            // Results go to tmp because the window still has to subtract original values behind i;
            // writing in place would corrupt the sum.
            tmp[(size_t) i] = sum / width;
            auto incoming = i + radius + 1;
            auto outgoing = i - radius;
            sum += (incoming < n ? at (incoming) : 0.0f) - (outgoing >= 0 ? at (outgoing) : 0.0f);
        }

        for (int i = 0; i < n; ++i)
            line[(size_t) (i * stride)] = tmp[(size_t) i];
    }

    void blurImage (juce::Image& image, float radiusPx)
    {
        const int w = image.getWidth(), h = image.getHeight();

        if (radiusPx <= 0.0f || w < 1 || h < 1)
            return;

        // Three box passes of this radius approximate a Gaussian of sigma radiusPx.
        auto box = juce::jmax (1, (int) std::lround ((std::sqrt (4.0f * radiusPx * radiusPx + 1.0f) - 1.0f) * 0.5f));
        std::vector<float> planes[4];

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

            for (auto& p : planes)
                p.resize ((size_t) (w * h));

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    auto c = data.getPixelColour (x, y);   // unpremultiplied
                    auto a = c.getFloatAlpha();
                    auto i = (size_t) (y * w + x);
                    // Blurring premultiplied values lets colour and alpha spread together, so
                    // transparent surroundings do not discolour soft edges.
                    planes[0][i] = a;
                    planes[1][i] = c.getFloatRed() * a;
                    planes[2][i] = c.getFloatGreen() * a;
                    planes[3][i] = c.getFloatBlue() * a;
                }
        }

        std::vector<float> tmp;

        for (auto& p : planes)
            for (int pass = 0; pass < 3; ++pass)
            {
                for (int y = 0; y < h; ++y)
                    boxBlurLine (p.data() + (size_t) (y * w), w, 1, box, tmp);

                for (int x = 0; x < w; ++x)
                    boxBlurLine (p.data() + (size_t) x, h, w, box, tmp);
            }

        // Write-only access is enough because the loop overwrites every pixel; the earlier read
        // access has already ended with its scope.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto i = (size_t) (y * w + x);
                auto* px = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                px->setARGB (toByte (planes[0][i]), toByte (planes[1][i]), toByte (planes[2][i]),
                             toByte (planes[3][i]));
            }
    }

    // Returns a one-frame image with the blurred path at its original position; composite can
    // apply an offset. Blur that would spread past w by h is lost, so the path needs a margin.
    juce::Image shadowOf (const juce::Path& path, int w, int h, juce::Colour colour, float blurLogical)
    {
        auto image = makeSheet (w, h);
        {
            SheetGraphics sg (image);
            sg.g.setColour (colour);
            sg.g.fillPath (path);
        }
        blurImage (image, blurLogical * (float) sheetScale);
        return image;
    }

    // src is already at sheet resolution, so only the offset is scaled. It is drawn over dst.
    void composite (juce::Image& dst, const juce::Image& src, float dx, float dy)
    {
        juce::Graphics g (dst);
        g.drawImageTransformed (src,
                                juce::AffineTransform::translation (dx * (float) sheetScale, dy * (float) sheetScale));
    }

    // Multiplies existing pixels by the path's antialiased coverage, clearing everything outside
    // it. The path is in logical units of the whole sheet, with no frame offset applied.
    void maskToPath (juce::Image& image, const juce::Path& path)
    {
        juce::Image mask (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true,
                          juce::SoftwareImageType());
        {
            juce::Graphics g (mask);
            g.addTransform (juce::AffineTransform::scale ((float) sheetScale));
            g.setColour (juce::Colours::white);
            g.fillPath (path);
        }

        juce::Image::BitmapData m (mask, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto k = (float) *m.getPixelPointer (x, y) / 255.0f;
                auto* p = reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y));
                // All four channels shrink by the same factor, which keeps the pixel
                // premultiplied. Alpha 200 under coverage 128 becomes 100.
                p->setARGB (toByte ((float) p->getAlpha() / 255.0f * k), toByte ((float) p->getRed() / 255.0f * k),
                            toByte ((float) p->getGreen() / 255.0f * k), toByte ((float) p->getBlue() / 255.0f * k));
            }
    }

    // Zeroes colour bytes left under zero alpha. Premultiplied blending, as in shadeRegion, adds
    // destination colour without looking at its alpha, so such leftovers could become visible.
    void tidyTransparent (juce::Image& image)
    {
        juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y));

                if (p->getAlpha() == 0)
                    p->setARGB (0, 0, 0, 0);
            }
    }

    // Paints back to front, so the order of the layers matters. Most dimensions scale with r, but
    // stroke widths and small offsets are fixed logical sizes. angle, in radians, turns only the
    // socket; the lighting stays put.
    void drawScrew (juce::Graphics& g, juce::Point<float> c, float r, float angle, bool onLightPlate)
    {
        using juce::Colour;

        // Counterbore the screw sits in, then its cast shadow.
        g.setColour (Colour (0xff000000).withAlpha (onLightPlate ? 0.35f : 0.6f));
        g.fillEllipse (c.x - r * 1.18f, c.y - r * 1.18f, r * 2.36f, r * 2.36f);
        g.setColour (Colour (0xffffffff).withAlpha (onLightPlate ? 0.55f : 0.10f));
        g.drawEllipse (c.x - r * 1.22f, c.y - r * 1.18f + 0.35f, r * 2.44f, r * 2.40f, 0.45f);

        // Domed stainless head lit from the upper left.
        juce::ColourGradient head (Colour (0xfff2f1ec), c.x - r * 0.45f, c.y - r * 0.55f, Colour (0xff4a4a48),
                                   c.x + r * 0.8f, c.y + r * 0.95f, true);
        head.addColour (0.45, Colour (0xffa9a8a3));
        g.setGradientFill (head);
        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);

        g.setColour (Colour (0xff000000).withAlpha (0.45f));
        g.drawEllipse (c.x - r + 0.2f, c.y - r + 0.2f, r * 2.0f - 0.4f, r * 2.0f - 0.4f, 0.4f);

        // Hex socket.
        juce::Path hex;
        for (int i = 0; i < 6; ++i)
        {
            auto a = angle + (float) i * juce::MathConstants<float>::twoPi / 6.0f;
            auto p = c + juce::Point<float> (std::cos (a), std::sin (a)) * (r * 0.46f);
            if (i == 0)
                hex.startNewSubPath (p);
            else
                hex.lineTo (p);
        }
        hex.closeSubPath();

        // Runs dark to light from the upper left, the reverse of the head's shading, which makes
        // the socket read as recessed.
        juce::ColourGradient socket (Colour (0xff050505), c.x - r * 0.3f, c.y - r * 0.3f, Colour (0xff3a3a38),
                                     c.x + r * 0.35f, c.y + r * 0.4f, false);
        g.setGradientFill (socket);
        g.fillPath (hex);
        g.setColour (Colour (0xffffffff).withAlpha (0.35f));
        // The shifted light stroke goes first so the dark outline covers all but a thin lit edge
        // at the lower right.
        g.strokePath (hex, juce::PathStrokeType (0.3f), juce::AffineTransform::translation (0.15f, 0.2f));
        g.setColour (Colour (0xff000000).withAlpha (0.8f));
        g.strokePath (hex, juce::PathStrokeType (0.3f));

        // Specular glint.
        g.setColour (Colour (0xffffffff).withAlpha (0.55f));
        g.fillEllipse (c.x - r * 0.62f, c.y - r * 0.7f, r * 0.42f, r * 0.3f);
    }

    // A dark cut with a light lip just below it suggests a groove lit from above. Light plates
    // take a weaker shadow and a stronger highlight. strength multiplies both alphas, and the
    // products must stay within 0..1.
    void drawEngravedLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, bool onLightPlate,
                           float strength)
    {
        g.setColour (juce::Colour (0xff000000).withAlpha ((onLightPlate ? 0.38f : 0.62f) * strength));
        g.drawLine ({ a, b }, 0.75f);
        g.setColour (juce::Colour (0xffffffff).withAlpha ((onLightPlate ? 0.55f : 0.085f) * strength));
        g.drawLine ({ a.translated (0.0f, 0.75f), b.translated (0.0f, 0.75f) }, 0.6f);
    }

    void drawEngravedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool onLightPlate,
                                  float strength)
    {
        // The highlight is drawn first here because the two outlines overlap along the vertical
        // sides, where the dark cut has to stay on top.
        g.setColour (juce::Colour (0xffffffff).withAlpha ((onLightPlate ? 0.55f : 0.085f) * strength));
        g.drawRoundedRectangle (r.translated (0.0f, 0.7f), corner, 0.6f);
        g.setColour (juce::Colour (0xff000000).withAlpha ((onLightPlate ? 0.38f : 0.62f) * strength));
        g.drawRoundedRectangle (r, corner, 0.75f);
    }
}   // namespace gen

namespace gen
{
    // Rounds the colour channels to the nearest multiple of step and leaves alpha unchanged. A
    // step of 1 or less is a no-op.
    void quantise (juce::Image& image, int step)
    {
        if (step <= 1)
            return;

        juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y));
                // Rounding works on straight colour so that the levels do not depend on a pixel's
                // opacity; the result is premultiplied again before being stored.
                auto c = p->getUnpremultiplied();
                auto q = [step] (juce::uint8 v) {
                    // With step 8, 100 becomes 104 / 8 * 8 = 104, while 253 rounds up to 256 and
                    // needs the cap to avoid wrapping to 0.
                    return (juce::uint8) juce::jmin (255, (v + step / 2) / step * step);
                };
                juce::PixelARGB out;
                out.setARGB (c.getAlpha(), q (c.getRed()), q (c.getGreen()), q (c.getBlue()));
                out.premultiply();
                *p = out;
            }
    }
}   // namespace gen
