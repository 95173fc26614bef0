#include "processor/RuzaRezeProcessor.h"

#include <algorithm>
#include <cmath>

float characterAmount (float rawValue) noexcept
{
    return std::isfinite (rawValue) ? rawValue / 100.0f : 0.0f;
}

float characterMakeupDb (int mode, const float (&amounts)[CharacterModes::count]) noexcept
{
    const float a = amounts[mode];

    // The index stays inside the row whatever the amount.
    const float c = std::isfinite (a) ? std::clamp (a, 0.0f, 1.0f) * 4.0f : 0.0f;
    const int i = std::clamp ((int) c, 0, 3);
    const float* row = characterMakeupTableDb[mode];
    const float tableDb = row[i] + (row[i + 1] - row[i]) * (c - (float) i);

    return tableDb / ((amounts[0] + amounts[1] + amounts[2] - a) * 0.175f + 1.0f);
}

namespace
{
    // Values that hold for one block, shared by both channels.
    struct CharacterBlock
    {
        float amount[CharacterModes::count];
        float drive[CharacterModes::count];
        float makeup[CharacterModes::count];
        float prevDrive[CharacterModes::count];
        float prevMakeup[CharacterModes::count];
        float startLevel;
        float on;
        float levelStep;
        float blockStep;   // 1 / M: the glide of drive and make-up
    };

    struct CharacterChannel
    {
        GlueChannel& glue;
        SmearChannel& smear;
        PushChannel& push;
    };

    float glueSample (GlueChannel& g, float x, float drive) noexcept
    {
        const float u = g.preShelfState.process (g.preShelf, x);
        const float v = g.shaper.process (drive * u) / drive;
        const float w = g.postShelfState.process (g.postShelf, v);
        return g.lowPeakState.process (g.lowPeak, w);
    }

    float smearSample (SmearChannel& s, float x, float drive) noexcept
    {
        s.smoothedFeedback = s.coefficient * s.smoothedFeedback + (1.0f - s.coefficient) * s.previousOutput;
        const float y = std::tanh ((s.smoothedFeedback * 0.29f + x) * drive * 1.5f) * 0.6666667f / drive;
        s.previousOutput = y;
        return y;
    }

    float pushSample (PushChannel& p, float x, float drive) noexcept
    {
        const float level = std::abs (x);
        const float k = level > p.envelope ? p.attack : p.release;
        p.envelope = level + (p.envelope - level) * k;

        // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
        const float b = p.envelope * 0.5f;
        const float h = (p.shaper.process ((x + b) * drive) - std::tanh (drive * b * 1.5f) * 0.6666667f) / drive - x;
        return x + (float) p.dcHighPass.process ((double) h);
    }

    // One mode mixed in by its amount and the switch level, then its make-up.
    template <int mode, typename ModeFunction>
    float applyMode (const CharacterBlock& b, float x, float level, float t, ModeFunction&& modeSample) noexcept
    {
        const float drive = b.prevDrive[mode] + (b.drive[mode] - b.prevDrive[mode]) * t;
        const float makeup = b.prevMakeup[mode] + (b.makeup[mode] - b.prevMakeup[mode]) * t;
        const float y = modeSample (x, drive);
        return (x + (y - x) * b.amount[mode] * level) * ((makeup - 1.0f) * level + 1.0f);
    }

    // Which modes run is fixed for the block, so it is a template argument.
    // Returns the switch level reached.
    template <bool glue, bool smear, bool push>
    float runCharacterChannel (const CharacterBlock& b, CharacterChannel ch, DcBlocker& dc, int channel,
                               float* x, int n) noexcept
    {
        // The level moves monotonically towards the switch position and stays there.
        const float lowest = std::min (b.startLevel, b.on);
        const float highest = std::max (b.startLevel, b.on);
        const float levelStep = b.on > b.startLevel ? b.levelStep : -b.levelStep;
        float level = b.startLevel;

        for (int j = 0; j < n; ++j)
        {
            level = std::clamp (level + levelStep, lowest, highest);
            const float t = (float) (j + 1) * b.blockStep;
            float v = x[j];

            if constexpr (glue)
                v = applyMode<CharacterModes::glue> (b, v, level, t, [&ch] (float in, float drive)
                                                     { return glueSample (ch.glue, in, drive); });

            if constexpr (smear)
                v = applyMode<CharacterModes::smear> (b, v, level, t, [&ch] (float in, float drive)
                                                      { return smearSample (ch.smear, in, drive); });

            if constexpr (push)
                v = applyMode<CharacterModes::push> (b, v, level, t, [&ch] (float in, float drive)
                                                     { return pushSample (ch.push, in, drive); });

            x[j] = dc.process (channel, v);
        }

        return level;
    }

    using CharacterChannelRunner = float (*) (const CharacterBlock&, CharacterChannel, DcBlocker&, int, float*, int);

    // Indexed by glue | smear << 1 | push << 2.
    constexpr CharacterChannelRunner characterRunners[8] {
        runCharacterChannel<false, false, false>, runCharacterChannel<true, false, false>,
        runCharacterChannel<false, true, false>,  runCharacterChannel<true, true, false>,
        runCharacterChannel<false, false, true>,  runCharacterChannel<true, false, true>,
        runCharacterChannel<false, true, true>,   runCharacterChannel<true, true, true>,
    };
}

void RuzaRezeProcessor::processCharacter (juce::AudioBuffer<float>& buffer)
{
    CharacterBlock b;
    b.amount[CharacterModes::glue] = characterAmount (param (Param::fyxGlue));
    b.amount[CharacterModes::smear] = characterAmount (param (Param::fyxSmear));
    b.amount[CharacterModes::push] = characterAmount (param (Param::fyxPush));
    b.on = isOn (Param::fyxOn) ? 1.0f : 0.0f;

    if (characterOnLevel <= 0.0f && b.on <= 0.0f)
        return;

    // With nothing dialled in the stage is transparent, and a later amount starts without a fade.
    if (b.amount[0] < 0.001f && b.amount[1] < 0.001f && b.amount[2] < 0.001f)
    {
        characterOnLevel = b.on;
        return;
    }

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);

    int runner = 0;

    for (int k = 0; k < CharacterModes::count; ++k)
    {
        b.drive[k] = b.amount[k] * 1.5f + 1.0f;
        b.makeup[k] = std::pow (10.0f, characterMakeupDb (k, b.amount) / 20.0f);
        b.prevDrive[k] = characterPrevDrive[k];
        b.prevMakeup[k] = characterPrevMakeup[k];

        if (b.amount[k] > 0.001f)
            runner |= 1 << k;
    }

    b.startLevel = characterOnLevel;
    b.levelStep = 1.0f / ((float) oversampledRate * 0.02f);
    b.blockStep = 1.0f / (float) std::max (n, 1);

    float level = characterOnLevel;

    for (int c = 0; c < channels; ++c)
        level = characterRunners[runner] (b, { glueChannels[c], smearChannels[c], pushChannels[c] },
                                          characterDcBlocker, c, buffer.getWritePointer (c), n);

    characterOnLevel = level;

    for (int k = 0; k < CharacterModes::count; ++k)
    {
        characterPrevDrive[k] = b.drive[k];
        characterPrevMakeup[k] = b.makeup[k];
    }
}
