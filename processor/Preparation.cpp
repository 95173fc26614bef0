/*
 * Brings the processor to a start state for a host rate and block size, and derives the values
 * that depend on the oversampled rate. prepareToPlay stores the host rate and the 2x or 4x choice
 * first, because updateFilterCoefficients reads both to get its working rate. That method resets
 * the per-sample filters but carries the drag fades and the routing ramp over at the same share of
 * their length. prepareToPlay then settles bypass, routing and volume match at the current
 * parameter values.
 */
#include "processor/RuzaRezeProcessor.h"
#include "processor/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int maxRampLength = 4194304;

    // A ramp of the given length in seconds at the rate; never below one sample.
    int rampLengthFor (double rate, double milliseconds) noexcept
    {
        // The length is given in milliseconds: 10.0 at a rate of 88200 gives 882 samples.
        const double samples = rate * milliseconds / 1000.0;

        if (! std::isfinite (samples))
            return 1;

        const double rounded = std::round (samples);
        // Limiting before the cast keeps the value inside int, and the floor of one keeps a later
        // division by this length in rescaledPosition defined.
        return rounded < 1.0 ? 1 : (int) std::min (rounded, (double) maxRampLength);
    }

    // Keeps a ramp under way at the same share of its length.
    int rescaledPosition (int position, int oldLength, int newLength) noexcept
    {
        // Position 441 of 882 becomes 882 of 1764. The old length must not be zero.
        const double scaled = std::round ((double) position * (double) newLength / (double) oldLength);
        return (int) std::clamp (scaled, 0.0, (double) newLength);
    }
}

void RuzaRezeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostSampleRate = sampleRate;
    preparedBlockSize = samplesPerBlock;

    for (auto* os : { mainOversampler2x.get(), mainOversampler4x.get(), sidechainOversampler2x.get(),
                      sidechainOversampler4x.get() })
    {
        os->initProcessing ((size_t) samplesPerBlock);
        os->reset();
    }

    use4xOversampling = isOn (Param::osRender);

    // Both modes are padded to the same whole number of host samples.
    const double lat2 = (double) mainOversampler2x->getLatencyInSamples();
    const double lat4 = (double) mainOversampler4x->getLatencyInSamples();
    // The small subtraction stops a latency that is a rounding error above a whole number from
    // costing an extra sample.
    oversamplingLatency = (int) std::ceil (std::max (lat2, lat4) - 0.000001);
    // The padding counts oversampled samples: with latencies of 4.5 and 4.25 the shared latency is
    // 5, so 2x waits 1 sample and 4x waits 3.
    alignmentDelay2x = (int) std::nearbyint (((double) oversamplingLatency - lat2) * 2.0);
    alignmentDelay4x = (int) std::nearbyint (((double) oversamplingLatency - lat4) * 4.0);
    // One slot more than the longer delay, so either mode fits without resizing the lines.
    alignmentLength = std::max (1, std::max (alignmentDelay2x, alignmentDelay4x) + 1);

    for (auto& line : alignmentLines)
        line.assign ((size_t) alignmentLength, 0.0f);

    alignmentDelay = std::clamp (use4xOversampling ? alignmentDelay4x : alignmentDelay2x, 0, alignmentLength - 1);

    limiter.prepare (sampleRate, getMainBusNumInputChannels());
    setLatencySamples (oversamplingLatency + limiter.lookahead);

    updateFilterCoefficients();

    satBypassRamp.setCurrentAndTargetValue (isOn (Param::satBypass) ? 0.0f : 1.0f);
    fetBypassRamp.setCurrentAndTargetValue (isOn (Param::fetBypass) ? 0.0f : 1.0f);
    optoBypassRamp.setCurrentAndTargetValue (isOn (Param::optoBypass) ? 0.0f : 1.0f);
    preWidthBypassRamp.setCurrentAndTargetValue (isOn (Param::preWidthBypass) ? 0.0f : 1.0f);
    postWidthBypassRamp.setCurrentAndTargetValue (isOn (Param::postWidthBypass) ? 0.0f : 1.0f);

    satDcBlocker.clearMemories();
    fetEnvelopeDb[0] = fetEnvelopeDb[1] = 0.0f;
    characterDcBlocker.clearMemories();

    characterOnLevel = isOn (Param::fyxOn) ? 1.0f : 0.0f;
    std::fill (std::begin (characterPrevDrive), std::end (characterPrevDrive), 1.0f);
    std::fill (std::begin (characterPrevMakeup), std::end (characterPrevMakeup), 1.0f);

    // Sized for 4x even when 2x is active.
    dryBuffer.setSize (2, 4 * samplesPerBlock);
    dryBuffer.clear();
    routingRampGains.resize ((size_t) std::max (1, 4 * samplesPerBlock), 1.0f);

    // Read before the flag is taken, so that an announcement made by a later restore differs from
    // this value and is kept.
    const auto restored = restoredRouting.load (std::memory_order_relaxed);

    // Acquire: a flag seen here brings its restore's routing to the read below.
    if (applyRoutingImmediately.exchange (false, std::memory_order_acquire))
        forgetRestoredRouting (restored);

    targetRoutingIndex = activeRoutingIndex = routingIndexFromRaw (param (Param::routingState));
    // Position equal to length marks the ramp as finished, and equal indices leave no change
    // pending.
    routingRampPosition = routingRampLength;

    resetDragFades();

    const bool volumeMatchOn = isOn (Param::volMatch);
    volumeMatch.restart();
    volumeMatch.wasOn = volumeMatchOn;
    volumeMatch.fade = volumeMatchOn ? 1.0f : 0.0f;
    // Storing the present signature keeps the first block from seeing a parameter change.
    volumeMatch.lastSignature = computeParameterSignature();
    volumeMatch.outputGain = gainFromDecibels (param (Param::output));
}

