/*
 * Feeds known signals through whole RuzaRezeProcessor instances and checks the delayed output, the
 * state behind it and the values published for the display. A typical test sets parameters,
 * prepares the processor, streams blocks and compares the result with the input shifted by the
 * reported latency, or with a second run. Parameters change mid-stream through a callback that
 * runs ahead of the block starting at the given sample, so that block is the first to see the
 * change. ProcessorTestAccess exposes ramp positions and the active routing order, which count in
 * oversampled samples, while signal positions count in host samples.
 */
#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/AssertionLog.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/SignalHelpers.h"
#include "tests/helpers/TestHelpers.h"

using namespace signals;

namespace
{
    // Reported latency: the oversamplers' 60 host samples (49 at 2x and 59.5
    // at 4x, padded to the next whole sample) plus the limiter's lookahead of
    // one millisecond + 13 samples.
    int expectedLatency (double rate) { return 60 + (int) std::lround (rate * 0.001) + 13; }

    // Tones well inside the pass band of the oversampling filters.
    Signal testTones (double rate, int length, double phase = 0.0)
    {
        // The amplitudes add up to 0.35 at most, so the sum stays well below full scale. The
        // offsets of 1 and 2 radians keep the three sines from starting together at zero.
        return add (add (sine (220.0, rate, length, 0.2f, phase), sine (1375.0, rate, length, 0.1f, phase + 1.0)),
                    sine (6100.0, rate, length, 0.05f, phase + 2.0));
    }

    // A phase step of 0.7 per channel makes the channels differ, so swapped or summed channels
    // would not null against their own input.
    Channels tonesFor (int channels, double rate, int length)
    {
        Channels in;

        for (int c = 0; c < channels; ++c)
            in.push_back (testTones (rate, length, 0.7 * c));

        // For two channels the result holds the same three tones at phases 0.0 and 0.7.
        return in;
    }

    // One combination of rate, channel count, oversampling factor and block size to run through
    // the latency test.
    struct LatencyCase
    {
        double rate;
        int channels;
        bool fourTimes;
        int blockSize;
    };
}

// Measures the latency in two independent ways: the position of an impulse's peak, and how deeply
// tones cancel against their delayed input. The first shows an offset of a single sample, the
// second a change of level or shape that an impulse peak would hide.
TEST (BlockProcessing, DefaultParametersDelayTheInputByTheReportedLatency)
{
    const LatencyCase cases[] {
        { 48000.0, 2, false, 512 }, { 48000.0, 2, true, 512 }, { 48000.0, 1, false, 256 },  { 48000.0, 1, true, 256 },
        { 44100.0, 2, false, 441 }, { 44100.0, 2, true, 441 }, { 96000.0, 2, false, 1024 }, { 96000.0, 1, true, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << (c.fourTimes ? 4 : 2) << "x");
        RuzaRezeProcessor proc;
        ASSERT_TRUE (testhelpers::setLayout (proc, c.channels, 0));
        // Set ahead of prepareToPlay, so the processor is prepared with the factor under test
        // already chosen.
        testhelpers::setParameter (proc.apvts, ParamIds::osRender, c.fourTimes ? 1.0f : 0.0f);
        proc.prepareToPlay (c.rate, c.blockSize);

        const int latency = proc.getLatencySamples();
        // At 48 kHz this is 60 + 48 + 13 = 121 samples, at 44.1 kHz 60 + 44 + 13 = 117, at 96 kHz
        // 60 + 96 + 13 = 169. The factor does not enter, because both oversamplers are padded to
        // the same 60.
        EXPECT_EQ (latency, expectedLatency (c.rate));

        // An impulse comes out exactly at the reported latency.
        const int length = 4 * c.blockSize + 600;
        // The extra 600 samples leave room for the delayed peak even with the smallest block: 4 *
        // 64 + 600 = 856 samples, while the peak at 96 kHz is due at 100 + 169 = 269.
        Channels in (c.channels, impulse (length, 100));
        auto out = process (proc, in, c.blockSize, c.channels);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            // At 48 kHz the impulse from sample 100 must peak at 221. The level check after it
            // also needs a positive peak near full height, so inverted polarity or a peak smeared
            // over two samples fails.
            EXPECT_EQ (peakIndex (out[ch]), 100 + latency);
            EXPECT_GT (out[ch][100 + latency], 0.9f);
        }

        // Tones come out equal to themselves, delayed.
        RuzaRezeProcessor tonesProc;
        // A second processor starts with empty filters and delays, so nothing of the impulse's
        // tail can leak into the tone measurement.
        ASSERT_TRUE (testhelpers::setLayout (tonesProc, c.channels, 0));
        testhelpers::setParameter (tonesProc.apvts, ParamIds::osRender, c.fourTimes ? 1.0f : 0.0f);
        tonesProc.prepareToPlay (c.rate, c.blockSize);
        // Half a second of signal: the cast applies to the rate first, then the integer is halved,
        // which gives 24000 samples at 48 kHz.
        const int toneLength = (int) c.rate / 2;
        auto tones = tonesFor (c.channels, c.rate, toneLength);
        auto tonesOut = process (tonesProc, tones, c.blockSize, c.channels);

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT (nullDepthDb (tonesOut[ch], tones[ch], latency, 500), -60.0);
    }
}

