#include "processor/OutputLimiter.h"
#include "processor/Decibels.h"
#include "processor/VectorMath.h"

#include <algorithm>
#include <cmath>

#include "processor/Biquad.h"

const float limiterCeilingMargin = std::pow (10.0f, -0.0025f);

namespace
{
    // Zeroth-order modified Bessel function, series to k = 39.
    double besselI0 (double x) noexcept
    {
        double sum = 1.0;
        double term = 1.0;

        for (int k = 1; k <= 39; ++k)
        {
            const double f = x / (2.0 * k);
            term *= f * f;
            sum += term;
        }

        return sum;
    }
}

OutputLimiter::OutputLimiter() { sizeRings(); }

// Every ring at its length for the current sizes, cleared, gain at unity.
void OutputLimiter::sizeRings()
{
    for (auto& line : delayLines)
        line.assign ((size_t) delaySize, 0.0f);

    for (auto& history : histories)
        history.assign ((size_t) numTaps, 0.0f);

    gainWindow.assign ((size_t) gainWindowSize, 1.0f);
    minimumValues.assign ((size_t) gainWindowSize, 1.0f);
    minimumTimes.assign ((size_t) gainWindowSize, 0);
    averageRing.assign ((size_t) averageLength, 1.0f);
    resetGainState();
    delayWritePos = 0;
    historyPos = 0;
}

void OutputLimiter::designTaps (float (&t)[numPhases][numTaps]) noexcept
{
    constexpr int length = numPhases * numTaps;
    constexpr double pi = 3.14159265358979323846;
    double h[length];
    double phaseSum[numPhases] {};
    const double i0Beta = besselI0 (8.0);

    for (int j = 0; j < length; ++j)
    {
        const double x = ((double) j - 95.5) * 0.125;
        const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double u = 2.0 * (double) j / (double) (length - 1) - 1.0;
        const double window = besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0Beta;
        h[j] = sinc * window;
        phaseSum[j % numPhases] += h[j];
    }

    // Unity gain at DC in every phase.
    for (int p = 0; p < numPhases; ++p)
        for (int i = 0; i < numTaps; ++i)
            t[p][i] = (float) (h[numPhases * i + p] / phaseSum[p]);
}

void OutputLimiter::prepare (double hostRate, int numChannels)
{
    windowLength = std::max (1, (int) std::lround (hostRate * 0.001));
    gainWindowSize = windowLength + 3;
    averageLength = windowLength + 1;
    lookahead = windowLength + 13;
    delaySize = lookahead + 1;
    channels = std::clamp (numChannels, 1, 2);
    releaseCoefficient = 1.0f - std::exp (-1.0f / ((float) hostRate * 0.1f));

    designTaps (taps);

    for (int p = 0; p < numPhases; ++p)
        for (int i = 0; i < numTaps; ++i)
            tapsByDelay[i][p] = taps[p][i];

    sizeRings();
}

void OutputLimiter::resetGainState() noexcept
{
    std::fill (gainWindow.begin(), gainWindow.end(), 1.0f);
    std::fill (averageRing.begin(), averageRing.end(), 1.0f);
    smoothedGain = 1.0f;
    gainWindowPos = 0;
    averagePos = 0;
    resumCounter = 0;
    runningSum = (double) averageLength;
    minimumFirst = 0;
    minimumCount = 0;
    sampleClock = 0;
}

// Exactly min (1, every entry of gainWindow), in constant time per sample on
// average instead of a scan of the window.
void OutputLimiter::pushGain (float g) noexcept
{
    const int capacity = gainWindowSize;
    const long long now = sampleClock++;

    // An entry written gainWindowSize samples ago has just been overwritten.
    if (minimumCount > 0 && minimumTimes[(size_t) minimumFirst] <= now - capacity)
    {
        minimumFirst = minimumFirst + 1 == capacity ? 0 : minimumFirst + 1;
        --minimumCount;
    }

    // Gains are at most 1 and a NaN never counts, as in a scan with std::min;
    // neither can lower the minimum.
    if (! (g < 1.0f))
        return;

    // A newer gain at or below an older one outlives it in the window.
    while (minimumCount > 0)
    {
        int last = minimumFirst + minimumCount - 1;
        last -= last >= capacity ? capacity : 0;

        if (minimumValues[(size_t) last] < g)
            break;

        --minimumCount;
    }

    int slot = minimumFirst + minimumCount;
    slot -= slot >= capacity ? capacity : 0;
    minimumValues[(size_t) slot] = g;
    minimumTimes[(size_t) slot] = now;
    ++minimumCount;
}

float OutputLimiter::windowMinimum() const noexcept
{
    return minimumCount > 0 ? minimumValues[(size_t) minimumFirst] : 1.0f;
}

