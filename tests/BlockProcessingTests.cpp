/*
 * Runs whole signals through the processor in blocks and compares the output with the input
 * shifted by the reported latency. At default parameters the chain only delays, so tones must null
 * against their delayed selves. The helpers choose the bus layout and build the tones, and
 * process() feeds them through in blocks of a given size. Later tests disturb the stream with a
 * mode switch, non-finite samples, unusual block sizes and empty buffers, and still expect the
 * undisturbed result.
 */
#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "tests/ProcessorTestAccess.h"
#include "tests/SignalHelpers.h"
#include "tests/TestHelpers.h"

using namespace signals;

namespace
{
    // Reported latency: the oversamplers' 60 host samples (49 at 2x and 59.5
    // at 4x, padded to the next whole sample) plus the limiter's lookahead of
    // one millisecond + 13 samples.
    int expectedLatency (double rate) { return 60 + (int) std::lround (rate * 0.001) + 13; }

    // The buses go in as main, then sidechain, and the output takes the main width. ASSERT_TRUE
    // returns only from this helper when the layout is refused; the calling test goes on, with the
    // failure recorded.
    void setLayout (RuzaRezeProcessor& p, int mainChannels, int sidechainChannels)
    {
        const auto set = [] (int n) {
            return n == 0 ? juce::AudioChannelSet::disabled()
                          : n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (mainChannels));
        layout.inputBuses.add (set (sidechainChannels));
        layout.outputBuses.add (set (mainChannels));
        ASSERT_TRUE (p.setBusesLayout (layout));
    }

    // Tones well inside the pass band of the oversampling filters.
    Signal testTones (double rate, int length, double phase = 0.0)
    {
        // The amplitudes add up to at most 0.35, well below full scale, so the tones leave
        // headroom.
        return add (add (sine (220.0, rate, length, 0.2f, phase), sine (1375.0, rate, length, 0.1f, phase + 1.0)),
                    sine (6100.0, rate, length, 0.05f, phase + 2.0));
    }

    Channels tonesFor (int channels, double rate, int length)
    {
        Channels in;

        // Each channel is shifted by a further 0.7 radians, so swapped or duplicated channels
        // would not null.
        for (int c = 0; c < channels; ++c)
            in.push_back (testTones (rate, length, 0.7 * c));

        return in;
    }

    struct LatencyCase
    {
        double rate;
        int channels;
        bool fourTimes;
        int blockSize;
    };
}

TEST (BlockProcessing, DefaultParametersDelayTheInputByTheReportedLatency)
{
    const LatencyCase cases[] {
        { 48000.0, 2, false, 512 }, { 48000.0, 2, true, 512 }, { 48000.0, 1, false, 256 }, { 48000.0, 1, true, 256 },
        { 44100.0, 2, false, 441 }, { 44100.0, 2, true, 441 }, { 96000.0, 2, false, 1024 }, { 96000.0, 1, true, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << (c.fourTimes ? 4 : 2) << "x");
        RuzaRezeProcessor proc;
        setLayout (proc, c.channels, 0);
        testhelpers::setParameter (proc.apvts, "OS_RENDER", c.fourTimes ? 1.0f : 0.0f);
        proc.prepareToPlay (c.rate, c.blockSize);

        const int latency = proc.getLatencySamples();
        // At 48000 Hz this is 60 + 48 + 13 = 121 samples, at 44100 Hz 117 and at 96000 Hz 169, the
        // same for 2x and 4x.
        EXPECT_EQ (latency, expectedLatency (c.rate));

        // An impulse comes out exactly at the reported latency.
        const int length = 4 * c.blockSize + 600;
        // The shortest run has 4 * 64 + 600 = 856 samples. At its 96000 Hz the impulse comes out
        // at 100 + 169 = 269, well inside it.
        Channels in (c.channels, impulse (length, 100));
        auto out = process (proc, in, c.blockSize, c.channels);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ (peakIndex (out[ch]), 100 + latency);
            EXPECT_GT (out[ch][100 + latency], 0.9f);
        }

        // Tones come out equal to themselves, delayed.
        RuzaRezeProcessor tonesProc;
        // A second processor, so that no remainder of the impulse is left in the filters when the
        // tones start.
        setLayout (tonesProc, c.channels, 0);
        testhelpers::setParameter (tonesProc.apvts, "OS_RENDER", c.fourTimes ? 1.0f : 0.0f);
        tonesProc.prepareToPlay (c.rate, c.blockSize);
        const int toneLength = (int) c.rate / 2;
        auto tones = tonesFor (c.channels, c.rate, toneLength);
        auto tonesOut = process (tonesProc, tones, c.blockSize, c.channels);

        // -60 dB is an amplitude ratio of 0.001, which leaves room for the filters' ripple but not
        // for an error of one sample in the delay.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT (nullDepthDb (tonesOut[ch], tones[ch], latency, 500), -60.0);
    }
}

