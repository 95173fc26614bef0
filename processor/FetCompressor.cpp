/*
 * Runs the FET stage over one block: processFet turns the knobs into gains, coefficients and a
 * slope, and FetDetectors hands them to the compressor frame as the level detection. The envelopes
 * are the processor's own, held by reference, so the gain reduction carries on from one block to
 * the next.
 */
#include "processor/FetCompressor.h"

#include "processor/CompressorFrame.h"
#include "processor/RuzaRezeProcessor.h"
#include "processor/VectorMath.h"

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
        // With gIn at 2 the key is 2x, and the division brings the heard signal back to x.
        float listenTerm (float t, float l) const noexcept { return t * l / gIn; }

        compressor::DetectorResult linked (float level) noexcept
        {
            // Linked mode steps the same envelope that detector 0 steps in detect.
            fetGainComputer (envelopeDb[0], level);
            // This gain is the bare reduction; compressLinked multiplies gIO in.
            return { gainFromDecibels (envelopeDb[0]), envelopeDb[0] };
        }

        float compressLinked (float x, float gain) const noexcept { return x * gIO * gain; }
        __m128 compressLinked (__m128 x, __m128 gain) const noexcept
        {
            // Multiplies in the same order as the scalar overload, since float products round
            // differently when regrouped.
            return _mm_mul_ps (_mm_mul_ps (x, _mm_set1_ps (gIO)), gain);
        }

        struct KeyState
        {
            float beforeLog (int, float level) const noexcept { return FetGainComputer::flooredLevel (level); }
        };

        KeyState keyState() const noexcept { return {}; }
        void keep (const KeyState&) noexcept {}

        template <class SideWork>
        void detect (int detector, bool linkedMode, const float* floored, float* gain, float* reductionDb, int n,
                     const SideWork& sideWork, int sideCount) noexcept
        {
            // Holds the logs first, then the exp arguments, so n must not exceed chunkLength.
            float scratch[compressor::chunkLength];
            vecmath::log (floored, scratch, n);
            float e = envelopeDb[detector];

            const auto step = [&] (int i) {
                // Each step starts from the envelope the one before left, so i must run upwards,
                // once per sample; scratch[i] is read before it is overwritten.
                fetGainComputer.stepFromLog (e, scratch[i]);
                reductionDb[i] = e;
                scratch[i] = decibelsToExpArgument (e);
            };

            compressor::stepWithSideWork (step, n, sideWork, sideCount);

            envelopeDb[detector] = e;
            vecmath::exp (scratch, gain, n);

            // Mid and side carry the input and output gains in their own.
            if (! linkedMode)
                for (int i = 0; i < n; ++i)
                    gain[i] = gIO * gain[i];
        }

        // The unused envelope restarts from zero when its half comes back.
        void holdMid() noexcept { envelopeDb[0] = 0.0f; }
        void holdSide() noexcept { envelopeDb[1] = 0.0f; }

        void finishBlock() noexcept
        {
            // The envelope feeds back into itself, so a NaN left here would persist through every
            // later block.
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
    // List value 0 picks 4:1, a slope of 0.75: a key at 0 dB lies 10 dB over the threshold and
    // aims for -7.5 dB.
    const float slope = fetSlope (fetRatioIndex (param (Param::fetRatio)));

    // The computer keeps references, so these locals have to outlive frame.run.
    FetGainComputer fetGainComputer { fetThresholdDb, slope, attack, release };
    FetDetectors detectors { fetEnvelopeDb, fetGainComputer, gIn, gIn * gOut };

    frame.run (buffer, sidechainKey, oversampledRate, detectors);
}
