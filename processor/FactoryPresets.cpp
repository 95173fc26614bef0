#include "processor/FactoryPresets.h"

#include <algorithm>
#include <cmath>

#include "processor/RuzaRezeProcessor.h"

namespace
{
    using namespace ModuleIds;

    constexpr RoutingOrder standardOrder { saturation, preWidth, fet, postWidth, opto };
    constexpr RoutingOrder fetFirstOrder { fet, saturation, preWidth, postWidth, opto };

    bool isExcludedFromPresets (const juce::String& id)
    {
        return std::any_of (presetExcludedIds.begin(), presetExcludedIds.end(),
                            [&id] (const char* e) { return id == e; });
    }

    // Normalised value the preset gives this parameter: its default unless the
    // preset lists it (a repeated id: the last entry wins).
    float presetTarget (const juce::RangedAudioParameter& p, const FactoryPreset& preset)
    {
        float target = p.getDefaultValue();
        const auto& id = p.getParameterID();

        for (const auto& [valueId, value] : preset.values)
            if (id == valueId)
                target = p.convertTo0to1 (p.getNormalisableRange().snapToLegalValue (value));

        return target;
    }

    float inOwnUnits (const juce::RangedAudioParameter& p, float normalised)
    {
        const auto& range = p.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }
}

const std::array<FactoryPreset, numFactoryPresets> factoryPresets {{
    { "Init / Clean", standardOrder, {} },
    { "Drum Smash 30%", standardOrder,
      { { "FET_BYPASS", 0.0f }, { "FET_RATIO", 4.0f }, { "FET_ATTACK", 7.0f }, { "FET_RELEASE", 6.0f },
        { "FET_INPUT", 12.0f }, { "FET_OUTPUT", 10.0f }, { "FET_SC_HPF", 60.0f }, { "MIX", 30.0f },
        { "OUTPUT", -3.6f } } },
    { "Room Pump", standardOrder,
      { { "FET_BYPASS", 0.0f }, { "FET_RATIO", 1.0f }, { "FET_ATTACK", 6.0f }, { "FET_RELEASE", 5.0f },
        { "FET_INPUT", 10.0f }, { "FET_OUTPUT", 6.0f }, { "FET_SC_HPF", 80.0f }, { "OPTO_PEAK", 40.0f },
        { "OPTO_GAIN", 2.0f }, { "OUTPUT", -2.0f }, { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -1.0f } } },
    { "Mid Punch / Side Crush", standardOrder,
      { { "FET_BYPASS", 0.0f }, { "FET_STEREO", 3.0f }, { "FET_RATIO", 4.0f }, { "FET_ATTACK", 7.0f },
        { "FET_RELEASE", 6.0f }, { "FET_INPUT", 14.0f }, { "FET_OUTPUT", 4.0f }, { "POST_WIDTH_HPF", 120.0f },
        { "OUTPUT", -1.5f }, { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -1.0f } } },
    { "Crunch First", standardOrder,
      { { "SAT_BYPASS", 0.0f }, { "SAT_TYPE", 0.0f }, { "DRIVE", 45.0f }, { "FET_BYPASS", 0.0f },
        { "FET_RATIO", 1.0f }, { "FET_ATTACK", 4.0f }, { "FET_RELEASE", 5.0f }, { "FET_INPUT", 8.0f },
        { "FET_OUTPUT", 4.0f }, { "OUTPUT", -3.5f }, { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -1.0f } } },
    { "Snare Crack", fetFirstOrder,
      { { "FET_BYPASS", 0.0f }, { "FET_RATIO", 0.0f }, { "FET_ATTACK", 6.0f }, { "FET_RELEASE", 6.0f },
        { "FET_INPUT", 8.0f }, { "FET_OUTPUT", 3.0f }, { "SAT_BYPASS", 0.0f }, { "SAT_TYPE", 1.0f },
        { "DRIVE", 30.0f }, { "FYX_PUSH", 50.0f }, { "OUTPUT", -3.3f }, { "LIMIT_ON", 1.0f },
        { "LIMIT_CEIL", -1.0f } } },
    { "Trash Bus", standardOrder,
      { { "SAT_BYPASS", 0.0f }, { "SAT_TYPE", 1.0f }, { "DRIVE", 80.0f }, { "FET_BYPASS", 0.0f },
        { "FET_RATIO", 3.0f }, { "FET_ATTACK", 7.0f }, { "FET_RELEASE", 7.0f }, { "FET_INPUT", 10.0f },
        { "FET_OUTPUT", 8.0f }, { "FYX_GLUE", 40.0f }, { "FYX_PUSH", 50.0f }, { "MIX", 50.0f },
        { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -6.0f }, { "OUTPUT", -4.4f } } },
    { "Vocal 76 > 2A", standardOrder,
      { { "SAT_BYPASS", 0.0f }, { "SAT_TYPE", 1.0f }, { "DRIVE", 25.0f }, { "FET_BYPASS", 0.0f },
        { "FET_RATIO", 0.0f }, { "FET_ATTACK", 5.0f }, { "FET_RELEASE", 5.0f }, { "FET_INPUT", 6.0f },
        { "FET_OUTPUT", 2.0f }, { "FET_SC_HPF", 100.0f }, { "OPTO_PEAK", 40.0f }, { "OPTO_GAIN", 3.0f },
        { "SC_HPF", 100.0f }, { "OUTPUT", -2.6f }, { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -1.0f } } },
    { "Bass Weight", standardOrder,
      { { "SAT_BYPASS", 0.0f }, { "SAT_TYPE", 0.0f }, { "DRIVE", 35.0f }, { "OPTO_PEAK", 45.0f },
        { "OPTO_GAIN", 3.0f }, { "PRE_WIDTH_HPF", 100.0f }, { "POST_WIDTH_HPF", 100.0f }, { "OUTPUT", 2.0f },
        { "LIMIT_ON", 1.0f }, { "LIMIT_CEIL", -1.0f } } },
    { "Gentle Width", standardOrder,
      { { "OPTO_BYPASS", 1.0f }, { "FINAL_WIDTH", 10.0f }, { "POST_WIDTH_HPF", 120.0f } } },
}};

