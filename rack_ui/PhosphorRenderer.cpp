/*
 * Stores light as energy in grids and turns it into a glowing image. Callers deposit into and
 * decay the grids, then set dirty; the next draw renders once and later draws reuse the image
 * until dirty is set again. Rendering blurs each lit grid into a halo, maps sharp and blurred
 * energy through tone curves and combines the traces into premultiplied pixels. Each grid's peak
 * bounds its cells from above, which lets decay and rendering dismiss a dark grid without scanning
 * it.
 */
#include "rack_ui/PhosphorRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    // One more than 1024, so that the top index, reached at energy 16, is still inside the tables.
    constexpr int curveSize = 1025;

    // Energy to light, tabulated on a square-root index so low energies get
    // the finer steps; built once, on first render.
    struct ToneCurves
    {
        std::array<float, curveSize> core {};
        std::array<float, curveSize> glow {};
        std::array<float, curveSize> hot {};

        ToneCurves()
        {
            for (int i = 0; i < curveSize; ++i)
            {
                const double u = (double) i / 1024.0;
                // Inverse of curveIndex: index 256 gives u = 0.25 and energy 1, where core is
                // about 0.95, glow 0.70 and hot 0.38.
                const double b = 16.0 * u * u;
                const double shaped = std::pow (b, 0.6);
                core[(size_t) i] = b > 0.0 ? (float) (1.0 - std::exp (-3.0 * shaped)) : 0.0f;
                glow[(size_t) i] = b > 0.0 ? (float) (0.7 * (1.0 - std::exp (-5.0 * shaped))) : 0.0f;
                // Stays at zero up to energy 0.6, so only strong light whitens the core.
                hot[(size_t) i] = (float) (1.0 - std::exp (-1.2 * std::max (0.0, b - 0.6)));
            }
        }
    };

    const ToneCurves& toneCurves()
    {
        static const ToneCurves curves;
        return curves;
    }

    inline int curveIndex (float v) noexcept
    {
        // Written as a negation so that NaN also lands on index 0, not in the integer cast.
        if (! (v > 0.0f))
            return 0;

        return (int) (std::sqrt (std::min (v, 16.0f) / 16.0f) * 1024.0f + 0.5f);
    }

    // Rounds to nearest, 0.5 becoming 128. It does not clamp, so v must already be within 0..1.
    inline juce::uint8 toByte (float v) noexcept { return (juce::uint8) (int) (v * 255.0f + 0.5f); }
}

//==============================================================================
PhosphorGrid::PhosphorGrid (int gridWidth, int gridHeight)
    : width (gridWidth < 2 ? 1 : gridWidth),
      height (gridHeight < 2 ? 1 : gridHeight),
      cells ((size_t) width * (size_t) height, 0.0f)
{
}

void PhosphorGrid::decay (double dt) noexcept
{
    // A peak of zero means that every cell is already zero.
    if (! std::isfinite (dt) || ! (dt > 0.0) || peak == 0.0f)
        return;

    const auto f = (float) std::pow (2.0, dt / -0.06);
    // Scaled by the same factor as the cells, so it remains an upper bound without a search. A dt
    // of 0.06 gives f = 0.5.
    peak *= f;

    // Once the brightest cell cannot light a pixel, the whole grid is dark.
    if (peak < phosphorLitThreshold)
    {
        std::fill (cells.begin(), cells.end(), 0.0f);
        peak = 0.0f;
        return;
    }

    for (auto& c : cells)
        c *= f;
}

