/*
 * Checks which image the asset store returns for an index and a scale, how often it loads, and
 * where its drawing lands. The AssetStore tests use synthetic sheets in known colours, whose
 * loader counts its calls, so that caching and rejected entries can be seen from outside. The
 * SharedAssetStore tests use the one store that processors and handles hold in common: first its
 * lifetime, then concurrent access, then the decoded sheets and their half-size copies.
 */
#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/AssetStore.h"
#include "tests/helpers/ExpectedAssets.h"
#include "tests/helpers/SyntheticAssets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace
{
    // Both colours are opaque, so storing them as premultiplied pixels does not change them and
    // filledWith can test for exact equality.
    const juce::Colour sheetColour (0xff2040c0);
    const juce::Colour oneTimesColour (0xffe0a010);

    // Frame k of a placeholder strip is filled with its own colour.
    juce::Colour frameColour (int k) { return juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), 0x40); }

    // The shipped asset list as manifest text, so that names and indices match.
    juce::String shippedManifestText() { return synthetic::manifestText (synthetic::shippedRows()); }

    // Gives a pointer into the expected table, or null for a file that is not in it. If several
    // rows name the same file, the first one decides the size.
    const ManifestRow* expectedByFile (const juce::String& file)
    {
        for (const auto& a : expectedAssets)
            if (file == a.file)
                return &a;

        return nullptr;
    }

    // Size-correct placeholder sheets, counting every call.
    struct PlaceholderLoader
    {
        // Held through a shared pointer so that each copy of the loader counts into the same map.
        // The fixture's own copy can then report the calls made through the one given to the
        // store.
        std::shared_ptr<std::map<juce::String, int>> calls = std::make_shared<std::map<juce::String, int>>();
        // Shared for the same reason: a name added after the store was built still makes its load
        // fail.
        std::shared_ptr<juce::StringArray> failing = std::make_shared<juce::StringArray>();

        juce::Image operator() (const juce::String& file) const
        {
            // Counted before the early return, so that failed loads are included.
            ++(*calls)[file];
            const auto* a = expectedByFile (file);

            if (a == nullptr || failing->contains (file))
                return {};

            // A sheet has twice the listed size, with its frames stacked from top to bottom: 72 x
            // 72 with 128 frames gives 144 x 18432.
            const auto width = 2 * a->w, height = 2 * a->h * a->frames;
            // The pixels start out uncleared, which is fine only because both paths below fill the
            // entire sheet.
            juce::Image sheet (juce::Image::ARGB, width, height, false);

            if (a->frames == 1)
            {
                sheet.clear (sheet.getBounds(), sheetColour);
                return sheet;
            }

            const auto band = 2 * a->h;

            for (int k = 0; k < a->frames; ++k)
                sheet.clear ({ 0, k * band, width, band }, frameColour (k));

            return sheet;
        }

        int callsFor (const juce::String& file) const
        {
            const auto it = calls->find (file);
            return it != calls->end() ? it->second : 0;
        }

        int totalCalls() const
        {
            int n = 0;

            for (const auto& [file, count] : *calls)
                n += count;

            return n;
        }
    };

    struct StoreFixture
    {
        explicit StoreFixture (juce::String text = shippedManifestText())
            : store (std::make_shared<ui::AssetStore> (ui::AssetManifest::parse (text), loader)),
              ref (store)
        {
        }

        int indexOf (const char* name) const { return store->manifest.indexOf (name); }

        // Declared ahead of store and ref because members are built in this order: the store is
        // given the loader, and ref is given the store.
        PlaceholderLoader loader;
        std::shared_ptr<ui::AssetStore> store;
        ui::AssetRef ref;
    };

    // The pixels that anything was drawn on.
    juce::Rectangle<int> paintedBounds (const juce::Image& image)
    {
        // Grows a box around each pixel that is not fully transparent and stays empty if there is
        // none. Holes inside the box go unnoticed, so where the content matters filledWith is
        // needed as well.
        juce::Rectangle<int> bounds;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }

    // The area must lie inside the image. An empty area passes, so a caller also has to check that
    // something was drawn at all.
    bool filledWith (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (data.getPixelColour (x, y) != colour)
                    return false;

        return true;
    }
}

