#pragma once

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
};
