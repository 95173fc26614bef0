#include "processor/RuzaRezeProcessor.h"
#include "processor/StagePaths.h"
#include "processor/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One channel's sample: anti-aliased curve, normalisation, DC blocker.
    // secondCharacter is a template argument so the curve choice leaves the loop.
    template <bool secondCharacter>
    float shapeSample (SatShaperState& s, DcBlocker& dc, int channel, float u, double v, double log1pTerm,
                       double tanhV, float norm) noexcept
    {
        s.previousInput = u;
        const double fv = logCoshAntiderivative (v, log1pTerm, tanhV, secondCharacter);
        const double step = v - s.previousArgument;

        double q;

        if (std::abs (step) > 0.000001)
        {
            q = (fv - s.previousIntegral) / step;
        }
        else
        {
            const float t = std::tanh ((float) ((s.previousArgument + v) * 0.5));
            q = secondCharacter ? t : t + 0.2f * t * t;
        }

        // Half the argument step keeps small signals free of the half-sample smoothing.
        const float y = norm * (float) (step * 0.5 + q);
        s.previousArgument = v;
        s.previousIntegral = fv;

        return dc.process (channel, y);
    }

    // A new drive or character re-bases the difference quotient on the last input.
    void rebase (SatShaperState& s, float k, bool secondCharacter) noexcept
    {
        if (k != s.lastDrive || secondCharacter != s.lastCharacter)
        {
            s.lastDrive = k;
            s.lastCharacter = secondCharacter;
            s.previousArgument = (double) k * s.previousInput;
            s.previousIntegral = logCoshAntiderivative (s.previousArgument, secondCharacter);
        }
    }

    struct SaturationRun
    {
        SatShaperState* shapers;
        DcBlocker& dc;
        juce::SmoothedValue<float>& ramp;
        DragFadeRamp& fade;
        ScopeRing& ring;
    };

    template <bool secondCharacter>
    void runSaturation (juce::AudioBuffer<float>& buffer, SaturationRun r, float k, float norm, int& idx) noexcept
    {
        const int n = buffer.getNumSamples();
        const int channels = std::min (buffer.getNumChannels(), 2);
        float* const x0 = buffer.getWritePointer (0);
        float* const x1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

        // The re-base happens at the first sample of a call or not at all, since
        // drive and character hold for the call.
        for (int c = 0; c < channels; ++c)
            rebase (r.shapers[c], k, secondCharacter);

        // In chunks: the shares first, then per channel the transcendentals of
        // the chunk in one call, then the recursions.
        constexpr int chunkLength = 128;
        float share[chunkLength];
        double v[chunkLength], log1pTerm[chunkLength], tanhV[chunkLength];

        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = std::min (chunkLength, n - start);

            for (int i = 0; i < m; ++i)
            {
                const float w = r.ramp.getNextValue();
                r.fade.step();
                share[i] = (float) r.fade.position / (float) r.fade.length * w;
            }

            for (int c = 0; c < channels; ++c)
            {
                float* const x = (c == 0 ? x0 : x1) + start;

                for (int i = 0; i < m; ++i)
                    v[i] = (double) k * (double) x[i];

                vecmath::log1pExpMinusTwoAbs (v, log1pTerm, m);

                if constexpr (! secondCharacter)
                    vecmath::tanh (v, tanhV, m);

                for (int i = 0; i < m; ++i)
                {
                    const float o = share[i];
                    const float u = x[i];
                    const float z = shapeSample<secondCharacter> (r.shapers[c], r.dc, c, u, v[i], log1pTerm[i],
                                                                  secondCharacter ? 0.0 : tanhV[i], norm);
                    x[i] = (1.0f - o) * u + o * z;
                }

                if (c == 0)
                    idx = ScopeRingWriter::storeBlock (r.ring.samples, idx, x, m);
            }
        }
    }
}

void RuzaRezeProcessor::processSaturation (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const bool hasChannel = buffer.getNumChannels() > 0;
    int idx = waveformRing.writeIndex.load (std::memory_order_relaxed);

    const bool bypassed = isOn (Param::satBypass);
    satBypassRamp.setTargetValue (bypassed ? 0.0f : 1.0f);

    auto& fade = dragFades[ModuleIds::saturation];

    if (leavesAudioAlone (bypassed && satBypassRamp.getCurrentValue() < 0.001f, satBypassRamp, fade, n))
    {
        if (hasChannel)
            idx = ScopeRingWriter::storeBlock (waveformRing.samples, idx, buffer.getReadPointer (0), n);

        ScopeRingWriter::publish (waveformRing, idx);
        return;
    }

    const bool secondCharacter = isOn (Param::satType);
    const float d = std::clamp (param (Param::drive), 0.0f, 100.0f);
    const float k = std::pow (50.0f, d / 100.0f) * 0.1f;
    const float norm = 0.125f / std::tanh (k * 0.125f);

    if (hasChannel)
    {
        const SaturationRun run { satShapers, satDcBlocker, satBypassRamp, fade, waveformRing };

        if (secondCharacter)
            runSaturation<true> (buffer, run, k, norm, idx);
        else
            runSaturation<false> (buffer, run, k, norm, idx);

        for (auto& shaper : satShapers)
            shaper.resetIfNonFinite();

        satDcBlocker.clearMemoriesIfNonFinite();
    }

    ScopeRingWriter::publish (waveformRing, idx);
}
