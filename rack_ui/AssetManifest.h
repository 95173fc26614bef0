#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

namespace ui
{
    // One sprite: where its sheet is, its offset from the point it is drawn at
    // and the size of one frame, all in logical pixels. The sheet holds the
    // frames stacked vertically at twice that size.
    struct AssetEntry
    {
        juce::String name;
        juce::String file;
        juce::String anchor;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        int frames = 1;
    };

    // True when the entry's frame size and count are positive and its sheet
    // (2w x 2h x frames pixels, four bytes each) stays within 32-bit sizes.
    // An entry that fails this is never loaded or drawn.
    bool hasDrawableSize (const AssetEntry& entry) noexcept;

    struct AssetManifest
    {
        AssetManifest() = default;
        AssetManifest (AssetManifest&&) = default;
        AssetManifest& operator= (AssetManifest&&) = default;
        AssetManifest (const AssetManifest&) = delete;
        AssetManifest& operator= (const AssetManifest&) = delete;

        // Never throws; text that is not a JSON object gives the empty manifest.
        static AssetManifest parse (const juce::String& text);

        int indexOf (const juce::String& name) const;
        const AssetEntry* entryAt (int index) const;
        const AssetEntry* find (const juce::String& name) const;

        juce::Array<AssetEntry> entries;
        std::unordered_map<juce::String, int> indexByName;
        juce::Point<float> vuPivot;
        float vuRadius = 0.0f;
        juce::Rectangle<float> vuFace;
    };
}
