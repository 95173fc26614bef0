/*
 * Applies the built-in sounds to the processor's parameters and tells whether the current settings
 * still match the chosen one. The table holds a rack order and a sparse list of values per sound;
 * presetTarget fills the gaps with parameter defaults, and both applyFactoryPreset and
 * isPresetModified get their targets from it, so the two agree on what a preset means. Choosing a
 * preset stores its index, then writes the parameters one by one through the host, and the routing
 * order last. The excluded ids are skipped in both directions.
 */
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <cmath>

#include "processor/RuzaRezeProcessor.h"

namespace
{
    using namespace ModuleIds;

    // Both orders hold the same five modules; they differ only in whether the fet stage comes
    // after saturation and preWidth or ahead of them.
    constexpr RoutingOrder standardOrder { saturation, preWidth, fet, postWidth, opto };
    constexpr RoutingOrder fetFirstOrder { fet, saturation, preWidth, postWidth, opto };

    // Compares the text of the id, not pointers, against the short exclusion list. Applying and
    // comparing must both ask here, or a session switch would make a freshly loaded preset look
    // modified.
    bool isExcludedFromPresets (const juce::String& id)
    {
        return std::any_of (presetExcludedIds.begin(), presetExcludedIds.end(),
                            [&id] (const char* e) { return id == e; });
    }

    // Normalised value the preset gives this parameter: its default unless the
    // preset lists it (a repeated id: the last entry wins).
    float presetTarget (const juce::RangedAudioParameter& p, const FactoryPreset& preset)
    {
        // Already normalised to 0..1, unlike the table's values, which need the conversion below.
        float target = p.getDefaultValue();
        const auto& id = p.getParameterID();

        // The search starts from the parameter, so a listed id that matches no parameter is
        // silently ignored. A value is snapped to the range in its own units before it is
        // normalised, which also pulls an out-of-range entry back to a legal one.
        for (const auto& [valueId, value] : preset.values)
            if (id == valueId)
                target = p.convertTo0to1 (p.getNormalisableRange().snapToLegalValue (value));

        return target;
    }

    // The way back from 0..1 to the parameter's units. The clamp comes first because
    // convertFrom0to1 expects a proportion within 0..1; the snap then lands on a value the
    // parameter can really take.
    float inOwnUnits (const juce::RangedAudioParameter& p, float normalised)
    {
        const auto& range = p.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }
}

