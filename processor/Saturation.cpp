#include "processor/RuzaRezeProcessor.h"
#include "processor/StagePaths.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One channel's sample: anti-aliased curve, normalisation, DC blocker.
    // secondCharacter is a template argument so the curve choice leaves the loop.
    template <bool secondCharacter>
    float shapeSample (SatShaperState& s, DcBlocker& dc, int channel, float u, float k, float norm) noexcept
    {
        const double v = (double) k * (double) u;
        s.previousInput = u;
        const double fv = logCoshAntiderivative (v, secondCharacter);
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

        for (int i = 0; i < n; ++i)
        {
            const float w = r.ramp.getNextValue();
            r.fade.step();
            const float o = (float) r.fade.position / (float) r.fade.length * w;

            const float u0 = x0[i];
            const float z0 = shapeSample<secondCharacter> (r.shapers[0], r.dc, 0, u0, k, norm);
            x0[i] = (1.0f - o) * u0 + o * z0;
            ScopeRingWriter::store (r.ring.samples, idx, x0[i]);
            idx = (idx + 1) & scopeRingMask;

            if (x1 != nullptr)
            {
                const float u1 = x1[i];
                const float z1 = shapeSample<secondCharacter> (r.shapers[1], r.dc, 1, u1, k, norm);
                x1[i] = (1.0f - o) * u1 + o * z1;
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
    }

    ScopeRingWriter::publish (waveformRing, idx);
}