int RuzaRezeProcessor::getNumPresets() const { return numFactoryPresets; }

juce::String RuzaRezeProcessor::getPresetName (int index) const
{
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
        return {};

    return factoryPresets[(size_t) index].name;
}

void RuzaRezeProcessor::setCurrentPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
        return;

    currentPresetIndex.exchange (index);
    applyFactoryPreset (index);
}

void RuzaRezeProcessor::applyFactoryPreset (int index)
{
    // Callers check the index; a stray one must not read past the table.
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
    {
        jassertfalse;
        return;
    }

    const auto& preset = factoryPresets[(size_t) index];

    // One gesture per parameter, changed or not, so that a host records every
    // value of the preset and unlisted parameters return to their defaults.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || isExcludedFromPresets (ranged->getParameterID()))
            continue;

        const float target = presetTarget (*ranged, preset);
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (target);
        ranged->endChangeGesture();
    }

    auto* routing = apvts.getParameter ("ROUTING_STATE");

    if (routing == nullptr)
        return;

    routing->beginChangeGesture();
    const int routingIndex = encodeRoutingOrder (preset.order);
    routing->setValueNotifyingHost (
        routing->convertTo0to1 (routing->getNormalisableRange().snapToLegalValue ((float) routingIndex)));
    routing->endChangeGesture();
}

bool RuzaRezeProcessor::isPresetModified() const
{
    const int k = juce::jlimit (0, numFactoryPresets - 1, currentPresetIndex.load());
    const auto& preset = factoryPresets[(size_t) k];

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || isExcludedFromPresets (ranged->getParameterID()))
            continue;

        const float current = inOwnUnits (*ranged, ranged->getValue());
        const float target = inOwnUnits (*ranged, presetTarget (*ranged, preset));

        if (std::abs (current - target) > 0.001f)
            return true;
    }

    // Rounded but not clamped, and compared as floats: a raw value out of range
    // (or not a number) counts as a change rather than a match.
    return std::nearbyint (param (Param::routingState)) != (float) encodeRoutingOrder (preset.order);
}
