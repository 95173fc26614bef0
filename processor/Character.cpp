#include "processor/RuzaRezeProcessor.h"
#include "processor/TwoLane.h"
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

    // One mode mixed in by its amount and the switch level, then its make-up;
    // for a float or for both channels' lanes.
    template <typename T>
    T mixMode (T x, T y, T amount, T level, T makeupFactor) noexcept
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

    // One chunk of every running mode, both channels in the two lanes of one
    // register (a mono call brings a silent second channel and keeps none of
    // its states), the signal interleaved for the chunk. The shapers' inputs of
    // Glue and Push are gathered first and their transcendentals and
    // quotients taken for the chunk at once; the rest runs in sample order:
    // Glue's filters; Smear's feedback and Push's envelope (Smear's chain of
    // tanh and divisions is the longest wait, so it shares its loop with
    // little); Push's output and the DC blocker.
    template <bool glue, bool smear, bool push>
    void runChunk (const CharacterBlock& b, const Chunk& k, CharacterStates s, float* const* x) noexcept
    {
        using namespace twolane;
        const int n = k.n;
        ModeGlide glueGlide, smearGlide, pushGlide;
        float v[2 * chunkLength], glueShaped[2 * chunkLength], shaped[2 * chunkLength], biasShaped[2 * chunkLength];
        double argument[2 * chunkLength], log1pTerm[2 * chunkLength];

        interleave (x[0], x[1], v, n);

        if constexpr (glue)
        {
            GlueChannel* const g = s.glue;
            glueGlide.fill<CharacterModes::glue> (b, k);
            DirectFormIPair pre (g[0].preShelf, g[1].preShelf, g[0].preShelfState, g[1].preShelfState);

            for (int j = 0; j < n; ++j)
            {
                const Floats driven = floats (glueGlide.drive[j]) * pre.process (loadPair (v + 2 * j));
                storePair (glueShaped + 2 * j, driven);
                storePair (argument + 2 * j, 1.5 * widen (driven));
            }

            pre.storeState (g[0].preShelfState, g[1].preShelfState);
            vecmath::log1pExpMinusTwoAbs (argument, log1pTerm, 2 * n);
            AdaaTanh* const shapers[] { &g[0].shaper, &g[1].shaper };
            AdaaTanh::processInterleaved<2> (shapers, glueShaped, log1pTerm, glueShaped, n);
        }

        GlueChannel* const g = s.glue;
        DirectFormIPair post (g[0].postShelf, g[1].postShelf, g[0].postShelfState, g[1].postShelfState);
        WideDirectFormIPair low (g[0].lowPeak, g[1].lowPeak, g[0].lowPeakState, g[1].lowPeakState);
        const Floats glueAmount = floats (b.amount[CharacterModes::glue]);

        if constexpr (smear)
            smearGlide.fill<CharacterModes::smear> (b, k);

        if constexpr (push)
            pushGlide.fill<CharacterModes::push> (b, k);

        Floats feedback = floats (s.smear[0].smoothedFeedback, s.smear[1].smoothedFeedback);
        Floats previous = floats (s.smear[0].previousOutput, s.smear[1].previousOutput);
        const Floats coefficient = floats (s.smear[0].coefficient, s.smear[1].coefficient);
        const Floats smearAmount = floats (b.amount[CharacterModes::smear]);
        Floats envelope = floats (s.push[0].envelope, s.push[1].envelope);
        const Floats attack = floats (s.push[0].attack, s.push[1].attack);
        const Floats release = floats (s.push[0].release, s.push[1].release);

        // Glue's filters share the loop: their waits are short and overlap Smear's long one.
        if constexpr (glue || smear || push)
            for (int j = 0; j < n; ++j)
            {
                Floats in = loadPair (v + 2 * j);

                if constexpr (glue)
                {
                    const Floats w = post.process (loadPair (glueShaped + 2 * j) / floats (glueGlide.drive[j]));
                    in = mixMode (in, low.process (w), glueAmount, floats (k.level[j]),
                                  floats (glueGlide.makeupFactor[j]));

                    if constexpr (! smear)
                        storePair (v + 2 * j, in);
                }

                if constexpr (smear)
                {
                    // Smear feeds its own output back, so it cannot batch across samples.
                    const Floats drive = floats (smearGlide.drive[j]);
                    feedback = coefficient * feedback + (1.0f - coefficient) * previous;
                    const Floats y = tanhOfFloat ((feedback * 0.29f + in) * drive * 1.5f) * 0.6666667f / drive;
                    previous = y;
                    in = mixMode (in, y, smearAmount, floats (k.level[j]), floats (smearGlide.makeupFactor[j]));
                    storePair (v + 2 * j, in);
                }

                if constexpr (push)
                {
                    const Floats drive = floats (pushGlide.drive[j]);
                    const Floats level = abs (in);
                    envelope = level + (envelope - level) * selectGreater (level, envelope, attack, release);

                    // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
                    const Floats bias = envelope * 0.5f;
                    const Floats driven = (in + bias) * drive;
                    storePair (shaped + 2 * j, driven);
                    storePair (argument + 2 * j, 1.5 * widen (driven));
                    storePair (biasShaped + 2 * j, drive * bias * 1.5f);
                }
            }

        post.storeState (g[0].postShelfState, g[1].postShelfState);
        low.storeState (g[0].lowPeakState, g[1].lowPeakState);
        s.smear[0].smoothedFeedback = lane0 (feedback);
        s.smear[1].smoothedFeedback = lane1 (feedback);
        s.smear[0].previousOutput = lane0 (previous);
        s.smear[1].previousOutput = lane1 (previous);
        s.push[0].envelope = lane0 (envelope);
        s.push[1].envelope = lane1 (envelope);

        if constexpr (push)
        {
            vecmath::log1pExpMinusTwoAbs (argument, log1pTerm, 2 * n);
            vecmath::tanh (biasShaped, biasShaped, 2 * n);
            AdaaTanh* const shapers[] { &s.push[0].shaper, &s.push[1].shaper };
            AdaaTanh::processInterleaved<2> (shapers, shaped, log1pTerm, shaped, n);
        }

        BiquadPair highPass (s.push[0].dcHighPass, s.push[1].dcHighPass);
        const Floats pushAmount = floats (b.amount[CharacterModes::push]);
        DcBlocker& dc = s.dc;
        Floats dcIn = floats (dc.x1[0], dc.x1[1]), dcOut = floats (dc.y1[0], dc.y1[1]);
        const Floats dcCoefficient = floats (dc.coefficient);

        for (int j = 0; j < n; ++j)
        {
            Floats in = loadPair (v + 2 * j);

            if constexpr (push)
            {
                const Floats drive = floats (pushGlide.drive[j]);
                const Floats h = (loadPair (shaped + 2 * j) - loadPair (biasShaped + 2 * j) * 0.6666667f) / drive - in;
                const Floats y = in + narrow (highPass.process (widen (h)));
                in = mixMode (in, y, pushAmount, floats (k.level[j]), floats (pushGlide.makeupFactor[j]));
            }

            const Floats z = in - dcIn + dcCoefficient * dcOut;
            dcIn = in;
            dcOut = z;
            storePair (v + 2 * j, z);
        }

        highPass.storeState (s.push[0].dcHighPass, s.push[1].dcHighPass);
        dc.x1[0] = lane0 (dcIn);
        dc.x1[1] = lane1 (dcIn);
        dc.y1[0] = lane0 (dcOut);
        dc.y1[1] = lane1 (dcOut);

        deinterleave (v, x[0], x[1], n);
    }

    using ChunkRunner = void (*) (const CharacterBlock&, const Chunk&, CharacterStates, float* const*);

    // Indexed by glue | smear << 1 | push << 2.
    constexpr ChunkRunner chunkRunners[8] {
        runChunk<false, false, false>, runChunk<true, false, false>, runChunk<false, true, false>,
        runChunk<true, true, false>,   runChunk<false, false, true>, runChunk<true, false, true>,
        runChunk<false, true, true>,   runChunk<true, true, true>,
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

    // A mono call runs a silent second channel whose states it then forgets.
    GlueChannel glue[2] { glueChannels[0], glueChannels[1] };
    SmearChannel smear[2] { smearChannels[0], smearChannels[1] };
    PushChannel push[2] { pushChannels[0], pushChannels[1] };
    DcBlocker dc = characterDcBlocker;
    const bool stereo = channels == 2;
    const CharacterStates states { stereo ? glueChannels : glue, stereo ? smearChannels : smear,
                                   stereo ? pushChannels : push, stereo ? characterDcBlocker : dc };
    float silence[chunkLength];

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

        if (! stereo)
            std::fill (silence, silence + chunk.n, 0.0f);

        float* const xc[2] { x[0] + chunk.start, stereo ? x[1] + chunk.start : silence };

        if (channels > 0)
            chunkRunners[runner](b, chunk, states, xc);
    }

    if (channels == 1)
    {
        glueChannels[0] = glue[0];
        smearChannels[0] = smear[0];
        pushChannels[0] = push[0];
        characterDcBlocker.x1[0] = dc.x1[0];
        characterDcBlocker.y1[0] = dc.y1[0];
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
