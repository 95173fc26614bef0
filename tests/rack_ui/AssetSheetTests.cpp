// The committed sprite sheets and their manifest: the sizes, pixel format and
// drawing constraints that the rack's look-and-feel code relies on.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "tests/helpers/ExpectedAssets.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{
    // The path is a macro set at build time, so these tests read the files on disk and not the
    // compiled-in copies.
    juce::File assetsDir() { return juce::File (CORVANE_ASSETS_DIR); }

    // Parses with plain juce::JSON and not with ui::AssetManifest, so that parser's defaults and
    // clamping cannot cover up a wrong or absent value in the file.
    juce::var loadManifest()
    {
        return juce::JSON::parse (assetsDir().getChildFile ("manifest.json").loadFileAsString());
    }

    // An unknown name records a failure but still has to return a reference, so the caller carries
    // on with the first row. Further failures after "no asset" may just follow from that.
    const ManifestRow& rowNamed (const char* name)
    {
        for (auto& row : expectedAssets)
            if (juce::String (row.name) == name)
                return row;

        ADD_FAILURE() << "no asset " << name;
        return expectedAssets[0];
    }

    // Gives a null image when the file cannot be opened or decoded, so callers check isValid
    // before they read pixels.
    juce::Image loadSheet (const ManifestRow& row)
    {
        juce::PNGImageFormat png;
        juce::FileInputStream in (assetsDir().getChildFile (row.file));
        return in.openedOk() ? png.decodeImage (in) : juce::Image();
    }

    // The defaults describe a failed read: not valid, and a colour type that no PNG can have.
    struct PngHeader
    {
        bool valid = false;
        juce::uint32 width = 0, height = 0;
        int bitDepth = 0, colourType = -1;
    };

    // Reads the IHDR chunk straight from the file bytes.
    PngHeader readPngHeader (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        PngHeader header;

        // 33 bytes is the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data
        // and 4 checksum. Every fixed offset used below is therefore inside the block.
        if (! file.loadFileAsData (bytes) || bytes.getSize() < 33)
            return header;

        auto* b = static_cast<const juce::uint8*> (bytes.getData());
        const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        // PNG stores integers with the highest byte first. The cast comes before the shift because
        // a byte is promoted to a signed int, and 0x80 or more shifted by 24 would not fit in it.
        auto be32 = [b] (int at) {
            return (juce::uint32) b[at] << 24 | (juce::uint32) b[at + 1] << 16 | (juce::uint32) b[at + 2] << 8
                   | b[at + 3];
        };

        header.valid = std::equal (std::begin (signature), std::end (signature), b) && be32 (8) == 13
                       && std::string (reinterpret_cast<const char*> (b + 12), 4) == "IHDR";
        // The chunk data starts at offset 16. These fields are filled in even when the signature
        // check failed, so they mean something only while valid is true.
        header.width = be32 (16);
        header.height = be32 (20);
        header.bitDepth = b[24];
        header.colourType = b[25];
        return header;
    }
}   // namespace

TEST (AssetManifest, ListsTheShippedAssetsInOrder)
{
    auto root = loadManifest();
    ASSERT_TRUE (root.getDynamicObject() != nullptr);

    auto* assets = root["assets"].getArray();
    ASSERT_NE (assets, nullptr);
    ASSERT_EQ (assets->size(), expectedAssetCount);

    for (int i = 0; i < expectedAssetCount; ++i)
    {
        const auto& want = expectedAssets[i];
        // A missing property reads as 0 or as empty text. A row without "frames" therefore fails
        // here, although the manifest parser would accept it as 1.
        const auto& got = assets->getReference (i);
        SCOPED_TRACE (want.name);
        EXPECT_EQ (got["name"].toString(), want.name);
        EXPECT_EQ (got["file"].toString(), want.file);
        EXPECT_EQ (got["anchor"].toString(), want.anchor);
        EXPECT_EQ ((int) got["x"], want.x);
        EXPECT_EQ ((int) got["y"], want.y);
        EXPECT_EQ ((int) got["w"], want.w);
        EXPECT_EQ ((int) got["h"], want.h);
        EXPECT_EQ ((int) got["frames"], want.frames);
    }

    EXPECT_EQ ((int) root["version"], 1);
    // This factor is the 2 by which the sheet tests multiply every logical size.
    EXPECT_EQ ((int) root["scale"], 2);
}