void PhosphorGrid::deposit (float x, float y, float energy) noexcept
{
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (energy))
        return;

    // Both edges, 0 and 1, are accepted; the index clamping below takes care of them.
    if (! (energy > 0.0f) || x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f)
        return;

    // Cell centres sit at half-integers; split the energy bilinearly.
    const float fx = (float) width * x - 0.5f;
    const float fy = (float) height * y - 0.5f;
    // Floor, not truncation: at x = 0, fx is -0.5, and truncating would give index 0 with a
    // negative weight. Floor gives -1 and tx = 0.5; both columns then clamp to 0, which receives
    // the full energy. At x = 0.5 on 320 cells, fx is 159.5 and columns 159 and 160 get half each.
    const int ix = (int) std::floor (fx);
    const int iy = (int) std::floor (fy);
    const float tx = fx - (float) ix;
    const float ty = fy - (float) iy;

    const int x0 = juce::jlimit (0, width - 1, ix);
    const int x1 = juce::jlimit (0, width - 1, ix + 1);
    const int y0 = juce::jlimit (0, height - 1, iy);
    const int y1 = juce::jlimit (0, height - 1, iy + 1);

    auto add = [this] (int cx, int cy, float e) {
        auto& c = cells[(size_t) (cy * width + cx)];
        c += e;
        // Raising peak with each cell keeps it an upper bound between decays.
        peak = std::max (peak, c);
    };

    add (x0, y0, energy * (1.0f - tx) * (1.0f - ty));
    add (x1, y0, energy * tx * (1.0f - ty));
    add (x0, y1, energy * (1.0f - tx) * ty);
    add (x1, y1, energy * tx * ty);
}

//==============================================================================
float stereoCorrelation (const float* a, const float* b, int n) noexcept
{
    if (a == nullptr || b == nullptr || n <= 0)
        return 0.0f;

    // No mean is subtracted, so a constant offset counts as signal. Equal inputs give 1, inverted
    // ones -1; {1, 1} against {1, 0} gives 1 / sqrt (2) = 0.707.
    double sab = 0.0, saa = 0.0, sbb = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double x = a[i];
        const double y = b[i];
        sab += x * y;
        saa += x * x;
        sbb += y * y;
    }

    const double d = std::sqrt (saa * sbb);

    // Silence fails the first test, and so does a NaN in either input; infinite sums fail the
    // others. All of these return 0.
    if (d > 1.0e-18 && std::isfinite (d) && std::isfinite (sab))
        return (float) juce::jlimit (-1.0, 1.0, sab / d);

    return 0.0f;
}

//==============================================================================
PhosphorRenderer::PhosphorRenderer (bool withSecondTrace)
    : mainGrid (gridWidth, gridHeight),
      secondGrid (withSecondTrace ? gridWidth : 1, withSecondTrace ? gridHeight : 1),
      hasSecondTrace (withSecondTrace),
      image (juce::Image::ARGB, gridWidth, gridHeight, true, juce::SoftwareImageType()),
      blurMain (std::make_unique<CellBuffer>()),
      blurSecond (withSecondTrace ? std::make_unique<CellBuffer>() : nullptr),
      blurTemp (std::make_unique<CellBuffer>()),
      columnSums ((size_t) gridWidth, 0.0f)
{
}

void PhosphorRenderer::draw (juce::Graphics& g, float s)
{
    if (dirty)
        renderImage();

    if (! hasContent)
        return;

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (image, phosphorWindowArea (s), juce::RectanglePlacement::stretchToFit);
}

// Two 7-tap box passes with clamped edges, by running sums. The first pass
// reads only src and the second only blurTemp, so src and dst may coincide.
void PhosphorRenderer::blur (const float* src, float* dst) noexcept
{
    constexpr float oneSeventh = 0.14285715f;
    constexpr int w = gridWidth;
    constexpr int h = gridHeight;
    float* temp = blurTemp->v;

    for (int y = 0; y < h; ++y)
    {
        const float* in = src + y * w;
        float* out = temp + y * w;
        // The window at x = 0 covers -3..3; the three taps left of the edge repeat in[0], which
        // therefore counts four times.
        float sum = 4.0f * in[0] + in[1] + in[2] + in[3];

        for (int x = 0; x < w; ++x)
        {
            out[x] = sum * oneSeventh;
            // Slides the window from x to x + 1: tap x + 4 enters and x - 3 leaves, both clamped
            // to the row.
            sum += in[std::min (x + 4, w - 1)] - in[std::max (x - 3, 0)];
        }
    }

    float* sums = columnSums.data();

    // The vertical pass keeps one running sum per column, so it can walk memory row by row.
    for (int x = 0; x < w; ++x)
        sums[x] = 4.0f * temp[x] + temp[w + x] + temp[2 * w + x] + temp[3 * w + x];

    for (int y = 0; y < h; ++y)
    {
        float* out = dst + y * w;
        const float* entering = temp + std::min (y + 4, h - 1) * w;
        const float* leaving = temp + std::max (y - 3, 0) * w;

        for (int x = 0; x < w; ++x)
        {
            out[x] = sums[x] * oneSeventh;
            sums[x] += entering[x] - leaving[x];
        }
    }
}

