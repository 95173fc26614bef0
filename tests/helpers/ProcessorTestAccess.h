/*
 * Gives tests direct access to a processor's private state and stages, holding nothing of its own
 * but a reference to that processor. Scalar getters return copies, while the pointer and reference
 * getters expose the live state, so a write through them changes what the next stage call sees.
 * Stage calls forward straight to the processor, so a test first prepares it, sets any state or
 * key the stage reads, then passes a buffer.
 */
#pragma once

#include "processor/RuzaRezeProcessor.h"

// The tests' window into the processor's private DSP state.
struct ProcessorTestAccess
{
    explicit ProcessorTestAccess (RuzaRezeProcessor& p) : proc (p) {}

    // The pointer carries no length, here and in the other pointer getters, so the caller must
    // keep its index in range.
    DragFadeRamp* dragFades() { return proc.dragFades; }
    bool applyRoutingImmediately() const { return proc.applyRoutingImmediately.load(); }
    void setApplyRoutingImmediately (bool v) { proc.applyRoutingImmediately.store (v); }
    // The stored value goes through the processor's own static conversion, so the result is an
    // index and not the raw atomic content.
    int restoredRoutingIndex() const { return RuzaRezeProcessor::announcedRoutingIndex (proc.restoredRouting.load()); }
    // The restore behind setStateInformation, for an element read another way.
    void restoreFromXml (juce::XmlElement& state) { proc.restoreFromXml (state); }
    const std::array<std::atomic<float>*, numCachedParameters>& rawValuePointers() const
    {
        return proc.rawValuePointers;
    }
    size_t numSignatureValues() const { return proc.signatureValues.size(); }

    // Chain state.
    int routingRampLength() const { return proc.routingRampLength; }
    int routingRampPosition() const { return proc.routingRampPosition; }
    int activeRoutingIndex() const { return proc.activeRoutingIndex; }
    int targetRoutingIndex() const { return proc.targetRoutingIndex; }
    // StageFixture copies this once after preparing; a test that prepares again at another rate
    // must read it again.
    double oversampledRate() const { return proc.oversampledRate; }
    bool use4xOversampling() const { return proc.use4xOversampling; }
    int alignmentDelay() const { return proc.alignmentDelay; }
    int preparedBlockSize() const { return proc.preparedBlockSize; }
    void updateFilterCoefficients() { proc.updateFilterCoefficients(); }

    OutputLimiter& limiter() { return proc.limiter; }
    VolumeMatchState& volumeMatch() { return proc.volumeMatch; }

    // Stage states that preparation designs or clears.
    SatShaperState* satShapers() { return proc.satShapers; }
    DcBlocker& satDcBlocker() { return proc.satDcBlocker; }
    DcBlocker& characterDcBlocker() { return proc.characterDcBlocker; }
    float* fetEnvelopeDb() { return proc.fetEnvelopeDb; }
    OptoDetector* optoDetectors() { return proc.optoDetectors; }
    Biquad* fetKeyFilters() { return proc.fetKeyFilters; }
    Biquad* optoKeyFilters() { return proc.optoKeyFilters; }
    WidthState& preWidthState() { return proc.preWidthState; }
    WidthState& postWidthState() { return proc.postWidthState; }
    GlueChannel* glueChannels() { return proc.glueChannels; }
    SmearChannel* smearChannels() { return proc.smearChannels; }
    PushChannel* pushChannels() { return proc.pushChannels; }
    float* characterPrevDrive() { return proc.characterPrevDrive; }
    float* characterPrevMakeup() { return proc.characterPrevMakeup; }
    float characterOnLevel() const { return proc.characterOnLevel; }
    void setCharacterOnLevel (float v) { proc.characterOnLevel = v; }

    // The five bypass ramps in module-id order.
    juce::SmoothedValue<float>& bypassRamp (int module)
    {
        // The index is not range-checked: 0 to 4 are valid, and 3, for example, yields
        // preWidthBypassRamp.
        juce::SmoothedValue<float>* ramps[] { &proc.satBypassRamp, &proc.fetBypassRamp, &proc.optoBypassRamp,
                                              &proc.preWidthBypassRamp, &proc.postWidthBypassRamp };
        return *ramps[module];
    }

    // The compressor stages, driven one call at a time.
    void processFet (juce::AudioBuffer<float>& buffer) { proc.processFet (buffer); }
    void processOpto (juce::AudioBuffer<float>& buffer) { proc.processOpto (buffer); }
    // Stores the pointers, not the samples, so both arrays must stay alive while a compressor
    // stage may read them.
    void setSidechainKey (const float* left, const float* right, int numChannels, int offset)
    {
        proc.sidechainKey.channels[0] = left;
        proc.sidechainKey.channels[1] = right;
        proc.sidechainKey.numChannels = numChannels;
        proc.sidechainKey.offset = offset;
    }

    // The tone stages, called directly as the chain's runner calls them.
    void processSaturation (juce::AudioBuffer<float>& b) { proc.processSaturation (b); }
    void processCharacter (juce::AudioBuffer<float>& b) { proc.processCharacter (b); }
    void processPreWidth (juce::AudioBuffer<float>& b) { proc.processPreWidth (b); }
    void processPostWidth (juce::AudioBuffer<float>& b) { proc.processPostWidth (b); }

    // A raw parameter value as a host could leave it, NaN included.
    void setRawValue (Param p, float v) { proc.rawValuePointers[(size_t) p]->store (v); }

    // The processor must outlive this object; StageFixture declares it first, so it is built
    // before and destroyed after.
    RuzaRezeProcessor& proc;
};