TEST (AssetStore, LoadsNothingUntilAskedAndEachSheetOnce)
{
    StoreFixture f;
    EXPECT_EQ (f.loader.totalCalls(), 0);

    const auto knob = f.indexOf ("knob.72.strip");
    const auto sheet = f.store->getImage (knob, 2.0f);
    EXPECT_EQ (f.store->getImage (knob, 2.0f), sheet);
    // The requests at 1 and 0.5 and the single frame must all be served from the sheet already in
    // memory; the count below stays at one.
    f.store->getImage (knob, 1.0f);
    f.ref.getImage (knob, 0.5f);
    f.ref.getFrameImage (knob, 0.3f, 1.0f);

    EXPECT_EQ (f.loader.callsFor ("knob_72_strip@2x.png"), 1);
    EXPECT_EQ (f.loader.totalCalls(), 1);
}

TEST (AssetStore, AFailedLoadIsNeverRetried)
{
    StoreFixture f;
    f.loader.failing->add ("led_red_on@2x.png");
    const auto led = f.indexOf ("led.red.on");

    // The failure has to be remembered for the file, not for one scale: asking for the sheet after
    // the copy, and for the copy again, must not reach the loader.
    for (float scale : { 1.0f, 2.0f, 1.0f })
        EXPECT_TRUE (f.store->getImage (led, scale).isNull()) << scale;

    EXPECT_EQ (f.loader.callsFor ("led_red_on@2x.png"), 1);
}

TEST (AssetStore, ScaleAboveOneGivesTheSheetOtherwiseTheOneTimesCopy)
{
    StoreFixture f;
    const auto knob = f.indexOf ("knob.72.strip");

    struct Case
    {
        float scale;
        bool fullSheet;
    };
    // Each comparison with NaN is false, so NaN belongs with the scales that are not above one.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] { { 1.0f, false }, { 1.01f, true },  { 2.0f, true }, { inf, true },  { 0.5f, false },
                         { 0.0f, false }, { -1.0f, false }, { nan, false }, { -inf, false } };

    // These two serve as references for the loop. The sheet is 2 x 72 wide and 2 x 72 x 128 =
    // 18432 high, the copy half of that each way.
    const auto sheet = f.store->getImage (knob, 2.0f);
    const auto oneTimes = f.store->getImage (knob, 1.0f);
    ASSERT_EQ (sheet.getBounds(), juce::Rectangle<int> (0, 0, 144, 18432));
    ASSERT_EQ (oneTimes.getBounds(), juce::Rectangle<int> (0, 0, 72, 72 * 128));

    for (const auto& c : cases)
    {
        const auto image = f.store->getImage (knob, c.scale);
        // Equal images share their pixels: the copy is made once and reused.
        EXPECT_EQ (image, c.fullSheet ? sheet : oneTimes) << c.scale;
    }
}

TEST (AssetStore, AStoreWithoutALoaderNeverLoads)
{
    // The loader is left empty, so the store has to report each entry as missing at both scales
    // instead of calling it.
    ui::AssetStore store (ui::AssetManifest::parse (shippedManifestText()), {});

    for (int i = 0; i < store.manifest.entries.size(); ++i)
    {
        EXPECT_TRUE (store.getImage (i, 1.0f).isNull()) << i;
        EXPECT_TRUE (store.getImage (i, 2.0f).isNull()) << i;
    }
}

