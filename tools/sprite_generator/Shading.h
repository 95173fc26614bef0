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
} // namespace gen