// Hosts compensate for one fixed delay, so changing the oversampling factor while audio runs must
// neither alter the reported latency nor shift the signal against it.
TEST (BlockProcessing, StaysAlignedWhenOversamplingIsToggledMidStream)
{
    const double rate = 48000.0;
    const int block = 480;
    RuzaRezeProcessor proc;
    proc.prepareToPlay (rate, block);
    const int latency = proc.getLatencySamples();

    const int length = 40 * block;
    auto in = tonesFor (2, rate, length);
    // The three switches cut 40 blocks into four segments of 4800 samples, which run at 2x, 4x, 2x
    // and 4x.
    const int switches[] { 10 * block, 20 * block, 30 * block };

    auto out = process (proc, in, block, 2, [&] (int start) {
        if (start == switches[0] || start == switches[2])
            testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
        if (start == switches[1])
            testhelpers::setParameter (proc.apvts, ParamIds::osRender, 0.0f);
        // Asked ahead of every block, and on a switch just after the parameter was set, so a
        // latency that followed the parameter at once would show here too.
        EXPECT_EQ (proc.getLatencySamples(), latency);
    });

    EXPECT_EQ (latency, expectedLatency (rate));

    // A switch resets the filters, so allow them to fill again; after that the
    // output is the delayed input in either mode.
    for (int segment = 0; segment < 4; ++segment)
    {
        SCOPED_TRACE (segment);
        const int from = segment * 10 * block + 400;
        // Ends early enough that the output window closes before the next switch. In segment 0 the
        // input range is 400 to 4678, so the output range is 521 to 4799, and the switch comes at
        // 4800.
        const int to = (segment + 1) * 10 * block - latency - 1;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto expected = slice (in[ch], from, to - from);
            const auto actual = slice (out[ch], from + latency, to - from);
            EXPECT_LT (nullDepthDb (actual, expected, 0), -60.0);
        }
    }

    // The last switch was to 4x, after the signal ran through both modes.
    EXPECT_TRUE (ProcessorTestAccess (proc).use4xOversampling());
    // Confirms that the mode really changed underneath: 4 * 48000 = 192000 Hz. Without this, a
    // processor that ignored the parameter would pass the alignment checks.
    EXPECT_DOUBLE_EQ (ProcessorTestAccess (proc).oversampledRate(), 4.0 * rate);
}

// Runs the same signal twice, once with zeros and once with NaN or infinity at the same places,
// and demands bit-identical output. One bad sample that got into a filter or an envelope would
// alter the samples after it and break the equality.
TEST (BlockProcessing, NonFiniteInputBehavesLikeZeros)
{
    const double rate = 48000.0;
    const int block = 256;
    const int length = 8 * block;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    auto clean = tonesFor (4, rate, length);
    auto dirty = clean;

    for (int k = 0; k < 60; ++k)
    {
        // Channel and kind of bad value cycle at 4 and 3, so the 12 combinations come up five
        // times each over the 60 steps.
        const int ch = k % 4;
        // The last position is 17 + 59 * 29 = 1728, inside the 2048 samples. A step of 29 does not
        // divide the block size, so the positions move through the blocks.
        const int i = 17 + k * 29;
        // The reference must hold a zero in the same place, otherwise the two runs would differ by
        // the sample that was replaced.
        clean[ch][i] = 0.0f;
        dirty[ch][i] = bad[k % 3];
    }

    Channels outputs[2];
    const Channels* inputs[] { &clean, &dirty };

    for (int run = 0; run < 2; ++run)
    {
        RuzaRezeProcessor proc;
        ASSERT_TRUE (testhelpers::setLayout (proc, 2, 2));
        // Limiter, volume match and a partial mix are turned on so that the bad samples also meet
        // these paths, beyond what the defaults use.
        testhelpers::setParameter (proc.apvts, ParamIds::limitOn, 1.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::volMatch, 1.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::mix, 60.0f);
        proc.prepareToPlay (rate, block);
        outputs[run] = process (proc, *inputs[run], block, 4);
    }

    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // Needed beside the equality below, since two equal infinities would compare as equal.
            ASSERT_TRUE (std::isfinite (outputs[1][ch][i])) << ch << ":" << i;
            ASSERT_EQ (outputs[0][ch][i], outputs[1][ch][i]) << ch << ":" << i;
        }
}

// Covers block sizes other than the prepared one, first as a steady size, then as one large block
// in mid-stream, and last as blocks without samples or without channels.
TEST (BlockProcessing, BlocksLargerThanPreparedOneSampleAndEmpty)
{
    const double rate = 48000.0;
    const int latency = expectedLatency (rate);
    const int length = 9000;
    auto in = tonesFor (2, rate, length);

    struct SizeCase
    {
        const char* what;
        int prepared;
        int block;
    };

    const SizeCase cases[] {
        { "blocks four times the prepared size", 256, 1024 },
        { "one-sample blocks", 512, 1 },
        { "blocks of an odd size", 512, 77 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RuzaRezeProcessor proc;
        proc.prepareToPlay (rate, c.prepared);
        auto out = process (proc, in, c.block, 2);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (nullDepthDb (out[ch], in[ch], latency, 500), -60.0);

        // The prepared size grows to fit a larger block and does not shrink for a smaller one: 256
        // prepared with blocks of 1024 gives 1024, while 512 with blocks of 1 stays 512.
        EXPECT_EQ (ProcessorTestAccess (proc).preparedBlockSize(), std::max (c.prepared, c.block));
    }

    // A larger block in the middle of the stream restarts the filters once;
    // the prepared size works again afterwards.
    {
        RuzaRezeProcessor proc;
        proc.prepareToPlay (rate, 256);
        // Will hold the sample right after the large block, from which the recovery is measured.
        int next = 0;
        const int sizes[] { 256, 256, 256, 2048, 256, 256 };
        Channels out (2, Signal ((size_t) length, 0.0f));
        juce::MidiBuffer midi;
        int position = 0;

        for (int round = 0; position < length; ++round)
        {
            // Rounds past the sixth reuse the last size, 256, and the remaining length caps the
            // final block. Behind the large block 6184 samples are left: 24 blocks of 256 and one
            // of 40.
            const int n = std::min (sizes[std::min (round, 5)], length - position);
            juce::AudioBuffer<float> buffer (2, n);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, in[ch].data() + position, n);

            proc.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[ch].begin() + position);

            // Three blocks of 256 come first, so the large one covers samples 768 to 2815 and this
            // stores 2816.
            if (n == 2048)
                next = position + n;

            position += n;
        }

        // Allows the restarted filters 400 samples to fill. Input from 3216 is then compared with
        // output from 3216 + 121 = 3337 up to the end.
        const int from = next + 400;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (nullDepthDb (slice (out[ch], from + latency, length - from - latency),
                                    slice (in[ch], from, length - from - latency), 0),
                       -60.0);
    }

    // An empty block neither moves the stream nor publishes anything.
    {
        // Two processors with the same settings get the same stream; one is also handed empty
        // blocks in between. The outputs must match exactly, so any state that such a block moved
        // would show.
        RuzaRezeProcessor plain, withEmpty;
        testhelpers::setParameter (plain.apvts, ParamIds::limitOn, 1.0f);
        testhelpers::setParameter (withEmpty.apvts, ParamIds::limitOn, 1.0f);
        plain.prepareToPlay (rate, 512);
        withEmpty.prepareToPlay (rate, 512);

        // Four times the level lifts the possible peak from 0.35 to 1.4, above full scale, to give
        // the limiter reduction to work on.
        auto loud = in;
        for (auto& ch : loud)
            for (auto& v : ch)
                v *= 4.0f;

        juce::MidiBuffer midi;
        auto a = process (plain, loud, 512, 2);
        auto b = process (withEmpty, loud, 512, 2, [&] (int) {
            // A marker value that no real reduction would give. If a block without audio published
            // a reading, the marker would be overwritten and the checks below would fail.
            withEmpty.limiterGainReductionDb.store (-123.0f);
            juce::AudioBuffer<float> empty (2, 0);
            withEmpty.processBlock (empty, midi);
            EXPECT_EQ (withEmpty.limiterGainReductionDb.load(), -123.0f);
            // The opposite kind of empty: 64 samples long but without a channel to hold them. It
            // must leave the marker and the stream alone as well.
            juce::AudioBuffer<float> noChannels (0, 64);
            {
                // JUCE asserts when a bus is cut from a buffer without its channels.
                const testhelpers::ExpectedAssertions fewerChannelsThanBuses;
                withEmpty.processBlock (noChannels, midi);
            }
            EXPECT_EQ (withEmpty.limiterGainReductionDb.load(), -123.0f);
        });

        // Exact equality rather than a null depth, because the extra calls must not change even
        // the last bit.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (a[ch], b[ch]);
    }
}

