/*
 * Lists the identity, range, default and version expected of each parameter, and turns plain
 * values into the 0 to 1 scale a host works with. A test can walk the table, compare each row with
 * the real parameter and use the two functions for the normalised values. An intended change to a
 * parameter therefore has to be made here too.
 */
#pragma once

#include <cmath>

// What a host must see of the 41 parameters, written out independently of the
// code's own table so that the two check each other.
namespace expected
{
    enum Kind
    {
        // In the table, each S row runs from 0 to 1 in steps of 1, and each C row runs from 0 in
        // steps of 1 to a higher top. F rows step by 0.1, except the four 20 to 500 ranges, which
        // step by 1 with a skew of 0.3.
        F,
        S,
        C
    };

    struct Expected
    {
        const char* id;
        const char* name;
        Kind kind;
        float lo, hi, step, skew, def;
        // 2 for the last four rows, 1 for the rest.
        int version;
    };

    inline const Expected parameters[] {
        { "INPUT", "Input Gain", F, -24, 24, 0.1f, 1, 0, 1 },
        { "DRIVE", "Saturation Drive", F, 0, 100, 0.1f, 1, 0, 1 },
        { "SAT_TYPE", "Sat Character", S, 0, 1, 1, 1, 0, 1 },
        { "FET_INPUT", "FET Input", F, -24, 24, 0.1f, 1, 0, 1 },
        { "FET_ATTACK", "FET Attack", F, 1, 7, 0.1f, 1, 4, 1 },
        { "FET_RELEASE", "FET Release", F, 1, 7, 0.1f, 1, 4, 1 },
        { "FET_RATIO", "FET Ratio", C, 0, 4, 1, 1, 0, 1 },
        { "FET_OUTPUT", "FET Output", F, -24, 24, 0.1f, 1, 0, 1 },
        { "FET_BYPASS", "FET Bypass", S, 0, 1, 1, 1, 1, 1 },
        { "FET_SC_HPF", "FET Sidechain HPF", F, 20, 500, 1, 0.3f, 20, 1 },
        { "FET_SC_LISTEN", "FET SC Listen", S, 0, 1, 1, 1, 0, 1 },
        { "OPTO_PEAK", "Peak Reduction", F, 0, 100, 0.1f, 1, 0, 1 },
        { "OPTO_GAIN", "Opto Gain", F, 0, 24, 0.1f, 1, 0, 1 },
        { "SC_HPF", "Sidechain HPF", F, 20, 500, 1, 0.3f, 20, 1 },
        { "OPTO_MODE", "Opto Mode", S, 0, 1, 1, 1, 0, 1 },
        { "OPTO_BYPASS", "Opto Bypass", S, 0, 1, 1, 1, 0, 1 },
        { "SC_LISTEN", "SC Listen", S, 0, 1, 1, 1, 0, 1 },
        { "FYX_GLUE", "FYX! Glue", F, 0, 100, 0.1f, 1, 0, 1 },
        { "FYX_SMEAR", "FYX! Smear", F, 0, 100, 0.1f, 1, 0, 1 },
        { "FYX_PUSH", "FYX! Push", F, 0, 100, 0.1f, 1, 0, 1 },
        { "FYX_ON", "FYX! On", S, 0, 1, 1, 1, 1, 1 },
        { "WIDTH", "Stereo Width", F, -100, 100, 0.1f, 1, 0, 1 },
        { "FINAL_WIDTH", "Final Width", F, -100, 100, 0.1f, 1, 0, 1 },
        { "PRE_WIDTH_HPF", "Pre Width Mono Below", F, 20, 500, 1, 0.3f, 20, 1 },
        { "POST_WIDTH_HPF", "Post Width Mono Below", F, 20, 500, 1, 0.3f, 20, 1 },
        { "SAT_BYPASS", "Sat Bypass", S, 0, 1, 1, 1, 1, 1 },
        { "PRE_WIDTH_BYPASS", "Pre Width Bypass", S, 0, 1, 1, 1, 0, 1 },
        { "POST_WIDTH_BYPASS", "Post Width Bypass", S, 0, 1, 1, 1, 0, 1 },
        { "PRE_WIDTH_SC_LISTEN", "Pre Width SC Listen", S, 0, 1, 1, 1, 0, 1 },
        { "POST_WIDTH_SC_LISTEN", "Post Width SC Listen", S, 0, 1, 1, 1, 0, 1 },
        { "VOL_MATCH", "Volume Match", S, 0, 1, 1, 1, 0, 1 },
        { "LIMIT_ON", "Limiter On", S, 0, 1, 1, 1, 0, 1 },
        { "LIMIT_CEIL", "Limiter Ceiling", F, -24, 0, 0.1f, 1, 0, 1 },
        { "OS_RENDER", "Oversampling 4x", S, 0, 1, 1, 1, 0, 1 },
        { "MIX", "Dry/Wet Mix", F, 0, 100, 0.1f, 1, 100, 1 },
        { "OUTPUT", "Master Output", F, -24, 24, 0.1f, 1, 0, 1 },
        { "ROUTING_STATE", "Routing Order", C, 0, 119, 1, 1, 13, 1 },
        { "FET_SC_EXT", "FET External Key", S, 0, 1, 1, 1, 0, 2 },
        { "FET_STEREO", "FET Stereo Mode", C, 0, 3, 1, 1, 0, 2 },
        { "OPTO_SC_EXT", "Opto External Key", S, 0, 1, 1, 1, 0, 2 },
        { "OPTO_STEREO", "Opto Stereo Mode", C, 0, 3, 1, 1, 0, 2 },
    };

    // Normalised value as JUCE's range maps it (skew as a power).
    inline float normalisedValue (const Expected& e, float value)
    {
        // Neither clamps nor snaps to the step, so value must lie within lo to hi; below lo, a
        // skewed range would raise a negative number to a fractional power and give NaN. For 20 to
        // 500 with skew 0.3, the value 260 has proportion 0.5 and maps to about 0.81.
        const float proportion = (value - e.lo) / (e.hi - e.lo);
        return e.skew == 1.0f ? proportion : std::pow (proportion, e.skew);
    }

    // For example, INPUT's 0 in -24 to 24 gives 0.5, while LIMIT_CEIL's 0 in -24 to 0 gives 1.
    inline float normalisedDefault (const Expected& e) { return normalisedValue (e, e.def); }
}