TEST (AssetManifest, CarriesTheNeedleGeometry)
{
    // Copying the var keeps its reference-counted object alive after the temporary root is gone,
    // which the array pointers taken below depend on.
    auto vu = loadManifest()["vu"];
    ASSERT_TRUE (vu.getDynamicObject() != nullptr);

    auto* pivot = vu["pivot"].getArray();
    auto* face = vu["face"].getArray();
    // The sizes are settled first because the elements are then read by fixed index.
    ASSERT_TRUE (pivot != nullptr && pivot->size() == 2);
    ASSERT_TRUE (face != nullptr && face->size() == 4);

    EXPECT_DOUBLE_EQ ((double) (*pivot)[0], 84.9);
    EXPECT_DOUBLE_EQ ((double) (*pivot)[1], 119.75);
    EXPECT_DOUBLE_EQ ((double) vu["radius"], 91.8);

    // The face window is where the face sprites sit.
    for (auto* faceName : { "vu.face.gr", "vu.face.limiter" })
    {
        const auto& row = rowNamed (faceName);
        EXPECT_EQ ((int) (*face)[0], row.x) << faceName;
        EXPECT_EQ ((int) (*face)[1], row.y) << faceName;
        EXPECT_EQ ((int) (*face)[2], row.w) << faceName;
        EXPECT_EQ ((int) (*face)[3], row.h) << faceName;
    }
}

TEST (AssetSheets, AssetsDirectoryHoldsExactlyTheListedFiles)
{
    // Comparing whole sets catches both directions: a listed file that is absent, and a stray PNG
    // that no row mentions.
    std::set<juce::String> listed, present;

    for (auto& row : expectedAssets)
        listed.insert (row.file);

    for (auto& f : assetsDir().findChildFiles (juce::File::findFiles, false, "*.png"))
        present.insert (f.getFileName());

    EXPECT_EQ (listed.size(), (size_t) expectedAssetCount) << "file names repeat";
    EXPECT_EQ (present, listed);
}

TEST (AssetSheets, EverySheetIsRgbaAtTwiceTheLogicalSize)
{
    // Adds up the compressed file sizes, which are what the binaries carry, and not the decoded
    // pixels.
    juce::int64 totalBytes = 0;

    for (auto& row : expectedAssets)
    {
        SCOPED_TRACE (row.file);
        const auto file = assetsDir().getChildFile (row.file);
        totalBytes += file.getSize();

        auto header = readPngHeader (file);
        ASSERT_TRUE (header.valid);
        EXPECT_EQ (header.bitDepth, 8);
        // Colour type 6 is truecolour with alpha in the PNG standard.
        EXPECT_EQ (header.colourType, 6);
        EXPECT_EQ (header.width, (juce::uint32) (2 * row.w));
        // Frames are stacked vertically: the 72-pixel knob with 128 frames is 144 wide and 2 x 72
        // x 128 = 18432 high.
        EXPECT_EQ (header.height, (juce::uint32) (2 * row.h * row.frames));

        // Decoding is checked as well, since a correct header says nothing about the image data
        // behind it.
        auto image = loadSheet (row);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 2 * row.w);
        EXPECT_EQ (image.getHeight(), 2 * row.h * row.frames);
    }

    // Every sheet is compiled into both deliverables.
    EXPECT_LT (totalBytes, (juce::int64) 6 * 1024 * 1024);
}