namespace
{
    // Per-sample gain of the chain from a quadrature pair (sine left, cosine
    // right): the pair's magnitude is constant, so the output's magnitude over
    // the delayed input's is the gain at every sample.
    std::vector<std::pair<int, double>> gainTrack (const Channels& out, const Channels& in, int latency)
    {
        // Each entry pairs the output's sample index with the gain there, so crossings found later
        // are positions in the output stream.
        std::vector<std::pair<int, double>> track;

        // Starts at the latency because earlier output has no input sample to be compared with.
        for (int n = latency; n < (int) out[0].size(); ++n)
        {
            const double o = std::hypot ((double) out[0][n], (double) out[1][n]);
            // For the quadrature pair at amplitude 0.5 this magnitude stays at 0.5, so the
            // division below cannot meet a zero. Other inputs would need a check here.
            const double i = std::hypot ((double) in[0][n - latency], (double) in[1][n - latency]);
            track.emplace_back (n, o / i);
        }

        return track;
    }

    // The quarter-turn offset of pi / 2 turns the second sine into a cosine, which is what keeps
    // the pair's magnitude constant.
    Channels quadrature (double frequency, double rate, int length)
    {
        return { sine (frequency, rate, length, 0.5f), sine (frequency, rate, length, 0.5f, 0.5 * 3.141592653589793) };
    }

    // First output sample from 'from' on at which the tracked gain crosses the level.
    int firstCrossing (const std::vector<std::pair<int, double>>& track, int from, double level, bool falling)
    {
        // The comparison is strict and the scan runs forward, so the start must lie on the near
        // side of the level. Looking for a rise from a point already above it returns that point.
        for (const auto& [n, g] : track)
            if (n >= from && (falling ? g < level : g > level))
                return n;

        // No crossing found. Real positions start at the latency, so -1 cannot be mistaken for
        // one.
        return -1;
    }

    // Smallest gain from 'from' up to but not including 'to'. A window without entries returns the
    // starting value 1.0e9, so the range has to lie inside the track.
    double minimumGain (const std::vector<std::pair<int, double>>& track, int from, int to)
    {
        double m = 1.0e9;

        for (const auto& [n, g] : track)
            if (n >= from && n < to)
                m = std::min (m, g);

        return m;
    }
}

