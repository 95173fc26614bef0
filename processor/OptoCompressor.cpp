#include "processor/OptoCompressor.h"

#include "processor/CompressorFrame.h"

namespace
{
    // The opto detectors for the compressor frame: no input gain, make-up on
    // the compressed half only. A detector its mode does not run keeps its state.
    struct OptoDetectors
    {
        OptoDetector (&detectors)[2];
        float thresholdDb;
        float makeupDb;

        float key (float x) const noexcept { return x; }
        float listenTerm (float t, float l) const noexcept { return t * l; }

        compressor::DetectorResult run (OptoDetector& d, float level) const noexcept
        {
            const float reduction = runOptoDetector (d, level, thresholdDb);
            return { gainFromDecibels (reduction + makeupDb), reduction };
        }

        compressor::DetectorResult linked (float level) noexcept { return run (detectors[0], level); }
        compressor::DetectorResult mid (float level) noexcept { return run (detectors[0], level); }
        compressor::DetectorResult side (float level) noexcept { return run (detectors[1], level); }

        float compressLinked (float x, float gain) const noexcept { return x * gain; }

        void holdMid() noexcept {}
        void holdSide() noexcept {}
        void finishBlock() noexcept
        {
            for (auto& d : detectors)
                d.resetFollowersIfNonFinite();
        }
    };
}

// "OPTO_MODE" is deliberately not read: both of its positions sound the same.
void RuzaRezeProcessor::processOpto (juce::AudioBuffer<float>& buffer)
{
    const compressor::Settings settings { isOn (Param::optoBypass), isOn (Param::scListen), isOn (Param::optoScExt),
                                          param (Param::optoStereo), param (Param::scHpf) };

    compressor::Frame frame (settings, optoBypassRamp, dragFades[ModuleIds::opto], optoKeyFilters, optoGainReductionDb);

    if (! frame.begin (buffer.getNumSamples()))
        return;

    OptoDetectors detectors { optoDetectors, optoThresholdDb (param (Param::optoPeak)), param (Param::optoGain) };

    frame.run (buffer, sidechainKey, oversampledRate, detectors);
}
