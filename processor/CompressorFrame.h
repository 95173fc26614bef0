#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "processor/RuzaRezeProcessor.h"
#include "processor/Decibels.h"
#include "processor/StagePaths.h"

// What the FET and the opto stage share: the high-passed key (own input or
// sidechain), the four stereo modes, detector listen, the bypass ramp, the drag
// fade and the published gain reduction. A stage brings its detectors as a
// small policy object:
//   float key (float x)                 key sample from a source sample
//   float listenTerm (float t, float l) listen sample's share of the output
//   DetectorResult linked/mid/side (float level)
//   float compressLinked (float x, float gain)   linked mode, before the wet share
//   void holdMid(), holdSide()          the half a one-sided mode leaves alone
//   void finishBlock()                  end of call: states that overflowed start afresh
// The sample loop is instantiated per stereo mode, channel count and listen
// state, so none of them costs a branch per sample.
namespace compressor
{
    constexpr double keyFilterQ = 0.7071067811865476;

    enum StereoMode { leftRight = 0, midSide = 1, midOnly = 2, sideOnly = 3 };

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
        bool externalKey;     // the switch; honoured only when the sidechain has channels
        float stereoMode;     // raw list value
        float keyHighPassHz;
    };

    struct DetectorResult
    {
        float gain;           // linear, applied to the compressed half
        float reductionDb;    // what the meter may show
    };

    class Frame
    {
    public:
        Frame (const Settings& s, juce::SmoothedValue<float>& bypassRamp, DragFadeRamp& dragFade,
               Biquad (&keyFilters)[2], std::atomic<float>& publishedDb) noexcept
            : settings (s), ramp (bypassRamp), fade (dragFade), filters (keyFilters), published (publishedDb)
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
                blockMin = dispatch<true> (numChannels, mode, x, source, n, stage);
            else
                blockMin = dispatch<false> (numChannels, mode, x, source, n, stage);

            stage.finishBlock();

            for (auto& f : filters)
                f.clearStateIfNonFinite();

            published.exchange (std::isfinite (blockMin) ? blockMin : 0.0f);
        }

    private:
        template <bool Listen, class Stage>
        float dispatch (int numChannels, int mode, float* const* x, const float* const* source, int n, Stage& stage) noexcept
        {
            if (numChannels == 1)
                return runSamples<leftRight, 1, Listen> (x, source, n, stage);

            switch (mode)
            {
                case midSide:  return runSamples<midSide, 2, Listen> (x, source, n, stage);
                case midOnly:  return runSamples<midOnly, 2, Listen> (x, source, n, stage);
                case sideOnly: return runSamples<sideOnly, 2, Listen> (x, source, n, stage);
                default:       return runSamples<leftRight, 2, Listen> (x, source, n, stage);
            }
        }

        template <int Mode, int NumChannels, bool Listen, class Stage>
        float runSamples (float* const* x, const float* const* source, int n, Stage& stage) noexcept
        {
            auto dragFade = fade;   // a local copy the compiler can keep in registers
            const float length = (float) dragFade.length;
            float blockMin = 0.0f;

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

                if constexpr (Listen)
                {
                    // Mid/side keys are turned back into left/right; a one-sided mode plays its half on both.
                    const float l0 = Mode == midSide ? y0 + y1 : (Mode == sideOnly ? y1 : y0);
                    const float l1 = Mode == midSide ? y0 - y1 : (Mode == midOnly ? y0 : y1);

                    x[0][i] = (1.0f - t) * x[0][i] + stage.listenTerm (t, l0);

                    if constexpr (NumChannels == 2)
                        x[1][i] = (1.0f - t) * x[1][i] + stage.listenTerm (t, l1);

                    ramp.getNextValue();
                }
                else if constexpr (Mode == leftRight)
                {
                    const float level = NumChannels == 2 ? std::max (std::abs (y0), std::abs (y1)) : std::abs (y0);
                    const auto r = stage.linked (level);
                    blockMin = std::min (blockMin, r.reductionDb);

                    const float h = ramp.getNextValue() * t;

                    for (int c = 0; c < NumChannels; ++c)
                        x[c][i] = stage.compressLinked (x[c][i], r.gain) * h + (1.0f - h) * x[c][i];
                }
                else
                {
                    float gMid = 1.0f, gSide = 1.0f;

                    if constexpr (Mode != sideOnly)
                    {
                        const auto r = stage.mid (std::abs (y0));
                        blockMin = std::min (blockMin, r.reductionDb);
                        gMid = r.gain;
                    }
                    else
                    {
                        stage.holdMid();
                    }

                    if constexpr (Mode != midOnly)
                    {
                        const auto r = stage.side (std::abs (y1));
                        blockMin = std::min (blockMin, r.reductionDb);
                        gSide = r.gain;
                    }
                    else
                    {
                        stage.holdSide();
                    }

                    const float h = ramp.getNextValue() * t;
                    const float left = x[0][i];
                    const float right = x[1][i];
                    const float mid = (left + right) * 0.5f * gMid;
                    const float side = (left - right) * 0.5f * gSide;
                    x[0][i] = (mid + side) * h + (1.0f - h) * left;
                    x[1][i] = (mid - side) * h + (1.0f - h) * right;
                }
            }

            fade = dragFade;
            return blockMin;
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
