/*
 * Loads sprite sheets on demand, keeps them by manifest index and draws them. An AssetRef passes
 * each request to its store, which picks the full sheet or a reduced copy from the physical scale;
 * the handle then places the image or cuts one frame out of it. Default handles share one embedded
 * store, which the cache holds only weakly, so it goes away with its last owner.
 */
#include "rack_ui/AssetStore.h"

#include "rack_ui/EmbeddedResources.h"
#include "rack_ui/SpriteDrawing.h"

#include <cmath>

namespace ui
{
    // The sizes come from the manifest member, as the parameter has already been moved from; this
    // needs manifest declared before the vectors. They are never resized, so entries must not grow
    // later.
    AssetStore::AssetStore (AssetManifest manifestToUse, Loader loaderToUse)
        : manifest (std::move (manifestToUse)),
          loader (std::move (loaderToUse)),
          images ((size_t) manifest.entries.size()),
          scaledImages ((size_t) manifest.entries.size()),
          loaded ((size_t) manifest.entries.size(), 0)
    {
    }

    AssetStore::~AssetStore() = default;

    juce::Image AssetStore::getImage (int index, float physicalScale)
    {
        const auto* entry = manifest.entryAt (index);

        // A damaged size must not reach the rescale below: such a sprite is missing.
        if (entry == nullptr || ! hasDrawableSize (*entry))
            return {};

        const auto i = (size_t) index;

        if (loaded[i] == 0)
        {
            // Set before the call, so a loader that returns a null image or throws is not asked
            // again.
            loaded[i] = 1;

            if (loader)
                images[i] = loader (entry->file);
        }

        if (images[i].isNull() || physicalScale > 1.0f)
            return images[i];

        // A 40 x 20 sprite with 3 frames becomes a 40 x 60 copy. The int product cannot overflow,
        // because hasDrawableSize has bounded twice its value.
        if (scaledImages[i].isNull())
            scaledImages[i] = images[i].rescaled (entry->w, entry->h * entry->frames,
                                                  juce::Graphics::highResamplingQuality);

        return scaledImages[i];
    }

    EmbeddedAssetStore::EmbeddedAssetStore()
        : AssetStore (AssetManifest::parse (loadEmbeddedText ("manifest.json")), &loadEmbeddedImage)
    {
    }

    std::shared_ptr<EmbeddedAssetStore> SharedAssetStoreCache::get()
    {
        const juce::SpinLock::ScopedLockType guard (lock);

        if (auto existing = weakStore.lock())
            return existing;

        // Built with the lock held, so a second thread waits and then finds this store instead of
        // building another.
        auto store = std::make_shared<EmbeddedAssetStore>();
        weakStore = store;
        return store;
    }

    std::shared_ptr<EmbeddedAssetStore> getSharedAssetStore()
    {
        static SharedAssetStoreCache cache;
        return cache.get();
    }

    int frameIndexFor (double value, int frames) noexcept
    {
        if (frames < 2 || std::isnan (value))
            return 0;

        // Rounds to the nearest frame: with 11 frames, 0.46 gives 4.6 and so frame 5. The clamp
        // keeps the result within 0..frames - 1.
        return (int) std::lround ((frames - 1) * juce::jlimit (0.0, 1.0, value));
    }

    AssetRef::AssetRef() : AssetRef (getSharedAssetStore()) {}

    // The raw pointer is read from sharedStore, which must therefore stay declared before store.
    // The argument must not be null, since the methods dereference store unchecked.
    AssetRef::AssetRef (std::shared_ptr<AssetStore> storeToUse)
        : sharedStore (std::make_unique<std::shared_ptr<AssetStore>> (std::move (storeToUse))),
          store (sharedStore->get())
    {
    }

    AssetRef::~AssetRef() = default;

    juce::Image AssetRef::getImage (int index, float physicalScale) const
    {
        return store->getImage (index, physicalScale);
    }

    void AssetRef::drawAsset (juce::Graphics& g, int index, juce::Point<float> position, float scale) const
    {
        const auto* entry = store->manifest.entryAt (index);

        if (entry == nullptr)
            return;

        const auto c = kit::physicalScale (g);
        const auto image = store->getImage (index, c * scale);

        if (image.isNull())
            return;

        // Only the corner is snapped; the size stays w x h times scale whichever resolution was
        // chosen.
        const auto x = kit::snapToDevicePixel (position.x + (float) entry->x * scale, c);
        const auto y = kit::snapToDevicePixel (position.y + (float) entry->y * scale, c);

        g.drawImage (image, { x, y, (float) entry->w * scale, (float) entry->h * scale },
                     juce::RectanglePlacement::stretchToFit);
    }

    juce::Image AssetRef::getFrameImage (int index, float value, float physicalScale) const
    {
        const auto* entry = store->manifest.entryAt (index);

        if (entry == nullptr)
            return {};

        auto image = store->getImage (index, physicalScale);

        if (image.isNull() || entry->frames == 1)
            return image;

        // Taken from the image, so it suits both resolutions: a 120 px sheet of 3 frames gives 40,
        // and value 0.5 picks the frame starting at y 40. A non-null image implies frames is
        // positive.
        const auto frameHeight = image.getHeight() / entry->frames;
        const auto k = frameIndexFor (value, entry->frames);
        return image.getClippedImage ({ 0, frameHeight * k, image.getWidth(), frameHeight });
    }
}
