#include "processor/RuzaRezeProcessor.h"
#include "processor/Decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // A select rather than a branch, so that it runs four samples at a time:
    // a finite sample is kept as it is, anything else (NaN too) becomes zero.
    void replaceNonFiniteSamples (float* x, int numSamples) noexcept
    {
        constexpr float largest = std::numeric_limits<float>::max();

        for (int i = 0; i < numSamples; ++i)
            x[i] = std::abs (x[i]) <= largest ? x[i] : 0.0f;
    }

    void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            replaceNonFiniteSamples (buffer.getWritePointer (ch), buffer.getNumSamples());
    }

    // The shares add up to one: at 25 percent a sample becomes 0.25 wet plus 0.75 dry.
    void mixDryIntoWet (float* const* wet, const juce::AudioBuffer<float>& dry, int numChannels, int numSamples,
                        float mixPercent) noexcept
    {
        const float wetShare = mixPercent / 100.0f;
        const float dryShare = 1.0f - mixPercent / 100.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            float* x = wet[c];
            const float* d = dry.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
                x[i] = x[i] * wetShare + d[i] * dryShare;
        }
    }
}

void RuzaRezeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Covers the sidechain channels too, before any sample reaches a filter whose feedback would
    // hold on to a NaN or infinity.
    replaceNonFiniteSamples (buffer);

    // getBusBuffer trusts the layout; a buffer with fewer channels than the
    // buses would hand out pointers past its end.
    auto mainBus = getBusBuffer (buffer, true, 0);
    const int numChannels = juce::jmin (mainBus.getNumChannels(), 2, buffer.getNumChannels());
    const int N = buffer.getNumSamples();

    if (numChannels == 0 || N == 0)
        return;

    const auto* sidechainBus = getBus (true, 1);
    const bool sidechainOn = sidechainBus != nullptr && sidechainBus->isEnabled()
                             && sidechainBus->getNumberOfChannels() > 0;
    // Relaxed order suffices for a lone flag that guards no other data.
    sidechainPresent.store (sidechainOn, std::memory_order_relaxed);

    growForBlock (N);

    // Applied ahead of the dry copy, so the dry signal carries the input gain as well. The
    // sidechain does not get it.
    const float inputGain = gainFromDecibels (param (Param::input));

    for (int c = 0; c < numChannels; ++c)
        mainBus.applyGain (c, 0, N, inputGain);

    followOversamplingSwitch();

    auto& mainOversampler = use4xOversampling ? *mainOversampler4x : *mainOversampler2x;
    juce::dsp::AudioBlock<float> mainBlock =
        juce::dsp::AudioBlock<float> (mainBus).getSubsetChannelBlock (0, (size_t) numChannels);
    // The returned block is the oversampler's own memory, which processSamplesDown() reads later.
    // M is 2N or 4N, depending on the mode.
    auto upsampled = mainOversampler.processSamplesUp (mainBlock);
    const int M = (int) upsampled.getNumSamples();

    float* working[2] { upsampled.getChannelPointer (0), numChannels > 1 ? upsampled.getChannelPointer (1) : nullptr };
    juce::AudioBuffer<float> workingBuffer (working, numChannels, M);

    upsampleSidechain (buffer, sidechainOn);

    const bool volumeMatchOn = isOn (Param::volMatch);
    const bool measuring = volumeMatchMeasuring (volumeMatch, volumeMatchOn);
    // Measured after the input gain and before the rack overwrites the samples.
    const float inputMeanSquare = measuring ? meanSquare (working, numChannels, M) : 0.0f;

    const float mix = param (Param::mix);

    // The rack works in place, so the dry signal has to be saved first. Copied at the oversampled
    // rate, it later passes through the same alignment delay and downsampling as the wet signal.
    if (mix < 100.0f)
        for (int c = 0; c < numChannels; ++c)
            dryBuffer.copyFrom (c, 0, working[c], M);

    const bool crossfadeRan = runRack (workingBuffer, working, numChannels, M);

    processCharacter (workingBuffer);

    if (mix < 100.0f)
        mixDryIntoWet (working, dryBuffer, numChannels, M, mix);

    VolumeMatchBlock vm;
    vm.on = volumeMatchOn;
    vm.measuring = measuring;
    vm.inputMeanSquare = inputMeanSquare;
    vm.crossfadeRan = crossfadeRan;
    vm.signature = computeParameterSignature();
    vm.outputDb = param (Param::output);
    vm.oversampledRate = (float) oversampledRate;
    processVolumeMatchOutput (volumeMatch, working, numChannels, M, vm);

    if (alignmentDelay != 0)
        applyAlignmentDelay (working, numChannels, M);

    // mainBlock refers to the bus memory, so this puts the result back into the host's buffer.
    mainOversampler.processSamplesDown (mainBlock);

    limitOutput (mainBus, numChannels, N);
}

