#include "rack_ui/AssetStore.h"

#include <juce_core/juce_core.h>

namespace ui
{
    std::shared_ptr<EmbeddedAssetStore> getSharedAssetStore()
    {
        static juce::SpinLock lock;
        static std::weak_ptr<EmbeddedAssetStore> last;

        const juce::SpinLock::ScopedLockType guard (lock);

        if (auto existing = last.lock())
            return existing;

        auto store = std::make_shared<EmbeddedAssetStore>();
        last = store;
        return store;
    }
}
