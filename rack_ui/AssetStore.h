#pragma once

#include "rack_ui/AssetManifest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui
{
    // The sprite cache over a parsed manifest. Each sheet is loaded the first
    // time it is asked for (and never retried), its one-times copy made the
    // first time a scale of 1 or less wants it. Message thread only.
    class AssetStore
    {
    public:
        using Loader = std::function<juce::Image (const juce::String& file)>;

        AssetStore (AssetManifest manifest, Loader loader);
        virtual ~AssetStore();

        // The full sheet when physicalScale is above 1, otherwise the one-times
        // copy; a null image for an unknown index or a sheet that did not load.
        juce::Image getImage (int index, float physicalScale);

        AssetManifest manifest;

    private:
        Loader loader;
        std::vector<juce::Image> images;
        std::vector<juce::Image> scaledImages;
        std::vector<std::uint8_t> loaded;

        JUCE_DECLARE_NON_COPYABLE (AssetStore)
    };

    // The store over the compiled-in manifest and sheets.
    class EmbeddedAssetStore : public AssetStore
    {
    public:
        EmbeddedAssetStore();
    };

    struct SharedAssetStoreCache
    {
        std::shared_ptr<EmbeddedAssetStore> get();

        juce::SpinLock lock;
        std::weak_ptr<EmbeddedAssetStore> weakStore;
    };

    // At most one store is alive per process; a new one is built only when no
    // reference to the last one remains. Safe from any thread.
    std::shared_ptr<EmbeddedAssetStore> getSharedAssetStore();

    // Frame 0..frames - 1 for a value in 0..1; 0 for NaN or a single frame.
    int frameIndexFor (double value, int frames) noexcept;

    // The handle every look, meter, scope and panel draws through. It keeps
    // the shared store alive for as long as it lives.
    class AssetRef
    {
    public:
        AssetRef();
        // For tests: a handle on a store of the caller's making.
        explicit AssetRef (std::shared_ptr<AssetStore> storeToUse);
        ~AssetRef();

        juce::Image getImage (int index, float physicalScale) const;

        // Draws a single-frame sprite with its manifest offset, its corner on
        // a device pixel; nothing for a missing sprite.
        void drawAsset (juce::Graphics& g, int index, juce::Point<float> position, float scale) const;

        // One frame of a vertical strip, sharing the sheet's pixels.
        juce::Image getFrameImage (int index, float value, float physicalScale) const;

    private:
        std::unique_ptr<std::shared_ptr<AssetStore>> sharedStore;

    public:
        AssetStore* const store;

    private:
        JUCE_DECLARE_NON_COPYABLE (AssetRef)
    };
}