TEST (AssetSheets, KnobFramesStayInsideTheTickRing)
{
    // The ticks are drawn under the sprite from 27/72 of the knob size
    // outwards; the body must leave them uncovered and be solid in the middle.
    for (auto* strip : { "knob.72.strip", "knob.80.strip" })
    {
        SCOPED_TRACE (strip);
        const auto& row = rowNamed (strip);
        auto image = loadSheet (row);
        ASSERT_TRUE (image.isValid());

        // Scales the limits given for the 72-pixel knob. The 80-pixel knob gets ticks from radius
        // 30 and a solid middle up to radius 20.
        const float k = (float) row.w / 72.0f;
        const float tickInner = 27.0f * k, solidRadius = 18.0f * k;
        const int framePx = 2 * row.h;
        int strayPixels = 0, holes = 0;

        for (int f = 0; f < row.frames; ++f)
            for (int y = 0; y < framePx; ++y)
                for (int x = 0; x < 2 * row.w; ++x)
                {
                    // Takes the pixel's centre, halves it to logical units and measures from the
                    // middle of the frame. At width 72 the first column gives 0.25 - 36 = -35.75
                    // and the last gives 35.75, so both sides are treated alike.
                    auto dx = ((float) x + 0.5f) * 0.5f - (float) row.w * 0.5f;
                    auto dy = ((float) y + 0.5f) * 0.5f - (float) row.h * 0.5f;
                    auto r = std::hypot (dx, dy);
                    auto alpha = image.getPixelAt (x, f * framePx + y).getAlpha();

                    // Pixels between the two radii may have any alpha, which leaves room for the
                    // soft edge of the body.
                    if (r >= tickInner && alpha != 0)
                        ++strayPixels;
                    if (r <= solidRadius && alpha != 255)
                        ++holes;
                }

        // Totals are compared once per strip, because an expectation for each of the 144 x 144 x
        // 128 pixels could flood the output.
        EXPECT_EQ (strayPixels, 0);
        EXPECT_EQ (holes, 0);
    }
}

TEST (AssetSheets, KnobStripsHoldOneDistinctFramePerPosition)
{
    // Every one of the 128 frames shows the pointer somewhere else.
    for (auto* strip : { "knob.72.strip", "knob.80.strip" })
    {
        SCOPED_TRACE (strip);
        const auto& row = rowNamed (strip);
        auto image = loadSheet (row);
        ASSERT_TRUE (image.isValid());

        // Equal frames collapse into one element, so the set reaches the frame count only if all
        // of them differ. Whole pixel lists are stored, which leaves no room for hash collisions.
        std::set<std::vector<juce::uint32>> frames;

        for (int f = 0; f < row.frames; ++f)
        {
            std::vector<juce::uint32> pixels;
            for (int y = 0; y < 2 * row.h; ++y)
                for (int x = 0; x < 2 * row.w; ++x)
                    pixels.push_back (image.getPixelAt (x, f * 2 * row.h + y).getARGB());

            frames.insert (std::move (pixels));
        }

        EXPECT_EQ (frames.size(), (size_t) row.frames);
    }
}

TEST (AssetSheets, GlassIsMostlyTransparent)
{
    // Needles, phosphor traces and faces are seen through the glass sprites.
    for (auto* glass : { "vu.glass", "scope.glass.imager", "scope.glass.wave" })
    {
        SCOPED_TRACE (glass);
        auto image = loadSheet (rowNamed (glass));
        ASSERT_TRUE (image.isValid());

        double alphaSum = 0.0;
        int clear = 0;
        const int n = image.getWidth() * image.getHeight();

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto a = image.getPixelAt (x, y).getAlpha();
                alphaSum += a;
                clear += a <= 48 ? 1 : 0;
            }

        // Both limits are needed. With 90% of the pixels at alpha 48 and the rest opaque, the
        // second would pass although the average is about 0.27. The average alone would allow
        // faint haze over a larger area.
        EXPECT_LT (alphaSum / n / 255.0, 0.12);
        EXPECT_GE ((double) clear / n, 0.9);
    }
}

TEST (AssetSheets, FaderTrackMiddleIsUniformAlongItsLength)
{
    // The middle slice is stretched to any length, so each of its rows must be
    // one colour from end slice to end slice.
    const auto& row = rowNamed ("fader.track");
    auto image = loadSheet (row);
    ASSERT_TRUE (image.isValid());

    const int w = image.getWidth();
    // The end slices are 8 logical pixels long, which is 16 pixels in a sheet of twice the logical
    // width.
    const int capPx = juce::roundToInt ((float) w / (float) row.w * 8.0f);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Each row has its own reference colour, so shading across the track is allowed and only
        // changes along it fail.
        auto reference = image.getPixelAt (capPx, y);

        for (int x = capPx + 1; x < w - capPx; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), reference) << "row " << y << " column " << x;
    }

    // The track is not empty: its middle has opaque rows.
    int opaqueRows = 0;
    // One column is enough, because the loop above has shown that every row is uniform between the
    // end slices.
    for (int y = 0; y < image.getHeight(); ++y)
        opaqueRows += image.getPixelAt (w / 2, y).getAlpha() == 255 ? 1 : 0;

    EXPECT_GT (opaqueRows, 0);
}
