#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/Biquad.h"
#include "processor/Decibels.h"
#include "processor/StagePaths.h"
#include "processor/TwoLane.h"

// What the FET and the opto stage share: the high-passed key (own input or
// sidechain), the four stereo modes, detector listen, the bypass ramp, the drag
// fade and the published gain reduction. A stage brings its detectors as a
// small policy object:
//   float key (float x)                 key sample from a source sample
//   float listenTerm (float t, float l) listen sample's share of the output
//   DetectorResult linked (float level)          one step, for a slice without channels
//   KeyState keyState(), void keep (KeyState)    a copy of what the key pass moves,
//                                                and back at the end of the call;
//                                                its float beforeLog (int detector,
//                                                float level) is the detector's
//                                                step before its log
//   void detect (int detector, bool linked, const float* beforeLog, float* gain,
//                float* reductionDb, int n, SideWork w, int count)
//                                                n steps of detector 0 (linked or
//                mid) or 1 (side); gain as the mode applies it; w (i) for i below
//                count inside the recursion, to overlap with it
//   float compressLinked (float x, float gain)   linked mode, before the wet share
//                (and the same on four samples of __m128)
//   void holdMid(), holdSide()          the half a one-sided mode leaves alone
//   void finishBlock()                  end of call: states that overflowed start afresh
// The sample loop is instantiated per stereo mode, channel count and listen
// state, so none of them costs a branch per sample.
namespace compressor
{
    constexpr double keyFilterQ = 0.7071067811865476;

    // Samples per pass: the key and its filters over a chunk, then the
    // detectors (their logs and exps through the vector maths), then the gains.
    constexpr int chunkLength = 128;

    // step (i) for every i below n, sideWork (i) beside it for i below
    // sideCount: a detector's recursion and other work in one loop, where the
    // core overlaps them.
    template <class Step, class SideWork>
    void stepWithSideWork (const Step& step, int n, const SideWork& sideWork, int sideCount) noexcept
    {
        int i = 0;

        for (; i < sideCount; ++i)
        {
            sideWork (i);
            step (i);
        }

        for (; i < n; ++i)
            step (i);
    }

    enum StereoMode
    {
        leftRight = 0,
        midSide = 1,
        midOnly = 2,
        sideOnly = 3
    };

    inline int stereoModeFor (float rawMode, int numChannels) noexcept
    {
        if (numChannels < 2)
            return leftRight;

        return std::clamp ((int) std::lround (rawMode), 0, 3);
    }

    // The parameters the frame itself reads, once per call.
    struct Settings
    {
        bool bypass;
        bool listen;
        bool externalKey;   // the switch; honoured only when the sidechain has channels
        float stereoMode;   // raw list value
        float keyHighPassHz;
    };

    struct DetectorResult
    {
        float gain;          // linear, applied to the compressed half
        float reductionDb;   // what the meter may show
    };

    class Frame
    {
    public:
        Frame (const Settings& s, juce::SmoothedValue<float>& bypassRamp, DragFadeRamp& dragFade,
               Biquad (&keyFilters)[2], std::atomic<float>& publishedDb) noexcept
            : settings (s),
              ramp (bypassRamp),
              fade (dragFade),
              filters (keyFilters),
              published (publishedDb)
        {
        }

        // Sets the ramp's goal and handles the two paths that leave the audio
        // alone. Returns false when the call is done.
        bool begin (int numSamples) noexcept
        {
            ramp.setTargetValue (settings.bypass ? 0.0f : 1.0f);

            if (leavesAudioAlone (settings.bypass && ! settings.listen && ramp.getCurrentValue() < 0.001f, ramp, fade,
                                  numSamples))
            {
                published.exchange (0.0f);
                return false;
            }

            return true;
        }

