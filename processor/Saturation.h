#pragma once

// Anti-aliased waveshaper state of one channel of the saturation stage.
struct SatShaperState
{
    double previousInput = 0.0;
    double previousArgument = 0.0;
    double previousIntegral = 0.0;
    float lastDrive = -1.0f;      // -1: no re-base yet
    bool lastCharacter = false;
};
