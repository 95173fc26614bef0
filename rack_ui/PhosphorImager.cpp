/*
 * Turns stereo samples into a fading mid/side picture and a correlation marker. pushSamples copies
 * a span out of the ring, deposits one dot of energy per audible sample pair and sets the marker's
 * target; tick then fades the light, moves the marker and requests a repaint while there is
 * something to show. paint layers bezel, trace, marker and glass. Apart from the atomic ring, the
 * three share scope without a lock, so they must run on the same thread.
 */
#include "rack_ui/PhosphorImager.h"

#include <cmath>

#include "rack_ui/RackFonts.h"

namespace
{
    constexpr float invSqrt2 = 0.70710677f;

    // Small enough to be silence; a NaN counts as small too.
    inline bool isSmall (float v) noexcept { return ! (std::abs (v) >= 0.0001f); }
}

// Keeps the address of assetRef, so the reference must outlive this component.
PhosphorImager::PhosphorImager (const ui::AssetRef& assetRef) : assets (&assetRef)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

PhosphorImager::~PhosphorImager() = default;

void PhosphorImager::pushSamples (const std::atomic<float>* leftRing, const std::atomic<float>* rightRing,
                                  int writeIndex, std::uint32_t generation, int expected)
{
    if (leftRing == nullptr || rightRing == nullptr)
        return;

    auto& s = scope;
    const auto span = s.reader.read (writeIndex, generation, expected);
    copyRingSpan (leftRing, span, scopeRingSize, s.left.data());
    copyRingSpan (rightRing, span, scopeRingSize, s.right.data());

    const float e = span.speed * 0.032f;
    bool deposited = false;

    for (int i = 0; i < span.count; ++i)
    {
        const float l = s.left[(size_t) i];
        const float r = s.right[(size_t) i];

        // A pair is skipped when both channels are small; a NaN beside a loud channel goes on and
        // lands at the centre.
        if (isSmall (l) && isSmall (r))
            continue;

        float side = 0.0f, h = 0.0f;
        bool negative = false;

        if (std::isfinite (l) && std::isfinite (r))
        {
            // The clamp keeps the squares below from overflowing. With l = r = 1, mid is 1.41 and
            // the radius scaling brings h back to 1; the direction is kept.
            const float lc = juce::jlimit (-8.0f, 8.0f, l);
            const float rc = juce::jlimit (-8.0f, 8.0f, r);
            side = (rc - lc) * invSqrt2;
            const float mid = (lc + rc) * invSqrt2;
            negative = mid < 0.0f;
            h = std::abs (mid);

            // Points never leave the unit half disc.
            const float radius = std::sqrt (side * side + h * h);

            if (radius > 1.0f)
            {
                side /= radius;
                h /= radius;
            }
        }

        // Negative mid is mirrored through the centre onto the upper half, in red.
        auto& grid = negative ? s.renderer.secondGrid : s.renderer.mainGrid;
        // In window units the centre is (80, 74) and the radius 62. For l = r = 0.5, h is 0.707,
        // which gives x = 0.5 and y = 30.2 / 85 = 0.355.
        grid.deposit ((side * 62.0f + 80.0f) / 160.0f, (74.0f - h * 62.0f) / 85.0f, e);
        deposited = true;
    }

    if (deposited)
    {
        // Measured over the whole span, skipped pairs included; a silent span leaves the old
        // target and lets the marker fade.
        const float c = stereoCorrelation (s.left.data(), s.right.data(), span.count);

        if (std::isfinite (c))
            s.marker.target = c;

        s.markerBrightness = 1.0f;
    }
}