// The one place the audio thread may allocate: a block beyond the prepared size.
void RuzaRezeProcessor::growForBlock (int N)
{
    if (N <= preparedBlockSize)
        return;

    preparedBlockSize = N;

    // All four are enlarged, not just the pair in use, so that a later mode switch finds its
    // oversamplers ready.
    for (auto* os : { mainOversampler2x.get(), mainOversampler4x.get(), sidechainOversampler2x.get(),
                      sidechainOversampler4x.get() })
        os->initProcessing ((size_t) N);

    // Sized for 4x whatever the current mode: a block of 1024 needs 4096 samples. The old contents
    // are not kept, as the dry signal is copied anew when needed.
    dryBuffer.setSize (2, 4 * N, false, false, true);
    routingRampGains.resize ((size_t) (4 * N), 1.0f);
}

// "OS_RENDER" switches only at a block start; the alignment delay keeps the
// latency of both modes equal.
void RuzaRezeProcessor::followOversamplingSwitch()
{
    const bool want4x = isOn (Param::osRender);

    if (want4x == use4xOversampling)
        return;

    use4xOversampling = want4x;
    (want4x ? mainOversampler4x : mainOversampler2x)->reset();
    (want4x ? sidechainOversampler4x : sidechainOversampler2x)->reset();

    for (auto& line : alignmentLines)
        std::fill (line.begin(), line.end(), 0.0f);

    alignmentDelay = juce::jlimit (0, alignmentLength - 1, want4x ? alignmentDelay4x : alignmentDelay2x);
    updateFilterCoefficients();
}

// The compressors' key; without a sidechain its oversampler is not run.
void RuzaRezeProcessor::upsampleSidechain (juce::AudioBuffer<float>& buffer, bool sidechainOn)
{
    // Cleared first, so that an early return leaves a key with no channels instead of the last
    // block's pointers.
    sidechainKey.numChannels = 0;
    sidechainKey.offset = 0;

    if (! sidechainOn)
        return;

    auto sidechainBuffer = getBusBuffer (buffer, true, 1);
    const int firstSidechainChannel = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    // Limited by what the buffer really holds: with 3 channels and a sidechain starting at channel
    // 2, S is 1. A result of zero or less leaves the key empty.
    const int S = juce::jmin (sidechainBuffer.getNumChannels(), 2, buffer.getNumChannels() - firstSidechainChannel);

    if (S <= 0)
        return;

    auto& sidechainOversampler = use4xOversampling ? *sidechainOversampler4x : *sidechainOversampler2x;
    auto sidechainUp = sidechainOversampler.processSamplesUp (
        juce::dsp::AudioBlock<float> (sidechainBuffer).getSubsetChannelBlock (0, (size_t) S));

    for (int c = 0; c < S; ++c)
        sidechainKey.channels[c] = sidechainUp.getChannelPointer ((size_t) c);

    sidechainKey.numChannels = S;
}

// The five rack stages in routing order, with the drag fades flagged and an
// order change crossfaded. Returns whether the crossfade ran.
bool RuzaRezeProcessor::runRack (juce::AudioBuffer<float>& workingBuffer, float* const* working, int numChannels, int M)
{
    // Acquire: a restore sets the flag after its parameters, so a block that
    // sees the flag reads the routing it brings.
    const bool immediate = applyRoutingImmediately.exchange (false, std::memory_order_acquire);

    const int dragged = dragModuleIndex.load (std::memory_order_relaxed);

    for (int k = 0; k < ModuleIds::count; ++k)
        dragFades[k].fadingOut = (dragged == k);

    // Read with acquire, after the flag and before the restored index: a
    // restore stores its index before the parameters, whose stores JUCE makes
    // sequentially consistent, so a block that sees a restore's new routing
    // sees its flag or the index it brings.
    targetRoutingIndex = routingIndexFromRaw (param (Param::routingState, std::memory_order_acquire));
    const auto restored = restoredRouting.load (std::memory_order_relaxed);

    if (immediate
        || (targetRoutingIndex == announcedRoutingIndex (restored) && targetRoutingIndex != activeRoutingIndex))
    {
        activeRoutingIndex = targetRoutingIndex;
        routingRampPosition = routingRampLength;
    }

    if (immediate)
        forgetRestoredRouting (restored);

    const bool pending = activeRoutingIndex != targetRoutingIndex || routingRampPosition != routingRampLength;

    if (pending && (int) routingRampGains.size() < M)
    {
        activeRoutingIndex = targetRoutingIndex;
        routingRampPosition = routingRampLength;
    }

    if (activeRoutingIndex == targetRoutingIndex && routingRampPosition == routingRampLength)
    {
        RoutingOrder order;
        decodeRoutingOrder (activeRoutingIndex, order);
        runStagesInOrder (workingBuffer, order);
        return false;
    }

    runRoutingCrossfade (workingBuffer, working, numChannels, M);
    return true;
}

