#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/Biquad.h"
#include "processor/Character.h"
#include "processor/OptoCompressor.h"
#include "processor/OutputLimiter.h"
#include "processor/ParameterTable.h"
#include "processor/RoutingCodec.h"
#include "processor/Saturation.h"
#include "processor/ScopeRing.h"
#include "processor/StagePaths.h"
#include "processor/VolumeMatch.h"
#include "processor/Width.h"

namespace ui
{
    // A forward declaration is enough, because shared_ptr captures its deleter where the store is
    // created.
    class EmbeddedAssetStore;
}

class RuzaRezeProcessor : public juce::AudioProcessor
{
public:
    RuzaRezeProcessor();
    ~RuzaRezeProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Returns early, with parameters and preset untouched, when the block cannot be read or its
    // root tag differs. Stored values that are not finite become defaults, and the preset index is
    // clamped to 0..9: 12 becomes 9, a missing one 0.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Every module back in the chain at once, without a fade.
    void resetDragFades() noexcept;

    // Weighted sum of the sound-shaping parameters; volume match re-opens its
    // window whenever it changes.
    double computeParameterSignature() const noexcept;

    // Factory presets, message thread only.
    int getNumPresets() const;
    juce::String getPresetName (int index) const;
    void setCurrentPreset (int index);
    void applyFactoryPreset (int index);
    bool isPresetModified() const;

    // ---- shared with the window -------------------------------------------------
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> fetGainReductionDb { 0.0f };
    std::atomic<float> optoGainReductionDb { 0.0f };
    std::atomic<float> limiterGainReductionDb { 0.0f };
    std::atomic<bool> sidechainPresent { false };

    // Takes the first channel as it leaves processSaturation(), also while that stage is bypassed,
    // so the trace keeps moving. Only the latest 512 samples remain.
    ScopeRing waveformRing;
    StereoScopeRing preWidthRing;
    StereoScopeRing postWidthRing;

    // Both resetDragFades() and a state restore set this back to none, which ends a drag in
    // progress.
    std::atomic<int> dragModuleIndex { ModuleIds::none };

    // Shared ownership keeps the store alive at least as long as this processor.
    std::shared_ptr<ui::EmbeddedAssetStore> sharedAssetStore;

    // Saved with the state as the "preset" property, beside the parameters.
    std::atomic<int> currentPresetIndex { 0 };

private:
    friend struct ProcessorTestAccess;

    using StageFunction = void (RuzaRezeProcessor::*) (juce::AudioBuffer<float>&);
    static const std::array<StageFunction, ModuleIds::count> stageTable;

    static BusesProperties makeBuses();

    void cacheParameterPointers();
    int restoredRoutingIndexOf (const juce::XmlElement& state) const;
    void restoreFromXml (juce::XmlElement& state);
    static std::uint64_t packRestoredRouting (std::uint32_t restore, int index) noexcept
    {
        return ((std::uint64_t) restore << 32) | (std::uint32_t) (index + 1);
    }
    static int announcedRoutingIndex (std::uint64_t packed) noexcept { return (int) (packed & 0xffffffffu) - 1; }
    // After a block took a restore's flag: its announcement, and any earlier
    // one, is done with; a later restore's stays.
    void forgetRestoredRouting (std::uint64_t seen) noexcept
    {
        const auto finished = restoresFinished.load (std::memory_order_acquire);

        if ((seen >> 32) <= finished)
            restoredRouting.compare_exchange_strong (seen, 0, std::memory_order_relaxed);
    }
    // The steps of processBlock, in their order.
    void growForBlock (int numSamples);
    void followOversamplingSwitch();
    void upsampleSidechain (juce::AudioBuffer<float>& buffer, bool sidechainOn);
    bool runRack (juce::AudioBuffer<float>& workingBuffer, float* const* working, int numChannels, int M);
    void limitOutput (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples);

    void runStagesInOrder (juce::AudioBuffer<float>& buffer, const RoutingOrder& order);
    void runRoutingCrossfade (juce::AudioBuffer<float>& workingBuffer, float* const* working, int numChannels, int M);
    void applyAlignmentDelay (float* const* working, int numChannels, int M) noexcept;
    void updateFilterCoefficients();

    // Works in place on at most two channels. It has to be called while bypassed too, since the
    // call itself moves the bypass ramp or drag fade on and feeds waveformRing. Drive 0, 50 and
    // 100 give a curve gain of 0.1, about 0.707 and 5.
    void processSaturation (juce::AudioBuffer<float>& buffer);
    void processFet (juce::AudioBuffer<float>& buffer);
    void processOpto (juce::AudioBuffer<float>& buffer);
    void processPreWidth (juce::AudioBuffer<float>& buffer);
    void processPostWidth (juce::AudioBuffer<float>& buffer);
    void processCharacter (juce::AudioBuffer<float>& buffer);