TEST (AssetStore, IndicesOutsideTheManifestGiveNothingAndLoadNothing)
{
    StoreFixture f;
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (canvas);

    // 44 and 45 probe the end of the list, so this relies on the shipped manifest having at most
    // 44 entries. Extending the list means moving these two up.
    for (int index : { -1, 44, 45, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EXPECT_TRUE (f.store->getImage (index, 1.0f).isNull()) << index;
        EXPECT_TRUE (f.ref.getImage (index, 2.0f).isNull()) << index;
        EXPECT_TRUE (f.ref.getFrameImage (index, 0.5f, 1.0f).isNull()) << index;
        f.ref.drawAsset (g, index, { 10.0f, 10.0f }, 1.0f);
    }

    // drawAsset returns nothing, so the untouched canvas is the evidence that it drew nothing.
    EXPECT_TRUE (paintedBounds (canvas).isEmpty());
    EXPECT_EQ (f.loader.totalCalls(), 0);
}

TEST (AssetStore, DamagedSizesAreMissingAndNeverReachTheLoader)
{
    // Files that the loader would happily serve, under sizes that are unusable.
    const juce::String text = R"({ "assets": [
        { "name": "zero.width",   "file": "led_amber_on@2x.png",  "w": 0, "h": 26 },
        { "name": "minus.height", "file": "led_amber_on@2x.png",  "w": 26, "h": -26 },
        { "name": "too.tall",     "file": "knob_80_strip@2x.png", "w": 80, "h": 600, "frames": 4000000 },
        { "name": "too.big",      "file": "frame_cheeks@2x.png",  "w": 20000, "h": 20000 },
        { "name": "good",         "file": "led_amber_on@2x.png",  "w": 26, "h": 26 } ] })";

    // A frame count below 1 cannot come out of the parser; an entry made by hand can carry one.
    auto manifest = ui::AssetManifest::parse (text);
    // Its name, file and size are usable, so the frame count of 0 is the only reason to refuse it.
    ui::AssetEntry noFrames;
    noFrames.name = "no.frames";
    noFrames.file = "led_amber_on@2x.png";
    noFrames.w = noFrames.h = 26;
    noFrames.frames = 0;
    manifest.entries.add (noFrames);

    PlaceholderLoader loader;
    ui::AssetRef ref (std::make_shared<ui::AssetStore> (std::move (manifest), loader));
    // Entry 4 is the good one and 5 is the one added by hand. For entry 2 the sheet height would
    // be 2 x 600 x 4000000 = 4.8 billion, more than a 32-bit int holds; entry 3 would need 40000 x
    // 40000 pixels.
    const int damaged[] { 0, 1, 2, 3, 5 };

    juce::Image canvas (juce::Image::ARGB, 64, 64, true);

    {
        // Lives in its own block so that it is gone before the canvas is read back.
        juce::Graphics g (canvas);

        for (int i : damaged)
        {
            for (float scale : { 0.5f, 1.0f, 2.0f })
            {
                EXPECT_TRUE (ref.getImage (i, scale).isNull()) << i << " at " << scale;
                EXPECT_TRUE (ref.getFrameImage (i, 0.5f, scale).isNull()) << i << " at " << scale;
            }

            ref.drawAsset (g, i, { 20.0f, 20.0f }, 1.0f);
        }
    }

    EXPECT_TRUE (paintedBounds (canvas).isEmpty());
    EXPECT_EQ (loader.totalCalls(), 0);

    // The sound entry among them still loads.
    EXPECT_EQ (ref.getImage (4, 1.0f).getBounds(), juce::Rectangle<int> (0, 0, 26, 26));
    EXPECT_EQ (loader.totalCalls(), 1);
}

