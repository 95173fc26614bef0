#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

// Sample rings that the audio thread writes and the window reads without a lock.
// Writer: samples from the write index on, then the new write index, then one
// increment of the generation counter. Samples are relaxed atomics so that a
// read racing a write is merely stale, never undefined.

constexpr int scopeRingSize = 512;
constexpr int scopeRingMask = scopeRingSize - 1;

struct ScopeRing
{
    std::atomic<float> samples[scopeRingSize] {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> generation { 0 };
};

struct StereoScopeRing
{
    std::atomic<float> left[scopeRingSize] {};
    std::atomic<float> right[scopeRingSize] {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> generation { 0 };
};

// The writing side of the protocol, shared by the mono and the stereo ring.
namespace ScopeRingWriter
{
    inline void store (std::atomic<float>* channel, int index, float value) noexcept
    {
        channel[index & scopeRingMask].store (value, std::memory_order_relaxed);
    }

    // Stores n samples from idx on; returns the slot after the last one. Of a
    // call longer than the ring only its last ring's worth is written: the
    // earlier samples would be overwritten before anything is published.
    // What overflowed inside the chain leaves the block as silence, and the
    // scopes get silence for it too, not an infinity or a NaN to draw. Written
    // in runs up to the ring's end, the select costs what masking each index did.
    inline int storeBlock (std::atomic<float>* channel, int idx, const float* x, int n) noexcept
    {
        constexpr float largest = std::numeric_limits<float>::max();
        int i = n > scopeRingSize ? n - scopeRingSize : 0;
        idx = (idx + i) & scopeRingMask;

        while (i < n)
        {
            const int run = std::min (n - i, scopeRingSize - idx);
            std::atomic<float>* const to = channel + idx;
            const float* const from = x + i;

            for (int j = 0; j < run; ++j)
                to[j].store (std::abs (from[j]) <= largest ? from[j] : 0.0f, std::memory_order_relaxed);

            i += run;
            idx = (idx + run) & scopeRingMask;
        }

        return idx;
    }

    // Publishes everything stored up to idx: the index first, then the counter.
    template <typename Ring>
    inline void publish (Ring& ring, int idx) noexcept
    {
        ring.writeIndex.store (idx & scopeRingMask, std::memory_order_release);
        ring.generation.fetch_add (1, std::memory_order_release);
    }
}
