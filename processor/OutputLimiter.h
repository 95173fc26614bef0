#pragma once

#include <vector>

// Lookahead true-peak limiter at the host rate.
struct OutputLimiter
{
    static constexpr int numPhases = 8;
    static constexpr int numTaps = 24;
    static constexpr int chunkLength = 128;   // samples whose peaks are estimated at once

    int windowLength = 48;
    int gainWindowSize = 51;
    int averageLength = 49;
    int lookahead = 61;
    int delaySize = 62;
    int channels = 2;
    float releaseCoefficient = 0.0f;
    float taps[numPhases][numTaps] {};
    // The same taps delay-major, so that the eight phases of one delay sit
    // side by side and their products vectorise (unaligned loads; the
    // processor may live at any 16-byte boundary).
    float tapsByDelay[numTaps][numPhases] {};
    std::vector<float> delayLines[2];
    std::vector<float> histories[2];
    std::vector<float> gainWindow;
    std::vector<float> averageRing;
    double runningSum = 0.0;
    float smoothedGain = 1.0f;
    int delayWritePos = 0;
    int historyPos = 0;
    int gainWindowPos = 0;
    int averagePos = 0;
    int resumCounter = 0;
    bool wasOn = false;

    // The smallest entry of gainWindow, kept as it changes: the entries that
    // could still become the minimum, oldest first, rising in value, each with
    // the sample count at which it was written. Empty means all ones.
    std::vector<float> minimumValues;
    std::vector<long long> minimumTimes;
    int minimumFirst = 0;
    int minimumCount = 0;
    long long sampleClock = 0;

    // The rings exist from construction on, sized for the start values, so
    // that a block processed before preparation stays inside them.
    OutputLimiter();

    // Sizes and clears everything for the host rate; allocates.
    void prepare (double hostRate, int numChannels);

    void resetGainState() noexcept;

    // Limits numSamples samples of up to two channels in place and returns the
    // gain reduction to publish, in decibels (0 while off).
    float process (float* const* channelData, int numChannels, int numSamples, float limitOnRaw,
                   float limitCeilingDb) noexcept;

    // The eight-phase interpolator, designed for the current layout of taps.
    static void designTaps (float (&taps)[numPhases][numTaps]) noexcept;

private:
    void sizeRings();

    template <bool limiting>
    float runBlock (float* const* channelData, int numUsed, int numSamples, float threshold) noexcept;

    // Estimated peaks of count samples of every used channel, the largest
    // per sample; reads the history as it stands before the first of them.
    void estimatePeaks (const float* const* x, int numUsed, int count, float* peaks) const noexcept;

    void pushGain (float g) noexcept;
    float windowMinimum() const noexcept;
};

// Keeps the estimated true peak 0.05 dB under the ceiling.
extern const float limiterCeilingMargin;
