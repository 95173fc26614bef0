#include "processor/RuzaRezeProcessor.h"
#include "processor/StagePaths.h"
#include "processor/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One channel's chunk: anti-aliased curve, normalisation, DC blocker and
    // the mix with the input at each sample's share. The curve's integrals and
    // quotients of the whole chunk come from the vector maths; the sample
    // order remains only in the DC blocker.
    // secondCharacter is a template argument so the curve choice leaves the loop.
    template <bool secondCharacter>
    void shapeChunk (SatShaperState& s, DcBlocker& dc, int channel, float* x, const float* share, int m, float k,
                     float norm) noexcept
    {
        constexpr int most = 128;
        double v[most + 1], f[most + 1], q[most], log1pTerm[most], tanhV[most];
        v[0] = s.previousArgument;
        f[0] = s.previousIntegral;
        const double lastInput = m > 0 ? (double) x[m - 1] : s.previousInput;

        for (int i = 0; i < m; ++i)
            v[i + 1] = (double) k * (double) x[i];

        vecmath::log1pExpMinusTwoAbs (v + 1, log1pTerm, m);

        if constexpr (! secondCharacter)
            vecmath::tanh (v + 1, tanhV, m);

        for (int i = 0; i < m; ++i)
            f[i + 1] = logCoshAntiderivative (v[i + 1], log1pTerm[i], secondCharacter ? 0.0 : tanhV[i],
                                              secondCharacter);

        vecmath::differenceQuotients (v, f, q, m);
        DcBlocker blocker = dc;

        for (int i = 0; i < m; ++i)
        {
            const double step = v[i + 1] - v[i];

            // Near-equal successive arguments: the curve at the midpoint.
            if (! (std::abs (step) > 0.000001))
            {
                const float t = std::tanh ((float) ((v[i] + v[i + 1]) * 0.5));
                q[i] = step * 0.5 + (secondCharacter ? t : t + 0.2f * t * t);
            }

            // Half the argument step (in q) keeps small signals free of the half-sample smoothing.
            const float z = blocker.process (channel, norm * (float) q[i]);
            const float u = x[i];
            x[i] = (1.0f - share[i]) * u + share[i] * z;
        }

        dc = blocker;

        s.previousInput = lastInput;
        s.previousArgument = v[m];
        s.previousIntegral = f[m];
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

        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = std::min (chunkLength, n - start);

            // In locals: the audio pointers could alias them.
            auto ramp = r.ramp;
            auto fade = r.fade;

            for (int i = 0; i < m; ++i)
            {
                const float w = ramp.getNextValue();
                fade.step();
                share[i] = (float) fade.position / (float) fade.length * w;
            }

            r.ramp = ramp;
            r.fade = fade;

            for (int c = 0; c < channels; ++c)
            {
                float* const x = (c == 0 ? x0 : x1) + start;

                shapeChunk<secondCharacter> (r.shapers[c], r.dc, c, x, share, m, k, norm);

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