void RuzaRezeProcessor::updateFilterCoefficients()
{
    const double R = (use4xOversampling ? 4.0 : 2.0) * hostSampleRate;
    const float Rf = (float) R;
    oversampledRate = R;

    // The exponent shrinks as the rate grows, so the decay per second stays the same; at 88200 the
    // coefficient is about 0.9996.
    const float dcCoefficient = std::exp (-31.415928f / Rf);
    satDcBlocker.coefficient = dcCoefficient;
    characterDcBlocker.coefficient = dcCoefficient;

    for (auto& d : optoDetectors)
        prepareOptoDetector (d, Rf);

    for (auto& s : satShapers)
    {
        s.previousInput = s.previousArgument = s.previousIntegral = 0.0;
        // The drive factor in processSaturation is at least 0.1, so -1 never matches and the next
        // call re-bases the shaper.
        s.lastDrive = -1.0f;
    }

    for (auto& f : fetKeyFilters)
        f.clearState();

    for (auto& f : optoKeyFilters)
        f.clearState();

    for (auto* w : { &preWidthState, &postWidthState })
        prepareWidthState (*w, R);

    volumeMatch.rate = Rf;
    volumeMatch.restart();

    const int bypassSteps = (int) std::floor (R * 0.02);

    for (auto* ramp : { &satBypassRamp, &fetBypassRamp, &optoBypassRamp, &preWidthBypassRamp, &postWidthBypassRamp })
        ramp->reset (bypassSteps);

    const int dragLength = rampLengthFor (R, 150.0);

    for (auto& fade : dragFades)
    {
        // Must come before the new length is stored, since it needs the old one.
        fade.position = rescaledPosition (fade.position, fade.length, dragLength);
        fade.length = dragLength;
    }

    for (int c = 0; c < 2; ++c)
    {
        prepareGlueChannel (glueChannels[c], R);
        prepareSmearChannel (smearChannels[c], R);
        preparePushChannel (pushChannels[c], R);
    }

    const int routingLength = rampLengthFor (R, 10.0);
    routingRampPosition = rescaledPosition (routingRampPosition, routingRampLength, routingLength);
    routingRampLength = routingLength;
}