TEST (BlockProcessing, StaysAlignedWhenOversamplingIsToggledMidStream)
{
    const double rate = 48000.0;
    const int block = 480;
    RuzaRezeProcessor proc;
    proc.prepareToPlay (rate, block);
    const int latency = proc.getLatencySamples();

    const int length = 40 * block;
    auto in = tonesFor (2, rate, length);
    const int switches[] { 10 * block, 20 * block, 30 * block };

    auto out = process (proc, in, block, 2, [&] (int start) {
        // The callback gets the start of a block. Equality can match only because the switch
        // points, 4800, 9600 and 14400, are multiples of the block size.
        if (start == switches[0] || start == switches[2])
            testhelpers::setParameter (proc.apvts, "OS_RENDER", 1.0f);
        if (start == switches[1])
            testhelpers::setParameter (proc.apvts, "OS_RENDER", 0.0f);
        EXPECT_EQ (proc.getLatencySamples(), latency);
    });

    EXPECT_EQ (latency, expectedLatency (rate));

    // A switch resets the filters, so allow them to fill again; after that the
    // output is the delayed input in either mode.
    for (int segment = 0; segment < 4; ++segment)
    {
        SCOPED_TRACE (segment);
        const int from = segment * 10 * block + 400;
        // The delayed end must stay ahead of the next switch. With a latency of 121, segment 0
        // compares input 400 to 4677 with output 521 to 4798, and the switch comes at 4800.
        const int to = (segment + 1) * 10 * block - latency - 1;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto expected = slice (in[ch], from, to - from);
            // The slice already starts later by the latency, so the comparison below uses a delay
            // of 0.
            const auto actual = slice (out[ch], from + latency, to - from);
            EXPECT_LT (nullDepthDb (actual, expected, 0), -60.0);
        }
    }

    // The last switch was to 4x, after the signal ran through both modes.
    EXPECT_TRUE (ProcessorTestAccess (proc).use4xOversampling());
    EXPECT_DOUBLE_EQ (ProcessorTestAccess (proc).oversampledRate(), 4.0 * rate);
}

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
        // Since 4 and 3 share no factor, the 60 steps put each of the three bad values into each
        // channel five times. The last index is 17 + 59 * 29 = 1728, inside the 2048 samples.
        const int ch = k % 4;
        const int i = 17 + k * 29;
        clean[ch][i] = 0.0f;
        dirty[ch][i] = bad[k % 3];
    }

    Channels outputs[2];
    const Channels* inputs[] { &clean, &dirty };

    for (int run = 0; run < 2; ++run)
    {
        // Each run starts from a new processor, since exact equality needs the same initial state.
        RuzaRezeProcessor proc;
        setLayout (proc, 2, 2);
        testhelpers::setParameter (proc.apvts, "LIMIT_ON", 1.0f);
        testhelpers::setParameter (proc.apvts, "VOL_MATCH", 1.0f);
        testhelpers::setParameter (proc.apvts, "MIX", 60.0f);
        proc.prepareToPlay (rate, block);
        outputs[run] = process (proc, *inputs[run], block, 4);
    }

    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // Equality alone would accept the same infinity in both runs, so finiteness is asked
            // for first.
            ASSERT_TRUE (std::isfinite (outputs[1][ch][i])) << ch << ":" << i;
            ASSERT_EQ (outputs[0][ch][i], outputs[1][ch][i]) << ch << ":" << i;
        }
}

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

        // The prepared size grows to fit and does not shrink: 256 with blocks of 1024 gives 1024,
        // while 512 with blocks of 77 stays 512.
        EXPECT_EQ (ProcessorTestAccess (proc).preparedBlockSize(), std::max (c.prepared, c.block));
    }

    // A larger block in the middle of the stream restarts the filters once;
    // the prepared size works again afterwards.
    {
        RuzaRezeProcessor proc;
        proc.prepareToPlay (rate, 256);
        int next = 0;
        const int sizes[] { 256, 256, 256, 2048, 256, 256 };
        Channels out (2, Signal ((size_t) length, 0.0f));
        juce::MidiBuffer midi;
        int position = 0;

        for (int round = 0; position < length; ++round)
        {
            // After the sixth block the index stays at 5, so the rest runs in blocks of 256, the
            // last one shortened to what is left.
            const int n = std::min (sizes[std::min (round, 5)], length - position);
            juce::AudioBuffer<float> buffer (2, n);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, in[ch].data() + position, n);

            proc.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[ch].begin() + position);

            // The 2048 block starts at 768, so next becomes 2816. The comparison begins 400
            // samples later, once the restarted filters have filled.
            if (n == 2048)
                next = position + n;

            position += n;
        }

        const int from = next + 400;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (nullDepthDb (slice (out[ch], from + latency, length - from - latency),
                                    slice (in[ch], from, length - from - latency), 0),
                       -60.0);
    }

    // An empty block neither moves the stream nor publishes anything.
    {
        RuzaRezeProcessor plain, withEmpty;
        testhelpers::setParameter (plain.apvts, "LIMIT_ON", 1.0f);
        testhelpers::setParameter (withEmpty.apvts, "LIMIT_ON", 1.0f);
        plain.prepareToPlay (rate, 512);
        withEmpty.prepareToPlay (rate, 512);

        auto loud = in;
        // Four times the tones' limit of 0.35 is 1.4, above full scale, so the limiter has work to
        // do and state that an empty block could disturb.
        for (auto& ch : loud)
            for (auto& v : ch)
                v *= 4.0f;

        juce::MidiBuffer midi;
        auto a = process (plain, loud, 512, 2);
        auto b = process (withEmpty, loud, 512, 2, [&] (int) {
            // A marker value: if an empty block published a reading, it would overwrite this one.
            withEmpty.limiterGainReductionDb.store (-123.0f);
            juce::AudioBuffer<float> empty (2, 0);
            withEmpty.processBlock (empty, midi);
            EXPECT_EQ (withEmpty.limiterGainReductionDb.load(), -123.0f);
            // The other kind of empty block, with 64 samples but no channels.
            juce::AudioBuffer<float> noChannels (0, 64);
            withEmpty.processBlock (noChannels, midi);
            EXPECT_EQ (withEmpty.limiterGainReductionDb.load(), -123.0f);
        });

        // Exact equality, because a delay line or envelope moved by even one sample would change
        // the bits.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (a[ch], b[ch]);
    }
}
