/*
 * Declares the parameters as constant data and proves at compile time that the tables agree.
 * parameterTable holds one row per parameter in host order, built by the small helpers f, s and c.
 * Param and cachedParameters give the subset read by processing an order of its own, grouped by
 * stage, and idOf leads from a slot back to its id. cacheMatchesTheTable compares both tables
 * during compilation, so a mismatch stops the build and costs nothing at run time.
 */
#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterIds.h"

// Every host parameter, declared once, in host order. The layout, the cached
// pointers, the presets and the tests all read from here.

enum class ParameterKind
{
    // The kind decides which JUCE parameter class createParameterLayout builds for the row.
    floating,
    toggle,
    choice
};
enum class ChoiceTexts
{
    // For rows that are not lists; choiceTextsFor answers it with an empty array.
    none,
    fetRatio,
    stereoMode,
    routing
};

struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    // Exponent of JUCE's normalised range: 1 is linear, and below 1 the low end gets more of the
    // travel. With 0.3 over 20 to 500, the middle of the control gives 20 + 480 * 0.5^(1/0.3),
    // about 68, instead of 260.
    float skew;
    float defaultValue;   // own units; a switch as 0 or 1, a list as its index
    // Goes into juce::ParameterID beside the id. Audio Unit builds use it to keep parameters with
    // a higher hint behind those with a lower one; the last four rows of the table carry 2.
    int versionHint;
    ChoiceTexts choices;
};

namespace ParameterTableDetail
{
    // The float arguments run low, high, step, skew, default. They share one type, so a swapped
    // pair compiles without complaint.
    constexpr ParameterDefinition f (const char* id, const char* name, float lo, float hi, float step, float skew,
                                     float def, int version = 1)
    {
        return { id, name, ParameterKind::floating, lo, hi, step, skew, def, version, ChoiceTexts::none };
    }

    // Stores the switch default as 0 or 1, which createParameterLayout turns back into a bool by
    // comparing with 0.5.
    constexpr ParameterDefinition s (const char* id, const char* name, bool def, int version = 1)
    {
        return {
            id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, version, ChoiceTexts::none
        };
    }

    // The highest value is count - 1, so the 120 routing orders span 0 to 119. count must equal
    // the number of texts that choiceTextsFor returns, because the layout takes its range from the
    // texts and not from this maximum.
    constexpr ParameterDefinition c (const char* id, const char* name, ChoiceTexts texts, int count, int def,
                                     int version = 1)
    {
        return { id, name, ParameterKind::choice, 0.0f, (float) (count - 1), 1.0f, 1.0f, (float) def, version, texts };
    }
}