        template <class Stage>
        void run (juce::AudioBuffer<float>& buffer, const SidechainKey& sidechain, double rate, Stage& stage) noexcept
        {
            const int n = buffer.getNumSamples();
            const int numChannels = std::min (buffer.getNumChannels(), 2);
            const bool external = settings.externalKey && sidechain.numChannels > 0;
            const int mode = stereoModeFor (settings.stereoMode, numChannels);

            for (auto& f : filters)
                f.designHighPass (settings.keyHighPassHz, rate, keyFilterQ);

            float* x[2] { nullptr, nullptr };
            const float* source[2] { nullptr, nullptr };

            for (int c = 0; c < numChannels; ++c)
            {
                x[c] = buffer.getWritePointer (c);
                source[c] = external ? sidechain.channels[std::min (c, sidechain.numChannels - 1)] + sidechain.offset
                                     : x[c];
            }

            float blockMin = 0.0f;

            if (numChannels == 0)
                blockMin = runWithoutChannels (n, stage);
            else if (settings.listen)
                blockMin = dispatchListen (numChannels, mode, x, source, n, stage);
            else
                blockMin = dispatchDetected (numChannels, mode, x, source, n, stage);

            stage.finishBlock();

            for (auto& f : filters)
                f.clearStateIfNonFinite();

            published.exchange (std::isfinite (blockMin) ? blockMin : 0.0f);
        }

    private:
        template <class Stage>
        float dispatchListen (int numChannels, int mode, float* const* x, const float* const* source, int n,
                              Stage& stage) noexcept
        {
            if (numChannels == 1)
                return runListen<leftRight, 1> (x, source, n, stage);

            switch (mode)
            {
                case midSide: return runListen<midSide, 2> (x, source, n, stage);
                case midOnly: return runListen<midOnly, 2> (x, source, n, stage);
                case sideOnly: return runListen<sideOnly, 2> (x, source, n, stage);
                default: return runListen<leftRight, 2> (x, source, n, stage);
            }
        }

        template <class Stage>
        float dispatchDetected (int numChannels, int mode, float* const* x, const float* const* source, int n,
                                Stage& stage) noexcept
        {
            if (numChannels == 1)
                return runDetected<leftRight, 1> (x, source, n, stage);

            switch (mode)
            {
                case midSide: return runDetected<midSide, 2> (x, source, n, stage);
                case midOnly: return runDetected<midOnly, 2> (x, source, n, stage);
                case sideOnly: return runDetected<sideOnly, 2> (x, source, n, stage);
                default: return runDetected<leftRight, 2> (x, source, n, stage);
            }
        }

