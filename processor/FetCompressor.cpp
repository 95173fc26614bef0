#include "processor/FetCompressor.h"

#include "processor/CompressorFrame.h"

namespace
{
    // The FET detectors for the compressor frame. The input gain drives the key
    // into the fixed threshold; listen divides it out again so that the input
    // knob does not change what is heard.
    struct FetDetectors
    {
        float (&envelopeDb)[2];
        FetGainComputer& fetGainComputer;
        float gIn;
        float gIO;

        float key (float x) const noexcept { return gIn * x; }
        float listenTerm (float t, float l) const noexcept { return t * l / gIn; }

        compressor::DetectorResult linked (float level) noexcept
        {
            fetGainComputer (envelopeDb[0], level);
            return { gainFromDecibels (envelopeDb[0]), envelopeDb[0] };
        }

        float compressLinked (float x, float gain) const noexcept { return x * gIO * gain; }

        compressor::DetectorResult mid (float level) noexcept
        {
            fetGainComputer (envelopeDb[0], level);
            return { gIO * gainFromDecibels (envelopeDb[0]), envelopeDb[0] };
        }

        compressor::DetectorResult side (float level) noexcept
        {
            fetGainComputer (envelopeDb[1], level);
            return { gIO * gainFromDecibels (envelopeDb[1]), envelopeDb[1] };
        }

        // The unused envelope restarts from zero when its half comes back.
        void holdMid() noexcept { envelopeDb[0] = 0.0f; }
        void holdSide() noexcept { envelopeDb[1] = 0.0f; }

        void finishBlock() noexcept
        {
            for (auto& e : envelopeDb)
                if (! std::isfinite (e))
                    e = 0.0f;
        }
    };
}

void RuzaRezeProcessor::processFet (juce::AudioBuffer<float>& buffer)
{
    const compressor::Settings settings { isOn (Param::fetBypass), isOn (Param::fetScListen), isOn (Param::fetScExt),
                                          param (Param::fetStereo), param (Param::fetScHpf) };

    compressor::Frame frame (settings, fetBypassRamp, dragFades[ModuleIds::fet], fetKeyFilters, fetGainReductionDb);

    if (! frame.begin (buffer.getNumSamples()))
        return;

    const float gIn = gainFromDecibels (param (Param::fetInput));
    const float gOut = gainFromDecibels (param (Param::fetOutput));
    const float fs = (float) oversampledRate;
    const float attack = fetCoefficient (fetAttackSeconds (param (Param::fetAttack)), fs);
    const float release = fetCoefficient (fetReleaseSeconds (param (Param::fetRelease)), fs);
    const float slope = fetSlope (fetRatioIndex (param (Param::fetRatio)));

    FetGainComputer fetGainComputer { fetThresholdDb, slope, attack, release };
    FetDetectors detectors { fetEnvelopeDb, fetGainComputer, gIn, gIn * gOut };

    frame.run (buffer, sidechainKey, oversampledRate, detectors);
}