// Row order is the order in which the host sees the parameters. The size is written out: a surplus
// row does not compile, and a shortage leaves a row with a null id, which the compile-time check
// cannot read and so also stops the build. Routing default 13 decodes to Sat>PreW>FET>PostW>Opto.
inline constexpr std::array<ParameterDefinition, 41> parameterTable { {
    ParameterTableDetail::f (ParamIds::input, "Input Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::drive, "Saturation Drive", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s (ParamIds::satType, "Sat Character", false),
    ParameterTableDetail::f (ParamIds::fetInput, "FET Input", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::fetAttack, "FET Attack", 1.0f, 7.0f, 0.1f, 1.0f, 4.0f),
    ParameterTableDetail::f (ParamIds::fetRelease, "FET Release", 1.0f, 7.0f, 0.1f, 1.0f, 4.0f),
    ParameterTableDetail::c (ParamIds::fetRatio, "FET Ratio", ChoiceTexts::fetRatio, 5, 0),
    ParameterTableDetail::f (ParamIds::fetOutput, "FET Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s (ParamIds::fetBypass, "FET Bypass", true),
    ParameterTableDetail::f (ParamIds::fetScHpf, "FET Sidechain HPF", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s (ParamIds::fetScListen, "FET SC Listen", false),
    ParameterTableDetail::f (ParamIds::optoPeak, "Peak Reduction", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::optoGain, "Opto Gain", 0.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::scHpf, "Sidechain HPF", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s (ParamIds::optoMode, "Opto Mode", false),
    ParameterTableDetail::s (ParamIds::optoBypass, "Opto Bypass", false),
    ParameterTableDetail::s (ParamIds::scListen, "SC Listen", false),
    ParameterTableDetail::f (ParamIds::fyxGlue, "FYX! Glue", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::fyxSmear, "FYX! Smear", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::fyxPush, "FYX! Push", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s (ParamIds::fyxOn, "FYX! On", true),
    ParameterTableDetail::f (ParamIds::width, "Stereo Width", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::finalWidth, "Final Width", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::f (ParamIds::preWidthHpf, "Pre Width Mono Below", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::f (ParamIds::postWidthHpf, "Post Width Mono Below", 20.0f, 500.0f, 1.0f, 0.3f, 20.0f),
    ParameterTableDetail::s (ParamIds::satBypass, "Sat Bypass", true),
    ParameterTableDetail::s (ParamIds::preWidthBypass, "Pre Width Bypass", false),
    ParameterTableDetail::s (ParamIds::postWidthBypass, "Post Width Bypass", false),
    ParameterTableDetail::s (ParamIds::preWidthScListen, "Pre Width SC Listen", false),
    ParameterTableDetail::s (ParamIds::postWidthScListen, "Post Width SC Listen", false),
    ParameterTableDetail::s (ParamIds::volMatch, "Volume Match", false),
    ParameterTableDetail::s (ParamIds::limitOn, "Limiter On", false),
    ParameterTableDetail::f (ParamIds::limitCeil, "Limiter Ceiling", -24.0f, 0.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::s (ParamIds::osRender, "Oversampling 4x", false),
    ParameterTableDetail::f (ParamIds::mix, "Dry/Wet Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f),
    ParameterTableDetail::f (ParamIds::output, "Master Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
    ParameterTableDetail::c (ParamIds::routingState, "Routing Order", ChoiceTexts::routing, 120, 13),
    ParameterTableDetail::s (ParamIds::fetScExt, "FET External Key", false, 2),
    ParameterTableDetail::c (ParamIds::fetStereo, "FET Stereo Mode", ChoiceTexts::stereoMode, 4, 0, 2),
    ParameterTableDetail::s (ParamIds::optoScExt, "Opto External Key", false, 2),
    ParameterTableDetail::c (ParamIds::optoStereo, "Opto Stereo Mode", ChoiceTexts::stereoMode, 4, 0, 2),
} };

// The parameters that processing reads, in the order of their cached raw-value
// pointers. "OPTO_MODE" changes no sound and has no slot.
enum class Param : int
{
    // The number of each enumerator is its index into cachedParameters, so a new one needs its row
    // there at the same position. This order is independent of the host order.
    input,
    drive,
    satType,
    satBypass,
    fetInput,
    fetOutput,
    fetAttack,
    fetRelease,
    fetRatio,
    fetBypass,
    fetScHpf,
    fetScListen,
    fetScExt,
    fetStereo,
    optoPeak,
    optoGain,
    scHpf,
    optoBypass,
    scListen,
    optoScExt,
    optoStereo,
    width,
    preWidthHpf,
    preWidthBypass,
    preWidthScListen,
    finalWidth,
    postWidthHpf,
    postWidthBypass,
    postWidthScListen,
    fyxGlue,
    fyxSmear,
    fyxPush,
    fyxOn,
    osRender,
    mix,
    output,
    volMatch,
    limitOn,
    limitCeil,
    routingState,
    // Not a parameter: it stays last so that its value is the number of slots, here 40.
    count
};

inline constexpr int numCachedParameters = (int) Param::count;

struct CachedParameter
{
    // Repeats the row's own index so that cacheMatchesTheTable can detect a row in the wrong
    // place.
    Param param;
    const char* id;
};

// Each slot of the enum with its id; checked below, so the two cannot drift.
inline constexpr std::array<CachedParameter, numCachedParameters> cachedParameters { {
    { Param::input, ParamIds::input },
    { Param::drive, ParamIds::drive },
    { Param::satType, ParamIds::satType },
    { Param::satBypass, ParamIds::satBypass },
    { Param::fetInput, ParamIds::fetInput },
    { Param::fetOutput, ParamIds::fetOutput },
    { Param::fetAttack, ParamIds::fetAttack },
    { Param::fetRelease, ParamIds::fetRelease },
    { Param::fetRatio, ParamIds::fetRatio },
    { Param::fetBypass, ParamIds::fetBypass },
    { Param::fetScHpf, ParamIds::fetScHpf },
    { Param::fetScListen, ParamIds::fetScListen },
    { Param::fetScExt, ParamIds::fetScExt },
    { Param::fetStereo, ParamIds::fetStereo },
    { Param::optoPeak, ParamIds::optoPeak },
    { Param::optoGain, ParamIds::optoGain },
    { Param::scHpf, ParamIds::scHpf },
    { Param::optoBypass, ParamIds::optoBypass },
    { Param::scListen, ParamIds::scListen },
    { Param::optoScExt, ParamIds::optoScExt },
    { Param::optoStereo, ParamIds::optoStereo },
    { Param::width, ParamIds::width },
    { Param::preWidthHpf, ParamIds::preWidthHpf },
    { Param::preWidthBypass, ParamIds::preWidthBypass },
    { Param::preWidthScListen, ParamIds::preWidthScListen },
    { Param::finalWidth, ParamIds::finalWidth },
    { Param::postWidthHpf, ParamIds::postWidthHpf },
    { Param::postWidthBypass, ParamIds::postWidthBypass },
    { Param::postWidthScListen, ParamIds::postWidthScListen },
    { Param::fyxGlue, ParamIds::fyxGlue },
    { Param::fyxSmear, ParamIds::fyxSmear },
    { Param::fyxPush, ParamIds::fyxPush },
    { Param::fyxOn, ParamIds::fyxOn },
    { Param::osRender, ParamIds::osRender },
    { Param::mix, ParamIds::mix },
    { Param::output, ParamIds::output },
    { Param::volMatch, ParamIds::volMatch },
    { Param::limitOn, ParamIds::limitOn },
    { Param::limitCeil, ParamIds::limitCeil },
    { Param::routingState, ParamIds::routingState },
} };

// A plain array access without a search, correct because the check below proves that row p belongs
// to p. Param::count has no row and must not be passed.
constexpr const char* idOf (Param p) noexcept { return cachedParameters[(size_t) p].id; }

namespace ParameterTableDetail
{
    // Compares characters rather than pointers, in a form the compiler can evaluate. Both texts
    // must be non-null and null-terminated.
    constexpr bool sameText (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }

        // The loop ends at the first difference or at the end of a. If a is only the beginning of
        // b, a null meets a letter here and the result is false; both are null only for equal
        // texts.
        return *a == *b;
    }

    constexpr bool isDeclared (const char* id)
    {
        for (const auto& def : parameterTable)
            if (sameText (def.id, id))
                return true;

        return false;
    }

    // Every slot sits at its enum's index, names a declared parameter and no
    // other slot's; with one slot fewer than the table, only "OPTO_MODE" is left out.
    constexpr bool cacheMatchesTheTable()
    {
        for (size_t i = 0; i < cachedParameters.size(); ++i)
        {
            // The position is tested first, so a row left empty at the end of the array, with
            // param 0 and a null id, fails before its id is read.
            if ((size_t) cachedParameters[i].param != i || ! isDeclared (cachedParameters[i].id)
                || sameText (cachedParameters[i].id, ParamIds::optoMode))
                return false;

            // Looking only at earlier rows compares each pair once and never a row with itself.
            for (size_t j = 0; j < i; ++j)
                if (sameText (cachedParameters[i].id, cachedParameters[j].id))
                    return false;
        }

        // Ids must also be unique within the table, or the count below would prove nothing: a
        // repeated row could make up for a missing one.
        for (size_t i = 0; i < parameterTable.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (sameText (parameterTable[i].id, parameterTable[j].id))
                    return false;

        // 40 distinct declared ids against 41 distinct rows leave exactly one row without a slot.
        return cachedParameters.size() + 1 == parameterTable.size();
    }
}

// A new parameter that processing reads needs four edits: its id, its table row with the array
// size, its Param entry, and its cachedParameters row at the same index. Missing one of the last
// three fails here or in the array itself.
static_assert (ParameterTableDetail::cacheMatchesTheTable(),
               "the Param enum, its ids and the parameter table have drifted apart");

// Parameters left out of the volume-match signature: they change level or
// quality, not the sound being matched.
inline constexpr std::array<const char*, 5> signatureExcludedIds {
    { ParamIds::output, ParamIds::volMatch, ParamIds::limitOn, ParamIds::limitCeil, ParamIds::osRender }
};

// Entry n is the text for parameter value n.
juce::StringArray choiceTextsFor (ChoiceTexts which);

// Each call creates a fresh set of parameter objects, owned by the returned layout.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
