#pragma once

// A sprite store for look tests: the shipped asset list (names, offsets, frame
// sizes and counts), with sheets of flat, distinct colours, so that one pixel of
// a drawn image tells which sprite and which frame it came from.

#include "rack_ui/AssetStore.h"
#include "tests/helpers/ExpectedAssets.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace synthetic
{
    // A manifest as text for the given rows, in their order.
    inline juce::String manifestText (const std::vector<ManifestRow>& rows, const juce::String& vu = {})
    {
        juce::String assets;

        for (const auto& a : rows)
            assets << (assets.isEmpty() ? "" : ",") << "{\"name\":\"" << a.name << "\",\"file\":\"" << a.file
                   << "\",\"x\":" << a.x << ",\"y\":" << a.y << ",\"w\":" << a.w << ",\"h\":" << a.h
                   << ",\"frames\":" << a.frames << "}";

        return "{\"assets\":[" + assets + "]" + (vu.isEmpty() ? juce::String() : ",\"vu\":" + vu) + "}";
    }

    inline std::vector<ManifestRow> shippedRows() { return { std::begin (expectedAssets), std::end (expectedAssets) }; }

    inline const juce::String shippedVu = "{\"pivot\":[84.9,119.75],\"radius\":91.8,\"face\":[9,9,152,77]}";

    // The flat colour of a single-frame sprite, by its row in the shipped list.
    inline juce::Colour spriteColour (const juce::String& name)
    {
        for (int i = 0; i < (int) std::size (expectedAssets); ++i)
            if (name == expectedAssets[i].name)
                return juce::Colour ((juce::uint8) (20 + 5 * i), (juce::uint8) (240 - 5 * i),
                                     (juce::uint8) ((i * 53) % 256));

        return juce::Colour (0xffff00ff);
    }

    // The colour of frame k of a strip; neighbouring frames differ in green by 13.
    inline juce::Colour frameColour (const juce::String& name, int k)
    {
        return juce::Colour ((juce::uint8) (2 * k), (juce::uint8) ((13 * k) % 256),
                             (juce::uint8) (name == "knob.80.strip" ? 0xa0 : 0x40));
    }

    // Paints a sheet of the given pixel size; the default fills it flat.
    using Painter = std::function<void (juce::Image&, const ManifestRow&)>;

    struct Options
    {
        std::vector<ManifestRow> rows = shippedRows();
        juce::StringArray omitted;   // names left out of the manifest
        juce::StringArray failing;   // names whose sheet does not load
        std::map<juce::String, Painter> painters;
        juce::String vu = shippedVu;
    };

    inline void paintSheet (juce::Image& sheet, const ManifestRow& row)
    {
        if (row.frames == 1)
        {
            sheet.clear (sheet.getBounds(), spriteColour (row.name));
            return;
        }

        const auto band = sheet.getHeight() / row.frames;

        for (int k = 0; k < row.frames; ++k)
            sheet.clear ({ 0, k * band, sheet.getWidth(), band }, frameColour (row.name, k));
    }

    inline std::shared_ptr<ui::AssetStore> makeStore (Options options = {})
    {
        std::vector<ManifestRow> rows;

        for (const auto& r : options.rows)
            if (! options.omitted.contains (r.name))
                rows.push_back (r);

        auto loader = [rows, options] (const juce::String& file) -> juce::Image {
            for (const auto& r : rows)
            {
                if (file != r.file || options.failing.contains (r.name))
                    continue;

                juce::Image sheet (juce::Image::ARGB, 2 * r.w, 2 * r.h * r.frames, true);
                const auto painter = options.painters.find (r.name);

                if (painter != options.painters.end())
                    painter->second (sheet, r);
                else
                    paintSheet (sheet, r);

                return sheet;
            }

            return {};
        };

        return std::make_shared<ui::AssetStore> (ui::AssetManifest::parse (manifestText (rows, options.vu)),
                                                 std::move (loader));
    }

    // The shipped row of a name, to be changed for a test.
    inline ManifestRow row (const juce::String& name)
    {
        for (const auto& r : expectedAssets)
            if (name == r.name)
                return r;

        return {};
    }

    inline Options withRow (ManifestRow changed)
    {
        Options options;

        for (auto& r : options.rows)
            if (juce::String (r.name) == changed.name)
                r = changed;

        return options;
    }
}