// For each sample, the largest of the middle sample of its history and the
// eight interpolated values around it. The history of a sample depends only
// on the input, so a whole chunk is estimated before the gain recursion, its
// eight phase sums several samples at a time. Each phase's sum still runs
// i = 0..23 in order.
void OutputLimiter::estimatePeaks (const float* const* x, int numUsed, int count, float* peaks) const noexcept
{
    // The 23 samples before the first, oldest first, then the chunk: tap i of
    // sample s meets line[23 + s - i].
    float line[numTaps - 1 + chunkLength];
    float sums[numPhases * chunkLength];

    for (int s = 0; s < count; ++s)
        peaks[s] = 0.0f;

    for (int k = 0; k < numUsed; ++k)
    {
        const float* history = histories[k].data();

        for (int j = 0; j < numTaps - 1; ++j)
            line[j] = history[(historyPos + 1 + j) % numTaps];

        for (int s = 0; s < count; ++s)
            line[numTaps - 1 + s] = x[k][s];

        vecmath::eightPhaseSums (&tapsByDelay[0][0], numTaps, line, count, sums);

        for (int s = 0; s < count; ++s)
        {
            float m = std::abs (line[numTaps - 1 + s - numTaps / 2]);

            for (int p = 0; p < numPhases; ++p)
                m = std::max (m, std::abs (sums[numPhases * s + p]));

            peaks[s] = std::max (peaks[s], m);
        }
    }
}

template <bool limiting>
float OutputLimiter::runBlock (float* const* x, int numUsed, int numSamples, float threshold) noexcept
{
    const int readOffset = delaySize - lookahead;
    float blockMin = 1.0f;

    float* const lines[2] { delayLines[0].data(), delayLines[1].data() };
    float* const hist[2] { histories[0].data(), histories[1].data() };
    float* const window = gainWindow.data();
    float* const average = averageRing.data();

    float peaks[chunkLength];

    for (int n = 0; n < numSamples; ++n)
    {
        float o = 1.0f;
        const int inChunk = n % chunkLength;

        if constexpr (limiting)
        {
            if (inChunk == 0)
            {
                const float* const from[2] { x[0] + n, numUsed > 1 ? x[1] + n : nullptr };
                estimatePeaks (from, numUsed, std::min (chunkLength, numSamples - n), peaks);
            }

            const float peak = peaks[inChunk];

            for (int k = 0; k < numUsed; ++k)
                hist[k][historyPos] = x[k][n];

            const float g = peak > threshold ? threshold / peak : 1.0f;
            window[gainWindowPos] = g;

            if (++gainWindowPos == gainWindowSize)
                gainWindowPos = 0;

            pushGain (g);
            const float gMin = windowMinimum();

            if (smoothedGain > gMin)
                smoothedGain = gMin;
            else
                smoothedGain += (gMin - smoothedGain) * releaseCoefficient;

            // The difference in double precision: under a reduction of 100 dB
            // or more the gains sit near 1e-6, and a single-precision step
            // from 1 down to them would round away a good part of them, enough
            // to let the average rise above the held gain and a peak through.
            runningSum += (double) smoothedGain - (double) average[averagePos];
            average[averagePos] = smoothedGain;

            if (++averagePos == averageLength)
                averagePos = 0;

            // Bounds the rounding drift of the running sum.
            if (++resumCounter == 4096)
            {
                resumCounter = 0;
                double fresh = 0.0;

                for (int j = 0; j < averageLength; ++j)
                    fresh += (double) average[j];

                runningSum = fresh;
            }

            o = std::min (1.0f, (float) (runningSum / (double) averageLength));
            blockMin = std::min (blockMin, o);
        }
        else
        {
            // No estimate is needed while off, but the history keeps running.
            for (int k = 0; k < numUsed; ++k)
                hist[k][historyPos] = x[k][n];
        }

        if (++historyPos == numTaps)
            historyPos = 0;

        int read = delayWritePos + readOffset;

        if (read >= delaySize)
            read -= delaySize;

        for (int k = 0; k < numUsed; ++k)
        {
            lines[k][delayWritePos] = x[k][n];
            x[k][n] = o * lines[k][read];
        }

        if (++delayWritePos == delaySize)
            delayWritePos = 0;
    }

    return blockMin;
}

float OutputLimiter::process (float* const* x, int numChannels, int numSamples, float limitOnRaw,
                              float limitCeilingDb) noexcept
{
    const bool on = limitOnRaw > 0.5f;
    const float threshold = gainFromDecibels (limitCeilingDb) * limiterCeilingMargin;

    if (! on && wasOn)
        resetGainState();

    wasOn = on;

    const int numUsed = std::min (channels, numChannels);

    if (! on)
    {
        runBlock<false> (x, numUsed, numSamples, threshold);
        return 0.0f;
    }

    const float blockMin = runBlock<true> (x, numUsed, numSamples, threshold);

    // The chain hands over finite samples only; this keeps the gain sound whatever comes.
    if (! allFinite (smoothedGain, runningSum))
        resetGainState();

    return decibelsFromGain (std::max (blockMin, 0.0001f));
}
