/*
 * Compile-time text constants for the parameter ids, plus two small bundles built from them. The
 * single ids come first; CompressorParameterIds then gives the five roles of one compressor, and
 * the reopened namespace fills one bundle per stage from those same constants, so no text is
 * spelled out twice. Being inline, each constant is one shared object however many sources include
 * the header.
 */
#pragma once

// The id of every host parameter, in host order. Saved states, presets and
// host automation refer to these texts, so they never change; code names a
// parameter by its constant, never by a literal.
namespace ParamIds
{
    inline constexpr const char* input = "INPUT";
    inline constexpr const char* drive = "DRIVE";
    inline constexpr const char* satType = "SAT_TYPE";
    inline constexpr const char* fetInput = "FET_INPUT";
    inline constexpr const char* fetAttack = "FET_ATTACK";
    inline constexpr const char* fetRelease = "FET_RELEASE";
    inline constexpr const char* fetRatio = "FET_RATIO";
    inline constexpr const char* fetOutput = "FET_OUTPUT";
    inline constexpr const char* fetBypass = "FET_BYPASS";
    inline constexpr const char* fetScHpf = "FET_SC_HPF";
    inline constexpr const char* fetScListen = "FET_SC_LISTEN";
    inline constexpr const char* optoPeak = "OPTO_PEAK";
    inline constexpr const char* optoGain = "OPTO_GAIN";
    // No prefix, but this key filter belongs to the opto stage: optoCompressor takes it as its
    // keyHighPass, while the FET has its own fetScHpf. The same holds for scListen below.
    inline constexpr const char* scHpf = "SC_HPF";
    inline constexpr const char* optoMode = "OPTO_MODE";
    inline constexpr const char* optoBypass = "OPTO_BYPASS";
    inline constexpr const char* scListen = "SC_LISTEN";
    inline constexpr const char* fyxGlue = "FYX_GLUE";
    inline constexpr const char* fyxSmear = "FYX_SMEAR";
    inline constexpr const char* fyxPush = "FYX_PUSH";
    inline constexpr const char* fyxOn = "FYX_ON";
    inline constexpr const char* width = "WIDTH";
    inline constexpr const char* finalWidth = "FINAL_WIDTH";
    inline constexpr const char* preWidthHpf = "PRE_WIDTH_HPF";
    inline constexpr const char* postWidthHpf = "POST_WIDTH_HPF";
    inline constexpr const char* satBypass = "SAT_BYPASS";
    inline constexpr const char* preWidthBypass = "PRE_WIDTH_BYPASS";
    inline constexpr const char* postWidthBypass = "POST_WIDTH_BYPASS";
    inline constexpr const char* preWidthScListen = "PRE_WIDTH_SC_LISTEN";
    inline constexpr const char* postWidthScListen = "POST_WIDTH_SC_LISTEN";
    inline constexpr const char* volMatch = "VOL_MATCH";
    inline constexpr const char* limitOn = "LIMIT_ON";
    inline constexpr const char* limitCeil = "LIMIT_CEIL";
    inline constexpr const char* osRender = "OS_RENDER";
    inline constexpr const char* mix = "MIX";
    inline constexpr const char* output = "OUTPUT";
    inline constexpr const char* routingState = "ROUTING_STATE";
    // These four stand apart from their stages because ids follow host order, and the parameter
    // table lists them last.
    inline constexpr const char* fetScExt = "FET_SC_EXT";
    inline constexpr const char* fetStereo = "FET_STEREO";
    inline constexpr const char* optoScExt = "OPTO_SC_EXT";
    inline constexpr const char* optoStereo = "OPTO_STEREO";
}

// The parameters the FET and the opto stage share, by role, for the code that
// treats the two compressors alike.
struct CompressorParameterIds
{
    const char* bypass;
    const char* keyHighPass;
    const char* listen;
    const char* externalKey;
    const char* stereo;
};

namespace ParamIds
{
    // Filled by position: bypass, key high-pass, listen, external key, stereo. All five members
    // have the same type, so two swapped ids would still compile and steer the wrong control.
    inline constexpr CompressorParameterIds fetCompressor { fetBypass, fetScHpf, fetScListen, fetScExt, fetStereo };
    inline constexpr CompressorParameterIds optoCompressor { optoBypass, scHpf, scListen, optoScExt, optoStereo };
}
