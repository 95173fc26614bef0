#include "processor/RuzaRezeProcessor.h"
#include "processor/VectorMath.h"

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

    // The block runs in chunks, each mode over a whole chunk before the next:
    // a mode's sample depends only on that mode's earlier samples and on the
    // current sample from the mode before, so the order of the arithmetic is
    // the same as sample by sample, and the shapers' transcendentals of a chunk
    // go to the vector maths in one call.
    constexpr int chunkLength = 128;

    struct Chunk
    {
        int start;          // index of the first sample in the block
        int n;
        float level[chunkLength];
        float t[chunkLength];
    };

    template <int mode>
    float glide (const float (&from)[CharacterModes::count], const float (&to)[CharacterModes::count], float t) noexcept
    {
        return from[mode] + (to[mode] - from[mode]) * t;
    }

    // One mode mixed in by its amount and the switch level, then its make-up.
    template <int mode>
    float mixMode (const CharacterBlock& b, float x, float y, float level, float t) noexcept
    {
        const float makeup = glide<mode> (b.prevMakeup, b.makeup, t);
        return (x + (y - x) * b.amount[mode] * level) * ((makeup - 1.0f) * level + 1.0f);
    }

    void glueChunk (const CharacterBlock& b, const Chunk& k, GlueChannel& g, float* x) noexcept
    {
        float shaperIn[chunkLength];
        double argument[chunkLength];
        double log1pTerm[chunkLength];

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::glue> (b.prevDrive, b.drive, k.t[j]);
            shaperIn[j] = drive * g.preShelfState.process (g.preShelf, x[j]);
            argument[j] = 1.5 * (double) shaperIn[j];
        }

        vecmath::log1pExpMinusTwoAbs (argument, log1pTerm, k.n);

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::glue> (b.prevDrive, b.drive, k.t[j]);
            const float v = g.shaper.process (shaperIn[j], log1pTerm[j]) / drive;
            const float w = g.postShelfState.process (g.postShelf, v);
            const float y = g.lowPeakState.process (g.lowPeak, w);
            x[j] = mixMode<CharacterModes::glue> (b, x[j], y, k.level[j], k.t[j]);
        }
    }

    // Smear feeds its own output back, so it cannot batch across samples; its
    // two channels share one vector instead.
    void smearChunk (const CharacterBlock& b, const Chunk& k, SmearChannel* s, float* const* x, int channels) noexcept
    {
        float argument[4] {};
        float shaped[4] {};

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::smear> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < channels; ++c)
            {
                s[c].smoothedFeedback = s[c].coefficient * s[c].smoothedFeedback
                                        + (1.0f - s[c].coefficient) * s[c].previousOutput;
                argument[c] = (s[c].smoothedFeedback * 0.29f + x[c][j]) * drive * 1.5f;
            }

            vecmath::tanhFour (argument, shaped);

            for (int c = 0; c < channels; ++c)
            {
                const float y = shaped[c] * 0.6666667f / drive;
                s[c].previousOutput = y;
                x[c][j] = mixMode<CharacterModes::smear> (b, x[c][j], y, k.level[j], k.t[j]);
            }
        }
    }

    void pushChunk (const CharacterBlock& b, const Chunk& k, PushChannel& p, float* x) noexcept
    {
        float shaperIn[chunkLength];
        float biasArgument[chunkLength];
        double argument[chunkLength];
        double log1pTerm[chunkLength];

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::push> (b.prevDrive, b.drive, k.t[j]);
            const float level = std::abs (x[j]);
            const float r = level > p.envelope ? p.attack : p.release;
            p.envelope = level + (p.envelope - level) * r;

            // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
            const float bias = p.envelope * 0.5f;
            shaperIn[j] = (x[j] + bias) * drive;
            argument[j] = 1.5 * (double) shaperIn[j];
            biasArgument[j] = drive * bias * 1.5f;
        }

        vecmath::log1pExpMinusTwoAbs (argument, log1pTerm, k.n);
        vecmath::tanh (biasArgument, biasArgument, k.n);

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::push> (b.prevDrive, b.drive, k.t[j]);
            const float h = (p.shaper.process (shaperIn[j], log1pTerm[j]) - biasArgument[j] * 0.6666667f) / drive - x[j];
            const float y = x[j] + (float) p.dcHighPass.process ((double) h);
            x[j] = mixMode<CharacterModes::push> (b, x[j], y, k.level[j], k.t[j]);
        }
    }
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

    bool runs[CharacterModes::count];

    for (int k = 0; k < CharacterModes::count; ++k)
    {
        b.drive[k] = b.amount[k] * 1.5f + 1.0f;
        b.makeup[k] = std::pow (10.0f, characterMakeupDb (k, b.amount) / 20.0f);
        b.prevDrive[k] = characterPrevDrive[k];
        b.prevMakeup[k] = characterPrevMakeup[k];
        runs[k] = b.amount[k] > 0.001f;
    }

    b.startLevel = characterOnLevel;
    b.levelStep = 1.0f / ((float) oversampledRate * 0.02f);
    b.blockStep = 1.0f / (float) std::max (n, 1);

    // The level moves monotonically towards the switch position and stays
    // there; it is the same for every channel.
    const float lowest = std::min (b.startLevel, b.on);
    const float highest = std::max (b.startLevel, b.on);
    const float levelStep = b.on > b.startLevel ? b.levelStep : -b.levelStep;
    float level = characterOnLevel;
    float* x[2] { nullptr, nullptr };

    for (int c = 0; c < channels; ++c)
        x[c] = buffer.getWritePointer (c);

    Chunk chunk;

    for (chunk.start = 0; chunk.start < n; chunk.start += chunk.n)
    {
        chunk.n = std::min (chunkLength, n - chunk.start);

        for (int j = 0; j < chunk.n; ++j)
        {
            level = std::clamp (level + levelStep, lowest, highest);
            chunk.level[j] = level;
            chunk.t[j] = (float) (chunk.start + j + 1) * b.blockStep;
        }

        float* const xc[2] { x[0] + chunk.start, channels > 1 ? x[1] + chunk.start : nullptr };

        if (runs[CharacterModes::glue])
            for (int c = 0; c < channels; ++c)
                glueChunk (b, chunk, glueChannels[c], xc[c]);

        if (runs[CharacterModes::smear])
            smearChunk (b, chunk, smearChannels, xc, channels);

        for (int c = 0; c < channels; ++c)
        {
            if (runs[CharacterModes::push])
                pushChunk (b, chunk, pushChannels[c], xc[c]);

            for (int j = 0; j < chunk.n; ++j)
                xc[c][j] = characterDcBlocker.process (c, xc[c][j]);
        }
    }

    characterOnLevel = level;

    for (int k = 0; k < CharacterModes::count; ++k)
    {
        characterPrevDrive[k] = b.drive[k];
        characterPrevMakeup[k] = b.makeup[k];
    }
}
