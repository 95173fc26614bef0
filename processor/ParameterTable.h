#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>

// Every host parameter, declared once, in host order. The layout, the cached
// pointers, the presets and the tests all read from here.

enum class ParameterKind { floating, toggle, choice };
enum class ChoiceTexts { none, fetRatio, stereoMode, routing };

struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;   // own units; a switch as 0 or 1, a list as its index
    int versionHint;
    ChoiceTexts choices;
};

namespace ParameterTableDetail
{
    constexpr ParameterDefinition f (const char* id, const char* name, float lo, float hi, float step,
                                     float skew, float def, int version = 1)
    {
        return { id, name, ParameterKind::floating, lo, hi, step, skew, def, version, ChoiceTexts::none };
    }

    constexpr ParameterDefinition s (const char* id, const char* name, bool def, int version = 1)
    {
        return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, version, ChoiceTexts::none };
    }

    constexpr ParameterDefinition c (const char* id, const char* name, ChoiceTexts texts, int count, int def,
                                     int version = 1)
    {
        return { id, name, ParameterKind::choice, 0.0f, (float) (count - 1), 1.0f, 1.0f, (float) def, version, texts };
    }
}

inline constexpr std::array<ParameterDefinition, 41> parameterTable {{
    ParameterTableDetail::f ("INPUT", "Input Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("DRIVE", "Saturation Drive", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s ("SAT_TYPE", "Sat Character", false),
    ParameterTableDetail::f ("FET_INPUT", "FET Input", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("FET_ATTACK", "FET Attack", 1.0f, 7.0f, 0.1f, 1.0f, 4.0f),
    ParameterTableDetail::f ("FET_RELEASE", "FET Release", 1.0f, 7.0f, 0.1f, 1.0f, 4.0f),
    ParameterTableDetail::c ("FET_RATIO", "FET Ratio", ChoiceTexts::fetRatio, 5, 0),
    ParameterTableDetail::f ("FET_OUTPUT", "FET Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s ("FET_BYPASS", "FET Bypass", true),
    ParameterTableDetail::f ("FET_SC_HPF", "FET Sidechain HPF", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s ("FET_SC_LISTEN", "FET SC Listen", false),
    ParameterTableDetail::f ("OPTO_PEAK", "Peak Reduction", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("OPTO_GAIN", "Opto Gain", 0.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("SC_HPF", "Sidechain HPF", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s ("OPTO_MODE", "Opto Mode", false),
    ParameterTableDetail::s ("OPTO_BYPASS", "Opto Bypass", false),
    ParameterTableDetail::s ("SC_LISTEN", "SC Listen", false),
    ParameterTableDetail::f ("FYX_GLUE", "FYX! Glue", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("FYX_SMEAR", "FYX! Smear", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("FYX_PUSH", "FYX! Push", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s ("FYX_ON", "FYX! On", true),
    ParameterTableDetail::f ("WIDTH", "Stereo Width", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("FINAL_WIDTH", "Final Width", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f ("PRE_WIDTH_HPF", "Pre Width Mono Below", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::f ("POST_WIDTH_HPF", "Post Width Mono Below", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s ("SAT_BYPASS", "Sat Bypass", true),
    ParameterTableDetail::s ("PRE_WIDTH_BYPASS", "Pre Width Bypass", false),
    ParameterTableDetail::s ("POST_WIDTH_BYPASS", "Post Width Bypass", false),
    ParameterTableDetail::s ("PRE_WIDTH_SC_LISTEN", "Pre Width SC Listen", false),
    ParameterTableDetail::s ("POST_WIDTH_SC_LISTEN", "Post Width SC Listen", false),
    ParameterTableDetail::s ("VOL_MATCH", "Volume Match", false),
    ParameterTableDetail::s ("LIMIT_ON", "Limiter On", false),
    ParameterTableDetail::f ("LIMIT_CEIL", "Limiter Ceiling", -24.0f, 0.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s ("OS_RENDER", "Oversampling 4x", false),
    ParameterTableDetail::f ("MIX", "Dry/Wet Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f),
    ParameterTableDetail::f ("OUTPUT", "Master Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::c ("ROUTING_STATE", "Routing Order", ChoiceTexts::routing, 120, 13),
    ParameterTableDetail::s ("FET_SC_EXT", "FET External Key", false, 2),
    ParameterTableDetail::c ("FET_STEREO", "FET Stereo Mode", ChoiceTexts::stereoMode, 4, 0, 2),
    ParameterTableDetail::s ("OPTO_SC_EXT", "Opto External Key", false, 2),
    ParameterTableDetail::c ("OPTO_STEREO", "Opto Stereo Mode", ChoiceTexts::stereoMode, 4, 0, 2),
}};

// The parameters that processing reads, in the order of their cached raw-value
// pointers. "OPTO_MODE" changes no sound and has no slot.
enum class Param : int
{
    input, drive, satType, satBypass,
    fetInput, fetOutput, fetAttack, fetRelease, fetRatio, fetBypass, fetScHpf, fetScListen, fetScExt, fetStereo,
    optoPeak, optoGain, scHpf, optoBypass, scListen, optoScExt, optoStereo,
    width, preWidthHpf, preWidthBypass, preWidthScListen,
    finalWidth, postWidthHpf, postWidthBypass, postWidthScListen,
    fyxGlue, fyxSmear, fyxPush, fyxOn,
    osRender, mix, output, volMatch, limitOn, limitCeil, routingState,
    count
};

inline constexpr int numCachedParameters = (int) Param::count;

inline constexpr std::array<const char*, numCachedParameters> cachedParameterIds {{
    "INPUT", "DRIVE", "SAT_TYPE", "SAT_BYPASS",
    "FET_INPUT", "FET_OUTPUT", "FET_ATTACK", "FET_RELEASE", "FET_RATIO", "FET_BYPASS", "FET_SC_HPF",
    "FET_SC_LISTEN", "FET_SC_EXT", "FET_STEREO",
    "OPTO_PEAK", "OPTO_GAIN", "SC_HPF", "OPTO_BYPASS", "SC_LISTEN", "OPTO_SC_EXT", "OPTO_STEREO",
    "WIDTH", "PRE_WIDTH_HPF", "PRE_WIDTH_BYPASS", "PRE_WIDTH_SC_LISTEN",
    "FINAL_WIDTH", "POST_WIDTH_HPF", "POST_WIDTH_BYPASS", "POST_WIDTH_SC_LISTEN",
    "FYX_GLUE", "FYX_SMEAR", "FYX_PUSH", "FYX_ON",
    "OS_RENDER", "MIX", "OUTPUT", "VOL_MATCH", "LIMIT_ON", "LIMIT_CEIL", "ROUTING_STATE",
}};

// Parameters left out of the volume-match signature: they change level or
// quality, not the sound being matched.
inline constexpr std::array<const char*, 5> signatureExcludedIds {{
    "OUTPUT", "VOL_MATCH", "LIMIT_ON", "LIMIT_CEIL", "OS_RENDER"
}};

juce::StringArray choiceTextsFor (ChoiceTexts which);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
