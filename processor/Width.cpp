/*
 * Widens or narrows a stereo buffer by scaling its side signal, for two instances that each own a
 * WidthState, bypass ramp, drag fade and scope ring. processWidthCore sets the ramp target,
 * derives the gains, designs the side filters when they are needed and then picks one of four
 * runWidth variants. runWidth works on local copies of the running state and writes them back at
 * the end. The scope ring's index is published last, also when the bypassed stage leaves the audio
 * alone.
 */
#include "processor/RuzaRezeProcessor.h"
#include "processor/StagePaths.h"
#include "processor/TwoLane.h"

#include <algorithm>
#include <cmath>

// The two gains need no reset here: processWidthCore computes both before every runWidth.
void prepareWidthState (WidthState& state, double rate) noexcept
{
    state.sideFilterA.clearState();
    state.sideFilterB.clearState();
    state.rate = rate;
    state.hpfActive = false;
}

namespace
{
    // At its cutoff a second-order high-pass has a gain equal to its Q, so the pair gives 0.5412 x
    // 1.3066 = 0.7071, the 3 dB drop of a Butterworth.
    constexpr double sideFilterQA = 0.5411961;
    constexpr double sideFilterQB = 1.30656296;

    // hpf and listen hold for the call, so they are template arguments.
    // In chunks, each in passes: the shares, the side signal, the side
    // filters (the only recursion), the output mix. Every pass but the
    // filters runs four samples at a time; each value's arithmetic is the
    // per-sample loop's.
    template <bool hpf, bool listen>
    void runWidth (float* left, float* right, int n, WidthState& state, juce::SmoothedValue<float>& bypassRamp,
                   DragFadeRamp& fade, StereoScopeRing& ring, int& idx) noexcept
    {
        const float d = state.sideGain;
        const float g = state.normGain;

        // Filters, ramp and fade in locals: the audio pointers could alias them,
        // which would reload them every sample.
        Biquad filterA = state.sideFilterA, filterB = state.sideFilterB;
        auto ramp = bypassRamp;
        auto dragFade = fade;

        constexpr int chunkLength = 256;
        float share[chunkLength], bypassShare[chunkLength], side[chunkLength];

        // 600 samples run as 256, 256 and 88. Filters, ramp and fade carry over in the locals, so
        // a chunk border is not audible.
        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = std::min (chunkLength, n - start);
            float* const l = left + start;
            float* const r = right + start;

            dragFade.stepShares (share, m);
            nextRampValues (ramp, bypassShare, m);

            // The listen signal is not muted by the bypass.
            if constexpr (! listen)
                for (int i = 0; i < m; ++i)
                    share[i] = bypassShare[i] * share[i];

            // The output of sample i from its side signal s.
            const auto mix = [&] (int i, float s) {
                const float u = share[i];

                if constexpr (listen)
                {
                    // Both channels get the same side signal: at u = 1, left 0.8 and right 0.2
                    // both become 0.3.
                    l[i] = (1.0f - u) * l[i] + u * s;
                    r[i] = (1.0f - u) * r[i] + u * s;
                }
                else
                {
                    // Mid must be read before l[i] is overwritten. With left 0.8, right 0.2 and d
                    // = 2, mid 0.5 and side 0.3 give 1.1 and -0.1 before g.
                    const float mid = (l[i] + r[i]) * 0.5f;
                    const float outL = (mid + s * d) * g;
                    const float outR = (mid - s * d) * g;
                    l[i] = (1.0f - u) * l[i] + u * outL;
                    r[i] = (1.0f - u) * r[i] + u * outR;
                }
            };

            if constexpr (hpf)
            {
                // The whole chunk's side signal is taken first, because mix overwrites the l and r
                // it comes from.
                for (int i = 0; i < m; ++i)
                    side[i] = (l[i] - r[i]) * 0.5f;

                twolane::cascadeInPlace (filterA, filterB, side, m);

                for (int i = 0; i < m; ++i)
                    mix (i, side[i]);
            }
            else
            {
                for (int i = 0; i < m; ++i)
                    mix (i, (l[i] - r[i]) * 0.5f);
            }
        }

        // Stored after the loop, so the scope shows the processed output. Both channels start at
        // the same idx; only the second call moves it on.
        ScopeRingWriter::storeBlock (ring.left, idx, left, n);
        idx = ScopeRingWriter::storeBlock (ring.right, idx, right, n);

