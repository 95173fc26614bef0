#pragma once

#include <cmath>
#include <cstdint>

#include "processor/RuzaRezeProcessor.h"
#include "tests/TestHelpers.h"

// The one setting of every parameter shared by the whole-chain benchmark and
// the whole-chain reference render: every stage engaged, the external key on.
namespace wholechain
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    inline void engageEveryStage (RuzaRezeProcessor& proc, bool fourTimes)
    {
        using testhelpers::setParameter;
        testhelpers::setLayout (proc, 2, 2);

        for (const char* id : { "SAT_BYPASS", "FET_BYPASS", "OPTO_BYPASS", "PRE_WIDTH_BYPASS", "POST_WIDTH_BYPASS" })
            setParameter (proc.apvts, id, 0.0f);

        setParameter (proc.apvts, "DRIVE", 40.0f);
        setParameter (proc.apvts, "FET_INPUT", 6.0f);
        setParameter (proc.apvts, "FET_SC_EXT", 1.0f);
        setParameter (proc.apvts, "OPTO_PEAK", 50.0f);
        setParameter (proc.apvts, "WIDTH", 30.0f);
        setParameter (proc.apvts, "FINAL_WIDTH", -20.0f);
        setParameter (proc.apvts, "PRE_WIDTH_HPF", 120.0f);
        setParameter (proc.apvts, "POST_WIDTH_HPF", 150.0f);
        setParameter (proc.apvts, "FYX_GLUE", 40.0f);
        setParameter (proc.apvts, "FYX_SMEAR", 30.0f);
        setParameter (proc.apvts, "FYX_PUSH", 50.0f);
        setParameter (proc.apvts, "MIX", 80.0f);
        setParameter (proc.apvts, "VOL_MATCH", 1.0f);
        setParameter (proc.apvts, "LIMIT_ON", 1.0f);
        setParameter (proc.apvts, "LIMIT_CEIL", -1.0f);
        setParameter (proc.apvts, "OS_RENDER", fourTimes ? 1.0f : 0.0f);
    }

    // Repeatable on any machine: a 32-bit LCG, no library distribution.
    struct Lcg
    {
        std::uint32_t s;
        float next() noexcept
        {
            s = s * 1664525u + 1013904223u;
            return (float) (s >> 8) * (1.0f / 8388608.0f) - 1.0f;   // [-1, 1)
        }
    };

    // Four channels (main left, right, sidechain left, right) of block b:
    // noise and a low tone on the main bus, swelling over a few blocks so the
    // compressors and the limiter move; a pulsing key on the sidechain.
    inline void fillBlock (juce::AudioBuffer<float>& buffer, int b, Lcg& lcg)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int n = b * buffer.getNumSamples() + i;
            const float t = (float) n / (float) rate;
            const float swell = 0.7f + 0.6f * std::sin (6.2831853f * 3.0f * t);
            const float pulse = (n / 1200) % 3 == 0 ? 0.8f : 0.1f;

            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, swell * (0.5f * lcg.next() + 0.6f * std::sin (6.2831853f * (110.0f + 57.0f * (float) ch) * t)));

            for (int ch = 2; ch < 4; ++ch)
                buffer.setSample (ch, i, pulse * lcg.next());
        }
    }
}
