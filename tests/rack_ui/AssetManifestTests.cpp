/*
 * Parses manifest text with AssetManifest::parse and checks the public fields and lookups that
 * come out, from the embedded manifest down to broken or oversized input. Single-asset cases go
 * through parseAssets, which supplies the surrounding document, and expectEntry then compares the
 * entry field by field. The tables pair one piece of JSON with its expected result and use that
 * JSON as the failure label. The last test leaves parsing aside and pins the size limits that
 * hasDrawableSize applies to an entry.
 */
#include <gtest/gtest.h>

#include "rack_ui/AssetManifest.h"
#include "rack_ui/EmbeddedResources.h"
#include "tests/helpers/ExpectedAssets.h"

#include <limits>

namespace
{
    // The tables fill this by position, so the member order is part of every case: name, file,
    // anchor, then x, y, w, h, frames.
    struct Fields
    {
        const char* name;
        const char* file;
        const char* anchor;
        int x, y, w, h, frames;
    };

    // Uses EXPECT throughout, so one wrong field does not hide the others, and the label tells
    // which table case failed.
    void expectEntry (const ui::AssetEntry& e, const Fields& f, const std::string& label)
    {
        EXPECT_EQ (e.name, juce::String (f.name)) << label;
        EXPECT_EQ (e.file, juce::String (f.file)) << label;
        EXPECT_EQ (e.anchor, juce::String (f.anchor)) << label;
        EXPECT_EQ (e.x, f.x) << label;
        EXPECT_EQ (e.y, f.y) << label;
        EXPECT_EQ (e.w, f.w) << label;
        EXPECT_EQ (e.h, f.h) << label;
        EXPECT_EQ (e.frames, f.frames) << label;
    }

    // Default-constructed points and rectangles are all zeros, so exact comparison is enough to
    // show that no geometry was stored.
    void expectNoVuGeometry (const ui::AssetManifest& m, const std::string& label)
    {
        EXPECT_EQ (m.vuPivot, juce::Point<float>()) << label;
        EXPECT_EQ (m.vuRadius, 0.0f) << label;
        EXPECT_EQ (m.vuFace, juce::Rectangle<float>()) << label;
    }

    // Takes the inside of the array, without brackets, so a caller can pass one element or several
    // separated by commas.
    ui::AssetManifest parseAssets (const juce::String& assetsJson)
    {
        return ui::AssetManifest::parse ("{ \"assets\": [" + assetsJson + "] }");
    }
}

TEST (AssetManifest, ShippedManifestListsEveryAssetInOrder)
{
    const auto m = ui::AssetManifest::parse (ui::loadEmbeddedText ("manifest.json"));

    // Must stop the test on a mismatch, because the loop uses the same index for expectedAssets
    // and a longer manifest would read past its end.
    ASSERT_EQ (m.entries.size(), expectedAssetCount);

    for (int i = 0; i < m.entries.size(); ++i)
    {
        const auto& a = expectedAssets[i];
        expectEntry (m.entries[i], { a.name, a.file, a.anchor, a.x, a.y, a.w, a.h, a.frames }, a.name);
        // Holds only while the shipped names are unique, since a lookup by name returns the first
        // entry that carries it.
        EXPECT_EQ (m.indexOf (a.name), i) << a.name;
        EXPECT_EQ (m.find (a.name), m.entryAt (i)) << a.name;
        EXPECT_TRUE (ui::hasDrawableSize (m.entries[i])) << a.name;
    }

    // Pins one position as a literal number, so reordering the manifest and the expected table
    // together still fails here.
    EXPECT_EQ (m.indexOf ("knob.80.strip"), 21);

    EXPECT_FLOAT_EQ (m.vuPivot.x, expectedVuPivotX);
    EXPECT_FLOAT_EQ (m.vuPivot.y, expectedVuPivotY);
    EXPECT_FLOAT_EQ (m.vuRadius, expectedVuRadius);
    EXPECT_EQ (m.vuFace,
               juce::Rectangle<float> (expectedVuFace[0], expectedVuFace[1], expectedVuFace[2], expectedVuFace[3]));
}

