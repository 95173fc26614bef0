#pragma once

// Keeps the processed sound at the loudness of the sound entering the rack, so
// that a comparison with the unprocessed signal is fair.
struct VolumeMatchState
{
    float rate = 44100.0f;
    float matchGain = 1.0f;
    float inputLevel = 0.0f;
    float outputLevel = 0.0f;
    float windowRemaining = 0.0f;
    float fade = 0.0f;
    float outputGain = 1.0f;
    double lastSignature = 0.0;
    bool wasOn = false;

    // Fresh levels, no make-up, a new measuring window.
    void restart() noexcept
    {
        matchGain = 1.0f;
        inputLevel = 0.0f;
        outputLevel = 0.0f;
        windowRemaining = rate * windowSeconds;
    }

    static constexpr float levelFloor = 9.000001e-8f;
    static constexpr float minGain = 0.25f;
    static constexpr float maxGain = 4.0f;
    static constexpr float windowSeconds = 3.0f;
    static constexpr float levelSeconds = 0.4f;
    static constexpr float gainSeconds = 0.3f;
    static constexpr float fadeSeconds = 0.05f;
    static constexpr float fadeThreshold = 0.0001f;
};

// What the output stage needs to know about the block.
struct VolumeMatchBlock
{
    bool on = false;
    bool measuring = false;
    float inputMeanSquare = 0.0f;
    bool crossfadeRan = false;
    double signature = 0.0;
    float outputDb = 0.0f;
    float oversampledRate = 88200.0f;
};

// Mean square over the channels: squares in single precision, summed in double.
float meanSquare (float* const* channels, int numChannels, int numSamples) noexcept;

inline bool volumeMatchMeasuring (const VolumeMatchState& state, bool on) noexcept
{
    return on || state.fade > VolumeMatchState::fadeThreshold;
}

// Adapts the make-up gain and ramps make-up and output gain over the block.
void processVolumeMatchOutput (VolumeMatchState& state, float* const* channels, int numChannels, int numSamples,
                               const VolumeMatchBlock& block) noexcept;
