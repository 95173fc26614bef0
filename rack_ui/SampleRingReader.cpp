#include "rack_ui/SampleRingReader.h"

#include <algorithm>

SampleRingReader::SampleRingReader (int ringCapacity) noexcept : capacity (std::max (1, ringCapacity)) {}

RingSpan SampleRingReader::read (int writeIndex, std::uint32_t generation, int expected) noexcept
{
    const RingSpan empty;

    if (writeIndex < 0 || writeIndex >= capacity)
        return empty;

    // What the ring held before we first looked is history; never show it.
    if (! primed)
    {
        primed = true;
        lastWriteIndex = writeIndex;
        lastGeneration = generation;
        pendingSamples = 0.0;
        return empty;
    }

    if (expected >= 0)
        pendingSamples = std::min (1.0e9, pendingSamples + (double) expected);

    const std::uint32_t delta = generation - lastGeneration;

    if (delta == 0)
        return empty;

    const int available = (capacity - lastWriteIndex + writeIndex) % capacity;

    RingSpan span;

    if (expected >= 0)
    {
        const double limit = 4.0 * std::max ((double) capacity, pendingAverage);
        pendingAverage += (std::min (pendingSamples, limit) - pendingAverage) * 0.25;

        bool wholeRing = false;

        // A stall far beyond the usual update (hidden window, debugger) says
        // nothing about how much was lost; read it as an ordinary update.
        if (pendingSamples > limit)
            pendingSamples = 0.0;
        else if (pendingSamples >= (double) capacity)
            wholeRing = true;

        if (wholeRing)
        {
            span.overrun = true;
            span.count = capacity;
            span.speed = (float) std::min (pendingSamples / (double) capacity, 4.0);
        }
        else
        {
            if (available == 0)
                return empty;

            span.count = available;
        }
    }
    else
    {
        if (available == 0)
        {
            // The writer came full circle.
            span.overrun = true;
            span.count = capacity;
        }
        else if (delta > 1 && lastStepCount > 0
                 && (std::uint64_t) lastStepCount * (std::uint64_t) delta >= (std::uint64_t) capacity)
        {
            // Several blocks of the last known size cannot have fitted.
            span.overrun = true;
            span.count = capacity;
        }
        else
        {
            span.count = available;

            if (delta == 1)
                lastStepCount = available;
        }
    }

    lastWriteIndex = writeIndex;
    lastGeneration = generation;
    pendingSamples = 0.0;
    span.start = (capacity - span.count + writeIndex) % capacity;
    return span;
}