TEST (AssetManifest, TextThatIsNotAJsonObjectGivesTheEmptyManifest)
{
    // Covers two kinds of input: text that does not parse, and valid JSON whose root is an array,
    // number, string or null. The array holds a well-formed asset, which must still be ignored
    // because the root is not an object.
    const char* const texts[] {
        "",   "   ",      "not json", "{", "{ \"assets\": [ }", "[ { \"name\": \"a\", \"file\": \"a.png\" } ]",
        "42", "\"text\"", "null"
    };

    for (const auto* text : texts)
    {
        const auto m = ui::AssetManifest::parse (text);
        EXPECT_EQ (m.entries.size(), 0) << text;
        EXPECT_TRUE (m.indexByName.empty()) << text;
        EXPECT_EQ (m.indexOf ("knob.72.strip"), -1) << text;
        expectNoVuGeometry (m, text);
    }
}

TEST (AssetManifest, AssetFieldsTakeTheirDefaultsAndRules)
{
    struct Case
    {
        const char* json;
        Fields expected;
    };
    const int biggest = std::numeric_limits<int>::max();

    // A missing anchor becomes "module", while an explicit null or "" gives an empty one.
    // Fractions are cut towards zero (2.9 gives 2, -2.9 gives -2), numeric text is converted, and
    // frames never drops below 1. Values outside int are clamped: 4294967297 is 2^32 + 1, which
    // would turn into 1 if only the low 32 bits were kept, so it tells clamping from wrapping. The
    // lowest int is written -biggest - 1 because its positive counterpart does not fit in an int.
    const Case cases[] {
        { R"({ "name": "n", "file": "f.png", "x": -4, "y": 7, "w": 38, "h": 40, "frames": 3, "anchor": "control" })",
          { "n", "f.png", "control", -4, 7, 38, 40, 3 } },
        { R"({ "name": "n", "file": "f.png" })", { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "anchor": null })", { "n", "f.png", "", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "anchor": "" })", { "n", "f.png", "", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "frames": 0 })", { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "frames": -5 })", { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "frames": 1.9 })", { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "frames": 128 })", { "n", "f.png", "module", 0, 0, 0, 0, 128 } },
        { R"({ "name": "n", "file": "f.png", "frames": null })", { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "x": 2.9, "y": -2.9 })", { "n", "f.png", "module", 2, -2, 0, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "w": null, "h": 5 })", { "n", "f.png", "module", 0, 0, 0, 5, 1 } },
        { R"({ "name": 5, "file": "f.png", "w": "12", "h": "7.8" })", { "5", "f.png", "module", 0, 0, 12, 7, 1 } },
        { R"({ "name": "n", "file": "f.png", "w": 1e12, "x": -1e12 })",
          { "n", "f.png", "module", -biggest - 1, 0, biggest, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "w": 4294967297, "x": -4294967297 })",
          { "n", "f.png", "module", -biggest - 1, 0, biggest, 0, 1 } },
        { R"({ "name": "n", "file": "f.png", "version": 3, "scale": 2, "extra": [1] })",
          { "n", "f.png", "module", 0, 0, 0, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        const auto m = parseAssets (c.json);
        ASSERT_EQ (m.entries.size(), 1) << c.json;
        expectEntry (m.entries[0], c.expected, c.json);
        // The name is looked up in its converted form, so the numeric name 5 has to be found as
        // "5".
        EXPECT_EQ (m.indexOf (c.expected.name), 0) << c.json;
    }
}