// Changes the routing once and reads the shape of the dip from the output: down over 10 ms, the
// switch at the bottom, up over 10 ms. With default stages the orders sound alike, so what is left
// of the gain is the crossfade itself.
TEST (RoutingCrossfade, DipsToSilenceSwitchesAndRisesOverTenMillisecondsEach)
{
    struct Case
    {
        bool fourTimes;
        float mix;
    };
    // The 4x case shows that the ramp lasts as long in host time as at 2x, and the 50 % mix that
    // the dry part does not dip.
    const Case cases[] { { false, 100.0f }, { true, 100.0f }, { false, 50.0f } };
    const double rate = 48000.0;
    const int block = 240;
    const int half = 480;   // 10 ms at the host rate, whatever the factor

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.fourTimes ? 4 : 2) << "x, mix " << c.mix);
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        testhelpers::setParameter (proc.apvts, ParamIds::osRender, c.fourTimes ? 1.0f : 0.0f);
        testhelpers::setParameter (proc.apvts, ParamIds::mix, c.mix);
        proc.prepareToPlay (rate, block);
        const int latency = proc.getLatencySamples();

        const int length = 30 * block;
        const int change = 10 * block;
        const auto in = quadrature (200.0, rate, length);
        auto out = process (proc, in, block, 2, [&] (int start) {
            if (start == change)
                testhelpers::setParameter (proc.apvts, ParamIds::routingState, 14.0f);
        });

        EXPECT_EQ (access.activeRoutingIndex(), 14);
        // A ramp position equal to the full length means that no fade is running and the gain is
        // back at one.
        EXPECT_EQ (access.routingRampPosition(), access.routingRampLength());

        const auto track = gainTrack (out, in, latency);
        const double wet = c.mix / 100.0;
        // The dry share passes beside the fade, so the gain bottoms out here: 0.0 at full mix, 0.5
        // at a mix of 50.
        const double floor = 1.0 - wet;
        // Maps a share of the wet gain to the total gain. At a mix of 50 a share of 0.9 becomes
        // 0.5 + 0.5 * 0.9 = 0.95 and a share of 0.1 becomes 0.55.
        const auto level = [&] (double share) { return floor + wet * share; };

        // Untouched until the change has travelled through the latency.
        EXPECT_GT (minimumGain (track, latency + 200, change + latency - 40), 0.999);

        // Counted from the start of the fall, the ideal ramp meets these levels at 48, 240 and 432
        // samples, switches at 480 and meets the rising ones at 720 and 912.
        const int fall90 = firstCrossing (track, change, level (0.9), true);
        const int fall50 = firstCrossing (track, change, level (0.5), true);
        const int fall10 = firstCrossing (track, change, level (0.1), true);
        // Searches from the bottom of the dip. From 'change' on the gain is still near one, so the
        // search would stop at once, before the fall.
        const int rise50 = firstCrossing (track, fall10, level (0.5), false);
        const int rise90 = firstCrossing (track, fall10, level (0.9), false);
        // A missing crossing comes back as -1 and would make the differences and slices below
        // meaningless, so the test stops here instead.
        ASSERT_GT (fall90, 0);
        ASSERT_GT (rise90, 0);

        // A linear fall and a linear rise, each of 10 ms; the 50 % points are a
        // half fall plus a half rise apart.
        EXPECT_NEAR (fall10 - fall90, 0.8 * half, 3);
        // From 720 to 912 is 192 samples, which is 0.4 * 480.
        EXPECT_NEAR (rise90 - rise50, 0.4 * half, 3);
        EXPECT_NEAR (rise50 - fall50, half, 3);
        // The gain acts inside the oversampled section, ahead of the downsampler
        // and the delays, so it shows up a little before the input's latency.
        EXPECT_NEAR (fall50 - (change + latency), half / 2, 45);
        // The lowest gain must reach the dry floor itself; a crossfade that switched orders at a
        // gain still well above it would fail here.
        EXPECT_NEAR (minimumGain (track, fall10, rise50), floor, 0.02);

        // Back to the plain delayed input afterwards.
        const int settled = rise90 + half;
        // The rise ends about 48 samples after its 90 % point, so waiting 480 leaves some 430 more
        // for filters and delays to settle.
        EXPECT_LT (nullDepthDb (slice (out[0], settled, length - settled),
                                slice (in[0], settled - latency, length - settled), 0),
                   -60.0);
    }
}

// Covers both ways of changing one's mind: returning to the running order during the fall, and
// choosing a third order during the rise. Either time the ramp turns round where it stands instead
// of jumping or finishing first.
TEST (RoutingCrossfade, ReversesWhenTheTargetReturnsHalfway)
{
    const double rate = 48000.0;
    const int block = 120;
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.prepareToPlay (rate, block);
    const int latency = proc.getLatencySamples();
    // Ramp length in oversampled samples: 10 ms at 2 * 48000 Hz is 960, while a block of 120 host
    // samples advances the ramp by 240.
    const int L = access.routingRampLength();

    const int length = 40 * block;
    const int change = 10 * block;
    const int back = change + 2 * block;   // 240 host samples: half of the fall
    const auto in = quadrature (200.0, rate, length);
    std::vector<int> positions;

    auto out = process (proc, in, block, 2, [&] (int start) {
        // Recorded ahead of the parameter changes, so entry k is the position left behind by the
        // blocks before block k.
        positions.push_back (access.routingRampPosition());
        if (start == change)
            testhelpers::setParameter (proc.apvts, ParamIds::routingState, 20.0f);
        if (start == back)
            testhelpers::setParameter (proc.apvts, ParamIds::routingState, 13.0f);
    });

    // Halfway down when the target came back, then up again without a switch.
    EXPECT_EQ (positions[(size_t) (back / block)], L / 2);
    EXPECT_EQ (access.activeRoutingIndex(), 13);
    EXPECT_EQ (access.routingRampPosition(), L);

    const auto track = gainTrack (out, in, latency);
    // The fall stopped halfway, so the gain turns at 0.5 and does not reach silence.
    EXPECT_NEAR (minimumGain (track, change, length), 0.5, 0.02);
    // Climbing back from 0.5 takes the other half of the ramp in reverse, 480 oversampled or 240
    // host samples.
    const int recovered = firstCrossing (track, back + latency, 0.999, false);
    EXPECT_NEAR (recovered - (back + latency), 240, 45);

    // A change while fading in reverses too: it fades the running order out.
    RuzaRezeProcessor second;
    ProcessorTestAccess secondAccess (second);
    second.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Repeats the same 120 input samples in each block, which is enough here because this part
    // reads ramp positions and not the sound.
    const auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, in[0].data(), block);
            second.processBlock (buffer, midi);
        }
    };

    testhelpers::setParameter (second.apvts, ParamIds::routingState, 30.0f);
    run (5);   // 1200 oversampled samples: past the switch at 960, 240 into the rise
    EXPECT_EQ (secondAccess.activeRoutingIndex(), 30);
    // Five blocks advance 1200 samples: 960 for the fall and 240 into the rise, so the position is
    // 240.
    EXPECT_EQ (secondAccess.routingRampPosition(), 5 * 2 * block - L);
    testhelpers::setParameter (second.apvts, ParamIds::routingState, 40.0f);
    run (1);
    EXPECT_EQ (secondAccess.activeRoutingIndex(), 30);
    // The next block takes the ramp from 240 down to 0. Order 30 is still the active one at that
    // point, although 40 has been asked for.
    EXPECT_EQ (secondAccess.routingRampPosition(), 5 * 2 * block - L - 2 * block);
}

