/*
 * Overloads on the scope type let the same test code read either scope's private state and image
 * indices.
 */
#pragma once

#include "rack_ui/PhosphorImager.h"
#include "rack_ui/PhosphorWaveScope.h"

// The tests' window into the scopes' private state.
struct ScopeTestAccess
{
    // Returning auto& hands out the scope's own member; plain auto would copy it.
    static auto& state (PhosphorImager& s) { return s.scope; }
    static auto& state (PhosphorWaveScope& s) { return s.scope; }
    static int bezelIndex (const PhosphorImager& s) { return s.bezelIndex; }
    static int glassIndex (const PhosphorImager& s) { return s.glassIndex; }
    static int bezelIndex (const PhosphorWaveScope& s) { return s.bezelIndex; }
    static int glassIndex (const PhosphorWaveScope& s) { return s.glassIndex; }
};