// The position in the table is the preset's index, so reordering entries changes what a stored
// index selects. The array length is fixed: one entry too many does not compile, but one too few
// leaves a last preset with a null name. An empty list, as in the first entry, means that the
// parameters outside the exclusion list go to their defaults. List only what differs; for instance
// "Gentle Width" names three values and leaves the rest to presetTarget.
const std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Init / Clean", standardOrder, {} },
    { "Drum Smash 30%",
      standardOrder,
      { { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 4.0f },
        { ParamIds::fetAttack, 7.0f },
        { ParamIds::fetRelease, 6.0f },
        { ParamIds::fetInput, 12.0f },
        { ParamIds::fetOutput, 10.0f },
        { ParamIds::fetScHpf, 60.0f },
        { ParamIds::mix, 30.0f },
        { ParamIds::output, -3.6f } } },
    { "Room Pump",
      standardOrder,
      { { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 1.0f },
        { ParamIds::fetAttack, 6.0f },
        { ParamIds::fetRelease, 5.0f },
        { ParamIds::fetInput, 10.0f },
        { ParamIds::fetOutput, 6.0f },
        { ParamIds::fetScHpf, 80.0f },
        { ParamIds::optoPeak, 40.0f },
        { ParamIds::optoGain, 2.0f },
        { ParamIds::output, -2.0f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Mid Punch / Side Crush",
      standardOrder,
      { { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetStereo, 3.0f },
        { ParamIds::fetRatio, 4.0f },
        { ParamIds::fetAttack, 7.0f },
        { ParamIds::fetRelease, 6.0f },
        { ParamIds::fetInput, 14.0f },
        { ParamIds::fetOutput, 4.0f },
        { ParamIds::postWidthHpf, 120.0f },
        { ParamIds::output, -1.5f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Crunch First",
      standardOrder,
      { { ParamIds::satBypass, 0.0f },
        { ParamIds::satType, 0.0f },
        { ParamIds::drive, 45.0f },
        { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 1.0f },
        { ParamIds::fetAttack, 4.0f },
        { ParamIds::fetRelease, 5.0f },
        { ParamIds::fetInput, 8.0f },
        { ParamIds::fetOutput, 4.0f },
        { ParamIds::output, -3.5f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Snare Crack",
      fetFirstOrder,
      { { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 0.0f },
        { ParamIds::fetAttack, 6.0f },
        { ParamIds::fetRelease, 6.0f },
        { ParamIds::fetInput, 8.0f },
        { ParamIds::fetOutput, 3.0f },
        { ParamIds::satBypass, 0.0f },
        { ParamIds::satType, 1.0f },
        { ParamIds::drive, 30.0f },
        { ParamIds::fyxPush, 50.0f },
        { ParamIds::output, -3.3f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Trash Bus",
      standardOrder,
      { { ParamIds::satBypass, 0.0f },
        { ParamIds::satType, 1.0f },
        { ParamIds::drive, 80.0f },
        { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 3.0f },
        { ParamIds::fetAttack, 7.0f },
        { ParamIds::fetRelease, 7.0f },
        { ParamIds::fetInput, 10.0f },
        { ParamIds::fetOutput, 8.0f },
        { ParamIds::fyxGlue, 40.0f },
        { ParamIds::fyxPush, 50.0f },
        { ParamIds::mix, 50.0f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -6.0f },
        { ParamIds::output, -4.4f } } },
    { "Vocal 76 > 2A",
      standardOrder,
      { { ParamIds::satBypass, 0.0f },
        { ParamIds::satType, 1.0f },
        { ParamIds::drive, 25.0f },
        { ParamIds::fetBypass, 0.0f },
        { ParamIds::fetRatio, 0.0f },
        { ParamIds::fetAttack, 5.0f },
        { ParamIds::fetRelease, 5.0f },
        { ParamIds::fetInput, 6.0f },
        { ParamIds::fetOutput, 2.0f },
        { ParamIds::fetScHpf, 100.0f },
        { ParamIds::optoPeak, 40.0f },
        { ParamIds::optoGain, 3.0f },
        { ParamIds::scHpf, 100.0f },
        { ParamIds::output, -2.6f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Bass Weight",
      standardOrder,
      { { ParamIds::satBypass, 0.0f },
        { ParamIds::satType, 0.0f },
        { ParamIds::drive, 35.0f },
        { ParamIds::optoPeak, 45.0f },
        { ParamIds::optoGain, 3.0f },
        { ParamIds::preWidthHpf, 100.0f },
        { ParamIds::postWidthHpf, 100.0f },
        { ParamIds::output, 2.0f },
        { ParamIds::limitOn, 1.0f },
        { ParamIds::limitCeil, -1.0f } } },
    { "Gentle Width",
      standardOrder,
      { { ParamIds::optoBypass, 1.0f }, { ParamIds::finalWidth, 10.0f }, { ParamIds::postWidthHpf, 120.0f } } },
} };

int RuzaRezeProcessor::getNumPresets() const { return numFactoryPresets; }

juce::String RuzaRezeProcessor::getPresetName (int index) const
{
    // An index outside 0..9 gives an empty name rather than a read past the table.
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
        return {};

    return factoryPresets[(size_t) index].name;
}

// An index out of range changes nothing: neither the stored index nor a parameter.
void RuzaRezeProcessor::setCurrentPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
        return;

    // Stored before the values go out, so that a call to isPresetModified made during the
    // notifications below already compares with the new preset. The old index that exchange
    // returns is not needed.
    currentPresetIndex.exchange (index);
    applyFactoryPreset (index);
}

void RuzaRezeProcessor::applyFactoryPreset (int index)
{
    // Callers check the index; a stray one must not read past the table.
    if (! juce::isPositiveAndBelow (index, numFactoryPresets))
    {
        // Stops a debug build here; a release build just returns.
        jassertfalse;
        return;
    }

    const auto& preset = factoryPresets[(size_t) index];

    // One gesture per parameter, changed or not, so that a host records every
    // value of the preset and unlisted parameters return to their defaults.
    for (auto* p : getParameters())
    {
        // The cast gives null for a parameter without a range; such a parameter has no normalised
        // target to compute and is passed over.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || isExcludedFromPresets (ranged->getParameterID()))
            continue;

        // Normalised, as setValueNotifyingHost expects; the table's own units must not be passed
        // to it.
        const float target = presetTarget (*ranged, preset);
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (target);
        ranged->endChangeGesture();
    }

    // The loop above skipped the routing order because it comes from the preset's order field, not
    // from its value list. Should the parameter be absent, the other values have been applied by
    // now and stay.
    auto* routing = apvts.getParameter (ParamIds::routingState);

    if (routing == nullptr)
        return;

    routing->beginChangeGesture();
    // The order travels as a single number: it is encoded to an index, snapped to the parameter's
    // range and only then normalised for the host.
    const int routingIndex = encodeRoutingOrder (preset.order);
    routing->setValueNotifyingHost (
        routing->convertTo0to1 (routing->getNormalisableRange().snapToLegalValue ((float) routingIndex)));
    routing->endChangeGesture();
}

// Stops at the first parameter that differs from its target, unlisted ones being compared with
// their defaults. Changes to excluded ids do not count, except the routing order, which has its
// own test at the end.
bool RuzaRezeProcessor::isPresetModified() const
{
    // Clamped so that the lookup stays inside the table whatever the stored index holds.
    const int k = juce::jlimit (0, numFactoryPresets - 1, currentPresetIndex.load());
    const auto& preset = factoryPresets[(size_t) k];

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || isExcludedFromPresets (ranged->getParameterID()))
            continue;

        // Both sides take the same path back to own units, so snapping treats them alike. The
        // target was snapped and then normalised, and the round trip may cost it a last bit.
        const float current = inOwnUnits (*ranged, ranged->getValue());
        const float target = inOwnUnits (*ranged, presetTarget (*ranged, preset));

        // The tolerance is in the parameter's own units and absorbs float rounding: a gap of
        // 0.0005 left after snapping still matches, one of 0.01 does not.
        if (std::abs (current - target) > 0.001f)
            return true;
    }

    // Rounded but not clamped, and compared as floats: a raw value out of range
    // (or not a number) counts as a change rather than a match.
    const float routing = rawValuePointers[(size_t) Param::routingState]->load (std::memory_order_relaxed);
    return std::nearbyint (routing) != (float) encodeRoutingOrder (preset.order);
}