// In the block where the ramp reaches zero, the old order has to process the samples before the
// switch and the new order those after it. The rings' generation counters make this split visible.
TEST (RoutingCrossfade, RunsEveryStageTwiceInTheBlockThatSwitches)
{
    const double rate = 48000.0;
    const int block = 1024;   // 2048 oversampled samples hold the whole 960-sample fall
    RuzaRezeProcessor proc;
    proc.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Snapshot of the three counters. Comparing snapshots by difference keeps the test independent
    // of where the counters start.
    const auto generations = [&] {
        return std::array<int, 3> { proc.waveformRing.generation.load(), proc.preWidthRing.generation.load(),
                                    proc.postWidthRing.generation.load() };
    };

    // A silent block still counts as a run, so the steady reference of one generation per ring
    // needs no signal.
    buffer.clear();
    auto before = generations();
    proc.processBlock (buffer, midi);
    auto after = generations();

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (after[k] - before[k], 1) << "steady block, ring " << k;

    // The block of 2048 oversampled samples splits into 960 for the fall under the old order and
    // 1088 under order 90.
    testhelpers::setParameter (proc.apvts, ParamIds::routingState, 90.0f);
    before = after;
    proc.processBlock (buffer, midi);
    after = generations();

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (after[k] - before[k], 2) << "switching block, ring " << k;

    // The saturation ring saw exactly one block of samples over its two calls.
    EXPECT_EQ (proc.waveformRing.writeIndex.load(), (3 * 2 * block) % scopeRingSize);
}

namespace
{
    // Runs a stereo signal through a processor one block at a time, keeping
    // what comes out, so that blocks can also run from inside a restore.
    struct BlockByBlock
    {
        // The processor and the input are held by reference, so both must outlive this object.
        RuzaRezeProcessor& proc;
        const Channels& in;
        int block;
        // Sized from 'in', as the buffer below is from 'block'. Members are initialised in the
        // order of declaration, so these two have to stay behind the ones they read.
        Channels out = Channels (2, Signal (in[0].size(), 0.0f));
        juce::AudioBuffer<float> buffer { 2, block };
        juce::MidiBuffer midi;
        // Shared by direct calls and by listeners: a block run from inside a callback moves the
        // stream on, and the next direct call continues behind it.
        int position = 0;

        // Copies a whole block without a range check, so position + block must not exceed the
        // length of the input.
        void run()
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, in[(size_t) c].data() + position, block);

            proc.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + block,
                           out[(size_t) c].begin() + position);

            position += block;
        }

        // Goes on from wherever the position stands, counting blocks that a listener has run. It
        // stops at the first block boundary at or after 'end'.
        void runUntil (int end)
        {
            while (position < end)
                run();
        }
    };

    // Runs a block whenever the parameter it listens to changes.
    struct BlockOnChange : juce::AudioProcessorValueTreeState::Listener
    {
        BlockByBlock& blocks;
        // Lets a test confirm that the callback took place; without it, a restore that skipped the
        // listener would pass unnoticed.
        int calls = 0;

        explicit BlockOnChange (BlockByBlock& b) : blocks (b) {}

        void parameterChanged (const juce::String&, float) override
        {
            ++calls;
            // Runs inside the notification, so the processor handles audio while the caller is
            // still in the middle of replacing parameters.
            blocks.run();
        }
    };
}

// A routing that arrives by preparation or by a restored state must be in force at once, since a
// crossfade there would be heard as a dip. The deep null against the delayed input rules a dip
// out, and the last two parts run blocks in the midst of a restore.
TEST (RoutingCrossfade, NoDipAfterPreparationOrStateLoad)
{
    const double rate = 48000.0;
    const int block = 256;
    const int length = 20 * block;
    Channels in { sine (200.0, rate, length, 0.5f), sine (300.0, rate, length, 0.5f) };

    // Preparation takes the parameter's order at once.
    {
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        proc.prepareToPlay (rate, block);
        process (proc, in, block, 2);
        // No block runs between this change and the preparation below, so a crossfade has no
        // chance to carry out the switch first.
        testhelpers::setParameter (proc.apvts, ParamIds::routingState, 77.0f);
        proc.prepareToPlay (rate, block);
        EXPECT_EQ (access.activeRoutingIndex(), 77);
        auto out = process (proc, in, block, 2);
        EXPECT_LT (nullDepthDb (out[0], in[0], proc.getLatencySamples(), 100), -60.0);
        EXPECT_EQ (access.routingRampPosition(), access.routingRampLength());
    }

    // So does the next block after a state load, mid-stream.
    {
        RuzaRezeProcessor source;
        testhelpers::setParameter (source.apvts, ParamIds::routingState, 101.0f);
        const auto state = testhelpers::saveState (source);

        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        proc.prepareToPlay (rate, block);
        auto out = process (proc, in, block, 2, [&] (int start) {
            // The restore falls between two blocks, at sample 2048, with audio already running
            // through the previous order.
            if (start == 8 * block)
                proc.setStateInformation (state.getData(), (int) state.getSize());
        });

        EXPECT_EQ (access.activeRoutingIndex(), 101);
        // The request to skip the crossfade must be used up by the block that acted on it. Left
        // standing, it would make later routing changes jump as well.
        EXPECT_FALSE (access.applyRoutingImmediately());
        EXPECT_LT (nullDepthDb (out[0], in[0], proc.getLatencySamples(), 100), -60.0);
    }

    // And a block that the audio thread runs while the restore is still
    // replacing the parameters: here, from inside the routing's own change.
    {
        RuzaRezeProcessor source;
        testhelpers::setParameter (source.apvts, ParamIds::routingState, 101.0f);
        const auto state = testhelpers::saveState (source);

        RuzaRezeProcessor proc;
        proc.prepareToPlay (rate, block);
        BlockByBlock blocks { proc, in, block };
        BlockOnChange listener (blocks);
        // Brings the stream to sample 2048 first, so the restore meets a processor that is in full
        // run.
        blocks.runUntil (8 * block);

        // Registered just around the restore, so the ordinary parameter changes further down do
        // not run additional blocks.
        proc.apvts.addParameterListener (ParamIds::routingState, &listener);
        proc.setStateInformation (state.getData(), (int) state.getSize());
        proc.apvts.removeParameterListener (ParamIds::routingState, &listener);
        EXPECT_EQ (listener.calls, 1);

        blocks.runUntil (length);
        EXPECT_LT (nullDepthDb (blocks.out[0], in[0], proc.getLatencySamples(), 100), -60.0);

        // The restored index is spent: going away and coming back crossfades.
        testhelpers::setParameter (proc.apvts, ParamIds::routingState, 13.0f);
        // Plays the same input again from its start and overwrites the collected output, which has
        // been checked by now. Its 20 blocks are far more than the crossfade to 13 needs.
        blocks.position = 0;
        blocks.runUntil (length);

        testhelpers::setParameter (proc.apvts, ParamIds::routingState, 101.0f);
        blocks.position = 0;
        // One block moves the ramp by 512 of its 960 samples, so order 13 is still active and the
        // position has dropped to 448. An order taken at once would show 101 and a full ramp.
        blocks.run();
        ProcessorTestAccess access (proc);
        EXPECT_EQ (access.activeRoutingIndex(), 13);
        EXPECT_LT (access.routingRampPosition(), access.routingRampLength());
    }

    // Two restores back to back: a block that takes the first one's flag
    // while the second replaces the parameters must not forget the routing
    // the second announced; the next block takes it at once.
    {
        RuzaRezeProcessor first;
        testhelpers::setParameter (first.apvts, ParamIds::routingState, 101.0f);
        const auto firstState = testhelpers::saveState (first);
        // The parameters are replaced in the order of the text; the two around
        // the routing belong to modules that are bypassed.
        const auto secondState = testhelpers::makeStateBlock (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters preset=\"0\"><PARAM id=\"DRIVE\" value=\"30\"/>"
            "<PARAM id=\"ROUTING_STATE\" value=\"60\"/><PARAM id=\"FET_RATIO\" value=\"2\"/></Parameters>");

        RuzaRezeProcessor proc;
        proc.prepareToPlay (rate, block);
        BlockByBlock blocks { proc, in, block };
        BlockOnChange beforeTheRouting (blocks), afterTheRouting (blocks);
        blocks.runUntil (8 * block);

        // No block follows this restore, so its request is still pending when the second one
        // begins.
        proc.setStateInformation (firstState.getData(), (int) firstState.getSize());
        // The drive comes ahead of the routing in the text. Its callback therefore runs a block
        // that still sees the first state's routing and takes the first state's request.
        proc.apvts.addParameterListener (ParamIds::drive, &beforeTheRouting);
        // This one comes behind the routing, so its block is the first that sees order 60 while
        // the restore is still under way.
        proc.apvts.addParameterListener (ParamIds::fetRatio, &afterTheRouting);
        proc.setStateInformation (secondState.getData(), (int) secondState.getSize());
        proc.apvts.removeParameterListener (ParamIds::drive, &beforeTheRouting);
        proc.apvts.removeParameterListener (ParamIds::fetRatio, &afterTheRouting);
        EXPECT_EQ (beforeTheRouting.calls, 1);
        EXPECT_EQ (afterTheRouting.calls, 1);

        blocks.runUntil (length);
        ProcessorTestAccess access (proc);
        // The null alone could also come from staying in the earlier order, so the active index
        // has to confirm that the second state won.
        EXPECT_EQ (access.activeRoutingIndex(), 60);
        EXPECT_LT (nullDepthDb (blocks.out[0], in[0], proc.getLatencySamples(), 100), -60.0);
    }
}

