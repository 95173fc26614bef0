/*
 * Compares the embedded resource table with the files on disk and with the list of expected
 * assets, then tries the lookups and loaders built on it. The helpers work out the identifier rule
 * and the hash a second time, so the table is checked against an independent result. Lookups by
 * identifier and lookups by original file name are kept apart: a name in one form has to miss
 * where the other form is wanted.
 */
#include <gtest/gtest.h>

#include "rack_ui/EmbeddedResources.h"
#include "tests/helpers/ExpectedAssets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Identifier rule: drop every "@", turn every "." into "_".
    std::string identifierFor (const std::string& fileName)
    {
        std::string id;

        for (char c : fileName)
            if (c != '@')
                id += (c == '.' ? '_' : c);

        return id;
    }

    // hash x 31 + byte, each byte a signed 8-bit value, wrapping in 32 bits.
    std::uint32_t identifierHash (const char* text)
    {
        std::uint32_t hash = 0;

        // Whether plain char is signed depends on the platform, so the casts settle it: byte 0xE9
        // counts as -23 and wraps to 0xFFFFFFE9 before it is added.
        for (; *text != 0; ++text)
            hash = hash * 31u + (std::uint32_t) (std::int32_t) (std::int8_t) *text;

        return hash;
    }

    std::vector<std::string> expectedFileNames()
    {
        // The manifest is added by hand to the names from expectedAssets. The order here does not
        // matter, as the table test sorts its pairs.
        std::vector<std::string> names { "manifest.json" };

        for (const auto& asset : expectedAssets)
            names.push_back (asset.file);

        return names;
    }

    juce::MemoryBlock fileOnDisk (const char* fileName)
    {
        juce::MemoryBlock block;
        // The result of the load is not looked at: a file that cannot be read leaves the block
        // empty.
        juce::File (CORVANE_ASSETS_DIR).getChildFile (fileName).loadFileAsData (block);
        return block;
    }
}

TEST (EmbeddedResources, TableHoldsEverySheetAndTheManifestSortedByIdentifier)
{
    ASSERT_EQ (EmbeddedResources::count, 45);

    std::vector<std::pair<std::string, std::string>> expected;

    for (const auto& name : expectedFileNames())
        expected.emplace_back (identifierFor (name), name);

    // Pairs compare by identifier first and by file name only on a tie, so the position in this
    // list is the position wanted in the table.
    std::sort (expected.begin(), expected.end());

    for (int i = 0; i < EmbeddedResources::count; ++i)
    {
        EXPECT_STREQ (EmbeddedResources::identifiers[i], expected[(size_t) i].first.c_str()) << i;
        EXPECT_STREQ (EmbeddedResources::sourceFileNames[i], expected[(size_t) i].second.c_str()) << i;
    }
}

TEST (EmbeddedResources, IdentifierHashesAreAllDifferent)
{
    // A set drops duplicates, so two identifiers with one hash would make it smaller than the
    // table. They must differ because find tells entries apart by hash.
    std::set<std::uint32_t> hashes;

    for (int i = 0; i < EmbeddedResources::count; ++i)
        hashes.insert (identifierHash (EmbeddedResources::identifiers[i]));

    EXPECT_EQ ((int) hashes.size(), EmbeddedResources::count);
}

TEST (EmbeddedResources, FindGivesEachFileUnchangedFollowedByAZeroByte)
{
    for (int i = 0; i < EmbeddedResources::count; ++i)
    {
        const auto* id = EmbeddedResources::identifiers[i];
        const auto disk = fileOnDisk (EmbeddedResources::sourceFileNames[i]);

        // Starts at -1 so that a find which forgets to write the size cannot pass.
        int size = -1;
        const auto* data = EmbeddedResources::find (id, size);

        ASSERT_NE (data, nullptr) << id;
        // This must stop the test on a mismatch, as memcmp below reads that many bytes from both
        // sides.
        ASSERT_EQ ((size_t) size, disk.getSize()) << id;
        EXPECT_EQ (std::memcmp (data, disk.getData(), disk.getSize()), 0) << id;
        // The zero byte lies just past the content and is not counted in size.
        EXPECT_EQ (data[size], 0) << id;
    }
}

