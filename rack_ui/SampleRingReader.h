#pragma once

#include <atomic>
#include <cstdint>

#include "processor/ScopeRing.h"

// The window's side of the scope rings. Plain C++ on purpose: it runs on the
// message thread against rings the audio thread keeps writing, and the
// thread-sanitizer build compiles it without JUCE.

// What a scope should show of a ring after one look.
struct RingSpan
{
    int start = 0;          // ring position of the oldest sample to show
    int count = 0;          // 0 when nothing new arrived
    bool overrun = false;   // samples were lost; the whole ring is handed over
    float speed = 1.0f;     // how many more samples went by than the span shows
};

// Follows one ring from the write index and generation counter the caller
// loaded. Never touches the ring itself.
struct SampleRingReader
{
    explicit SampleRingReader (int ringCapacity = scopeRingSize) noexcept;

    // expected: samples the audio thread should have written during this
    // display frame, or -1 when the sample rate or frame time is unknown.
    RingSpan read (int writeIndex, std::uint32_t generation, int expected) noexcept;

    int capacity;
    bool primed = false;
    int lastWriteIndex = 0;
    std::uint32_t lastGeneration = 0;
    int lastStepCount = 0;
    double pendingSamples = 0.0;
    double pendingAverage = 0.0;
};

// Write index and generation of a ring, loaded in the order the writer's
// publication requires: the index (acquire, so the samples stored before it
// are visible), then the counter.
struct RingPosition
{
    int writeIndex = 0;
    std::uint32_t generation = 0;
};

template <typename Ring>
inline RingPosition loadRingPosition (const Ring& ring) noexcept
{
    RingPosition p;
    p.writeIndex = ring.writeIndex.load (std::memory_order_acquire);
    p.generation = static_cast<std::uint32_t> (ring.generation.load (std::memory_order_acquire));
    return p;
}

// Copies the span out of one ring channel, oldest first. A sample the writer
// replaces meanwhile is copied with whatever it holds at that moment.
inline void copyRingSpan (const std::atomic<float>* channel, const RingSpan& span, int capacity,
                          float* destination) noexcept
{
    for (int i = 0; i < span.count; ++i)
        destination[i] = channel[(span.start + i) % capacity].load (std::memory_order_relaxed);
}
