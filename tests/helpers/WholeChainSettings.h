#pragma once

#include <cmath>
#include <cstdint>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/TestHelpers.h"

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

        struct Setting
        {
            const char* id;
            float value;
        };

        const Setting settings[] {
            { ParamIds::satBypass, 0.0f },
            { ParamIds::fetBypass, 0.0f },
            { ParamIds::optoBypass, 0.0f },
            { ParamIds::preWidthBypass, 0.0f },
            { ParamIds::postWidthBypass, 0.0f },
            { ParamIds::drive, 40.0f },
            { ParamIds::fetInput, 6.0f },
            { ParamIds::fetScExt, 1.0f },
            { ParamIds::optoPeak, 50.0f },
            { ParamIds::width, 30.0f },
            { ParamIds::finalWidth, -20.0f },
            { ParamIds::preWidthHpf, 120.0f },
            { ParamIds::postWidthHpf, 150.0f },
            { ParamIds::fyxGlue, 40.0f },
            { ParamIds::fyxSmear, 30.0f },
            { ParamIds::fyxPush, 50.0f },
            { ParamIds::mix, 80.0f },
            { ParamIds::volMatch, 1.0f },
            { ParamIds::limitOn, 1.0f },
            { ParamIds::limitCeil, -1.0f },
        };

        for (const auto& setting : settings)
            setParameter (proc.apvts, setting.id, setting.value);

        setParameter (proc.apvts, ParamIds::osRender, fourTimes ? 1.0f : 0.0f);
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
                buffer.setSample (ch, i,
                                  swell
                                      * (0.5f * lcg.next()
                                         + 0.6f * std::sin (6.2831853f * (110.0f + 57.0f * (float) ch) * t)));

            for (int ch = 2; ch < 4; ++ch)
                buffer.setSample (ch, i, pulse * lcg.next());
        }
    }
}