// Follows the per-module fade block by block while a module is dragged and after it is dropped. A
// position equal to the length means fully present, and 0 means faded out.
TEST (DragFade, DraggedModuleFadesOutOverItsRampAndBack)
{
    struct Case
    {
        bool fourTimes;
        int module;
    };
    const Case cases[] { { false, ModuleIds::saturation }, { true, ModuleIds::opto }, { false, ModuleIds::postWidth } };
    const double rate = 48000.0;
    const int block = 480;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.fourTimes ? 4 : 2) << "x, module " << c.module);
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        testhelpers::setParameter (proc.apvts, ParamIds::osRender, c.fourTimes ? 1.0f : 0.0f);
        proc.prepareToPlay (rate, block);

        const int factor = c.fourTimes ? 4 : 2;
        // Length in oversampled samples: 48000 * 2 * 0.15 = 14400 at 2x and 28800 at 4x.
        const int length = (int) std::lround (rate * factor * 0.15);   // 150 ms
        const int perBlock = block * factor;
        // Points at the processor's own fade states, so the values read below follow each
        // processed block.
        auto* fades = access.dragFades();

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        buffer.clear();

        for (int k = 0; k < ModuleIds::count; ++k)
            EXPECT_EQ (fades[k].length, length);

        proc.dragModuleIndex.store (c.module);
        // 14400 / 960 and 28800 / 1920 both give 15 blocks, so the last one lands exactly on the
        // end of the fade.
        const int blocksFor150ms = (int) std::ceil ((double) length / perBlock);

        for (int b = 1; b <= blocksFor150ms; ++b)
        {
            proc.processBlock (buffer, midi);
            // At 2x the first block leaves 14400 - 960 = 13440 and the fifteenth leaves 0.
            ASSERT_EQ (fades[c.module].position, std::max (0, length - b * perBlock)) << b;

            for (int k = 0; k < ModuleIds::count; ++k)
            {
                // The other modules must neither start a fade nor move from their full length.
                EXPECT_EQ (fades[k].fadingOut, k == c.module);

                if (k != c.module)
                {
                    EXPECT_EQ (fades[k].position, length);
                }
            }
        }

        EXPECT_EQ (fades[c.module].position, 0);
        // One block more than the fade needs: the position has to stay at 0 instead of running
        // negative.
        proc.processBlock (buffer, midi);
        EXPECT_EQ (fades[c.module].position, 0);

        proc.dragModuleIndex.store (ModuleIds::none);

        for (int b = 1; b <= blocksFor150ms; ++b)
        {
            proc.processBlock (buffer, midi);
            // The way back counts up at the same pace, 960 after the first block at 2x, and stops
            // at the full length.
            ASSERT_EQ (fades[c.module].position, std::min (length, b * perBlock)) << b;
            EXPECT_FALSE (fades[c.module].fadingOut);
        }

        // Preparation puts a dragged module back at once.
        proc.dragModuleIndex.store (c.module);
        // Starts a new fade, so that the position is below the full length and the preparation
        // below has something to put back.
        proc.processBlock (buffer, midi);
        proc.prepareToPlay (rate, block);
        EXPECT_EQ (proc.dragModuleIndex.load(), ModuleIds::none);
        EXPECT_EQ (fades[c.module].position, length);
    }
}