void PhosphorRenderer::renderImage()
{
    dirty = false;
    const bool mainLit = mainGrid.peak >= phosphorLitThreshold;
    const bool secondLit = hasSecondTrace && secondGrid.peak >= phosphorLitThreshold;

    if (! mainLit && ! secondLit)
    {
        // The image is wiped once on going dark; later dark renders find hasContent false and
        // leave it alone.
        if (hasContent)
            image.clear (image.getBounds());

        hasContent = false;
        return;
    }

    hasContent = true;

    // Two box blurs in a row come close enough to a Gaussian halo.
    if (mainLit)
    {
        blur (mainGrid.cells.data(), blurMain->v);
        blur (blurMain->v, blurMain->v);
    }

    if (secondLit)
    {
        blur (secondGrid.cells.data(), blurSecond->v);
        blur (blurSecond->v, blurSecond->v);
    }

    const auto& curves = toneCurves();
    const float* core = curves.core.data();
    const float* glow = curves.glow.data();
    const float* hot = curves.hot.data();

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < gridHeight; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < gridWidth; ++x)
        {
            // The image is premultiplied, so pixels are written as they are;
            // setPixelColour would premultiply a second time.
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride);
            const int cell = y * gridWidth + x;

            // An unlit grid was not blurred this time, so its blur buffer may hold an older frame;
            // zeros are used instead.
            const float mc = mainLit ? mainGrid.cells[(size_t) cell] : 0.0f;
            const float mb = mainLit ? blurMain->v[cell] : 0.0f;
            const float sc = secondLit ? secondGrid.cells[(size_t) cell] : 0.0f;
            const float sb = secondLit ? blurSecond->v[cell] : 0.0f;

            // Below about 3.8e-6 curveIndex rounds to 0, where all curves are zero, so this
            // shortcut gives the same pixel as the full sum.
            constexpr float dark = 3.5e-6f;

            if (mc < dark && mb < dark && sc < dark && sb < dark)
            {
                // Dark pixels must be written too, or the previous frame's light would remain in
                // them.
                pixel->setARGB (0, 0, 0, 0);
                continue;
            }

            const int mi = curveIndex (mc);
            const float a = core[mi];
            const float b = glow[curveIndex (mb)];
            const float heat = hot[mi];
            // The share the core leaves uncovered; the halo shows through only that much. Heat
            // lifts the core's green from 0.77 to 0.96 and its blue from 0.42 to 0.86, towards
            // white.
            const float d = 1.0f - a;

            float red = a + d * b;
            float green = (0.7686275f + 0.1913725f * heat) * a + 0.6039216f * b * d;
            float blue = (0.4196078f + 0.4403922f * heat) * a + 0.1803922f * b * d;
            float cover = 1.0f - (1.0f - b) * d;

            if (secondLit)
            {
                const float i = core[curveIndex (sc)];
                const float j = glow[curveIndex (sb)];
                const float k = 1.0f - i;
                // The second trace adds its light to the first, while the covers combine by
                // multiplying what each layer lets through.
                red += 0.95f * j * k + i;
                green += 0.14f * j * k + 0.3f * i;
                blue += 0.08f * j * k + 0.2f * i;
                cover = 1.0f - (1.0f - cover) * k * (1.0f - j);
            }

            const float r = std::min (1.0f, red);
            const float gr = std::min (1.0f, green);
            const float bl = std::min (1.0f, blue);
            // A premultiplied channel must not exceed alpha, but added light can. Two cores of 0.5
            // without halo give red 1.0 and cover 0.75, so alpha is raised to 1.0.
            const float alpha = std::min (1.0f, std::max ({ cover, r, gr, bl }));

            pixel->setARGB (toByte (alpha), toByte (r), toByte (gr), toByte (bl));
        }
    }
}