// Back at the host rate: the limiter, which publishes its gain reduction.
void RuzaRezeProcessor::limitOutput (juce::AudioBuffer<float>& mainBus, int numChannels, int N)
{
    float* output[2] { mainBus.getWritePointer (0), numChannels > 1 ? mainBus.getWritePointer (1) : nullptr };

    // A finite sample can still overflow inside the chain (a huge input with
    // the gains up); the stages recover at the end of their call, and what
    // overflowed in this block goes out as silence, not into a host's mix.
    for (int c = 0; c < numChannels; ++c)
        replaceNonFiniteSamples (output[c], N);

    const float reductionDb = limiter.process (output, numChannels, N, param (Param::limitOn),
                                               param (Param::limitCeil));
    limiterGainReductionDb.exchange (reductionDb);
}

// Dip and switch: the old order fades to silence, the new one takes over and
// fades in. A chunk ends where the order switches, so a block may call every
// stage twice.
void RuzaRezeProcessor::runRoutingCrossfade (juce::AudioBuffer<float>& workingBuffer, float* const* working,
                                             int numChannels, int M)
{
    // P is the current gain in steps of 1/L. With L = 4, P = 4 and M = 10, the old order gets 3/4,
    // 2/4, 1/4, 0; then the new one gets 0, 1/4, 2/4, 3/4, 1, 1.
    const int L = routingRampLength;
    int P = routingRampPosition;
    float* gains = routingRampGains.data();
    RoutingOrder order;
    int s = 0;

    while (s < M)
    {
        const int R = M - s;

        // The order changes only at zero gain. If the target returns to the active order during
        // the fade-out, the gain climbs back from where it stands and nothing switches.
        if (P == 0 && targetRoutingIndex != activeRoutingIndex)
            activeRoutingIndex = targetRoutingIndex;

        float* g = gains + s;
        int n = 0;

        if (targetRoutingIndex != activeRoutingIndex)
        {
            while (n < R && P > 0)
            {
                --P;
                g[n++] = (float) P / (float) L;
            }
        }
        else if (P == L)
        {
            std::fill (g, g + R, 1.0f);
            n = R;
        }
        else
        {
            for (; n < R; ++n)
            {
                g[n] = (float) P / (float) L;

                if (P < L)
                    ++P;
            }
        }

        if (n < 1)
            break;

        decodeRoutingOrder (activeRoutingIndex, order);
        // Lets the stages read the sidechain key from the sample where this chunk begins.
        sidechainKey.offset = s;

        if (s == 0 && n == M)
        {
            runStagesInOrder (workingBuffer, order);
        }
        else
        {
            juce::AudioBuffer<float> chunk (working, numChannels, s, n);
            runStagesInOrder (chunk, order);
        }

        // The gains act on the stages' output, so the first stage still receives its input at full
        // level during the dip.
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (working[c] + s, g, n);

        s += n;
    }

    sidechainKey.offset = 0;
    // Stored so that a fade longer than the block continues in the next one.
    routingRampPosition = P;
}

// Each channel leaves delayed by alignmentDelay samples; its line holds, oldest
// first, the inputs the delay still owes.
void RuzaRezeProcessor::applyAlignmentDelay (float* const* working, int numChannels, int M) noexcept
{
    const int delay = alignmentDelay;

    if (delay <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        float* const x = working[c];
        float* const held = alignmentLines[(size_t) c].data();

        // Chunks of delay samples each trade places with the owed ones; a
        // shorter last chunk takes the oldest and joins the owed at the back.
        int i = 0;

        for (; i + delay <= M; i += delay)
            std::swap_ranges (x + i, x + i + delay, held);

        if (const int r = M - i; r > 0)
        {
            std::swap_ranges (x + i, x + M, held);
            std::rotate (held, held + r, held + delay);
        }
    }
}