TEST (AssetManifest, AssetsWithoutNameOrFileAreDroppedAndIndicesStayConsecutive)
{
    // Twelve array elements go in and three come out. "b" is the eleventh element but gets index
    // 1, so indices count kept entries and not positions in the JSON array.
    const auto m = parseAssets (R"(
        { "name": "a", "file": "a.png" },
        { "name": "no.file" },
        { "name": "empty.file", "file": "" },
        { "name": "", "file": "x.png" },
        { "name": null, "file": "x.png" },
        { "file": "x.png" },
        7, "text", [ 1, 2 ], null,
        { "name": "b", "file": "b.png" },
        { "name": "c", "file": "c.png" })");

    ASSERT_EQ (m.entries.size(), 3);
    EXPECT_EQ (m.indexOf ("a"), 0);
    EXPECT_EQ (m.indexOf ("b"), 1);
    EXPECT_EQ (m.indexOf ("c"), 2);
    EXPECT_EQ (m.indexOf ("no.file"), -1);
    EXPECT_EQ (m.indexOf ("empty.file"), -1);
    // The name map must hold nothing for dropped assets, or a lookup could return an index that
    // belongs to another entry.
    EXPECT_EQ (m.indexByName.size(), 3u);
}

TEST (AssetManifest, RepeatedNameKeepsBothEntriesButLooksUpTheFirst)
{
    // The second "twin" keeps its place at index 2 but can be reached by index only.
    const auto m = parseAssets (R"(
        { "name": "twin", "file": "first.png" },
        { "name": "other", "file": "other.png" },
        { "name": "twin", "file": "second.png" })");

    ASSERT_EQ (m.entries.size(), 3);
    EXPECT_EQ (m.indexOf ("twin"), 0);
    ASSERT_NE (m.find ("twin"), nullptr);
    EXPECT_EQ (m.find ("twin")->file, "first.png");
    ASSERT_NE (m.entryAt (2), nullptr);
    EXPECT_EQ (m.entryAt (2)->file, "second.png");
}