        // The compressing path, in chunks of passes; every value is computed as
        // sample by sample, in the same order within its own recursion. The key
        // pass of the next chunk runs inside the detector loop of this one: both
        // are latency-bound recursions, so the core overlaps them.
        template <int Mode, int NumChannels, class Stage>
        float runDetected (float* const* x, const float* const* source, int n, Stage& stage) noexcept
        {
            auto dragFade = fade;
            auto wetRamp = ramp;
            Biquad filter0 = filters[0];
            twolane::BiquadPair pair (filters[0], filters[1]);
            auto keyState = stage.keyState();
            float blockMin = 0.0f;
            float level[2][2][chunkLength];   // [chunk parity][detector]
            float gain0[chunkLength], gain1[chunkLength], reduction[chunkLength], h[chunkLength];

            // The running minimum four lanes at a time, each lane as std::min
            // (blockMin, r): a NaN never gets in and a zero stays the +0 it
            // starts from, so the lanes' minimum is the sequential one.
            const auto lowest = [&blockMin, &reduction] (int m) {
                __m128 low = _mm_set1_ps (blockMin);
                int i = 0;

                for (; i + 4 <= m; i += 4)
                    low = _mm_min_ps (_mm_loadu_ps (reduction + i), low);

                alignas (16) float lanes[4];
                _mm_store_ps (lanes, low);

                for (const float lane : lanes)
                    blockMin = std::min (blockMin, lane);

                for (; i < m; ++i)
                    blockMin = std::min (blockMin, reduction[i]);
            };

            // Sample i of the chunk at 'from': the key, its filters and the
            // detectors' steps before their logs.
            const auto keyStep = [&] (int from, int i, float* level0, float* level1) {
                float k0 = stage.key (source[0][from + i]);
                float k1 = NumChannels == 2 ? stage.key (source[1][from + i]) : 0.0f;

                if constexpr (Mode != leftRight)
                {
                    const float mid = (k0 + k1) * 0.5f;
                    const float side = (k0 - k1) * 0.5f;
                    k0 = mid;
                    k1 = side;
                }

                float a0 = 0.0f, a1 = 0.0f;

                if constexpr (NumChannels == 2)
                {
                    const auto y = twolane::abs (
                        twolane::narrow (pair.process (twolane::widen (twolane::floats (k0, k1)))));
                    a0 = twolane::lane0 (y);
                    a1 = twolane::lane1 (y);
                }
                else
                {
                    a0 = std::abs ((float) filter0.process ((double) k0));
                }

                if constexpr (Mode == leftRight)
                {
                    level0[i] = keyState.beforeLog (0, NumChannels == 2 ? std::max (a0, a1) : a0);
                }
                else
                {
                    if constexpr (Mode != sideOnly)
                        level0[i] = keyState.beforeLog (0, a0);

                    if constexpr (Mode != midOnly)
                        level1[i] = keyState.beforeLog (1, a1);
                }
            };

            const auto noSideWork = [] (int) {};

            for (int i = 0, m = std::min (chunkLength, n); i < m; ++i)
                keyStep (0, i, level[0][0], level[0][1]);

            for (int start = 0, parity = 0; start < n; start += chunkLength, parity ^= 1)
            {
                const int m = std::min (chunkLength, n - start);
                const int next = start + chunkLength;
                const int mNext = std::max (0, std::min (chunkLength, n - next));
                const float* const level0 = level[parity][0];
                const float* const level1 = level[parity][1];
                const auto nextKey = [&, next] (int i) {
                    keyStep (next, i, level[parity ^ 1][0], level[parity ^ 1][1]);
                };

                if constexpr (Mode == leftRight)
                {
                    stage.detect (0, true, level0, gain0, reduction, m, nextKey, mNext);
                    lowest (m);
                }
                else
                {
                    if constexpr (Mode != sideOnly)
                    {
                        stage.detect (0, false, level0, gain0, reduction, m, nextKey, mNext);
                        lowest (m);
                    }
                    else
                    {
                        stage.holdMid();
                    }

                    if constexpr (Mode != midOnly)
                    {
                        if constexpr (Mode == sideOnly)
                            stage.detect (1, false, level1, gain1, reduction, m, nextKey, mNext);
                        else
                            stage.detect (1, false, level1, gain1, reduction, m, noSideWork, 0);

                        lowest (m);
                    }
                    else
                    {
                        stage.holdSide();
                    }
                }

                wetShares (wetRamp, dragFade, h, m);

                float* const out0 = x[0] + start;
                float* const out1 = NumChannels == 2 ? x[1] + start : nullptr;

                if constexpr (Mode == leftRight)
                {
                    for (int c = 0; c < NumChannels; ++c)
                        applyLinked (c == 0 ? out0 : out1, gain0, h, m, stage);
                }
                else
                {
                    applyMidSide<Mode> (out0, out1, gain0, gain1, h, m);
                }
            }

            stage.keep (keyState);
            pair.storeState (filters[0], filters[1]);

            if constexpr (NumChannels == 1)
                filters[0] = filter0;

            ramp = wetRamp;
            fade = dragFade;
            return blockMin;
        }

        // h[i]: the wet share of the chunk's sample i, the bypass ramp times the
        // drag fade.
        static void wetShares (juce::SmoothedValue<float>& wetRamp, DragFadeRamp& dragFade, float* h, int m) noexcept
        {
            float rampValues[chunkLength];
            dragFade.stepShares (h, m);
            nextRampValues (wetRamp, rampValues, m);

            for (int i = 0; i < m; ++i)
                h[i] = rampValues[i] * h[i];
        }

        // v = compressed * h + (1 - h) * v, four samples at a time.
        template <class Stage>
        static void applyLinked (float* v, const float* gain, const float* h, int m, const Stage& stage) noexcept
        {
            const __m128 one = _mm_set1_ps (1.0f);
            int i = 0;

            for (; i + 4 <= m; i += 4)
            {
                const __m128 x = _mm_loadu_ps (v + i);
                const __m128 share = _mm_loadu_ps (h + i);
                const __m128 wet = _mm_mul_ps (stage.compressLinked (x, _mm_loadu_ps (gain + i)), share);
                _mm_storeu_ps (v + i, _mm_add_ps (wet, _mm_mul_ps (_mm_sub_ps (one, share), x)));
            }

            for (; i < m; ++i)
                v[i] = stage.compressLinked (v[i], gain[i]) * h[i] + (1.0f - h[i]) * v[i];
        }

