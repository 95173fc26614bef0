#pragma once

#include <memory>

namespace ui
{
    // Temporary stand-in: an empty store, until the sprite pipeline lands.
    class AssetStore
    {
    public:
        virtual ~AssetStore() = default;
    };

    class EmbeddedAssetStore : public AssetStore
    {
    };

    // At most one store is alive per process; a new one is built only when no
    // reference to the last one remains.
    std::shared_ptr<EmbeddedAssetStore> getSharedAssetStore();
}