TEST (EmbeddedResources, FindMissesNullEmptyAndUnknownIdentifiers)
{
    const char* const misses[] {
        nullptr, "", "manifest.json", "MANIFEST_JSON", "manifest_json_", "knob_72_strip@2x.png"
    };

    for (const auto* id : misses)
    {
        // Starts at a value other than zero, so the check below proves that a miss writes 0.
        int size = 123;
        EXPECT_EQ (EmbeddedResources::find (id, size), nullptr) << (id != nullptr ? id : "(null)");
        EXPECT_EQ (size, 0) << (id != nullptr ? id : "(null)");
    }
}

TEST (EmbeddedResources, FindMatchesByHashAloneWhileSourceFileNameComparesText)
{
    // Raising the next-to-last byte by 1 and lowering the last by 31 keeps the hash.
    std::string lookalike = "manifest_json";
    // The "o" becomes "p" and the "n" (110) becomes "O" (79). The first change adds 1 x 31 to the
    // hash and the second takes 31 away.
    lookalike[lookalike.size() - 2] += 1;
    lookalike[lookalike.size() - 1] -= 31;
    ASSERT_EQ (identifierHash (lookalike.c_str()), identifierHash ("manifest_json"));

    int expectedSize = 0, size = 0;
    const auto* expected = EmbeddedResources::find ("manifest_json", expectedSize);
    // Compares addresses, so the lookalike must lead to the very same data.
    EXPECT_EQ (EmbeddedResources::find (lookalike.c_str(), size), expected);
    EXPECT_EQ (size, expectedSize);

    EXPECT_EQ (EmbeddedResources::sourceFileName (lookalike.c_str()), nullptr);
}

TEST (EmbeddedResources, SourceFileNameOfEachIdentifierAndOfOtherTexts)
{
    struct Case
    {
        const char* id;
        const char* fileName;
    };
    const Case cases[] {
        { "manifest_json", "manifest.json" },
        { "knob_72_strip2x_png", "knob_72_strip@2x.png" },
        { "width_shadow_lifted2x_png", "width_shadow_lifted@2x.png" },
        { nullptr, nullptr },
        { "", nullptr },
        { "manifest.json", nullptr },
        { "Manifest_json", nullptr },
        { "manifest_jso", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* found = EmbeddedResources::sourceFileName (c.id);
        const auto label = c.id != nullptr ? c.id : "(null)";

        if (c.fileName == nullptr)
            EXPECT_EQ (found, nullptr) << label;
        else
            EXPECT_STREQ (found, c.fileName) << label;
    }
}

TEST (EmbeddedResources, LoadTextFindsTheWholeManifestByItsExactName)
{
    const auto disk = fileOnDisk ("manifest.json");
    const auto text = ui::loadEmbeddedText ("manifest.json");

    // Without this check an unreadable file and a failed load would compare as two equal empty
    // texts.
    ASSERT_GT (disk.getSize(), 0u);
    EXPECT_EQ (text, juce::String::fromUTF8 ((const char*) disk.getData(), (int) disk.getSize()));

    // Wrong case, a folder in front, the identifier form, a trailing space and a cut name must all
    // give an empty text.
    const char* const misses[] { "Manifest.json",
                                 "MANIFEST.JSON",
                                 "assets/manifest.json",
                                 "/manifest.json",
                                 "manifest_json",
                                 "manifest.json ",
                                 "manifest",
                                 "" };

    for (const auto* name : misses)
        EXPECT_TRUE (ui::loadEmbeddedText (name).isEmpty()) << name;
}

TEST (EmbeddedResources, LoadImageDecodesSheetsByTheirExactName)
{
    const auto knob = ui::loadEmbeddedImage ("knob_72_strip@2x.png");
    ASSERT_TRUE (knob.isValid());
    EXPECT_EQ (knob.getWidth(), 144);
    // 18432 is 128 x 144, a column of 128 square frames at twice 72 px.
    EXPECT_EQ (knob.getHeight(), 18432);

    // The manifest is found but does not decode; the others are not found.
    const char* const misses[] { "manifest.json",        "knob_72_strip2x_png",
                                 "Knob_72_strip@2x.png", "assets/knob_72_strip@2x.png",
                                 "knob_72_strip@2x",     "" };

    for (const auto* name : misses)
        EXPECT_TRUE (ui::loadEmbeddedImage (name).isNull()) << name;
}