// Sends blocks without a prepareToPlay in this test, with limiter, partial mix and a routing
// change requested, and then switches the oversampling factor. The output must stay finite and
// must carry signal.
TEST (BlockProcessing, BlocksBeforeAnyPreparationStayInBounds)
{
    RuzaRezeProcessor proc;
    testhelpers::setParameter (proc.apvts, ParamIds::limitOn, 1.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::mix, 50.0f);
    testhelpers::setParameter (proc.apvts, ParamIds::routingState, 5.0f);
    auto in = tonesFor (2, 44100.0, 4096);
    auto out = process (proc, in, 512, 2, [&] (int start) {
        if (start == 2048)
            testhelpers::setParameter (proc.apvts, ParamIds::osRender, 1.0f);
    });

    for (const auto& ch : out)
        for (float v : ch)
            ASSERT_TRUE (std::isfinite (v));

    // Silence would pass the finite check, so this asks for a level too. The input's RMS is about
    // 0.16, which leaves wide room above 0.05, and the window ends before the switch at 2048.
    EXPECT_GT (rms (slice (out[0], 1024, 1024)), 0.05);
}

TEST (BlockProcessing, NaNParameterValuesFromTheHostActAsDefaults)
{
    const double rate = 48000.0;
    const int block = 256;
    const auto input = tonesFor (4, rate, 16 * block);

    // Every stage engaged by its switches, so that a NaN anywhere would reach the output.
    const char* const engagedSwitches[] { ParamIds::satBypass, ParamIds::fetBypass, ParamIds::limitOn,
                                          ParamIds::volMatch };
    // Pairs by index with the names above: 0 lifts the two bypasses, 1 turns the limiter and the
    // volume match on.
    const float engagedValues[] { 0.0f, 0.0f, 1.0f, 1.0f };

    // Builds both processors the same way. It uses EXPECT_TRUE because the ASSERT macros return
    // without a value and do not compile in a function that returns one.
    auto makeProcessor = [&] {
        auto proc = std::make_unique<RuzaRezeProcessor>();
        EXPECT_TRUE (testhelpers::setLayout (*proc, 2, 2));

        for (size_t k = 0; k < std::size (engagedSwitches); ++k)
            testhelpers::setParameter (proc->apvts, engagedSwitches[k], engagedValues[k]);

        testhelpers::setParameter (proc->apvts, ParamIds::fyxGlue, 30.0f);
        testhelpers::setParameter (proc->apvts, ParamIds::mix, 70.0f);
        // Prepared before the values arrive, so the NaNs meet a processor that has its sizes and
        // rate set.
        proc->prepareToPlay (rate, block);
        return proc;
    };

    // A normalised NaN arrives for every float the way a host's automation brings it.
    auto poisoned = makeProcessor();

    {
        // JUCE's ranges assert on the NaN they are handed here.
        const testhelpers::ExpectedAssertions nanFromTheHost;

        // Float parameters alone are poisoned; switches and choices keep their values, so the
        // comparison with the reference stays fair.
        for (auto* p : poisoned->getParameters())
            if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
                p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    }

    ASSERT_TRUE (std::isnan (testhelpers::rawValue (poisoned->apvts, ParamIds::drive)))
        << "the host path no longer delivers a NaN; this test proves nothing";

    // It must sound exactly like the same switches with every float at its default.
    auto reference = makeProcessor();

    // Written after the preparation, like the NaNs, and by the same call. Values set earlier could
    // start the two processors from different states and break the exact comparison.
    for (auto* p : reference->getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
            p->setValueNotifyingHost (p->getDefaultValue());

    const auto actual = process (*poisoned, input, block, 4);
    const auto expected = process (*reference, input, block, 4);

    // Four channels go in, but the first two are the ones compared.
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[0].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (actual[(size_t) ch][i])) << ch << ":" << i;
            ASSERT_EQ (actual[(size_t) ch][i], expected[(size_t) ch][i]) << ch << ":" << i;
        }
}

