/*
 * Draws a needle meter from two cached bitmaps with live vector drawing between them.
 * setGainReductionDb only moves the needle's target, tick advances the needle and asks for a
 * repaint, and paint draws housing and face, then needle and hood, then glass. The bitmaps come
 * from renderLayer and are kept until the component's size or the device scale changes, so a
 * needle move alone renders no sprites. Live parts are laid out in design units times s, which
 * depends on the width alone.
 */
#include "rack_ui/RenderedVUMeter.h"

#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"

#include <cmath>

namespace
{
    // The design frame every part of the meter is drawn in.
    constexpr float designWidth = 170.0f;
    constexpr float designHeight = 95.0f;

    // Two degrees below the end of the scale: where a lifted meter's needle lies.
    constexpr float restingAngle = -47.0f;

    // A cached layer stretched over (dx, dy) and its logical size.
    void drawLayer (juce::Graphics& g, const juce::Image& layer, float dx, float dy, float c)
    {
        // renderLayer returns a null image for a component without area.
        if (layer.isNull())
            return;

        const auto bounds = layer.getBounds().toFloat();
        // Dividing by c turns device pixels back into logical units: a 255 px layer at c = 1.5
        // covers 170 units, so its pixels map one to one.
        const auto target = juce::Rectangle<float> (dx, dy, bounds.getWidth() / c, bounds.getHeight() / c);
        g.drawImageTransformed (layer, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                           .getTransformToFit (bounds, target));
    }
}

// Only the address of the assets is kept, so they must outlive the meter.
RenderedVUMeter::RenderedVUMeter (const ui::AssetRef& assetsToUse, const juce::String& faceName)
    : assets (&assetsToUse),
      housingIndex (kit::resolveSprite (assetsToUse, "vu.housing")),
      faceIndex (kit::resolveSprite (assetsToUse, faceName)),
      glassIndex (kit::resolveSprite (assetsToUse, "vu.glass"))
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);

    needle.reset (vuDbToAngle (0.0f));
    // Recording the starting angle as already painted keeps tick from repainting until the needle
    // has moved.
    lastPaintedAngle = (float) needle.position;
}

RenderedVUMeter::~RenderedVUMeter()
{
    glassLayer = {};
    baseLayer = {};
}

void RenderedVUMeter::setGainReductionDb (float db)
{
    // Gain reduction never shows above 0 dB here.
    const auto value = std::isfinite (db) ? juce::jlimit (-20.0f, 0.0f, db) : 0.0f;
    const auto angle = vuDbToAngle (value);

    // An angle that is not finite leaves the previous target in place.
    if (std::isfinite (angle))
        needle.target = (double) angle;
}

void RenderedVUMeter::tick (double dt, bool allowRepaint)
{
    // The needle advances even while repaints are not allowed, so it has kept time when drawing
    // resumes.
    needle.advance (dt);

    const auto position = (float) needle.position;

    // Compared with the angle that last asked for a repaint, not with the last tick, so slow creep
    // adds up: steps of 0.004 degrees repaint on the third.
    if (allowRepaint && std::abs (position - lastPaintedAngle) > 0.01f)
    {
        lastPaintedAngle = position;
        repaint();
    }
}