void PhosphorImager::tick (double dt, bool repaintAllowed)
{
    auto& s = scope;
    s.renderer.mainGrid.decay (dt);
    s.renderer.secondGrid.decay (dt);

    // Halves every 0.15 s, so full brightness takes about eight halvings, 1.2 s, to fall below the
    // lit threshold.
    if (std::isfinite (dt) && dt > 0.0)
        s.markerBrightness *= (float) std::pow (2.0, dt / -0.15);

    // Once dark, the marker glides home unseen.
    if (s.markerBrightness < phosphorLitThreshold)
    {
        s.markerBrightness = 0.0f;
        s.marker.target = 0.0;
    }

    s.marker.advance (dt);

    const bool visible = s.renderer.mainGrid.peak >= phosphorLitThreshold
                         || s.renderer.secondGrid.peak >= phosphorLitThreshold || s.markerBrightness > 0.0f;

    // One more repaint after going dark clears the screen, then nothing.
    if (repaintAllowed && (visible || s.wasVisible))
    {
        // Updated only when the repaint is let through, so a clearing repaint held back by
        // repaintAllowed is still due on a later tick.
        s.wasVisible = visible;
        s.renderer.dirty = true;
        repaint();
    }
}

void PhosphorImager::paint (juce::Graphics& g)
{
    const bool unplugged = isRackUnplugged (this);
    const float s = (float) getWidth() / 170.0f;

    if (bezelIndex == -1)
    {
        const auto& manifest = assets->store->manifest;
        bezelIndex = manifest.indexOf ("scope.bezel");
        glassIndex = manifest.indexOf ("scope.glass.imager");
    }

    assets->drawAsset (g, bezelIndex, {}, s);

    if (! unplugged)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Keeps the glow and the marker from spilling over the bezel.
        g.reduceClipRegion (phosphorWindowArea (s).getSmallestIntegerContainer());
        scope.renderer.draw (g, s);

        if (scope.markerBrightness > 0.0f)
            drawMarker (g, s);
    }

    assets->drawAsset (g, glassIndex, {}, s);
}

void PhosphorImager::drawMarker (juce::Graphics& g, float s)
{
    const float b = scope.markerBrightness;
    // The spring can overshoot a target of 1 or -1, so the drawn position is clamped.
    const float c = juce::jlimit (-1.0f, 1.0f, (float) scope.marker.position);
    // Zero sits at the window's centre, 5 + 80 = 85; a correlation of 0.5 gives 105.
    const float markerX = 85.0f + 40.0f * c;
    constexpr float lineY = 85.0f;   // six units below the half disc's baseline

    auto core = juce::Colour (0xffffc46b);
    auto halo = juce::Colour (0xffff9a2e);

    // Anti-correlation turns the marker red, fully so from -2/3 down.
    if (c < 0.0f)
    {
        const juce::Colour red (0xffff4a33);
        const float k = std::min (1.0f, -1.5f * c);
        core = core.interpolatedWith (red, k);
        halo = halo.interpolatedWith (red, k);
    }

    auto& path = scope.markerPath;

    auto fillRounded = [&] (juce::Rectangle<float> designRect, float corner, juce::Colour colour) {
        // The path is shared by all the shapes, so without this the earlier ones would be filled
        // again.
        path.clear();
        path.addRoundedRectangle (designRect.getX() * s, designRect.getY() * s, designRect.getWidth() * s,
                                  designRect.getHeight() * s, corner * s);
        g.setColour (colour);
        g.fillPath (path);
    };

    struct Bar
    {
        float halfHeight;
        bool useCore;
        float factor;
    };
    const Bar bars[] { { 2.2f, false, 0.16f }, { 1.1f, false, 0.35f }, { 0.5f, true, 0.85f } };

    for (const auto& bar : bars)
    {
        const float a = bar.halfHeight;
        // The bar runs from the centre to the marker, widened by its half height so that the round
        // caps centre on both ends: at markerX 105 with a = 2.2 it spans 82.8 to 107.2.
        const float x0 = std::min (85.0f, markerX) - a;
        const float x1 = std::max (85.0f, markerX) + a;
        fillRounded ({ x0, lineY - a, x1 - x0, 2.0f * a }, a,
                     (bar.useCore ? core : halo).withMultipliedAlpha (bar.factor * b));
    }

    fillRounded ({ markerX - 2.6f, lineY - 2.6f, 5.2f, 5.2f }, 2.6f, halo.withMultipliedAlpha (0.35f * b));
    fillRounded ({ markerX - 1.1f, lineY - 1.1f, 2.2f, 2.2f }, 1.1f,
                 core.interpolatedWith (juce::Colours::white, 0.35f).withMultipliedAlpha (b));
}
