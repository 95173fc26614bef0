#include "processor/RuzaRezeProcessor.h"
#include "processor/VectorMath.h"

#include <algorithm>
#include <cmath>

void prepareGlueChannel (GlueChannel& glue, double rate) noexcept
{
    const float Rf = (float) rate;
    designHighShelf (glue.preShelf, 2.0f, 4000.0f, rate);
    designHighShelf (glue.postShelf, 0.5f, 4000.0f, rate);

    const float g = std::pow (10.0f, 0.075f);
    const float w = 314.15927f / Rf;
    const float s = std::sin (w);
    const float k = std::cos (w);
    const float l = s / g + 1.0f;
    glue.lowPeak.b0 = (s * g + 1.0f) / l;
    glue.lowPeak.b1 = -2.0f * k / l;
    glue.lowPeak.b2 = (1.0f - s * g) / l;
    glue.lowPeak.a1 = -2.0f * k / l;
    glue.lowPeak.a2 = (1.0f - s / g) / l;
    glue.preShelfState = {};
    glue.postShelfState = {};
    glue.lowPeakState = {};
    glue.shaper = {};
}

void prepareSmearChannel (SmearChannel& smear, double rate) noexcept
{
    smear.coefficient = std::exp (-1256.6371f / (float) rate);
    smear.previousOutput = 0.0f;
    smear.smoothedFeedback = 0.0f;
}

