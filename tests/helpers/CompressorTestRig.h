#pragma once

#include <algorithm>
#include <cmath>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

// Drives one compressor stage directly, call by call, at the oversampled rate
// of a prepared processor.
namespace compressortest
{
    using signals::Channels;
    using signals::Signal;

    enum class Stage
    {
        fet,
        opto
    };

    // Sign of the last sample of an n-sample half-rate tone.
    inline double lastSign (int n) { return (n - 1) % 2 == 0 ? 1.0 : -1.0; }

    // The FET stage's ratio choices, in the order of its list.
    inline constexpr double fetRatios[] { 4.0, 8.0, 12.0, 20.0, 100.0 };

    // Reduction the FET curve asks for at a key level (after the input gain).
    inline double fetTargetDb (double keyLevelDb, int ratioIndex)
    {
        return keyLevelDb > -10.0 ? (-10.0 - keyLevelDb) * (1.0 - 1.0 / fetRatios[ratioIndex]) : 0.0;
    }

    // Reduction the 3:1 opto curve asks for at a peak level, for a "Peak Reduction" setting.
    inline double optoTargetDb (double levelDb, double peakReduction)
    {
        const double threshold = -40.0 * peakReduction / 100.0;
        return levelDb > threshold ? (threshold - levelDb) * 2.0 / 3.0 : 0.0;
    }

    inline const CompressorParameterIds& idsFor (Stage s)
    {
        return s == Stage::fet ? ParamIds::fetCompressor : ParamIds::optoCompressor;
    }

    struct CompressorRig
    {
        // Stages run at twice the host rate (2x oversampling, the default).
        explicit CompressorRig (Stage s, double oversampledRate = 96000.0)
            : stage (s),
              rate (oversampledRate),
              ids (idsFor (s))
        {
            prepare();
        }

        void set (const char* id, float value) { testhelpers::setParameter (proc.apvts, id, value); }

        // Preparation puts the bypass ramp at the bypass state at once.
        void prepare() { proc.prepareToPlay (rate / 2.0, 512); }

        // Runs the stage over whole signals in calls of blockSize samples; the
        // sidechain, when given, is handed over with the offset of each call.
        void process (Channels& signal, int blockSize = 480, const Channels* sidechain = nullptr,
                      int sidechainChannels = 0)
        {
            signals::runInBlocks (
                signal, blockSize, [this] (juce::AudioBuffer<float>& slice) { processCall (slice); },
                [&] (int start) {
                    if (sidechain != nullptr && sidechainChannels > 0)
                        access.setSidechainKey ((*sidechain)[0].data(), sidechain->back().data(), sidechainChannels,
                                                start);
                    else
                        access.setSidechainKey (nullptr, nullptr, 0, 0);
                });
        }

        void processCall (juce::AudioBuffer<float>& slice)
        {
            if (stage == Stage::fet)
                access.processFet (slice);
            else
                access.processOpto (slice);
        }

        int module() const { return stage == Stage::fet ? ModuleIds::fet : ModuleIds::opto; }
        std::atomic<float>& published()
        {
            return stage == Stage::fet ? proc.fetGainReductionDb : proc.optoGainReductionDb;
        }
        juce::SmoothedValue<float>& bypassRamp() { return access.bypassRamp (module()); }
        DragFadeRamp& dragFade() { return access.dragFades()[module()]; }
        int rampSteps() const { return (int) std::floor (rate * 0.02); }
        int samples (double seconds) const { return (int) std::lround (seconds * rate); }

        Stage stage;
        double rate;
        CompressorParameterIds ids;
        RuzaRezeProcessor proc;
        ProcessorTestAccess access { proc };
    };

    // The same half-rate tone on both channels (a pure mid signal).
    inline Channels halfRateStereo (int n, float amplitude)
    {
        return { signals::halfRateTone (n, amplitude), signals::halfRateTone (n, amplitude) };
    }

    // Output amplitude of the mid and the side half, each as a multiple of the
    // sign of its input tone.
    struct MidSide
    {
        double mid;
        double side;
    };

    // Half-rate tones as mid and side (amplitude 0 for none), optionally keyed
    // from a half-rate sidechain (left and right amplitudes); returns the
    // settled output halves.
    inline MidSide settledMidSide (CompressorRig& rig, float midAmplitude, float sideAmplitude,
                                   int sidechainChannels = 0, float keyLeft = 0.0f, float keyRight = 0.0f,
                                   double seconds = 0.5)
    {
        const int n = rig.samples (seconds);
        auto lr = signals::fromMidSide (signals::halfRateTone (n, midAmplitude),
                                        signals::halfRateTone (n, sideAmplitude));
        const Channels key { signals::halfRateTone (n, keyLeft), signals::halfRateTone (n, keyRight) };
        rig.process (lr, 480, &key, sidechainChannels);

        const double sign = lastSign (n);
        const double left = lr[0].back() * sign;
        const double right = lr[1].back() * sign;
        return { (left + right) * 0.5, (left - right) * 0.5 };
    }
}
