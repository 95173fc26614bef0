#pragma once

// Level detector of one opto channel (linked or mid, and side).
struct OptoDetector
{
    float rate = 44100.0f;
    float peakAttack = 0.0f;
    float peakRelease = 0.0f;
    float gainAttack = 0.0f;
    float fastRelease = 0.0f;
    float slowRelease = 0.0f;
    float memoryRise = 0.0f;
    float memoryDecay = 0.0f;
    float slowReleaseKey = -1.0f;
    float peak = 0.0f;
    float fastDb = 0.0f;
    float slowDb = 0.0f;
    float memory = 0.0f;
    float reductionDb = 0.0f;
};
