#include "processor/RuzaRezeProcessor.h"
#include "processor/StagePaths.h"
#include "processor/TwoLane.h"
#include "processor/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int chunkLength = 128;

    // The first i < m whose successive arguments v[i], v[i + 1] are near equal
    // (the step not above 1e-6, or NaN), or m: two at a time, since such a
    // step is rare.
    int firstNearEqual (const double* v, int m) noexcept
    {
        const __m128d limit = _mm_set1_pd (0.000001);
        int i = 0;

        for (; i + 2 <= m; i += 2)
        {
            const __m128d step = _mm_sub_pd (_mm_loadu_pd (v + i + 1), _mm_loadu_pd (v + i));

            if (_mm_movemask_pd (_mm_cmpngt_pd (twolane::abs (step), limit)) != 0)
                break;
        }

        return i;
    }

    // One channel's curve over a chunk: the anti-aliased quotients q of its m
    // samples x, ahead of the recursion. The integrals and quotients come from
    // the vector maths. secondCharacter is a template argument so the curve
    // choice leaves the loops.
    template <bool secondCharacter>
    void shapeChunk (SatShaperState& s, const float* x, double* q, int m, float k) noexcept
    {
        double v[chunkLength + 1], f[chunkLength + 1], log1pTerm[chunkLength], tanhV[chunkLength];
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

        for (int i = firstNearEqual (v, m); i < m; ++i)
        {
            const double step = v[i + 1] - v[i];

            // Near-equal successive arguments: the curve at the midpoint.
            if (! (std::abs (step) > 0.000001))
            {
                const float t = std::tanh ((float) ((v[i] + v[i + 1]) * 0.5));
                q[i] = step * 0.5 + (secondCharacter ? t : t + 0.2f * t * t);
            }
        }

        s.previousInput = lastInput;
        s.previousArgument = v[m];
        s.previousIntegral = f[m];
    }

    // Normalisation, DC blocker and the mix with the input at each sample's
    // share. Half the argument step (in q) keeps small signals free of the
    // half-sample smoothing.
    void blockAndMix (DcBlocker& blocker, int channel, float* x, const double* q, const float* share, int m,
                      float norm) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            const float z = blocker.process (channel, norm * (float) q[i]);
            x[i] = (1.0f - share[i]) * x[i] + share[i] * z;
        }
    }

    // The same for both channels at once: their blockers' recursions side by
    // side in one register, lane by lane the operations above.
    void blockAndMix (DcBlocker& blocker, float* x0, float* x1, const double* q0, const double* q1, const float* share,
                      int m, float norm) noexcept
    {
        using namespace twolane;
        const Floats c = floats (blocker.coefficient), g = floats (norm), one = floats (1.0f);
        Floats previousIn = floats (blocker.x1[0], blocker.x1[1]);
        Floats previousOut = floats (blocker.y1[0], blocker.y1[1]);

        for (int i = 0; i < m; ++i)
        {
            const Floats in = g * narrow (doubles (q0[i], q1[i]));
            const Floats z = in - previousIn + c * previousOut;
            previousIn = in;
            previousOut = z;

            const Floats w = floats (share[i]);
            store ((one - w) * load (x0, x1, i) + w * z, x0, x1, i);
        }

        blocker.x1[0] = lane0 (previousIn);
        blocker.x1[1] = lane1 (previousIn);
        blocker.y1[0] = lane0 (previousOut);
        blocker.y1[1] = lane1 (previousOut);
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
        // the chunk in one call, then both channels' recursions together.
        float share[chunkLength], bypassShare[chunkLength];
        double q0[chunkLength], q1[chunkLength];
        DcBlocker blocker = r.dc;   // in a local: the audio pointers could alias it

        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = std::min (chunkLength, n - start);

            r.fade.stepShares (share, m);
            nextRampValues (r.ramp, bypassShare, m);

            for (int i = 0; i < m; ++i)
                share[i] = share[i] * bypassShare[i];

            shapeChunk<secondCharacter> (r.shapers[0], x0 + start, q0, m, k);

            if (channels > 1)
            {
                shapeChunk<secondCharacter> (r.shapers[1], x1 + start, q1, m, k);
                blockAndMix (blocker, x0 + start, x1 + start, q0, q1, share, m, norm);
            }
            else
            {
                blockAndMix (blocker, 0, x0 + start, q0, share, m, norm);
            }
        }

        r.dc = blocker;
        idx = ScopeRingWriter::storeBlock (r.ring.samples, idx, x0, n);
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