        // Mid and side with their own gains (1 for the half a one-sided mode
        // leaves alone), back to left and right; four samples at a time.
        template <int Mode>
        static void applyMidSide (float* left, float* right, const float* gMid, const float* gSide, const float* h,
                                  int m) noexcept
        {
            const __m128 one = _mm_set1_ps (1.0f);
            const __m128 half = _mm_set1_ps (0.5f);
            int i = 0;

            for (; i + 4 <= m; i += 4)
            {
                const __m128 l = _mm_loadu_ps (left + i);
                const __m128 r = _mm_loadu_ps (right + i);
                const __m128 share = _mm_loadu_ps (h + i);
                const __m128 dry = _mm_sub_ps (one, share);
                const __m128 gm = Mode != sideOnly ? _mm_loadu_ps (gMid + i) : one;
                const __m128 gs = Mode != midOnly ? _mm_loadu_ps (gSide + i) : one;
                const __m128 mid = _mm_mul_ps (_mm_mul_ps (_mm_add_ps (l, r), half), gm);
                const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (l, r), half), gs);
                _mm_storeu_ps (left + i, _mm_add_ps (_mm_mul_ps (_mm_add_ps (mid, side), share), _mm_mul_ps (dry, l)));
                _mm_storeu_ps (right + i, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (mid, side), share), _mm_mul_ps (dry, r)));
            }

            for (; i < m; ++i)
            {
                const float gm = Mode != sideOnly ? gMid[i] : 1.0f;
                const float gs = Mode != midOnly ? gSide[i] : 1.0f;
                const float l = left[i];
                const float r = right[i];
                const float mid = (l + r) * 0.5f * gm;
                const float side = (l - r) * 0.5f * gs;
                left[i] = (mid + side) * h[i] + (1.0f - h[i]) * l;
                right[i] = (mid - side) * h[i] + (1.0f - h[i]) * r;
            }
        }

        // Detector listen: the high-passed key in place of the audio; no
        // detector moves.
        template <int Mode, int NumChannels, class Stage>
        float runListen (float* const* x, const float* const* source, int n, Stage& stage) noexcept
        {
            auto dragFade = fade;   // a local copy the compiler can keep in registers
            const float length = (float) dragFade.length;

            for (int i = 0; i < n; ++i)
            {
                dragFade.step();
                const float t = (float) dragFade.position / length;

                float k0 = stage.key (source[0][i]);
                float k1 = NumChannels == 2 ? stage.key (source[1][i]) : 0.0f;

                if constexpr (Mode != leftRight)
                {
                    const float mid = (k0 + k1) * 0.5f;
                    const float side = (k0 - k1) * 0.5f;
                    k0 = mid;
                    k1 = side;
                }

                const float y0 = (float) filters[0].process ((double) k0);
                const float y1 = NumChannels == 2 ? (float) filters[1].process ((double) k1) : 0.0f;

                // Mid/side keys are turned back into left/right; a one-sided mode plays its half on both.
                const float l0 = Mode == midSide ? y0 + y1 : (Mode == sideOnly ? y1 : y0);
                const float l1 = Mode == midSide ? y0 - y1 : (Mode == midOnly ? y0 : y1);

                x[0][i] = (1.0f - t) * x[0][i] + stage.listenTerm (t, l0);

                if constexpr (NumChannels == 2)
                    x[1][i] = (1.0f - t) * x[1][i] + stage.listenTerm (t, l1);

                ramp.getNextValue();
            }

            fade = dragFade;
            return 0.0f;
        }

        // A slice without channels still moves the ramps, and the linked
        // detector sees silence.
        template <class Stage>
        float runWithoutChannels (int n, Stage& stage) noexcept
        {
            float blockMin = 0.0f;

            for (int i = 0; i < n; ++i)
            {
                fade.step();

                if (! settings.listen)
                    blockMin = std::min (blockMin, stage.linked (0.0f).reductionDb);

                ramp.getNextValue();
            }

            return blockMin;
        }

        const Settings& settings;
        juce::SmoothedValue<float>& ramp;
        DragFadeRamp& fade;
        Biquad (&filters)[2];
        std::atomic<float>& published;
    };
}
