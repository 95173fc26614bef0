/*
 * Drives the pre and post width stages through the same checks, comparing them with gain and
 * filter formulas computed here in double precision. Most tests call one stage directly through
 * the fixture: set parameters, prepare, run a two-tone signal in blocks, then split the result
 * into mid and side or read the instance's scope ring. The fixture keeps one processor for the
 * whole of a test, so settings and filter state carry from one run to the next, and the loops put
 * settings back by hand. The last group of plain tests sends audio through the complete processor
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/StageFixture.h"
#include "tests/helpers/TestHelpers.h"

using signals::Channels;
using signals::Signal;
using testhelpers::setParameter;

namespace
{
    // The two instances and the ids that steer them.
    struct Instance
    {
        const char* name;
        // Selects the stage and its ring, and also indexes the drag fades.
        int module;
        const char* width;
        const char* hpf;
        const char* bypass;
        const char* listen;
    };

    // The order matters: tests find the other instance by taking index 1 for pre and index 0 for
    // post.
    const Instance instances[] {
        { "pre", ModuleIds::preWidth, ParamIds::width, ParamIds::preWidthHpf, ParamIds::preWidthBypass,
          ParamIds::preWidthScListen },
        { "post", ModuleIds::postWidth, ParamIds::finalWidth, ParamIds::postWidthHpf, ParamIds::postWidthBypass,
          ParamIds::postWidthScListen },
    };

    // Side gain and normalisation of a width setting.
    double sideGainFor (double width) { return width >= 0.0 ? 1.0 + 3.0 * width / 100.0 : 1.0 + width / 100.0; }
    // Keeps the level steady as the side grows. Both branches give 1 at d = 1, so there is no step
    // at width 0. Width 40 gives d = 2.2 and g = sqrt (1.1 / 1.484), about 0.861. Narrowing is
    // never normalised: at width -100, d is 0 and the mid keeps gain 1.
    double normFor (double d) { return d > 1.0 ? std::sqrt (1.1 / (0.1 * d * d + 1.0)) : 1.0; }

    // The fourth-order Butterworth side high-pass: two high-pass sections with
    // the bilinear-transform design, Q 0.5411961 and 1.30656296.
    double sideHighPassGain (double cutoff, double frequency, double rate)
    {
        // Sections in series multiply, so the complex responses are multiplied and the magnitude
        // is taken only at the end. At the cutoff each section's magnitude equals its Q, and
        // 0.5411961 x 1.30656296 is 0.7071, the expected 3 dB loss.
        std::complex<double> h = 1.0;

        for (const double q : { 0.5411961, 1.30656296 })
        {
            const double w = signals::twoPi * cutoff / rate;
            const double cw = std::cos (w);
            const double alpha = std::sin (w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            // Every coefficient is divided by a0 here, so the response helper gets the three
            // feed-forward terms and then the two feedback terms already normalised.
            h *= signals::biquadResponse ((1.0 + cw) * 0.5 / a0, -(1.0 + cw) / a0, (1.0 + cw) * 0.5 / a0,
                                          -2.0 * cw / a0, (1.0 - alpha) / a0, frequency, rate);
        }

        return std::abs (h);
    }

    // With side(), the inverse of left = mid + side and right = mid - side. The factor 0.5 gives a
    // signal present equally on both channels its own amplitude.
    Signal mid (const Channels& x)
    {
        Signal m (x[0].size());

        for (size_t i = 0; i < m.size(); ++i)
            m[i] = (x[0][i] + x[1][i]) * 0.5f;

        return m;
    }

    Signal side (const Channels& x)
    {
        // Uses float arithmetic throughout, because the listen test compares this result with the
        // stage's output bit for bit.
        Signal s (x[0].size());

        for (size_t i = 0; i < s.size(); ++i)
            s[i] = (x[0][i] - x[1][i]) * 0.5f;

        return s;
    }
}

class WidthStage : public StageFixture
{
protected:
    // Calls a single stage with no other part of the chain around it, so what a test measures
    // comes from that instance alone.
    void process (const Instance& inst, juce::AudioBuffer<float>& b)
    {
        if (inst.module == ModuleIds::preWidth)
            access.processPreWidth (b);
        else
            access.processPostWidth (b);
    }

    // Takes the channels by value and processes the copy, which leaves the caller's input intact
    // for comparison. It does not prepare the stage: filters, ramps and fades continue from the
    // previous run unless the test calls prepare() in between.
    Channels run (const Instance& inst, Channels x, int blockSize = 512)
    {
        signals::runInBlocks (x, blockSize, [&] (juce::AudioBuffer<float>& b) { process (inst, b); });
        return x;
    }

    StereoScopeRing& ringOf (const Instance& inst)
    {
        return inst.module == ModuleIds::preWidth ? proc.preWidthRing : proc.postWidthRing;
    }

    // Two unrelated tones, so that mid and side both carry signal.
    Channels stereoTones (int length) const
    {
        return { signals::sine (882.0, rate, length, 0.5f), signals::sine (1323.0, rate, length, 0.3f, 0.7) };
    }
};

TEST_F (WidthStage, WidthMinusHundredGivesIdenticalChannels)
{
    for (const auto& inst : instances)
    {
        setParameter (proc.apvts, inst.width, -100.0f);
        const Channels in = stereoTones (3000);
        const Channels out = run (inst, in);
        const Signal m = mid (in);

        for (size_t i = 0; i < 3000; ++i)
        {
            // Exact equality holds because the side gain is 0 at this width, so both channels are
            // the same mid value. The comparison with the mid itself allows for rounding.
            ASSERT_EQ (out[0][i], out[1][i]) << inst.name << ", sample " << i;
            ASSERT_NEAR (out[0][i], m[i], 1.0e-6) << inst.name << ", sample " << i;
        }
    }
}

// Mid and side leave scaled by g and d x g; each instance reads only its own width.
TEST_F (WidthStage, MidAndSideGainsFollowTheWidth)
{
    // Covers both branches of the side gain: 0 and 0.5 while narrowing, 1 at the centre, 2.2 and 4
    // while widening.
    const float widths[] { -100.0f, -50.0f, 0.0f, 40.0f, 100.0f };
    const Channels in = stereoTones (2000);
    const Signal inMid = mid (in);
    const Signal inSide = side (in);

    for (const auto& inst : instances)
    {
        const auto& other = instances[inst.module == ModuleIds::preWidth ? 1 : 0];
        // A decoy. A stage that read the wrong parameter would use d = 3.19 at every step and fail
        // at once.
        setParameter (proc.apvts, other.width, 73.0f);

        for (const float width : widths)
        {
            setParameter (proc.apvts, inst.width, width);
            const double d = sideGainFor (width);
            const double g = normFor (d);
            const Channels out = run (inst, in);
            const Signal outMid = mid (out);
            const Signal outSide = side (out);

            // Starts at sample 0 although the width has just changed without a prepare(), so the
            // new gains must apply in full from the first sample of the run.
            for (size_t i = 0; i < 2000; ++i)
            {
                ASSERT_NEAR (outMid[i], g * inMid[i], 2.0e-6) << inst.name << " width " << width;
                ASSERT_NEAR (outSide[i], d * g * inSide[i], 4.0e-6) << inst.name << " width " << width;
            }
        }

        setParameter (proc.apvts, other.width, 0.0f);
        setParameter (proc.apvts, inst.width, 0.0f);
    }

    // The published figures for full width: side up to 2.6, mid down to 0.65.
    EXPECT_NEAR (sideGainFor (100.0) * normFor (sideGainFor (100.0)), 2.6, 0.005);
    EXPECT_NEAR (normFor (4.0), 0.6504, 0.0001);
}

// The side high-pass is off at 20 Hz (the default and minimum) and on from
// 21 Hz, where it takes the fourth-order Butterworth's 3 dB off a 21 Hz side.
TEST_F (WidthStage, SideHighPassSwitchesOnAbove20Hz)
{
    struct Case
    {
        float cutoff;
        double tone;
        bool filtered;
    };
    // The first two cases differ only in cutoff, which pins the switching point. At twice the
    // cutoff the loss is almost nothing (gain about 0.998), while 100 Hz against a 150 Hz cutoff
    // leaves about 0.19. The last case shows that a 10 Hz side passes whole when the filter is
    // off.
    const Case cases[] { { 20.0f, 21.0, false },
                         { 21.0f, 21.0, true },
                         { 21.0f, 42.0, true },
                         { 150.0f, 100.0, true },
                         { 20.0f, 10.0, false } };

    constexpr int length = 88200;

    for (const auto& inst : instances)
    {
        for (const auto& c : cases)
        {
            prepare();
            setParameter (proc.apvts, inst.hpf, c.cutoff);
            const Signal s = signals::sine (c.tone, rate, length, 0.4f);
            const Signal m = signals::sine (c.tone, rate, length, 0.2f, 1.0);
            // The right channel is a placeholder until the loop below replaces it with m - s. The
            // stage then sees exactly m as mid and s as side, with different amplitudes and
            // phases, so that a leak from one into the other shows.
            Channels in { signals::add (m, s), m };

            for (size_t i = 0; i < in[1].size(); ++i)
                in[1][i] = m[i] - s[i];

            const Channels out = run (inst, in);

            // Whole periods of the tone from the second half of the signal on.
            const int tonePeriod = (int) std::lround (rate / c.tone);
            // Integer division keeps whole periods only, so that a partial one does not bias the
            // amplitude. At a rate of 88200, a 21 Hz tone has a period of 4200 samples; ten fit in
            // half the signal, giving a window of 42000. The first half is left for the filter to
            // settle.
            const int window = (length / 2 / tonePeriod) * tonePeriod;
            const double sideGain =
                signals::toneAmplitude (signals::slice (side (out), length - window, window), c.tone, rate) / 0.4;
            const double midGain =
                signals::toneAmplitude (signals::slice (mid (out), length - window, window), c.tone, rate) / 0.2;
            const double expected = c.filtered ? sideHighPassGain (c.cutoff, c.tone, rate) : 1.0;

            EXPECT_NEAR (sideGain, expected, 0.002) << inst.name << " cutoff " << c.cutoff << " tone " << c.tone;
            EXPECT_NEAR (midGain, 1.0, 0.001) << inst.name << " cutoff " << c.cutoff;
        }

        setParameter (proc.apvts, inst.hpf, 20.0f);
    }

    // Checks the reference formula itself, so that an error in it cannot agree with the same error
    // in the stage.
    EXPECT_NEAR (signals::toDb (sideHighPassGain (21.0, 21.0, 88200.0)), -3.01, 0.01);
}

// Sets no parameters, and so depends on the fixture starting at width 0 with the cutoff at 20 Hz.
TEST_F (WidthStage, WidthZeroWithTheHighPassOffPassesTheInput)
{
    for (const auto& inst : instances)
    {
        const Channels in = stereoTones (3000);
        const Channels out = run (inst, in);

        for (size_t c = 0; c < 2; ++c)
            EXPECT_LE (signals::maxAbsDifference (out[c], in[c], 0, 3000), 1.0e-7) << inst.name;
    }
}

// Listen puts the side on both channels, also while the stage is bypassed,
// and the ring shows what leaves the stage.
TEST_F (WidthStage, ListenGivesTheSideOnBothChannels)
{
    for (const auto& inst : instances)
    {
        for (const bool bypassed : { false, true })
        {
            setParameter (proc.apvts, inst.listen, 1.0f);
            setParameter (proc.apvts, inst.bypass, bypassed ? 1.0f : 0.0f);
            setParameter (proc.apvts, inst.width, 60.0f);
            // Prepared after the settings, so the run begins with them in place: the comparison
            // below is exact from sample 0 and leaves no room for a ramp.
            prepare();

            const Channels in = stereoTones (400);
            const Channels out = run (inst, in);
            const Signal s = side (in);
            const auto& ring = ringOf (inst);

            for (size_t i = 0; i < 400; ++i)
            {
                // The raw side is expected, although width 60 would otherwise scale it by about
                // 2.2. Listen therefore has to bypass the width gains.
                ASSERT_EQ (out[0][i], s[i]) << inst.name << (bypassed ? " bypassed" : "") << ", sample " << i;
                ASSERT_EQ (out[1][i], s[i]) << inst.name << (bypassed ? " bypassed" : "") << ", sample " << i;
            }

            const int end = ring.writeIndex.load();

            for (int i = 0; i < 400; ++i)
            {
                // The write index points just past the newest sample, so the block starts 400
                // slots earlier. Adding the ring size keeps the remainder from going negative
                // after a wrap: with the index at 100, the first sample lies at ring size - 300.
                const int slot = (end - 400 + i + scopeRingSize) % scopeRingSize;
                ASSERT_EQ (ring.left[slot].load(), out[0][(size_t) i]);
                ASSERT_EQ (ring.right[slot].load(), out[1][(size_t) i]);
            }
        }

        setParameter (proc.apvts, inst.listen, 0.0f);
        setParameter (proc.apvts, inst.bypass, 0.0f);
        setParameter (proc.apvts, inst.width, 0.0f);
    }
}

TEST_F (WidthStage, MonoBufferLeavesAudioAndRingsUntouched)
{
    for (const auto& inst : instances)
    {
        // Settings that would clearly change a stereo signal, so untouched audio shows that the
        // stage did nothing rather than that it had nothing to do.
        setParameter (proc.apvts, inst.width, 100.0f);
        setParameter (proc.apvts, inst.hpf, 200.0f);
        auto& ring = ringOf (inst);
        // Held by reference, so that the position read after the call is the live one. It counts
        // down the samples left in the fade.
        auto& fade = access.dragFades()[inst.module];
        fade.fadingOut = true;
        const int positionBefore = fade.position;
        const int idxBefore = ring.writeIndex.load();
        const int genBefore = ring.generation.load();

        const Signal tone = signals::sine (882.0, rate, 300, 0.5f);
        juce::AudioBuffer<float> mono (1, 300);
        mono.copyFrom (0, 0, tone.data(), 300);
        process (inst, mono);

        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (mono.getSample (0, i), tone[(size_t) i]) << inst.name;

        EXPECT_EQ (ring.writeIndex.load(), idxBefore) << inst.name;
        EXPECT_EQ (ring.generation.load(), genBefore) << inst.name;
        EXPECT_EQ (fade.position, positionBefore - 300) << inst.name << ": the drag fade still moves";
    }
}

// One publication per stereo call on every path, the write index advanced by
// the call's length, the ring holding the samples that left; the other
// instance's ring untouched.
TEST_F (WidthStage, RingPublishesOncePerStereoCall)
{
    enum class Path
    {
        active,
        off,
        draggedOut
    };
    // An empty call must still raise the generation but leave the write index alone. The sizes
    // between move the index by uneven steps, and the single sample is the smallest real advance.
    const int callSizes[] { 300, 0, 400, 1, 700, 0 };

    for (const auto& inst : instances)
    {
        const auto& other = instances[inst.module == ModuleIds::preWidth ? 1 : 0];

        for (const auto path : { Path::active, Path::off, Path::draggedOut })
        {
            setParameter (proc.apvts, inst.width, 80.0f);
            setParameter (proc.apvts, inst.hpf, 120.0f);
            setParameter (proc.apvts, inst.bypass, path == Path::off ? 1.0f : 0.0f);
            prepare();

            if (path == Path::draggedOut)
            {
                // Fading out with no samples left is the finished fade, so the stage's share is
                // zero from the first sample. It is set after prepare(), which puts the fades back
                // to their start.
                access.dragFades()[inst.module].fadingOut = true;
                access.dragFades()[inst.module].position = 0;
            }

            auto& ring = ringOf (inst);
            const int otherGen = ringOf (other).generation.load();
            int offset = 0;

            for (const int n : callSizes)
            {
                const int idxBefore = ring.writeIndex.load();
                const int genBefore = ring.generation.load();
                // The last argument moves with the offset, so successive calls carry different
                // samples and old ring contents cannot pass for new ones.
                const Channels in { signals::sine (882.0, rate, n, 0.5f, 0.01 * offset),
                                    signals::sine (1323.0, rate, n, 0.3f, 0.02 * offset) };
                juce::AudioBuffer<float> slice (2, n);

                for (int c = 0; c < 2 && n > 0; ++c)
                    slice.copyFrom (c, 0, in[(size_t) c].data(), n);

                process (inst, slice);

                EXPECT_EQ (ring.generation.load(), genBefore + 1) << inst.name << " path " << (int) path;
                EXPECT_EQ (ring.writeIndex.load(), (idxBefore + n) % scopeRingSize);

                // When a call is longer than the ring, its early samples are overwritten, so only
                // the last ring-length of them is checked. With a ring of 512 slots, for example,
                // a call of 700 would be checked from sample 188.
                for (int i = std::max (0, n - scopeRingSize); i < n; ++i)
                {
                    const int slot = (idxBefore + i) % scopeRingSize;
                    ASSERT_EQ (ring.left[slot].load(), slice.getSample (0, i));
                    ASSERT_EQ (ring.right[slot].load(), slice.getSample (1, i));
                }

                if (path != Path::active)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (slice.getSample (c, i), in[(size_t) c][(size_t) i]) << "audio untouched";
                }

                offset += n;
            }

            EXPECT_EQ (ringOf (other).generation.load(), otherGen) << inst.name;
        }

        setParameter (proc.apvts, inst.width, 0.0f);
        setParameter (proc.apvts, inst.hpf, 20.0f);
        setParameter (proc.apvts, inst.bypass, 0.0f);
    }
}

// Through the whole chain: full narrowing or side listen in either instance
// gives bit-identical channels at the output.
TEST (WidthChain, NarrowingAndListenGiveIdenticalChannelsAtTheOutput)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    // The first and third cases act early, so every later stage must treat two equal channels
    // alike. The third also filters the side it listens to, and the fourth checks that listen wins
    // over bypass at the end of the chain too.
    const std::vector<std::vector<Setting>> cases {
        { { ParamIds::width, -100.0f } },
        { { ParamIds::finalWidth, -100.0f } },
        { { ParamIds::preWidthScListen, 1.0f }, { ParamIds::preWidthHpf, 80.0f } },
        { { ParamIds::postWidthScListen, 1.0f }, { ParamIds::postWidthBypass, 1.0f } },
    };

    for (const auto& settings : cases)
    {
        RuzaRezeProcessor proc;

        for (const auto& s : settings)
            setParameter (proc.apvts, s.id, s.value);

        proc.prepareToPlay (48000.0, 256);
        const Channels in { signals::sine (440.0, 48000.0, 12000, 0.5f), signals::sine (660.0, 48000.0, 12000, 0.3f) };
        const Channels out = signals::process (proc, in, 256, 2);

        // Two silent channels would also be identical, so the output must first be shown to carry
        // signal.
        EXPECT_GT (signals::rms (out[0]), 0.05) << settings[0].id;

        for (size_t i = 0; i < out[0].size(); ++i)
            ASSERT_EQ (out[0][i], out[1][i]) << settings[0].id << ", sample " << i;
    }
}

// On a mono bus the width stages never publish; on a stereo bus each block
// publishes once in each ring.
TEST (WidthChain, MonoBusLeavesTheStereoRingsUntouched)
{
    for (const int channels : { 1, 2 })
    {
        RuzaRezeProcessor proc;
        ASSERT_TRUE (testhelpers::setLayout (proc, channels, 0));
        setParameter (proc.apvts, ParamIds::width, 100.0f);
        setParameter (proc.apvts, ParamIds::finalWidth, 50.0f);
        setParameter (proc.apvts, ParamIds::postWidthHpf, 120.0f);
        proc.prepareToPlay (48000.0, 256);

        const Channels in (channels, signals::sine (440.0, 48000.0, 2560, 0.5f));
        int blocks = 0;
        // The callback counts host blocks: 2560 samples in blocks of 256 make 10.
        const Channels out = signals::process (proc, in, 256, channels, [&] (int) { ++blocks; });
        const int expected = channels == 2 ? blocks : 0;

        for (const auto* ring : { &proc.preWidthRing, &proc.postWidthRing })
        {
            EXPECT_EQ (ring->generation.load(), expected) << channels << " channel(s)";
            // The stages run at twice the host rate, so each block of 256 advances the ring by 512
            // samples, 5120 in all before the wrap.
            EXPECT_EQ (ring->writeIndex.load(), channels == 2 ? blocks * 512 % scopeRingSize : 0);
        }

        EXPECT_EQ (proc.waveformRing.generation.load(), blocks) << "the saturation ring is fed either way";
    }
}

// The drag fade (150 ms) and the bypass ramp (20 ms) move the stage's share
// sample by sample: out = (1 - share) x input + share x the stage's output,
// which an undisturbed run gives, since the side filters see the input alone.
// In listen the bypass does not act; the drag fade does.
TEST_F (WidthStage, DragFadeAndBypassRampShareTheOutputOnTheActivePathAndInListen)
{
    constexpr int blockSize = 64;
    const int dragLength = (int) std::lround (rate * 0.15);
    const int rampLength = (int) std::lround (rate * 0.02);
    // A multiple of the block size, because the block callback has to see exactly this position
    // for the switch to happen. The length leaves eight blocks after the longer fade, where the
    // share must stay at zero.
    const int start = 8 * blockSize;
    const int length = start + dragLength + 8 * blockSize;

    const struct
    {
        const char* what;
        bool listen;
        bool drag;
    } cases[] {
        { "drag, active", false, true },
        { "bypass, active", false, false },
        { "drag, listen", true, true },
        { "bypass, listen", true, false },
    };

    for (const auto& inst : instances)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (inst.name) + ", " + c.what);
            const auto setUp = [&] {
                setParameter (proc.apvts, inst.width, 70.0f);
                setParameter (proc.apvts, inst.hpf, 150.0f);
                setParameter (proc.apvts, inst.bypass, 0.0f);
                setParameter (proc.apvts, inst.listen, c.listen ? 1.0f : 0.0f);
                // Must also undo a finished drag fade, since the previous case may have left this
                // instance faded out.
                prepare();
            };

            const Channels input = stereoTones (length);
            setUp();
            const Channels wet = run (inst, input, blockSize);

            setUp();
            Channels out = input;
            signals::runInBlocks (
                out, blockSize, [&] (juce::AudioBuffer<float>& b) { process (inst, b); },
                [&] (int s) {
                    // Acts once, ahead of the block that begins at start, so that block's first
                    // sample already takes the first step of the fade.
                    if (s != start)
                        return;

                    if (c.drag)
                        access.dragFades()[inst.module].fadingOut = true;
                    else
                        setParameter (proc.apvts, inst.bypass, 1.0f);
                });

            const int fade = c.drag ? dragLength : rampLength;
            // False only for bypass in listen, where the output must equal the undisturbed run
            // throughout.
            const bool moves = c.drag || ! c.listen;
            double largestEffect = 0.0;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    // The + 1 makes the first faded sample one step down, not still at 1. For a
                    // ramp of 1764 samples, the share is 0.5 at start + 881 and reaches 0 at start
                    // + 1763; max holds it there.
                    const double share = i < start || ! moves ? 1.0 : std::max (0.0, 1.0 - (i - start + 1.0) / fade);
                    const double x = input[(size_t) ch][(size_t) i], y = wet[(size_t) ch][(size_t) i];
                    largestEffect = std::max (largestEffect, std::abs (y - x));
                    ASSERT_NEAR (out[(size_t) ch][(size_t) i], (1.0 - share) * x + share * y, 1.0e-5)
                        << "channel " << ch << ", sample " << i;
                }

            // If the stage hardly changed the input, any share would satisfy the comparison above,
            // so a real difference between wet and dry is required.
            EXPECT_GT (largestEffect, 0.05);
        }
}

// The side filters start from silence after the off path and after the
// high-pass was switched off and on again: the next note sounds exactly as
// on a stage that never heard the loud side before it.
TEST_F (WidthStage, SideFiltersHoldNothingOverFromBeforeTheOffPathOrAHighPassSwitch)
{
    constexpr int blockSize = 64;
    const int before = 40 * blockSize;
    // 2560 samples, which outlasts the 20 ms bypass ramp (1764 samples at a rate of 88200), so the
    // stage really reaches the off path before it is switched back on.
    const int gap = 40 * blockSize;
    const int noteLength = 20 * blockSize;
    // Different seeds make the channels unrelated, which gives a loud side for the filters to
    // remember.
    const Channels loud { signals::noise (before, 5, 0.9f), signals::noise (before, 6, 0.9f) };
    const Channels note = stereoTones (noteLength);
    const Channels silence (2, Signal ((size_t) gap, 0.0f));

    const struct
    {
        const char* what;
        const char* id;
        float during;
        float after;
    } ways[] {
        { "off path", "bypass", 1.0f, 0.0f },
        { "high-pass off and on", "hpf", 20.0f, 150.0f },
    };

    for (const auto& inst : instances)
        for (const auto& w : ways)
        {
            SCOPED_TRACE (std::string (inst.name) + ", " + w.what);
            // The table names the parameter in general terms and this picks the instance's own id.
            // The comparison goes through std::string because comparing two char pointers would
            // test addresses, not text.
            const char* id = std::string (w.id) == "bypass" ? inst.bypass : inst.hpf;
            const auto setUp = [&] {
                setParameter (proc.apvts, inst.width, 100.0f);
                setParameter (proc.apvts, inst.hpf, 150.0f);
                setParameter (proc.apvts, inst.bypass, 0.0f);
                setParameter (proc.apvts, inst.listen, 0.0f);
            };

            // The stage that heard the loud side, then the gap with the switch.
            setUp();
            prepare();
            run (inst, loud, blockSize);
            setParameter (proc.apvts, id, w.during);
            run (inst, silence, blockSize);
            setParameter (proc.apvts, id, w.after);
            const Channels heard = run (inst, note, blockSize);

            // One that heard only the gap, with the same switch.
            setUp();
            prepare();
            // Repeats the same gap and switch, so that both notes meet the same bypass ramp on the
            // way back. The loud passage is then the only difference between the runs, and any
            // mismatch comes from state it left behind.
            setParameter (proc.apvts, id, w.during);
            run (inst, silence, blockSize);
            setParameter (proc.apvts, id, w.after);
            const Channels fresh = run (inst, note, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < noteLength; ++i)
                    ASSERT_NEAR (heard[(size_t) ch][(size_t) i], fresh[(size_t) ch][(size_t) i], 1.0e-7)
                        << "channel " << ch << ", sample " << i;
        }
}
