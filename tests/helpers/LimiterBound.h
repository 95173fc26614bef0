#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// What the output limiter promises, worked out from its design rather than
// read from its code: a sample seen at host sample t is estimated (middle tap
// of the 24-sample history, 12 samples back) at t + 12, that gain is held
// W + 3 samples and averaged over W + 1, and the sample leaves the lookahead
// delay at t + W + 13. So output sample n is at most the threshold that was in
// force at n - W - 1, provided the limiter ran during all of n - W - 1 .. n.
// Right after a switch-on the first W + 1 samples carry no promise. After a
// preparation the delay line holds silence, so the promise holds at once.
//
// The threshold is the ceiling less 0.05 dB. The running average drifts by
// float rounding between its fresh sums (every 4096 samples); a relative
// allowance of 1e-4 covers that and still lies far inside the 0.05 dB margin,
// so every checked sample is also below the ceiling itself.
class LimiterBound
{
public:
    static constexpr double roundingAllowance = 1.0e-4;

    static double threshold (float ceilingDb)
    {
        return std::exp ((double) ceilingDb * 0.115129255) * std::pow (10.0, -0.0025);
    }

    // After every prepareToPlay.
    void prepare (double hostRate)
    {
        windowLength = std::max (1, (int) std::lround (hostRate * 0.001));
        history.assign ((size_t) windowLength + 2, 0.0);
        position = 0;
        fresh = true;
    }

    // Before a block, with the raw values that block reads.
    void beginBlock (bool on, float ceilingDb)
    {
        blockOn = on;
        blockThreshold = threshold (ceilingDb);

        if (fresh)
        {
            std::fill (history.begin(), history.end(), blockThreshold);
            onRun = on ? (std::int64_t) history.size() : 0;
            fresh = false;
        }
    }

    // Checks one block of output, sample by sample for every channel. Returns
    // the index of the first sample above its bound, or -1.
    int checkBlock (const float* const* channels, int numChannels, int numSamples)
    {
        const int size = (int) history.size();
        int firstBad = -1;

        for (int i = 0; i < numSamples; ++i)
        {
            history[(size_t) position] = blockThreshold;
            onRun = blockOn ? onRun + 1 : 0;

            // The oldest entry: the threshold at n - W - 1.
            const int oldest = (position + 1) % size;

            if (onRun >= size)
            {
                const double bound = history[(size_t) oldest];

                for (int c = 0; c < numChannels; ++c)
                {
                    const double ratio = std::abs ((double) channels[c][i]) / bound;
                    worstRatio = std::max (worstRatio, ratio);
                    ++checkedSamples;

                    if (! (ratio <= 1.0 + roundingAllowance) && firstBad < 0)
                        firstBad = i;
                }
            }

            position = oldest;
        }

        return firstBad;
    }

    int windowLength = 48;
    double worstRatio = 0.0;   // largest |y| / bound seen so far
    std::int64_t checkedSamples = 0;

private:
    std::vector<double> history;   // threshold per host sample, W + 2 of them
    int position = 0;
    std::int64_t onRun = 0;   // samples the limiter has run without a break
    bool fresh = true;
    bool blockOn = false;
    double blockThreshold = 1.0;
};
