/*
 * Runs the opto stage over one block and sets up its detectors. A detector step is split in two:
 * KeyState advances the peak followers on the key, then detect takes the logs of those peaks,
 * steps the reduction and turns it into gains. The detectors belong to the processor and are held
 * by reference, so envelopes and memory last across blocks.
 */
#include "processor/OptoCompressor.h"

#include "processor/CompressorFrame.h"
#include "processor/RuzaRezeProcessor.h"
#include "processor/VectorMath.h"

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
            // Make-up goes into the gain only; the second value stays the pure reduction.
            return { gainFromDecibels (reduction + makeupDb), reduction };
        }

        compressor::DetectorResult linked (float level) noexcept { return run (detectors[0], level); }

        // The peak followers run in the key pass, on copies the compiler can
        // keep in registers.
        struct KeyState
        {
            float peak[2], attack[2], release[2];

            float beforeLog (int detector, float level) noexcept
            {
                // Returns the floored peak, not the raw level, so the log that follows has a
                // positive argument.
                return optoPeakStep (peak[detector], attack[detector], release[detector], level);
            }
        };

        KeyState keyState() const noexcept
        {
            const auto& d = detectors;
            return { { d[0].peak, d[1].peak },
                     { d[0].peakAttack, d[1].peakAttack },
                     { d[0].peakRelease, d[1].peakRelease } };
        }

        void keep (const KeyState& k) noexcept
        {
            // Only the peaks go back, as the attack and release copies never change.
            detectors[0].peak = k.peak[0];
            detectors[1].peak = k.peak[1];
        }

        template <class SideWork>
        void detect (int detector, bool, const float* peaks, float* gain, float* reductionDb, int n,
                     const SideWork& sideWork, int sideCount) noexcept
        {
            float scratch[compressor::chunkLength];
            // The whole detector is copied and written back, peak included, so a peak stored while
            // the steps run would be lost.
            OptoDetector d = detectors[detector];
            // Locals, which the side work's stores cannot reach.
            const float threshold = thresholdDb;
            const float makeup = makeupDb;
            // Base 10, because optoDetectorFromLog multiplies by 20: a peak of 0.1 gives -1, hence
            // -20 dB.
            vecmath::log10 (peaks, scratch, n);

            const auto step = [&] (int i) {
                reductionDb[i] = optoDetectorFromLog (d, scratch[i], threshold);
                // A reduction of -6 dB with 4 dB of make-up becomes the exp argument for -2 dB,
                // while reductionDb keeps -6.
                scratch[i] = decibelsToExpArgument (reductionDb[i] + makeup);
            };

            compressor::stepWithSideWork (step, n, sideWork, sideCount);

            detectors[detector] = d;
            vecmath::exp (scratch, gain, n);
        }

        float compressLinked (float x, float gain) const noexcept { return x * gain; }
        __m128 compressLinked (__m128 x, __m128 gain) const noexcept { return _mm_mul_ps (x, gain); }

        void holdMid() noexcept {}
        void holdSide() noexcept {}
        void finishBlock() noexcept
        {
            // Peak, envelopes and memory are all recursive, so a non-finite value would not decay
            // by itself.
            for (auto& d : detectors)
                d.resetFollowersIfNonFinite();
        }
    };
}

void prepareOptoDetector (OptoDetector& d, float rate) noexcept
{
    d.rate = rate;
    // The followers' coefficients are the share of the old value kept per sample: 1 ms at 48 kHz
    // gives exp (-1/48), about 0.979. The rate must be above 0.
    d.peakAttack = std::exp (-1.0f / (rate * 0.001f));
    d.peakRelease = std::exp (-1.0f / (rate * 0.02f));
    d.gainAttack = std::exp (-1.0f / (rate * 0.01f));
    d.fastRelease = std::exp (-1.0f / (rate * 0.06f));
    // The memory's two are the opposite, the share of the distance covered per sample, with time
    // constants of 1 s up and 5 s down.
    d.memoryRise = 1.0f - std::exp (-1.0f / rate);
    d.memoryDecay = 1.0f - std::exp (-1.0f / (rate * 5.0f));
    d.peak = d.fastDb = d.slowDb = d.memory = d.reductionDb = 0.0f;
    // The release time is at least 0.25 s, so -1 can never match it and the first step computes
    // slowRelease, which is not set here.
    d.slowReleaseKey = -1.0f;
}

// "OPTO_MODE" is deliberately not read: both of its positions sound the same.
void RuzaRezeProcessor::processOpto (juce::AudioBuffer<float>& buffer)
{
    const compressor::Settings settings { isOn (Param::optoBypass), isOn (Param::scListen), isOn (Param::optoScExt),
                                          param (Param::optoStereo), param (Param::scHpf) };

    compressor::Frame frame (settings, optoBypassRamp, dragFades[ModuleIds::opto], optoKeyFilters, optoGainReductionDb);

    if (! frame.begin (buffer.getNumSamples()))
        return;

    // A peak reduction of 50 puts the threshold at -20 dB; a steady peak at -8 dB is then 12 dB
    // over and aims for about -8 dB of reduction.
    OptoDetectors detectors { optoDetectors, optoThresholdDb (param (Param::optoPeak)), param (Param::optoGain) };

    frame.run (buffer, sidechainKey, oversampledRate, detectors);
}
