#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/Biquad.h"
#include "processor/Decibels.h"
#include "processor/StagePaths.h"

// What the FET and the opto stage share: the high-passed key (own input or
// sidechain), the four stereo modes, detector listen, the bypass ramp, the drag
// fade and the published gain reduction. A stage brings its detectors as a
// small policy object:
//   float key (float x)                 key sample from a source sample
//   float listenTerm (float t, float l) listen sample's share of the output
//   DetectorResult linked (float level)          one step, for a slice without channels
//   void detect (int detector, bool linked, const float* level, float* gain,
//                float* reductionDb, int n)       n steps of detector 0 (linked
//                or mid) or 1 (side); gain as the mode applies it
//   float compressLinked (float x, float gain)   linked mode, before the wet share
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
        // sample by sample, in the same order within its own recursion.
        template <int Mode, int NumChannels, class Stage>
        float runDetected (float* const* x, const float* const* source, int n, Stage& stage) noexcept
        {
            auto dragFade = fade;
            auto wetRamp = ramp;
            const float length = (float) dragFade.length;
            Biquad filter0 = filters[0], filter1 = filters[1];
            float blockMin = 0.0f;
            float t[chunkLength], level0[chunkLength], level1[chunkLength];
            float gain0[chunkLength], gain1[chunkLength], reduction[chunkLength];

            const auto lowest = [&blockMin, &reduction] (int m) {
                for (int i = 0; i < m; ++i)
                    blockMin = std::min (blockMin, reduction[i]);
            };

            for (int start = 0; start < n; start += chunkLength)
            {
                const int m = std::min (chunkLength, n - start);

                for (int i = 0; i < m; ++i)
                {
                    dragFade.step();
                    t[i] = (float) dragFade.position / length;

                    float k0 = stage.key (source[0][start + i]);
                    float k1 = NumChannels == 2 ? stage.key (source[1][start + i]) : 0.0f;

                    if constexpr (Mode != leftRight)
                    {
                        const float mid = (k0 + k1) * 0.5f;
                        const float side = (k0 - k1) * 0.5f;
                        k0 = mid;
                        k1 = side;
                    }

                    const float y0 = (float) filter0.process ((double) k0);
                    const float y1 = NumChannels == 2 ? (float) filter1.process ((double) k1) : 0.0f;

                    if constexpr (Mode == leftRight)
                    {
                        level0[i] = NumChannels == 2 ? std::max (std::abs (y0), std::abs (y1)) : std::abs (y0);
                    }
                    else
                    {
                        level0[i] = std::abs (y0);
                        level1[i] = std::abs (y1);
                    }
                }

                if constexpr (Mode == leftRight)
                {
                    stage.detect (0, true, level0, gain0, reduction, m);
                    lowest (m);
                }
                else
                {
                    if constexpr (Mode != sideOnly)
                    {
                        stage.detect (0, false, level0, gain0, reduction, m);
                        lowest (m);
                    }
                    else
                    {
                        stage.holdMid();
                    }

                    if constexpr (Mode != midOnly)
                    {
                        stage.detect (1, false, level1, gain1, reduction, m);
                        lowest (m);
                    }
                    else
                    {
                        stage.holdSide();
                    }
                }

                for (int i = 0; i < m; ++i)
                {
                    const float h = wetRamp.getNextValue() * t[i];

                    if constexpr (Mode == leftRight)
                    {
                        for (int c = 0; c < NumChannels; ++c)
                        {
                            float& v = x[c][start + i];
                            v = stage.compressLinked (v, gain0[i]) * h + (1.0f - h) * v;
                        }
                    }
                    else
                    {
                        const float gMid = Mode != sideOnly ? gain0[i] : 1.0f;
                        const float gSide = Mode != midOnly ? gain1[i] : 1.0f;
                        const float left = x[0][start + i];
                        const float right = x[1][start + i];
                        const float mid = (left + right) * 0.5f * gMid;
                        const float side = (left - right) * 0.5f * gSide;
                        x[0][start + i] = (mid + side) * h + (1.0f - h) * left;
                        x[1][start + i] = (mid - side) * h + (1.0f - h) * right;
                    }
                }
            }

            filters[0] = filter0;
            filters[1] = filter1;
            ramp = wetRamp;
            fade = dragFade;
            return blockMin;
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
