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

    // The block runs in chunks (see Pipeline below), so that the shapers'
    // transcendentals of a chunk go to the vector maths in one call.
    constexpr int chunkLength = 128;

    struct Chunk
    {
        int start;   // index of the first sample in the block
        int n;
        float level[2 * chunkLength];   // each value twice, once per channel's lane
        float t[chunkLength];
    };

    template <int mode>
    float glide (const float (&from)[CharacterModes::count], const float (&to)[CharacterModes::count], float t) noexcept
    {
        return from[mode] + (to[mode] - from[mode]) * t;
    }

    // A mode's drive and its make-up factor ((make-up - 1) x level + 1) at each
    // sample of a chunk; the same for both channels, so each value is there
    // twice, once per lane.
    struct ModeGlide
    {
        float drive[2 * chunkLength];
        float makeupFactor[2 * chunkLength];

        template <int mode>
        void fill (const CharacterBlock& b, const Chunk& k) noexcept
        {
            for (int j = 0; j < k.n; ++j)
            {
                drive[2 * j] = drive[2 * j + 1] = glide<mode> (b.prevDrive, b.drive, k.t[j]);
                const float makeup = glide<mode> (b.prevMakeup, b.makeup, k.t[j]);
                makeupFactor[2 * j] = makeupFactor[2 * j + 1] = (makeup - 1.0f) * k.level[2 * j] + 1.0f;
            }
        }
    };

    // One mode mixed in by its amount and the switch level, then its make-up.
    twolane::Floats mixMode (twolane::Floats x, twolane::Floats y, twolane::Floats amount, twolane::Floats level,
                             twolane::Floats makeupFactor) noexcept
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

    // Where the block has got to: the switch level, which moves monotonically
    // towards the switch position and stays there (the same for every
    // channel), and the number of samples done.
    struct BlockPosition
    {
        float level, lowest, highest, step;
        int samplesDone = 0;

        float nextLevel() noexcept { return level = std::clamp (level + step, lowest, highest); }
    };

    // One chunk on its way through the stage, the signal interleaved.
    struct ChunkSlot
    {
        Chunk k;
        ModeGlide glue, smear, push;
        float v[2 * chunkLength], glueShaped[2 * chunkLength], pushShaped[2 * chunkLength], biasShaped[2 * chunkLength];
    };

    // The stage's recursive states, both channels in the lanes of a register.
    // The sample loops work on a local copy: the signal is stored through
    // float pointers, which may alias anything of vector type, so members
    // would be reloaded after every store.
    struct Lanes
    {
        using Floats = twolane::Floats;

        Lanes (const CharacterBlock& b, const CharacterStates& s) noexcept
            : glueAmount (twolane::floats (b.amount[CharacterModes::glue])),
              smearAmount (twolane::floats (b.amount[CharacterModes::smear])),
              pushAmount (twolane::floats (b.amount[CharacterModes::push])),
              pre (s.glue[0].preShelf, s.glue[1].preShelf, s.glue[0].preShelfState, s.glue[1].preShelfState),
              post (s.glue[0].postShelf, s.glue[1].postShelf, s.glue[0].postShelfState, s.glue[1].postShelfState),
              low (s.glue[0].lowPeak, s.glue[1].lowPeak, s.glue[0].lowPeakState, s.glue[1].lowPeakState),
              feedback (twolane::floats (s.smear[0].smoothedFeedback, s.smear[1].smoothedFeedback)),
              previous (twolane::floats (s.smear[0].previousOutput, s.smear[1].previousOutput)),
              smearCoefficient (twolane::floats (s.smear[0].coefficient, s.smear[1].coefficient)),
              envelope (twolane::floats (s.push[0].envelope, s.push[1].envelope)),
              attack (twolane::floats (s.push[0].attack, s.push[1].attack)),
              release (twolane::floats (s.push[0].release, s.push[1].release)),
              highPass (s.push[0].dcHighPass, s.push[1].dcHighPass),
              dcIn (twolane::floats (s.dc.x1[0], s.dc.x1[1])),
              dcOut (twolane::floats (s.dc.y1[0], s.dc.y1[1])),
              dcCoefficient (twolane::floats (s.dc.coefficient))
        {
        }

        void store (const CharacterStates& s) const noexcept
        {
            using twolane::lane0, twolane::lane1;
            pre.storeState (s.glue[0].preShelfState, s.glue[1].preShelfState);
            post.storeState (s.glue[0].postShelfState, s.glue[1].postShelfState);
            low.storeState (s.glue[0].lowPeakState, s.glue[1].lowPeakState);
            s.smear[0].smoothedFeedback = lane0 (feedback);
            s.smear[1].smoothedFeedback = lane1 (feedback);
            s.smear[0].previousOutput = lane0 (previous);
            s.smear[1].previousOutput = lane1 (previous);
            s.push[0].envelope = lane0 (envelope);
            s.push[1].envelope = lane1 (envelope);
            highPass.storeState (s.push[0].dcHighPass, s.push[1].dcHighPass);
            s.dc.x1[0] = lane0 (dcIn);
            s.dc.x1[1] = lane1 (dcIn);
            s.dc.y1[0] = lane0 (dcOut);
            s.dc.y1[1] = lane1 (dcOut);
        }

        const Floats glueAmount, smearAmount, pushAmount;
        twolane::DirectFormIPair pre, post;
        twolane::WideDirectFormIPair low;
        Floats feedback, previous;
        const Floats smearCoefficient;
        Floats envelope;
        const Floats attack, release;
        twolane::BiquadPair highPass;
        Floats dcIn, dcOut;
        const Floats dcCoefficient;
    };

    // Every running mode over a block, both channels in the two lanes of one
    // register (a mono call brings a silent second channel and keeps none of
    // its states). Each chunk goes through three steps: in front, Glue's first
    // shelf and the transcendentals and quotients of its shaper; in the
    // middle, Glue's other filters, Smear's feedback and Push's envelope; at
    // the back, Push's shaper and high-pass and the DC blocker. Smear's chain
    // of tanh and divisions is the longest wait of the stage, so the front
    // step of the next chunk and the back step of the one before run in the
    // same sample loop as the middle step and fill that wait. Each recursion
    // still sees its own samples in order, so every value is what a sample by
    // sample loop gives.
    template <bool glue, bool smear, bool push>
    class Pipeline
    {
    public:
        Pipeline (const CharacterBlock& block, CharacterStates states) noexcept : b (block), s (states) {}

        // n samples from in (two channels) to out, which may be the same arrays.
        void run (const float* const* in, float* const* out, int n, BlockPosition& position) noexcept
        {
            const int chunks = (n + chunkLength - 1) / chunkLength;

            if (chunks == 0)
                return;

            Lanes lanes (b, s);

            gather (slots[0], in, 0, n, position);

            for (int j = 0; j < slots[0].k.n; ++j)
                frontStep (lanes, slots[0], j);

            frontVectors (slots[0]);

            for (int i = 0; i < chunks; ++i)
            {
                ChunkSlot& current = slots[i % 3];
                ChunkSlot& next = slots[(i + 1) % 3];
                ChunkSlot& before = slots[(i + 2) % 3];
                const int nextLength = i + 1 < chunks ? gather (next, in, (i + 1) * chunkLength, n, position) : 0;
                const int beforeLength = i > 0 ? before.k.n : 0;

                // Only the last chunk is short, so the next is never longer and the one before never shorter.
                int j = 0;

                for (; j < current.k.n; ++j)
                {
                    middleStep (lanes, current, j);

                    if (j < nextLength)
                        frontStep (lanes, next, j);

                    if (j < beforeLength)
                        backStep (lanes, before, j);
                }

                for (; j < beforeLength; ++j)
                    backStep (lanes, before, j);

                if (i > 0)
                    scatter (before, out);

                if (nextLength > 0)
                    frontVectors (next);

                backVectors (current);
            }

            ChunkSlot& last = slots[(chunks - 1) % 3];

            for (int j = 0; j < last.k.n; ++j)
                backStep (lanes, last, j);

            scatter (last, out);
            lanes.store (s);
        }

    private:
        using Floats = twolane::Floats;

        // The chunk from start: its signal, levels and glides. Returns its length.
        int gather (ChunkSlot& c, const float* const* in, int start, int n, BlockPosition& position) noexcept
        {
            Chunk& k = c.k;
            k.start = start;
            k.n = std::min (chunkLength, n - start);

            for (int j = 0; j < k.n; ++j)
            {
                k.level[2 * j] = k.level[2 * j + 1] = position.nextLevel();
                k.t[j] = (float) ++position.samplesDone * b.blockStep;
            }

            twolane::interleave (in[0] + start, in[1] + start, c.v, k.n);

            if constexpr (glue)
                c.glue.template fill<CharacterModes::glue> (b, k);

            if constexpr (smear)
                c.smear.template fill<CharacterModes::smear> (b, k);

            if constexpr (push)
                c.push.template fill<CharacterModes::push> (b, k);

            return k.n;
        }

        void scatter (const ChunkSlot& c, float* const* out) noexcept
        {
            twolane::deinterleave (c.v, out[0] + c.k.start, out[1] + c.k.start, c.k.n);
        }

        void frontStep (Lanes& l, ChunkSlot& c, int j) noexcept
        {
            using namespace twolane;

            if constexpr (glue)
            {
                storePair (c.glueShaped + 2 * j,
                           loadPair (c.glue.drive + 2 * j) * l.pre.process (loadPair (c.v + 2 * j)));
            }
        }

        void frontVectors (ChunkSlot& c) noexcept
        {
            if constexpr (glue)
                AdaaTanh::processPair (s.glue[0].shaper, s.glue[1].shaper, c.glueShaped, c.glueShaped, c.k.n);
        }

        void middleStep (Lanes& l, ChunkSlot& c, int j) noexcept
        {
            using namespace twolane;
            Floats v = loadPair (c.v + 2 * j);

            if constexpr (glue)
            {
                const Floats w = l.post.process (loadPair (c.glueShaped + 2 * j) / loadPair (c.glue.drive + 2 * j));
                v = mixMode (v, l.low.process (w), l.glueAmount, loadPair (c.k.level + 2 * j),
                             loadPair (c.glue.makeupFactor + 2 * j));
            }

            if constexpr (smear)
            {
                // Smear feeds its own output back, so it cannot batch across samples.
                const Floats drive = loadPair (c.smear.drive + 2 * j);
                l.feedback = l.smearCoefficient * l.feedback + (1.0f - l.smearCoefficient) * l.previous;
                const Floats y = tanhOfFloat ((l.feedback * 0.29f + v) * drive * 1.5f) * 0.6666667f / drive;
                l.previous = y;
                v = mixMode (v, y, l.smearAmount, loadPair (c.k.level + 2 * j),
                             loadPair (c.smear.makeupFactor + 2 * j));
            }

            storePair (c.v + 2 * j, v);

            if constexpr (push)
            {
                const Floats drive = loadPair (c.push.drive + 2 * j);
                const Floats level = twolane::abs (v);
                l.envelope = level + (l.envelope - level) * selectGreater (level, l.envelope, l.attack, l.release);

                // The envelope bias makes the curve asymmetric; the high-pass takes out the DC it adds.
                const Floats bias = l.envelope * 0.5f;
                storePair (c.pushShaped + 2 * j, (v + bias) * drive);
                storePair (c.biasShaped + 2 * j, drive * bias * 1.5f);
            }
        }

        void backVectors (ChunkSlot& c) noexcept
        {
            if constexpr (push)
            {
                vecmath::tanh (c.biasShaped, c.biasShaped, 2 * c.k.n);
                AdaaTanh::processPair (s.push[0].shaper, s.push[1].shaper, c.pushShaped, c.pushShaped, c.k.n);
            }
        }

        void backStep (Lanes& l, ChunkSlot& c, int j) noexcept
        {
            using namespace twolane;
            Floats v = loadPair (c.v + 2 * j);

            if constexpr (push)
            {
                const Floats drive = loadPair (c.push.drive + 2 * j);
                const Floats h =
                    (loadPair (c.pushShaped + 2 * j) - loadPair (c.biasShaped + 2 * j) * 0.6666667f) / drive - v;
                const Floats y = v + narrow (l.highPass.process (widen (h)));
                v = mixMode (v, y, l.pushAmount, loadPair (c.k.level + 2 * j), loadPair (c.push.makeupFactor + 2 * j));
            }

            const Floats z = v - l.dcIn + l.dcCoefficient * l.dcOut;
            l.dcIn = v;
            l.dcOut = z;
            storePair (c.v + 2 * j, z);
        }

        const CharacterBlock& b;
        CharacterStates s;
        ChunkSlot slots[3];
    };

    using BlockRunner = void (*) (const CharacterBlock&, CharacterStates, const float* const*, float* const*, int,
                                  BlockPosition&);

    template <bool glue, bool smear, bool push>
    void runBlock (const CharacterBlock& b, CharacterStates s, const float* const* in, float* const* out, int n,
                   BlockPosition& position) noexcept
    {
        Pipeline<glue, smear, push> (b, s).run (in, out, n, position);
    }

    // Indexed by glue | smear << 1 | push << 2.
    constexpr BlockRunner blockRunners[8] {
        runBlock<false, false, false>, runBlock<true, false, false>, runBlock<false, true, false>,
        runBlock<true, true, false>,   runBlock<false, false, true>, runBlock<true, false, true>,
        runBlock<false, true, true>,   runBlock<true, true, true>,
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

    BlockPosition position { characterOnLevel, std::min (b.startLevel, b.on), std::max (b.startLevel, b.on),
                             b.on > b.startLevel ? b.levelStep : -b.levelStep };

    if (channels == 2)
    {
        float* const x[2] { buffer.getWritePointer (0), buffer.getWritePointer (1) };
        const CharacterStates states { glueChannels, smearChannels, pushChannels, characterDcBlocker };
        blockRunners[runner](b, states, x, x, n, position);
    }
    else if (channels == 1)
    {
        // A silent second channel whose states and output are forgotten, a
        // stretch at a time.
        GlueChannel glue[2] { glueChannels[0], glueChannels[1] };
        SmearChannel smear[2] { smearChannels[0], smearChannels[1] };
        PushChannel push[2] { pushChannels[0], pushChannels[1] };
        DcBlocker dc = characterDcBlocker;
        const CharacterStates states { glue, smear, push, dc };
        constexpr int stretch = 1024;
        static constexpr float silence[stretch] {};
        float discarded[stretch];
        float* const x = buffer.getWritePointer (0);

        for (int start = 0; start < n; start += stretch)
        {
            const float* const in[2] { x + start, silence };
            float* const out[2] { x + start, discarded };
            blockRunners[runner](b, states, in, out, std::min (stretch, n - start), position);
        }

        glueChannels[0] = glue[0];
        smearChannels[0] = smear[0];
        pushChannels[0] = push[0];
        characterDcBlocker.x1[0] = dc.x1[0];
        characterDcBlocker.y1[0] = dc.y1[0];
    }
    else
    {
        // Without channels the switch level still moves.
        for (int j = 0; j < n; ++j)
            position.nextLevel();
    }

    characterOnLevel = position.level;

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
