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

float characterAmount (float rawValue) noexcept { return std::isfinite (rawValue) ? rawValue / 100.0f : 0.0f; }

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
        int start;   // index of the first sample in the block
        int n;
        float level[chunkLength];
        float t[chunkLength];
    };

    template <int mode>
    float glide (const float (&from)[CharacterModes::count], const float (&to)[CharacterModes::count], float t) noexcept
    {
        return from[mode] + (to[mode] - from[mode]) * t;
    }

    // A mode's drive and its make-up factor ((make-up - 1) x level + 1) at each
    // sample of a chunk; the same for both channels.
    struct ModeGlide
    {
        float drive[chunkLength];
        float makeupFactor[chunkLength];

        template <int mode>
        void fill (const CharacterBlock& b, const Chunk& k) noexcept
        {
            for (int j = 0; j < k.n; ++j)
            {
                drive[j] = glide<mode> (b.prevDrive, b.drive, k.t[j]);
                const float makeup = glide<mode> (b.prevMakeup, b.makeup, k.t[j]);
                makeupFactor[j] = (makeup - 1.0f) * k.level[j] + 1.0f;
            }
        }
    };

    // One mode mixed in by its amount and the switch level, then its make-up.
    float mixMode (float x, float y, float amount, float level, float makeupFactor) noexcept
    {
        return (x + (y - x) * amount * level) * makeupFactor;
    }

    struct CharacterStates
    {
        GlueChannel* glue;
        SmearChannel* smear;
        PushChannel* push;
        DcBlocker& dc;
    };

    // One chunk of every running mode, both channels in each loop so that
    // their recursions overlap, every state in locals. The shapers' inputs of
    // Glue and Push are gathered first and their transcendentals and
    // quotients taken for the chunk at once; the rest runs in sample order:
    // Glue's filters; Smear's feedback and Push's envelope (Smear's chain of
    // tanh and divisions is the longest wait, so it shares its loop with
    // little); Push's output and the DC blocker.
    template <int C, bool glue, bool smear, bool push>
    void runChunk (const CharacterBlock& b, const Chunk& k, CharacterStates s, float* const* x) noexcept
    {
        ModeGlide glueGlide, smearGlide, pushGlide;
        float glueShaped[2][chunkLength], pushShaped[2][chunkLength];
        float biasShaped[2 * chunkLength];
        double argument[2 * chunkLength], log1pTerm[2 * chunkLength];

        DirectFormIState pre[2], post[2];
        WideDirectFormIState low[2];
        float feedback[2], previous[2], envelope[2];
        Biquad highPass[2];
        DcBlocker dc = s.dc;

        for (int c = 0; c < C; ++c)
        {
            pre[c] = s.glue[c].preShelfState;
            post[c] = s.glue[c].postShelfState;
            low[c] = s.glue[c].lowPeakState;
            feedback[c] = s.smear[c].smoothedFeedback;
            previous[c] = s.smear[c].previousOutput;
            envelope[c] = s.push[c].envelope;
            highPass[c] = s.push[c].dcHighPass;
        }

        if constexpr (glue)
        {
            glueGlide.fill<CharacterModes::glue> (b, k);

            for (int j = 0; j < k.n; ++j)
                for (int c = 0; c < C; ++c)
                {
                    glueShaped[c][j] = glueGlide.drive[j] * pre[c].process (s.glue[c].preShelf, x[c][j]);
                    argument[c * chunkLength + j] = 1.5 * (double) glueShaped[c][j];
                }

            for (int c = 0; c < C; ++c)
            {
                vecmath::log1pExpMinusTwoAbs (argument + c * chunkLength, log1pTerm + c * chunkLength, k.n);
                s.glue[c].shaper.processChunk (glueShaped[c], log1pTerm + c * chunkLength, glueShaped[c], k.n);
            }
        }

        if constexpr (smear)
            smearGlide.fill<CharacterModes::smear> (b, k);

        if constexpr (push)
            pushGlide.fill<CharacterModes::push> (b, k);

        if constexpr (glue)
            for (int j = 0; j < k.n; ++j)
                for (int c = 0; c < C; ++c)
                {
                    const float w = post[c].process (s.glue[c].postShelf, glueShaped[c][j] / glueGlide.drive[j]);
                    const float y = low[c].process (s.glue[c].lowPeak, w);
                    x[c][j] = mixMode (x[c][j], y, b.amount[CharacterModes::glue], k.level[j],
                                       glueGlide.makeupFactor[j]);
                }

        for (int j = 0; j < k.n; ++j)
        {
            for (int c = 0; c < C; ++c)
            {
                float v = x[c][j];

                if constexpr (smear)
                {
                    // Smear feeds its own output back, so it cannot batch across samples.
                    const float drive = smearGlide.drive[j];
                    const float coefficient = s.smear[c].coefficient;
                    feedback[c] = coefficient * feedback[c] + (1.0f - coefficient) * previous[c];
                    const float y = vecmath::tanhOfFloat ((feedback[c] * 0.29f + v) * drive * 1.5f) * 0.6666667f
                                    / drive;
                    previous[c] = y;
                    v = mixMode (v, y, b.amount[CharacterModes::smear], k.level[j], smearGlide.makeupFactor[j]);
                }

                x[c][j] = v;

                if constexpr (push)
                {
                    const float drive = pushGlide.drive[j];
                    const float level = std::abs (v);
                    const float r = level > envelope[c] ? s.push[c].attack : s.push[c].release;
                    envelope[c] = level + (envelope[c] - level) * r;

                    // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
                    const float bias = envelope[c] * 0.5f;
                    pushShaped[c][j] = (v + bias) * drive;
                    argument[c * chunkLength + j] = 1.5 * (double) pushShaped[c][j];
                    biasShaped[c * chunkLength + j] = drive * bias * 1.5f;
                }
            }
        }

        if constexpr (push)
            for (int c = 0; c < C; ++c)
            {
                vecmath::log1pExpMinusTwoAbs (argument + c * chunkLength, log1pTerm + c * chunkLength, k.n);
                vecmath::tanh (biasShaped + c * chunkLength, biasShaped + c * chunkLength, k.n);
                s.push[c].shaper.processChunk (pushShaped[c], log1pTerm + c * chunkLength, pushShaped[c], k.n);
            }

        for (int j = 0; j < k.n; ++j)
        {
            for (int c = 0; c < C; ++c)
            {
                float v = x[c][j];

                if constexpr (push)
                {
                    const float drive = pushGlide.drive[j];
                    const float h = (pushShaped[c][j] - biasShaped[c * chunkLength + j] * 0.6666667f) / drive - v;
                    const float y = v + (float) highPass[c].process ((double) h);
                    v = mixMode (v, y, b.amount[CharacterModes::push], k.level[j], pushGlide.makeupFactor[j]);
                }

                x[c][j] = dc.process (c, v);
            }
        }

        for (int c = 0; c < C; ++c)
        {
            s.glue[c].preShelfState = pre[c];
            s.glue[c].postShelfState = post[c];
            s.glue[c].lowPeakState = low[c];
            s.smear[c].smoothedFeedback = feedback[c];
            s.smear[c].previousOutput = previous[c];
            s.push[c].envelope = envelope[c];
            s.push[c].dcHighPass = highPass[c];
        }

        s.dc = dc;
    }

    using ChunkRunner = void (*) (const CharacterBlock&, const Chunk&, CharacterStates, float* const*);

    // Indexed by channels - 1, then glue | smear << 1 | push << 2.
    template <int C>
    constexpr ChunkRunner chunkRunners[8] {
        runChunk<C, false, false, false>, runChunk<C, true, false, false>, runChunk<C, false, true, false>,
        runChunk<C, true, true, false>,   runChunk<C, false, false, true>, runChunk<C, true, false, true>,
        runChunk<C, false, true, true>,   runChunk<C, true, true, true>,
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
        runner |= b.amount[k] > 0.001f ? 1 << k : 0;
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
            chunkRunners<2>[runner](b, chunk, states, xc);
        else if (channels == 1)
            chunkRunners<1>[runner](b, chunk, states, xc);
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