        // Without this write-back the next block would repeat this one's ramp and fade and filter
        // from old state.
        state.sideFilterA = filterA;
        state.sideFilterB = filterB;
        bypassRamp = ramp;
        fade = dragFade;
    }
}

void processWidthCore (juce::AudioBuffer<float>& buffer, WidthState& state, juce::SmoothedValue<float>& bypassRamp,
                       DragFadeRamp& fade, float width, float hpfFrequency, bool bypass, bool listen,
                       StereoScopeRing& ring) noexcept
{
    const int n = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2)
    {
        // The fade still moves on by the block's length; ramp, filters and ring stay as they were.
        fade.advance (n);
        return;
    }

    bypassRamp.setTargetValue (bypass ? 0.0f : 1.0f);
    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (1);
    int idx = ring.writeIndex.load (std::memory_order_relaxed);

    // Listen keeps the stage running under bypass. Otherwise the ramp must first have fallen to
    // almost 0, so that bypassing fades out instead of cutting.
    if (leavesAudioAlone (bypass && ! listen && bypassRamp.getCurrentValue() < 0.001f, bypassRamp, fade, n))
    {
        // The filters resume from silence when the stage comes back.
        state.sideFilterA.clearState();
        state.sideFilterB.clearState();

        ScopeRingWriter::storeBlock (ring.left, idx, left, n);
        idx = ScopeRingWriter::storeBlock (ring.right, idx, right, n);
        ScopeRingWriter::publish (ring, idx);
        return;
    }

    // Width -100 gives 0 (mono), 0 gives 1 (unchanged) and 100 gives 4: the positive half is three
    // times as steep.
    const float d = width >= 0.0f ? 1.0f + 3.0f * width / 100.0f : 1.0f + width / 100.0f;
    state.sideGain = d;
    // At d = 1 the root is sqrt (1.1 / 1.1) = 1, so the two cases meet without a jump. At d = 4 it
    // is sqrt (1.1 / 2.6), about 0.65.
    state.normGain = d > 1.0f ? std::sqrt (1.1f / (0.1f * d * d + 1.0f)) : 1.0f;

    const bool active = hpfFrequency > 20.5f;

    // While the high-pass is off its state stands still; switched on again, it would start from
    // old audio.
    if (active != state.hpfActive)
    {
        state.sideFilterA.clearState();
        state.sideFilterB.clearState();
    }

    state.hpfActive = active;

    if (active)
    {
        // Designed before runWidth, which copies the filters; a new frequency takes effect at the
        // next block.
        state.sideFilterA.designHighPass (hpfFrequency, state.rate, sideFilterQA);
        state.sideFilterB.designHighPass (hpfFrequency, state.rate, sideFilterQB);

        if (listen)
            runWidth<true, true> (left, right, n, state, bypassRamp, fade, ring, idx);
        else
            runWidth<true, false> (left, right, n, state, bypassRamp, fade, ring, idx);
    }
    else
    {
        if (listen)
            runWidth<false, true> (left, right, n, state, bypassRamp, fade, ring, idx);
        else
            runWidth<false, false> (left, right, n, state, bypassRamp, fade, ring, idx);
    }

    // A NaN or infinity in a recursive filter would feed back into every later block.
    state.sideFilterA.clearStateIfNonFinite();
    state.sideFilterB.clearStateIfNonFinite();
    ScopeRingWriter::publish (ring, idx);
}

void RuzaRezeProcessor::processPreWidth (juce::AudioBuffer<float>& buffer)
{
    processWidthCore (buffer, preWidthState, preWidthBypassRamp, dragFades[ModuleIds::preWidth], param (Param::width),
                      param (Param::preWidthHpf), isOn (Param::preWidthBypass), isOn (Param::preWidthScListen),
                      preWidthRing);
}

void RuzaRezeProcessor::processPostWidth (juce::AudioBuffer<float>& buffer)
{
    processWidthCore (buffer, postWidthState, postWidthBypassRamp, dragFades[ModuleIds::postWidth],
                      param (Param::finalWidth), param (Param::postWidthHpf), isOn (Param::postWidthBypass),
                      isOn (Param::postWidthScListen), postWidthRing);
}
