#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small raster toolkit of the sprite generator. Sheets are drawn at twice the
// logical size; every helper here takes logical coordinates unless it says
// "px". Everything is deterministic: noise comes from integer hashes of fixed
// seeds, never from a clock.
namespace gen
{
    constexpr int sheetScale = 2;

    // Straight (not premultiplied) colour with float channels in 0..1.
    struct Rgba
    {
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

        static Rgba grey (float v, float alpha = 1.0f) { return { v, v, v, alpha }; }
        static Rgba hex (juce::uint32 argb, float alpha = 1.0f);

        Rgba withAlpha (float newAlpha) const { return { r, g, b, newAlpha }; }
        Rgba scaled (float k) const { return { r * k, g * k, b * k, a }; }
        Rgba plus (float d) const { return { r + d, g + d, b + d, a }; }
    };

    Rgba mix (Rgba a, Rgba b, float t);
    // Porter-Duff "over" of straight colours.
    Rgba over (Rgba top, Rgba bottom);
    juce::Colour toColour (Rgba c);

    float clamp01 (float v);
    float smoothstep (float edge0, float edge1, float v);

    // Integer hash noise in -1..1 and smooth value noise built on it.
    float hashNoise (juce::uint32 seed, int i);
    float hashNoise2 (juce::uint32 seed, int i, int j);
    float valueNoise1 (juce::uint32 seed, float x);
    float valueNoise2 (juce::uint32 seed, float x, float y);
    // Sum of octaves of value noise, roughly in -1..1.
    float fractalNoise2 (juce::uint32 seed, float x, float y, int octaves);

    // Brushed metal: streaks that run along y (vertical brushing) at logical
    // position (x, y); about -1..1. Varies slowly along the streak so that PNG
    // filtering finds long runs.
    float brushedVertical (juce::uint32 seed, float x, float y);
    float brushedHorizontal (juce::uint32 seed, float x, float y);

    // A cleared ARGB image for `frames` frames of w x h logical pixels.
    juce::Image makeSheet (int w, int h, int frames = 1);

    // A graphics context on the sheet whose unit is one logical pixel; frameIndex
    // moves the origin to that frame's band.
    struct SheetGraphics
    {
        SheetGraphics (juce::Image& image, int frameHeight = 0, int frameIndex = 0);
        juce::Graphics g;
    };

    // Evaluates a colour field for every pixel of a region, supersampled ss x ss,
    // and composites it over what the image already holds. The field takes
    // logical coordinates relative to `origin` (logical, image space).
    using Field = std::function<Rgba (float x, float y)>;
    void shadeRegion (juce::Image& image, juce::Rectangle<float> logicalArea, const Field& field, int ss = 3);

    // Replaces the pixels of a region by a field (no compositing), supersampled.
    void paintRegion (juce::Image& image, juce::Rectangle<float> logicalArea, const Field& field, int ss = 3);

    // Gaussian-like blur (three box passes) of every channel of a premultiplied
    // image; radius in pixels of the image.
    void blurImage (juce::Image& image, float radiusPx);

    // A soft shadow image: the path filled with the colour, blurred.
    juce::Image shadowOf (const juce::Path& logicalPath, int w, int h, juce::Colour colour, float blurLogical);

    // Draws `src` (same pixel size) over `dst` at a logical offset.
    void composite (juce::Image& dst, const juce::Image& src, float dxLogical = 0.0f, float dyLogical = 0.0f);

    // Multiplies the alpha of every pixel by the coverage of a path (antialiased
    // mask), keeping only what lies inside it.
    void maskToPath (juce::Image& image, const juce::Path& logicalPath);

    // Zeroes colour where alpha is zero, so that transparent areas compress well.
    void tidyTransparent (juce::Image& image);

    // Screws, engravings and other shared hardware details.
    void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle,
                    bool onLightPlate = false);
    void drawEngravedLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, bool onLightPlate = false,
                           float strength = 1.0f);
    void drawEngravedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool onLightPlate = false,
                                  float strength = 1.0f);
}   // namespace gen

namespace gen
{
    // Rounds every colour channel to a multiple of `step` (alpha untouched):
    // invisible on smooth shading at twice the resolution, and it lets the PNG
    // filters find far more zero residues.
    void quantise (juce::Image& image, int step);
}   // namespace gen