TEST (AssetStore, DrawAssetSnapsTheOffsetCornerAndPicksTheImageForTheDeviceScale)
{
    struct Case
    {
        const char* name;
        juce::Point<float> position;
        float scale;
        float displayScale;
        juce::Rectangle<int> devicePixels;   // before clipping to the canvas
        bool fullSheet;
    };

    // The image is chosen by scale times display scale: 0.5 on a display of 2 makes 1 and takes
    // the copy, 1 on a display of 1.5 takes the sheet. The offset grows with the scale: at 2 it is
    // -12, so 10 becomes -2 and 20 becomes 8; at 0.5 it is -3, so the corner (7, 17) lands on
    // device pixel (14, 34).
    const Case cases[] {
        // 26 x 26 at the -6, -6 offset.
        { "led.amber.on", { 10.0f, 20.0f }, 1.0f, 1.0f, { 4, 14, 26, 26 }, false },
        { "led.amber.on", { 10.0f, 20.0f }, 2.0f, 1.0f, { -2, 8, 52, 52 }, true },
        { "led.amber.on", { 10.0f, 20.0f }, 0.5f, 2.0f, { 14, 34, 26, 26 }, false },
        // 10.2 x 1.5 = 15.3 lands on device pixel 15, that is 10 logical pixels.
        { "button.key.off", { 10.2f, 0.0f }, 1.0f, 1.5f, { 15, 0, 39, 39 }, true },
        { "button.key.off", { 10.4f, 3.3f }, 1.0f, 1.0f, { 10, 3, 26, 26 }, false },
        { "fader.cap", { 20.0f, 10.0f }, 1.0f, 1.0f, { 16, 8, 38, 40 }, false },
    };

    for (const auto& c : cases)
    {
        // A fresh store for each case, because the recolouring below alters the copy that the
        // store keeps.
        StoreFixture f;
        const auto index = f.indexOf (c.name);

        // Recolour the one-times copy so that the drawn pixels tell which image was used.
        auto oneTimes = f.store->getImage (index, 1.0f);
        // Image handles share their pixels, so clearing this one also recolours what drawAsset
        // will use. It has to happen before the drawing.
        oneTimes.clear (oneTimes.getBounds(), oneTimesColour);

        // The canvas is 100 logical pixels square, which is 150 device pixels at a display scale
        // of 1.5.
        const auto side = (int) std::ceil (100.0f * c.displayScale);
        juce::Image canvas (juce::Image::ARGB, side, side, true);

        {
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale (c.displayScale));
            f.ref.drawAsset (g, index, c.position, c.scale);
        }

        // The case at (-2, 8) of size 52 x 52 runs off the left edge, which leaves (0, 8) of size
        // 50 x 52 to compare.
        const auto expected = c.devicePixels.getIntersection (canvas.getBounds());
        EXPECT_EQ (paintedBounds (canvas), expected) << c.name << " scale " << c.scale << " on " << c.displayScale;
        // Exact equality also rules out blended edges, which a corner between two device pixels
        // would leave behind.
        EXPECT_TRUE (filledWith (canvas, expected, c.fullSheet ? sheetColour : oneTimesColour))
            << c.name << " scale " << c.scale << " on " << c.displayScale;
    }
}

TEST (AssetStore, FrameIndexRoundsHalvesAwayFromZeroAndClamps)
{
    struct Case
    {
        double value;
        int frames;
        int expected;
    };
    // The value is spread over frames - 1 steps and then rounded: 0.5 of 128 is 63.5 and gives 64,
    // 0.25 of 3 is 0.5 and gives 1, 0.2499 of 3 is 0.4998 and gives 0. NaN and frame counts below
    // one give 0, and values outside 0 to 1 end at the first or last frame.
    const Case cases[] {
        { 0.5, 128, 64 },  { 1.7, 128, 127 },
        { -1.0, 128, 0 },  { std::nan (""), 128, 0 },
        { 0.9, 1, 0 },     { 0.9, 0, 0 },
        { 0.9, -4, 0 },    { 0.0, 128, 0 },
        { 1.0, 128, 127 }, { 0.25, 3, 1 },
        { 0.2499, 3, 0 },  { 0.5, 2, 1 },
        { 0.4999, 2, 0 },  { std::numeric_limits<double>::infinity(), 128, 127 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::frameIndexFor (c.value, c.frames), c.expected) << c.value << " of " << c.frames;
}

TEST (AssetStore, FrameImageIsABandOfTheStripSharingItsPixels)
{
    StoreFixture f;
    const auto knob = f.indexOf ("knob.80.strip");

    struct Case
    {
        float value;
        float scale;
        int frame;
        int side;
    };
    // At scale 2 the side is 160 instead of 80, so frame 64 begins at row 64 x 160 = 10240 of the
    // strip.
    const Case cases[] {
        { 1.0f, 1.0f, 127, 80 }, { 0.5f, 2.0f, 64, 160 }, { 0.0f, 1.0f, 0, 80 }, { -3.0f, 2.0f, 0, 160 }
    };

    for (const auto& c : cases)
    {
        const auto strip = f.store->getImage (knob, c.scale);
        const auto frame = f.ref.getFrameImage (knob, c.value, c.scale);
        ASSERT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, c.side, c.side)) << c.value;

        // Row y of the frame is row frame x side + y of the strip.
        const juce::Image::BitmapData stripPixels (strip, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData framePixels (frame, juce::Image::BitmapData::readOnly);
        // Equal addresses show that the frame is a view into the strip; a copy with the same
        // colours would fail here.
        EXPECT_EQ (framePixels.getLinePointer (0), stripPixels.getLinePointer (c.frame * c.side)) << c.value;
        // The centre stays clear of the band edges, where resampling could mix in the neighbouring
        // frame.
        EXPECT_EQ (frame.getPixelAt (c.side / 2, c.side / 2), frameColour (c.frame)) << c.value;
    }

    // A single-frame sprite comes back whole.
    const auto led = f.indexOf ("led.green.on");
    // With a single frame the value 0.7 has no effect, and equality here means the same shared
    // pixels.
    EXPECT_EQ (f.ref.getFrameImage (led, 0.7f, 1.0f), f.store->getImage (led, 1.0f));
}

