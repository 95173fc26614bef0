/*
 * Turns the JSON manifest text into a list of sprites plus the VU geometry, and answers lookups by
 * name or index. Parsing tolerates damage: an absent field takes its fallback, an out-of-range
 * integer saturates, an item without a name or file is dropped, and text that is no JSON object
 * leaves the manifest empty. An entry's index is its position in entries, and indexByName maps
 * names to those positions. Sizes are not judged during parsing; hasDrawableSize does that for
 * callers.
 */
#include "rack_ui/AssetManifest.h"

#include <cmath>
#include <limits>

namespace ui
{
    namespace
    {
        // The fallback covers an absent key only; a key present with a JSON null gives empty text.
        juce::String readText (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
        {
            return object.hasProperty (key) ? object[key].toString() : fallback;
        }

        // juce::var truncates a double with a plain cast, which is undefined
        // beyond the int range, and wraps a 64-bit integer; such a value
        // saturates here instead.
        int readInt (const juce::var& object, const juce::Identifier& key, int fallback)
        {
            if (! object.hasProperty (key))
                return fallback;

            const auto& value = object[key];

            if (value.isDouble())
            {
                const auto d = std::trunc (static_cast<double> (value));

                // The negated test also catches NaN, for which > is false, so it never reaches the
                // cast. Of ordinary values, 12.9 becomes 12 and 1e12 stops at 2147483647.
                if (! (d > (double) std::numeric_limits<int>::min()))
                    return std::numeric_limits<int>::min();

                if (! (d < (double) std::numeric_limits<int>::max()))
                    return std::numeric_limits<int>::max();

                return static_cast<int> (d);
            }

            if (value.isInt64())
                return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                           (juce::int64) std::numeric_limits<int>::max(), (juce::int64) value);

            return static_cast<int> (value);
        }

        float readFloat (const juce::var& value) { return static_cast<float> (static_cast<double> (value)); }
    }

    bool hasDrawableSize (const AssetEntry& entry) noexcept
    {
        if (entry.w <= 0 || entry.h <= 0 || entry.frames <= 0)
            return false;

        // Both factors stay below 2^31, so even the doubled height product fits in 64 bits.
        const auto sheetWidth = 2 * (juce::int64) entry.w;
        const auto sheetHeight = 2 * (juce::int64) entry.h * (juce::int64) entry.frames;
        const auto limit = (juce::int64) std::numeric_limits<int>::max();

        // Dividing the limit avoids an overflowing byte count. With w 100, h 50 and 10 frames, 800
        // bytes a row is compared with 2147483647 / 1000 = 2147483 and passes.
        return sheetHeight <= limit && sheetWidth * 4 <= limit / sheetHeight;
    }

    AssetManifest AssetManifest::parse (const juce::String& text)
    {
        AssetManifest manifest;

        juce::var root;

        if (juce::JSON::parse (text, root).failed() || root.getDynamicObject() == nullptr)
            return manifest;

        if (const auto* assets = root["assets"].getArray())
        {
            for (const auto& item : *assets)
            {
                if (item.getDynamicObject() == nullptr)
                    continue;

                AssetEntry entry;
                entry.name = readText (item, "name", {});
                entry.file = readText (item, "file", {});
                entry.anchor = readText (item, "anchor", "module");
                entry.x = readInt (item, "x", 0);
                entry.y = readInt (item, "y", 0);
                entry.w = readInt (item, "w", 0);
                entry.h = readInt (item, "h", 0);
                entry.frames = juce::jmax (1, readInt (item, "frames", 1));

                if (entry.name.isEmpty() || entry.file.isEmpty())
                    continue;

                // Must precede the add, which moves the name away and changes the size used as
                // index. For a repeated name emplace keeps the first index; the later entry is
                // still added but is reachable by index only.
                manifest.indexByName.emplace (entry.name, manifest.entries.size());
                manifest.entries.add (std::move (entry));
            }
        }

        const auto& vu = root["vu"];

        if (vu.getDynamicObject() != nullptr)
        {
            // A pivot or face with the wrong number of elements is ignored and stays at zero.
            if (const auto* pivot = vu["pivot"].getArray(); pivot != nullptr && pivot->size() == 2)
                manifest.vuPivot = { readFloat ((*pivot)[0]), readFloat ((*pivot)[1]) };

            manifest.vuRadius = readFloat (vu["radius"]);

            if (const auto* face = vu["face"].getArray(); face != nullptr && face->size() == 4)
                manifest.vuFace = { readFloat ((*face)[0]), readFloat ((*face)[1]), readFloat ((*face)[2]),
                                    readFloat ((*face)[3]) };
        }

        return manifest;
    }

    int AssetManifest::indexOf (const juce::String& name) const
    {
        const auto it = indexByName.find (name);
        return it != indexByName.end() ? it->second : -1;
    }

    const AssetEntry* AssetManifest::entryAt (int index) const
    {
        // Rejects the -1 that indexOf gives for an unknown name, so find returns null. The pointer
        // aims into entries and is valid only while that array is unchanged.
        return juce::isPositiveAndBelow (index, entries.size()) ? &entries.getReference (index) : nullptr;
    }

    const AssetEntry* AssetManifest::find (const juce::String& name) const { return entryAt (indexOf (name)); }
}