// A finite sample that overflows inside the chain (a huge input with the
// gains up) may cost the block it lands in, but nothing non-finite leaves the
// plug-in and every stage sounds as before 100 ms later.
TEST (BlockProcessing, AnOverflowInsideTheChainLatchesNowhere)
{
    const double rate = 48000.0;
    const int block = 256;
    const int length = 48000;
    // 100 ms at 48 kHz, used both as the recovery time and as the length of the level window.
    const int tenth = 4800;

    const std::vector<std::pair<const char*, float>> everyStageOn {
        { ParamIds::input, 24.0f },        { ParamIds::satBypass, 0.0f },     { ParamIds::drive, 60.0f },
        { ParamIds::fetBypass, 0.0f },     { ParamIds::fetInput, 6.0f },      { ParamIds::optoPeak, 60.0f },
        { ParamIds::width, 40.0f },        { ParamIds::preWidthHpf, 150.0f }, { ParamIds::finalWidth, -30.0f },
        { ParamIds::postWidthHpf, 90.0f }, { ParamIds::fyxGlue, 50.0f },      { ParamIds::fyxSmear, 60.0f },
        { ParamIds::fyxPush, 70.0f },      { ParamIds::mix, 80.0f },          { ParamIds::limitOn, 1.0f },
    };
    // Volume match gets its own case with the spike at sample 77 of the first block, so the
    // overflow comes while it has hardly seen any signal.
    auto withVolumeMatch = everyStageOn;
    withVolumeMatch.push_back ({ ParamIds::volMatch, 1.0f });

    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        int spikeAt;
    } cases[] {
        { "every stage on", everyStageOn, 3 * tenth + 77 },
        { "every stage on, volume match from the start", withVolumeMatch, 77 },
        { "the opto alone, compressing hard",
          { { ParamIds::input, 24.0f }, { ParamIds::optoPeak, 80.0f } },
          3 * tenth + 77 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Channels clean { sine (220.0, rate, length, 0.05f), sine (330.0, rate, length, 0.05f) };
        auto spiked = clean;
        // Still a finite float: the largest is about 3.4e38, so any gain above roughly 1.13
        // overflows it. The opposite sign on the right makes the difference of the channels
        // overflow even without gain.
        spiked[0][(size_t) c.spikeAt] = 3.0e38f;
        spiked[1][(size_t) c.spikeAt] = -3.0e38f;

        Channels outputs[2];
        float optoReductionLater[2] {};

        // Run 0 is the clean reference, run 1 has the spike; settings and block sizes are the
        // same.
        for (int run = 0; run < 2; ++run)
        {
            RuzaRezeProcessor proc;

            for (const auto& [id, value] : c.settings)
                testhelpers::setParameter (proc.apvts, id, value);

            proc.prepareToPlay (rate, block);
            bool read = false;
            outputs[run] = process (proc, run == 0 ? clean : spiked, block, 2, [&] (int start) {
                // Reads the meter once, ahead of the first block that starts 200 ms or more after
                // the spike. For a spike at 14477 that is sample 24320, the same in both runs.
                if (! read && start >= c.spikeAt + 2 * tenth)
                {
                    optoReductionLater[run] = proc.optoGainReductionDb.load();
                    read = true;
                }
            });
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (outputs[1][(size_t) ch][(size_t) i])) << ch << ":" << i;

            // The window opens 100 ms after the spike and lasts 100 ms: samples 19277 to 24076 for
            // a spike at 14477.
            const int from = c.spikeAt + tenth;
            const double reference = rms (outputs[0][(size_t) ch].data() + from, tenth);
            const double after = rms (outputs[1][(size_t) ch].data() + from, tenth);
            // Guards the ratio below: against a nearly silent reference it would say nothing about
            // recovery.
            EXPECT_GT (reference, 0.01) << ch;
            // A tolerance of 0.25 dB lets the level differ by about 3 % either way.
            EXPECT_NEAR (toDb (after / reference), 0.0, 0.25) << ch;
        }

        // A latched opto follower goes unheard in the level, not in its meter.
        EXPECT_LT (optoReductionLater[0], -5.0f);
        // The check above makes sure that the clean run really compresses by more than 5 dB, so
        // agreement within 0.5 dB cannot come from two idle meters.
        EXPECT_NEAR (optoReductionLater[1], optoReductionLater[0], 0.5f);
    }
}

// The scopes draw whatever the stages publish. In the blocks where the chain
// overflows on a finite input, every sample of every ring is still finite.
TEST (BlockProcessing, ScopeRingsGetOnlyFiniteSamplesWhenTheChainOverflows)
{
    const double rate = 48000.0;
    const int block = 256;   // 512 or 1024 samples inside: each block refills every ring

    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        float level;
    } cases[] {
        { "every gain at its top on a huge input",
          { { ParamIds::input, 24.0f },
            { ParamIds::satBypass, 0.0f },
            { ParamIds::drive, 100.0f },
            { ParamIds::width, 100.0f },
            { ParamIds::finalWidth, 100.0f },
            { ParamIds::output, 24.0f } },
          3.0e38f },
        { "opposite extremes at unity gain, overflowing in the 4x upsampler; saturation off",
          { { ParamIds::osRender, 1.0f }, { ParamIds::width, 100.0f }, { ParamIds::preWidthHpf, 150.0f } },
          3.4e38f },
    };

    // Returns the index of the first bad sample, which a failed check then prints, or -1 when the
    // whole ring is finite.
    const auto firstNonFinite = [] (const std::atomic<float>* ring) {
        for (int i = 0; i < scopeRingSize; ++i)
            if (! std::isfinite (ring[i].load()))
                return i;

        return -1;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RuzaRezeProcessor proc;

        for (const auto& [id, value] : c.settings)
            testhelpers::setParameter (proc.apvts, id, value);

        proc.prepareToPlay (rate, block);

        // Quiet tones, then a stretch at the extremes of the float range, then quiet again.
        Channels in { sine (220.0, rate, 8 * block, 0.05f), sine (330.0, rate, 8 * block, 0.05f) };

        // Covers samples 808 to 1123, so two neighbouring blocks hold a mix of quiet and extreme
        // samples: one where the stretch begins and one where it ends.
        for (int i = 3 * block + 40; i < 4 * block + 100; ++i)
        {
            // The sign flips with each sample, the steepest change the range allows, which makes
            // an interpolating filter overshoot a level that is itself still finite.
            in[0][(size_t) i] = (i % 2 == 0 ? 1.0f : -1.0f) * c.level;
            // The right channel is the exact opposite of the left, so their sum is zero and their
            // difference is twice the level, beyond the float range.
            in[1][(size_t) i] = -in[0][(size_t) i];
        }

        // Everything the blocks up to sample 'end' published.
        const auto expectFiniteRings = [&] (int end) {
            SCOPED_TRACE (testing::Message() << "after the block ending at " << end);
            EXPECT_EQ (firstNonFinite (proc.waveformRing.samples), -1) << "saturation ring";
            EXPECT_EQ (firstNonFinite (proc.preWidthRing.left), -1) << "pre-width ring, left";
            EXPECT_EQ (firstNonFinite (proc.preWidthRing.right), -1) << "pre-width ring, right";
            EXPECT_EQ (firstNonFinite (proc.postWidthRing.left), -1) << "post-width ring, left";
            EXPECT_EQ (firstNonFinite (proc.postWidthRing.right), -1) << "post-width ring, right";
        };

        const int generationBefore = proc.waveformRing.generation.load();
        process (proc, in, block, 2, [&] (int start) {
            // The callback comes ahead of a block, so it inspects what the previous one left in
            // the rings. At 0 no block of this stream has run yet.
            if (start > 0)
                expectFiniteRings (start);
        });
        // No callback follows the last block, so its rings are checked here.
        expectFiniteRings (8 * block);

        // Eight blocks must have published eight times. A stage that kept its ring finite by
        // leaving out the overflowing blocks would fail here.
        EXPECT_EQ (proc.waveformRing.generation.load() - generationBefore, 8);
    }
}