TEST (SharedAssetStore, LivesExactlyAsLongAsItsLastHolder)
{
    // Observes the store without keeping it alive. The test needs every other holder in the
    // process to be gone, or the store would outlive the blocks below.
    std::weak_ptr<ui::EmbeddedAssetStore> watch;

    // The processor goes first, the editor's handle last.
    {
        // On the heap so that it can be destroyed in the middle of the block, leaving the handle
        // as the last holder until the closing brace.
        auto processor = std::make_unique<RuzaRezeProcessor>();
        watch = processor->sharedAssetStore;
        ASSERT_FALSE (watch.expired());

        // A handle built without arguments joins the shared store, which is why it must point at
        // the processor's.
        ui::AssetRef editorHandle;
        EXPECT_EQ (editorHandle.store, processor->sharedAssetStore.get());

        processor.reset();
        EXPECT_FALSE (watch.expired());
    }
    EXPECT_TRUE (watch.expired());

    // The handle goes first, the processor last.
    {
        // Here the handle comes first, so the processor has to join a store that already exists.
        auto handle = std::make_unique<ui::AssetRef>();
        RuzaRezeProcessor processor;
        EXPECT_EQ (handle->store, processor.sharedAssetStore.get());
        watch = processor.sharedAssetStore;

        handle.reset();
        EXPECT_FALSE (watch.expired());
    }
    EXPECT_TRUE (watch.expired());
}

TEST (SharedAssetStore, BuildsANewStoreOnlyOnceTheLastOneIsGone)
{
    auto first = ui::getSharedAssetStore();
    auto again = ui::getSharedAssetStore();
    EXPECT_EQ (first, again);

    std::weak_ptr<ui::EmbeddedAssetStore> watch = first;
    // Both pointers must be released; either one alone would keep the store alive.
    first.reset();
    again.reset();
    ASSERT_TRUE (watch.expired());

    auto fresh = ui::getSharedAssetStore();
    ASSERT_NE (fresh, nullptr);
    // A weak pointer stays tied to the store it was made from, so this holds even if the new store
    // happens to get the old one's address. Comparing raw addresses would not prove that it is
    // new.
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (fresh->manifest.entries.size(), expectedAssetCount);
}

TEST (SharedAssetStore, ThreadsAskingTogetherGetOneStore)
{
    constexpr int threadCount = 8;
    // Sized before the threads start, so that each writes only its own element and no lock is
    // needed. Holding the results also keeps the store alive; if they were dropped, a late thread
    // could rightly be given a new one.
    std::vector<std::shared_ptr<ui::EmbeddedAssetStore>> results (threadCount);
    // Holds the threads back until all of them have been started, so that their requests overlap
    // as much as possible.
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t] {
            while (! go.load())
                std::this_thread::yield();

            results[(size_t) t] = ui::getSharedAssetStore();
        });

    go = true;

    // Joining comes before the comparison because it makes each thread's write visible here.
    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
        EXPECT_EQ (r, results[0]);
}