void RenderedVUMeter::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto s = (float) width / designWidth;

    auto c = kit::physicalScale (g);
    // A zero, negative or NaN scale falls back to 1, which keeps the divisions by c below valid.
    c = c > 0.0f ? juce::jlimit (0.5f, 8.0f, c) : 1.0f;

    if (baseLayer.isNull() || width != layerWidth || height != layerHeight || ! (std::abs (layerScale - c) < 0.001f))
    {
        layerWidth = width;
        layerHeight = height;
        layerScale = c;
        baseLayer = renderLayer (c, { housingIndex, faceIndex });
        glassLayer = renderLayer (c, { glassIndex });
    }

    // Puts the cached images on whole physical pixels of the window.
    auto dx = 0.0f, dy = 0.0f;

    if (getParentComponent() != nullptr)
    {
        const auto* top = getTopLevelComponent();
        const auto relative = getApproximateScaleFactorForComponent (this)
                              / juce::jmax (getApproximateScaleFactorForComponent (top), 1.0e-6f);
        // k is the device pixels per unit of the top-level component. With k and c both 1.5, an
        // origin at x = 11 falls on pixel 16.5, rounds to 17 and gives dx = 0.5 / 1.5, about 0.33.
        const auto k = c / juce::jmax (relative, 1.0e-6f);
        const auto p = top->getLocalPoint (this, juce::Point<float>());
        dx = (std::round (p.x * k) - p.x * k) / c;
        dy = (std::round (p.y * k) - p.y * k) / c;
    }

    drawLayer (g, baseLayer, dx, dy, c);

    // The design frame is centred vertically in the component.
    const auto frameShift = ((float) height - designHeight * s) / 2.0f;
    g.addTransform (juce::AffineTransform::translation (0.0f, frameShift));

    const auto unplugged = isRackUnplugged (this);
    // The needle's own position is untouched while unplugged, so it shows again as soon as the
    // mark is cleared.
    const auto angle = unplugged ? restingAngle : (float) needle.position;

    const auto& manifest = assets->store->manifest;
    const auto F = manifest.vuFace * s;

    if (F.getWidth() > 0.0f && F.getHeight() > 0.0f)
    {
        g.saveState();
        g.reduceClipRegion (juce::Rectangle<int> ((int) std::round (F.getX()), (int) std::round (F.getY()),
                                                  (int) std::round (F.getWidth()), (int) std::round (F.getHeight())));

        const auto P = manifest.vuPivot * s;
        const auto R = manifest.vuRadius * s;
        // Degrees to radians. Zero points straight up and positive angles lean right; at -47 the
        // tip lies about 0.73 R left of the pivot and 0.68 R above it.
        const auto a = angle * 0.017453292f;
        const juce::Point<float> tip (P.x + std::sin (a) * R, P.y - std::cos (a) * R);

        g.setColour (juce::Colour (0x2e000000));
        g.drawLine ({ P.x + 1.5f * s, P.y, tip.x + 1.5f * s, tip.y + s }, 1.6f * s);
        g.setColour (juce::Colour (0xff1e140c));
        g.drawLine ({ P, tip }, 1.6f * s);

        // The hood over the pivot: a band under a shallow curve whose apex is m above its ends.
        const auto L = F.getBottom();
        const auto N = L - 0.13f * F.getHeight();
        const auto m = 2.5f * s;
        const auto Cx = F.getX() + F.getWidth() / 2.0f;

        juce::Path band;
        band.startNewSubPath (F.getX(), L);
        band.lineTo (F.getX(), N);
        // A quadratic curve rises only half way to its control point, so a control 2m above the
        // ends puts the apex at m.
        band.quadraticTo (Cx, N - 2.0f * m, F.getRight(), N);
        band.lineTo (F.getRight(), L);
        band.closeSubPath();

        juce::Path curve;
        curve.startNewSubPath (F.getX(), N);
        curve.quadraticTo (Cx, N - 2.0f * m, F.getRight(), N);

        g.setColour (juce::Colour (0x14000000));

        // Three faint strokes, widest first and shifted furthest up, overlap into a soft shadow
        // that darkens towards the hood's edge.
        for (int n = 3; n >= 1; --n)
            g.strokePath (curve,
                          juce::PathStrokeType (1.6f * (float) n * s, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt),
                          juce::AffineTransform::translation (0.0f, -0.4f * (float) n * s));

        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xff343434), 0.0f, N - m, juce::Colour (0xff0e0e0e), 0.0f, L, false));
        g.fillPath (band);

        g.setColour (juce::Colour (0x38ffffff));
        g.strokePath (curve, juce::PathStrokeType (s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // The washes go over needle and hood but stay inside the face's clip: an even dimming, a
        // shadow from the top, then a faint radial glow from the bottom centre.
        if (unplugged)
        {
            g.setColour (juce::Colour (0xbd15130f));
            g.fillRect (F);

            g.setGradientFill (juce::ColourGradient (juce::Colour (0x8c000000), 0.0f, F.getY(),
                                                     juce::Colour (0x00000000), 0.0f, F.getY() + 0.45f * F.getHeight(),
                                                     false));
            g.fillRect (F);

            g.setGradientFill (juce::ColourGradient (juce::Colour (0x0dd8cbb4), Cx, L, juce::Colour (0x00ffffff), Cx,
                                                     F.getY() + 0.4f * F.getHeight(), true));
            g.fillRect (F);
        }

        g.restoreState();
    }

    // The layers already contain the vertical centring, so the shift must be undone before the
    // glass is drawn.
    g.addTransform (juce::AffineTransform::translation (0.0f, -frameShift));
    drawLayer (g, glassLayer, dx, dy, c);
}

juce::Image RenderedVUMeter::renderLayer (float c, std::initializer_list<int> indices) const
{
    const auto width = getWidth(), height = getHeight();

    if (width < 1 || height < 1)
        return {};

    const auto W = juce::jmax (1, (int) std::round ((float) width * c));
    const auto H = juce::jmax (1, (int) std::round ((float) height * c));
    juce::Image layer (juce::Image::ARGB, W, H, true, juce::NativeImageType());

    const auto s = (float) width / designWidth;
    juce::Graphics g (layer);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Centring is applied in logical units first, then scaled to pixels. The ratio W / width
    // replaces c to absorb the rounding: 171 units at 1.25 make 214 px, a ratio of about 1.2515.
    g.addTransform (juce::AffineTransform::translation (0.0f, ((float) height - designHeight * s) / 2.0f)
                        .scaled ((float) W / (float) width, (float) H / (float) height));

    // Later indices are drawn over earlier ones, so the housing must come before the face.
    for (const auto index : indices)
        assets->drawAsset (g, index, {}, s);

    return layer;
}