TEST (AssetManifest, LookupsAreExactAndBounded)
{
    const auto m = parseAssets (
        R"({ "name": "led.amber.on", "file": "a.png" }, { "name": "led.amber.off", "file": "b.png" })");

    // One near miss for each way a lookup could be too loose: letter case, a prefix, a trailing
    // space, the empty name and another separator.
    const char* const misses[] { "LED.amber.on", "led.amber", "led.amber.on ", "", "led_amber_on" };

    for (const auto* name : misses)
    {
        EXPECT_EQ (m.indexOf (name), -1) << name;
        EXPECT_EQ (m.find (name), nullptr) << name;
    }

    // With two entries, 2 is the first index past the end.
    for (int index : { -1, 2, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (m.entryAt (index), nullptr) << index;

    // The pointer refers to the element inside entries, not to a copy, so it must not be kept
    // across changes to that array.
    EXPECT_EQ (m.entryAt (1), &m.entries.getReference (1));
}

TEST (AssetManifest, VuGeometryIsTakenOnlyFromArraysOfTheRightLength)
{
    struct Case
    {
        const char* json;
        juce::Point<float> pivot;
        float radius;
        juce::Rectangle<float> face;
    };

    // Each part is judged on its own: in the second case the pivot and face have the wrong length
    // and stay zero, yet the radius of 5 is kept. The radius also accepts numeric text, and a "vu"
    // that is not an object yields nothing.
    const Case cases[] {
        { R"("vu": { "pivot": [84.9, 119.75], "radius": 91.8, "face": [9, 9, 152, 77] })",
          { 84.9f, 119.75f },
          91.8f,
          { 9.0f, 9.0f, 152.0f, 77.0f } },
        { R"("vu": { "pivot": [1, 2, 3], "radius": 5, "face": [1, 2, 3] })", {}, 5.0f, {} },
        { R"("vu": { "pivot": [1], "face": [1, 2, 3, 4, 5] })", {}, 0.0f, {} },
        { R"("vu": { "pivot": 3, "face": "9, 9, 152, 77" })", {}, 0.0f, {} },
        { R"("vu": { "radius": "12.5" })", {}, 12.5f, {} },
        { R"("vu": { "radius": null })", {}, 0.0f, {} },
        { R"("vu": [ 84.9, 119.75 ])", {}, 0.0f, {} },
        { R"("vu": 3)", {}, 0.0f, {} },
        { R"("other": 1)", {}, 0.0f, {} },
    };

    for (const auto& c : cases)
    {
        const auto m = ui::AssetManifest::parse (juce::String ("{ ") + c.json + " }");
        EXPECT_FLOAT_EQ (m.vuPivot.x, c.pivot.x) << c.json;
        EXPECT_FLOAT_EQ (m.vuPivot.y, c.pivot.y) << c.json;
        EXPECT_FLOAT_EQ (m.vuRadius, c.radius) << c.json;
        EXPECT_EQ (m.vuFace, c.face) << c.json;
    }
}

// A wrongly typed "assets" must not end parsing early, because the meter geometry is independent
// of it.
TEST (AssetManifest, AssetsGivenAsAnObjectGiveNoEntriesButTheVuIsRead)
{
    const auto m = ui::AssetManifest::parse (R"({
        "assets": { "name": "a", "file": "a.png" },
        "vu": { "pivot": [1.5, 2.5], "radius": 3, "face": [4, 5, 6, 7] } })");

    EXPECT_EQ (m.entries.size(), 0);
    EXPECT_EQ (m.vuPivot, juce::Point<float> (1.5f, 2.5f));
    EXPECT_EQ (m.vuRadius, 3.0f);
    EXPECT_EQ (m.vuFace, juce::Rectangle<float> (4.0f, 5.0f, 6.0f, 7.0f));
}

TEST (AssetManifest, MovingTakesEntriesNamesAndVuGeometry)
{
    auto source = parseAssets (R"({ "name": "a", "file": "a.png", "w": 3 })");
    // Set by hand because parseAssets produces no "vu" part, and a zero radius could not show that
    // the value was moved.
    source.vuRadius = 9.0f;

    const ui::AssetManifest moved (std::move (source));
    ASSERT_EQ (moved.entries.size(), 1);
    // The name lookup has to travel with the entries, otherwise the moved manifest would hold "a"
    // without being able to find it.
    EXPECT_EQ (moved.indexOf ("a"), 0);
    EXPECT_EQ (moved.entries[0].w, 3);
    EXPECT_EQ (moved.vuRadius, 9.0f);
}

TEST (AssetManifest, OnlyPositiveSizesWhoseSheetFitsAreDrawable)
{
    struct Case
    {
        int w, h, frames;
        bool drawable;
    };
    const int biggest = std::numeric_limits<int>::max();

    // The limit is the largest int, 2^31 - 1, applied to the doubled sizes and to the byte count.
    // In the 600 row, 600 x 3579139 = 2147483400 still fits and only the doubling overflows. In
    // the last row, 2^14 x 2^15 x 4 is exactly 2^31.
    const Case cases[] {
        { 26, 26, 1, true },
        { 80, 80, 128, true },
        { 1280, 760, 1, true },
        { 1, 1, 1, true },
        { 0, 26, 1, false },
        { 26, 0, 1, false },
        { -26, 26, 1, false },
        { 26, -26, 1, false },
        { 26, 26, 0, false },
        { 26, 26, -3, false },
        { 1, biggest, 1, false },           // 2h does not fit
        { 1, 600, biggest / 600, false },   // 2h x frames does not fit
        { biggest, 1, 1, false },           // 2w does not fit
        { 20000, 20000, 1, false },         // 40000 x 40000 x 4 bytes does not fit
        { 8192, 16383, 1, true },           // 16384 x 32766 x 4 bytes just fits
        { 8192, 16384, 1, false },          // 16384 x 32768 x 4 bytes is one too many
    };

    for (const auto& c : cases)
    {
        // Name and file stay unset, since the verdict depends on the three numbers alone.
        ui::AssetEntry entry;
        entry.w = c.w;
        entry.h = c.h;
        entry.frames = c.frames;
        EXPECT_EQ (ui::hasDrawableSize (entry), c.drawable) << c.w << " x " << c.h << " x " << c.frames;
    }
}