    // A host may hand over a NaN as a normalised value, which JUCE keeps for a
    // float parameter; read as its default it cannot poison the filters.
    float param (Param p, std::memory_order order = std::memory_order_relaxed) const noexcept
    {
        return orDefault (rawValuePointers[(size_t) p]->load (order), cachedDefaults[(size_t) p]);
    }

    // Only a NaN differs from itself, so infinities pass through unchanged. The test relies on
    // strict floating-point rules; a fast-math build may fold it to true.
    static float orDefault (float v, float defaultValue) noexcept { return v == v ? v : defaultValue; }

    // Serves two-way choices as well as switches: for satType, on selects the second character.
    // Exactly 0.5 counts as off.
    bool isOn (Param p) const noexcept { return param (p) > 0.5f; }

    // ---- DSP state, audio thread (and preparation) only -------------------------
    SidechainKey sidechainKey;

    // One per channel. The last argument and integral carry over between calls, so the difference
    // quotient continues across block borders.
    SatShaperState satShapers[2];
    DcBlocker satDcBlocker;

    float fetEnvelopeDb[2] { 0.0f, 0.0f };
    OptoDetector optoDetectors[2];
    Biquad fetKeyFilters[2];
    Biquad optoKeyFilters[2];

    WidthState preWidthState;
    WidthState postWidthState;

    juce::SmoothedValue<float> fetBypassRamp { 1.0f };
    juce::SmoothedValue<float> optoBypassRamp { 1.0f };
    // Heads for 0 when bypassed and 1 when on. The stage multiplies it by the drag share: a ramp
    // at 0.5 with a fade at 3600 of 7200 leaves a wet share of 0.25.
    juce::SmoothedValue<float> satBypassRamp { 1.0f };
    juce::SmoothedValue<float> preWidthBypassRamp { 1.0f };
    juce::SmoothedValue<float> postWidthBypassRamp { 1.0f };

    // Indexed by module id, not by rack slot, so a fade stays with its module when the order
    // changes.
    DragFadeRamp dragFades[ModuleIds::count];

    juce::AudioBuffer<float> dryBuffer;

    int routingRampLength = 480;
    int routingRampPosition = 480;
    int activeRoutingIndex = 0;
    int targetRoutingIndex = 0;
    std::vector<float> routingRampGains;
    std::atomic<bool> applyRoutingImmediately { false };
    // The routing index a restore is bringing with the restore's number
    // (packRestoredRouting), 0 for none: a block that runs while the restore
    // replaces the parameters (before the flag is set) takes that change at
    // once too, instead of starting a dip the flag would cut.
    std::atomic<std::uint64_t> restoredRouting { 0 };
    std::atomic<std::uint32_t> restoresStarted { 0 }, restoresFinished { 0 };

    GlueChannel glueChannels[2];
    SmearChannel smearChannels[2];
    PushChannel pushChannels[2];
    float characterPrevDrive[3] { 1.0f, 1.0f, 1.0f };
    float characterPrevMakeup[3] { 1.0f, 1.0f, 1.0f };
    DcBlocker characterDcBlocker;
    float characterOnLevel = 1.0f;

    OutputLimiter limiter;
    VolumeMatchState volumeMatch;

    // A sound-shaping parameter's raw value and its default, which stands in
    // for a NaN as in param().
    struct SignatureValue
    {
        // Not owned: it points into apvts, which is declared earlier and so outlives this list.
        std::atomic<float>* value;
        float defaultValue;
    };

    // Filled once during construction. Its order is the parameter order, which decides the weight
    // each value gets in the signature.
    std::vector<SignatureValue> signatureValues;

    // All four are created in the constructor, so moving between 2x and 4x does not have to
    // construct one.
    std::unique_ptr<juce::dsp::Oversampling<float>> mainOversampler2x;
    std::unique_ptr<juce::dsp::Oversampling<float>> mainOversampler4x;
    std::unique_ptr<juce::dsp::Oversampling<float>> sidechainOversampler2x;
    std::unique_ptr<juce::dsp::Oversampling<float>> sidechainOversampler4x;
    bool use4xOversampling = false;

    std::array<std::vector<float>, 2> alignmentLines;
    int alignmentLength = 1;
    int alignmentDelay = 0;
    int alignmentDelay2x = 0;
    int alignmentDelay4x = 0;
    int oversamplingLatency = 0;

    // The starting values agree with each other: 2 x 44100, with use4xOversampling false.
    double oversampledRate = 88200.0;
    double hostSampleRate = 44100.0;
    int preparedBlockSize = 0;

    // Null until cacheParameterPointers() has run, so param() and isOn() must not be used before
    // that.
    std::array<std::atomic<float>*, numCachedParameters> rawValuePointers {};
    std::array<float, numCachedParameters> cachedDefaults {};

    // A copy would carry raw pointers into the other instance's apvts.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuzaRezeProcessor)
};
