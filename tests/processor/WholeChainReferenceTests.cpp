#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/helpers/WholeChainSettings.h"

// The whole chain, every stage engaged, against a render stored in the
// repository: a rewrite for speed must leave the sound where it was.
// CORVANE_WRITE_CHAIN_REFERENCE=1 writes the stored render from this build
// instead of comparing against it.

namespace
{
    constexpr int numBlocks = 20;
    constexpr int length = numBlocks * wholechain::blockSize;

    // Largest allowed difference from the stored render, in dBFS: a few float
    // ulps at full scale.
    constexpr double toleranceDb = -120.0;

    juce::File referenceFile() { return juce::File (CORVANE_TEST_DATA_DIR).getChildFile ("whole_chain_reference.f32"); }

    // Left then right, length samples each. In the middle a stage drops out
    // and comes back and a few settings move, so the ramps are heard too.
    std::vector<float> render (bool fourTimes)
    {
        RuzaRezeProcessor proc;
        wholechain::engageEveryStage (proc, fourTimes);
        testhelpers::setParameter (proc.apvts, ParamIds::output, 6.0f);   // into the limiter
        proc.prepareToPlay (wholechain::rate, wholechain::blockSize);

        juce::AudioBuffer<float> buffer (4, wholechain::blockSize);
        juce::MidiBuffer midi;
        wholechain::Lcg lcg { 12345u };
        std::vector<float> out ((size_t) (2 * length));

        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == 8)
            {
                testhelpers::setParameter (proc.apvts, ParamIds::satBypass, 1.0f);
                testhelpers::setParameter (proc.apvts, ParamIds::fyxPush, 70.0f);
                testhelpers::setParameter (proc.apvts, ParamIds::drive, 55.0f);
            }

            if (b == 12)
                testhelpers::setParameter (proc.apvts, ParamIds::satBypass, 0.0f);

            wholechain::fillBlock (buffer, b, lcg);
            proc.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < wholechain::blockSize; ++i)
                    out[(size_t) (ch * length + b * wholechain::blockSize + i)] = buffer.getSample (ch, i);
        }

        return out;
    }

    double toDb (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -400.0; }
}

TEST (WholeChainReference, EveryStageEngagedMatchesTheStoredRender)
{
    // 2x first, then 4x.
    std::vector<float> rendered;

    for (bool fourTimes : { false, true })
    {
        const auto r = render (fourTimes);
        rendered.insert (rendered.end(), r.begin(), r.end());
    }

    const auto file = referenceFile();

    if (std::getenv ("CORVANE_WRITE_CHAIN_REFERENCE") != nullptr)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());

        for (float v : rendered)
            out.writeFloat (v);   // little-endian

        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName();
    ASSERT_EQ (stored.getSize(), rendered.size() * sizeof (float));

    juce::MemoryInputStream in (stored, false);
    const char* names[] { "2x", "4x" };

    for (int f = 0; f < 2; ++f)
    {
        double largest = 0.0, peak = 0.0;
        int where = -1, differing = 0;

        for (int k = 0; k < 2 * length; ++k)
        {
            const float expected = in.readFloat();
            const float got = rendered[(size_t) (f * 2 * length + k)];
            ASSERT_TRUE (std::isfinite (got)) << names[f] << " sample " << k;
            peak = std::max (peak, (double) std::abs (expected));
            const double d = std::abs ((double) got - (double) expected);
            differing += d > 0.0 ? 1 : 0;

            if (d > largest)
            {
                largest = d;
                where = k;
            }
        }

        std::printf ("[ chain %s ] largest difference from the stored render %.1f dBFS (%d of %d samples differ, "
                     "at %d), stored peak %.1f dBFS\n",
                     names[f], toDb (largest), differing, 2 * length, where, toDb (peak));

        // The limiter at work; a render of silence would match itself and prove nothing.
        EXPECT_GT (toDb (peak), -3.0) << names[f];
        EXPECT_LE (toDb (largest), toleranceDb) << names[f];
    }
}