TEST (SharedAssetStore, DecodesTheCompiledInSheets)
{
    // Uses the real images in place of the placeholders, so a sheet whose decoded size disagrees
    // with its manifest entry would show: 72 x 128 = 9216 rows at one times.
    ui::AssetRef handle;
    const auto knob = handle.store->manifest.indexOf ("knob.72.strip");

    EXPECT_EQ (handle.getImage (knob, 2.0f).getBounds(), juce::Rectangle<int> (0, 0, 144, 18432));
    EXPECT_EQ (handle.getImage (knob, 1.0f).getBounds(), juce::Rectangle<int> (0, 0, 72, 9216));
    EXPECT_EQ (handle.getFrameImage (knob, 0.5f, 1.0f).getBounds(), juce::Rectangle<int> (0, 0, 72, 72));
}

namespace
{
    // Premultiplied channels of a pixel of an ARGB image.
    std::array<int, 4> channelsAt (const juce::Image::BitmapData& d, int x, int y)
    {
        // Reads the stored pixel directly, which is valid only for ARGB images; the test asserts
        // that format first. getPixelColour would undo the premultiplication, and the average has
        // to be taken over premultiplied values.
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (d.getPixelPointer (x, y));
        return { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
    }

    // The share of the copy's pixels that differ from the 2 x 2 box average
    // of the sheet by more than `visible` in some channel, and the largest difference.
    std::pair<double, int> differenceFromBoxAverage (const juce::Image& sheet, const juce::Image& copy, int visible)
    {
        // The sheet must be exactly twice the copy in both directions, or the reads at 2 * x + 1
        // and 2 * y + 1 would leave it or miss part of it.
        const juce::Image::BitmapData s (sheet, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData c (copy, juce::Image::BitmapData::readOnly);
        int differing = 0, largest = 0;

        for (int y = 0; y < copy.getHeight(); ++y)
            for (int x = 0; x < copy.getWidth(); ++x)
            {
                const auto a = channelsAt (s, 2 * x, 2 * y), b = channelsAt (s, 2 * x + 1, 2 * y),
                           d = channelsAt (s, 2 * x, 2 * y + 1), e = channelsAt (s, 2 * x + 1, 2 * y + 1);
                const auto got = channelsAt (c, x, y);
                int worst = 0;

                // Adding 2 before dividing by 4 rounds to the nearest value, with halves going up:
                // a sum of 9 gives 2 and a sum of 10 gives 3. The worst of the four channels
                // stands for the pixel.
                for (size_t k = 0; k < 4; ++k)
                    worst = std::max (worst, std::abs (got[k] - (a[k] + b[k] + d[k] + e[k] + 2) / 4));

                largest = std::max (largest, worst);
                differing += worst > visible ? 1 : 0;
            }

        // The share runs from 0 to 1 and needs a copy with at least one pixel.
        return { (double) differing / (copy.getWidth() * copy.getHeight()), largest };
    }
}

// A standard display draws the one-times copies: each must be the sheet
// resampled at high quality, which at exactly half size is the average of
// each 2 x 2 block. (Nearest-pixel sampling leaves about 12 % of a knob
// strip's pixels and 15 to 35 % of the lamps', keys' and buttons' visibly
// off.)
TEST (SharedAssetStore, OneTimesCopiesAverageTheSheetsOverTwoByTwoPixels)
{
    ui::AssetRef handle;
    const auto& entries = handle.store->manifest.entries;
    ASSERT_EQ ((int) entries.size(), expectedAssetCount);

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        SCOPED_TRACE (entries[(size_t) i].name);
        const auto sheet = handle.getImage (i, 2.0f);
        const auto copy = handle.getImage (i, 1.0f);
        // These assertions guard the raw pixel reads in the comparison, so they have to stay ahead
        // of it.
        ASSERT_TRUE (sheet.isValid() && copy.isValid());
        ASSERT_EQ (sheet.getFormat(), juce::Image::ARGB);
        ASSERT_EQ (copy.getFormat(), juce::Image::ARGB);
        ASSERT_EQ (copy.getWidth() * 2, sheet.getWidth());
        ASSERT_EQ (copy.getHeight() * 2, sheet.getHeight());

        // Off by more than 8 of 255 shows; rounding alone gives 2 at most.
        const auto [share, largest] = differenceFromBoxAverage (sheet, copy, 8);
        // An expectation and not an assertion, so that one bad copy does not hide the others; the
        // trace names the entry.
        EXPECT_EQ (share, 0.0) << (share * 100.0) << " % of the pixels, by up to " << largest;
    }
}