void preparePushChannel (PushChannel& push, double rate) noexcept
{
    const float Rf = (float) rate;
    push.attack = std::exp (-1.0f / (Rf * 0.002f));
    push.release = std::exp (-1.0f / (Rf * 0.05f));
    push.envelope = 0.0f;
    push.dcHighPass.designHighPass (25.0f, rate, 0.7071067811865476);
    push.dcHighPass.clearState();
    push.shaper = {};
}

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

    // The chunk functions run both channels in one loop, so that their
    // recursions overlap, and keep every state in locals for the chunk.
    template <int C>
    void glueChunk (const CharacterBlock& b, const Chunk& k, GlueChannel* g, float* const* x) noexcept
    {
        float shaperIn[2][chunkLength];
        double argument[2 * chunkLength];
        double log1pTerm[2 * chunkLength];
        DirectFormIState pre[2], post[2];
        WideDirectFormIState low[2];
        AdaaTanh shaper[2];

        for (int c = 0; c < C; ++c)
        {
            pre[c] = g[c].preShelfState;
            post[c] = g[c].postShelfState;
            low[c] = g[c].lowPeakState;
            shaper[c] = g[c].shaper;
        }

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::glue> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < C; ++c)
            {
                shaperIn[c][j] = drive * pre[c].process (g[c].preShelf, x[c][j]);
                argument[c * chunkLength + j] = 1.5 * (double) shaperIn[c][j];
            }
        }

        for (int c = 0; c < C; ++c)
            vecmath::log1pExpMinusTwoAbs (argument + c * chunkLength, log1pTerm + c * chunkLength, k.n);

        for (int c = 0; c < C; ++c)
            shaper[c].processChunk (shaperIn[c], log1pTerm + c * chunkLength, shaperIn[c], k.n);

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::glue> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < C; ++c)
            {
                const float v = shaperIn[c][j] / drive;
                const float w = post[c].process (g[c].postShelf, v);
                const float y = low[c].process (g[c].lowPeak, w);
                x[c][j] = mixMode<CharacterModes::glue> (b, x[c][j], y, k.level[j], k.t[j]);
            }
        }

        for (int c = 0; c < C; ++c)
        {
            g[c].preShelfState = pre[c];
            g[c].postShelfState = post[c];
            g[c].lowPeakState = low[c];
            g[c].shaper = shaper[c];
        }
    }

    // Smear feeds its own output back, so it cannot batch across samples.
    template <int C>
    void smearChunk (const CharacterBlock& b, const Chunk& k, SmearChannel* s, float* const* x) noexcept
    {
        float feedback[2], previous[2], coefficient[2];

        for (int c = 0; c < C; ++c)
        {
            feedback[c] = s[c].smoothedFeedback;
            previous[c] = s[c].previousOutput;
            coefficient[c] = s[c].coefficient;
        }

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::smear> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < C; ++c)
            {
                feedback[c] = coefficient[c] * feedback[c] + (1.0f - coefficient[c]) * previous[c];
                const float argument = (feedback[c] * 0.29f + x[c][j]) * drive * 1.5f;
                const float y = vecmath::tanhOfFloat (argument) * 0.6666667f / drive;
                previous[c] = y;
                x[c][j] = mixMode<CharacterModes::smear> (b, x[c][j], y, k.level[j], k.t[j]);
            }
        }

        for (int c = 0; c < C; ++c)
        {
            s[c].smoothedFeedback = feedback[c];
            s[c].previousOutput = previous[c];
        }
    }

    template <int C>
    void pushChunk (const CharacterBlock& b, const Chunk& k, PushChannel* p, float* const* x) noexcept
    {
        float shaperIn[2][chunkLength];
        float biasArgument[2 * chunkLength];
        double argument[2 * chunkLength];
        double log1pTerm[2 * chunkLength];
        float envelope[2];
        Biquad highPass[2];
        AdaaTanh shaper[2];

        for (int c = 0; c < C; ++c)
        {
            envelope[c] = p[c].envelope;
            highPass[c] = p[c].dcHighPass;
            shaper[c] = p[c].shaper;
        }

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::push> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < C; ++c)
            {
                const float level = std::abs (x[c][j]);
                const float r = level > envelope[c] ? p[c].attack : p[c].release;
                envelope[c] = level + (envelope[c] - level) * r;

                // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
                const float bias = envelope[c] * 0.5f;
                shaperIn[c][j] = (x[c][j] + bias) * drive;
                argument[c * chunkLength + j] = 1.5 * (double) shaperIn[c][j];
                biasArgument[c * chunkLength + j] = drive * bias * 1.5f;
            }
        }

        for (int c = 0; c < C; ++c)
        {
            vecmath::log1pExpMinusTwoAbs (argument + c * chunkLength, log1pTerm + c * chunkLength, k.n);
            vecmath::tanh (biasArgument + c * chunkLength, biasArgument + c * chunkLength, k.n);
        }

        for (int c = 0; c < C; ++c)
            shaper[c].processChunk (shaperIn[c], log1pTerm + c * chunkLength, shaperIn[c], k.n);

        for (int j = 0; j < k.n; ++j)
        {
            const float drive = glide<CharacterModes::push> (b.prevDrive, b.drive, k.t[j]);

            for (int c = 0; c < C; ++c)
            {
                const float shaped = shaperIn[c][j];
                const float h = (shaped - biasArgument[c * chunkLength + j] * 0.6666667f) / drive - x[c][j];
                const float y = x[c][j] + (float) highPass[c].process ((double) h);
                x[c][j] = mixMode<CharacterModes::push> (b, x[c][j], y, k.level[j], k.t[j]);
            }
        }

        for (int c = 0; c < C; ++c)
        {
            p[c].envelope = envelope[c];
            p[c].dcHighPass = highPass[c];
            p[c].shaper = shaper[c];
        }
    }

    template <int C>
    void dcChunk (const Chunk& k, DcBlocker& dc, float* const* x) noexcept
    {
        DcBlocker local = dc;

        for (int j = 0; j < k.n; ++j)
            for (int c = 0; c < C; ++c)
                x[c][j] = local.process (c, x[c][j]);

        dc = local;
    }

    struct CharacterStates
    {
        GlueChannel* glue;
        SmearChannel* smear;
        PushChannel* push;
        DcBlocker& dc;
    };

    template <int C>
    void runChunk (const CharacterBlock& b, const Chunk& k, const bool (&runs)[CharacterModes::count],
                   CharacterStates s, float* const* x) noexcept
    {
        if (runs[CharacterModes::glue])
            glueChunk<C> (b, k, s.glue, x);

        if (runs[CharacterModes::smear])
            smearChunk<C> (b, k, s.smear, x);

        if (runs[CharacterModes::push])
            pushChunk<C> (b, k, s.push, x);

        dcChunk<C> (k, s.dc, x);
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
        const CharacterStates states { glueChannels, smearChannels, pushChannels, characterDcBlocker };

        if (channels == 2)
            runChunk<2> (b, chunk, runs, states, xc);
        else if (channels == 1)
            runChunk<1> (b, chunk, runs, states, xc);
    }

    characterOnLevel = level;

    // An overflow inside the block must not stay in the feedback paths.
    for (int c = 0; c < channels; ++c)
    {
        glueChannels[c].resetIfNonFinite();
        smearChannels[c].resetIfNonFinite();
        pushChannels[c].resetIfNonFinite();
    }

    characterDcBlocker.clearMemoriesIfNonFinite();

    for (int k = 0; k < CharacterModes::count; ++k)
    {
        characterPrevDrive[k] = b.drive[k];
        characterPrevMakeup[k] = b.makeup[k];
    }
}
