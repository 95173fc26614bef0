#pragma once

#include "Raster.h"

#include <cmath>

// Tiny lighting model for the analytically shaded parts (knobs, LED lenses,
// screw heads): one key light from the upper left, a viewer straight ahead.
namespace gen
{
    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 1.0f;

        Vec3 normalised() const
        {
            auto l = std::sqrt (x * x + y * y + z * z);
            return l > 0.0f ? Vec3 { x / l, y / l, z / l } : Vec3 {};
        }

        float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    };

    // Screen y grows downwards, so "up" is negative y.
    inline Vec3 keyLight() { return Vec3 { -0.42f, -0.62f, 0.66f }.normalised(); }

    // Normal of a surface that slopes down towards the outside of a circle:
    // radial unit direction (dx, dy), slope 0 (flat) .. 1 (vertical).
    inline Vec3 radialSlope (float dx, float dy, float slope)
    {
        auto s = juce::jlimit (0.0f, 0.98f, slope);
        return Vec3 { dx * s, dy * s, std::sqrt (1.0f - s * s) }.normalised();
    }

    struct Material
    {
        Rgba albedo;
        float ambient = 0.25f, diffuse = 0.75f, specular = 0.3f, shininess = 20.0f;
        Rgba specularColour { 1.0f, 1.0f, 1.0f, 1.0f };
    };

    inline Rgba shade (const Material& m, Vec3 n)
    {
        auto l = keyLight();
        auto d = juce::jmax (0.0f, n.dot (l));
        Vec3 h { l.x, l.y, l.z + 1.0f };
        auto s = std::pow (juce::jmax (0.0f, n.dot (h.normalised())), m.shininess) * m.specular;
        auto k = m.ambient + m.diffuse * d;
        return { m.albedo.r * k + m.specularColour.r * s, m.albedo.g * k + m.specularColour.g * s,
                 m.albedo.b * k + m.specularColour.b * s, 1.0f };
    }
    // Polished chrome: mostly reflection. The room above is bright, the panel
    // around dark, with a window highlight up left and a weaker fill from the
    // right.
    inline Rgba chrome (Vec3 n)
    {
        auto key = keyLight();
        Vec3 fill = Vec3 { 0.75f, -0.25f, 0.6f }.normalised();
        auto half = [] (Vec3 l) { return Vec3 { l.x, l.y, l.z + 1.0f }.normalised(); };
        auto up = juce::jlimit (-1.0f, 1.0f, -(n.x * 0.35f + n.y * 0.94f));
        auto v = 0.46f + 0.3f * up;
        v -= 0.16f * std::exp (-((n.x - 0.18f) * (n.x - 0.18f)) / 0.03f) * n.z;
        v += 1.1f * std::pow (juce::jmax (0.0f, n.dot (half (key))), 60.0f);
        v += 0.35f * std::pow (juce::jmax (0.0f, n.dot (half (fill))), 24.0f);
        return { v * 0.95f, v * 0.97f, v, 1.0f };
    }
}   // namespace gen
