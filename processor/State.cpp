#include "processor/RuzaRezeProcessor.h"
#include "processor/StateReader.h"

#include <cmath>

// The routing index the restore of this tree gives, read as the value-tree
// state reads it (the last child with the id wins; the default when there is
// none or its value is not finite) and snapped as the parameter snaps it.
int RuzaRezeProcessor::restoredRoutingIndexOf (const juce::XmlElement& state) const
{
    const auto* id = ParamIds::routingState;
    const float defaultValue = cachedDefaults[(size_t) Param::routingState];
    auto* routing = apvts.getParameter (id);
    float raw = defaultValue;

    for (const auto* child : state.getChildIterator())
    {
        if (child->getStringAttribute ("id") != id)
            continue;

        const double value = child->getDoubleAttribute ("value", (double) defaultValue);
        raw = routing != nullptr && std::isfinite (value)
                  ? routing->convertFrom0to1 (routing->convertTo0to1 ((float) value))
                  : defaultValue;
    }

    return routingIndexFromRaw (raw);
}

namespace
{
    // What Corvane reads of a state tree: the preset on the root and one
    // PARAM child per parameter (the last, as the restore takes it), each
    // with its id and value.
    juce::ValueTree withoutWhatIsNotRead (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
    {
        juce::ValueTree kept (tree.getType());
        kept.setProperty ("preset", tree.getProperty ("preset"), nullptr);

        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);
            const auto id = child.getProperty ("id").toString();

            if (! child.hasType ("PARAM") || apvts.getParameter (id) == nullptr
                || kept.getChildWithProperty ("id", id).isValid())
                continue;

            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr);

            if (child.hasProperty ("value"))   // without one, the restore takes the default
                param.setProperty ("value", child.getProperty ("value"), nullptr);

            kept.addChild (param, 0, nullptr);
        }

        return kept;
    }
}

void RuzaRezeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    tree.setProperty ("preset", currentPresetIndex.load(), nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);

    // A state restored near the reader's limits can write back past them (the
    // parameters a restore adds, the references JUCE's writer escapes to):
    // then only what Corvane reads is written, so that the state loads again.
    if (statereader::readStateXml (destData.getData(), (int) destData.getSize()) == nullptr)
        if (auto xml = withoutWhatIsNotRead (tree, apvts).createXml())
            copyXmlToBinary (*xml, destData);
}

void RuzaRezeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = statereader::readStateXml (data, sizeInBytes))
        restoreFromXml (*xml);
}

void RuzaRezeProcessor::restoreFromXml (juce::XmlElement& state)
{
    // The root tag is compared ignoring case (JUCE's own case-blind compare
    // asserts on a mismatch in case).
    if (! state.getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // A stored "nan" or "inf" would survive the restore as a NaN raw value, a
    // range end or a list entry 0, depending on the parameter's kind: such a
    // parameter goes back to its default instead. JUCE's ranges are never
    // handed the non-finite value itself.
    juce::StringArray nonFiniteIds;

    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
    {
        if (std::isfinite (child->getDoubleAttribute ("value")))
            continue;

        const auto id = child->getStringAttribute ("id");
        nonFiniteIds.add (id);

        if (auto* p = apvts.getParameter (id))
            child->setAttribute ("value", p->convertFrom0to1 (p->getDefaultValue()));
    }

    // The routing is announced before the parameters change and the flag set
    // after them: a block that acquires the new routing sees the announcement
    // or the flag. The announcement carries the restore's number, so that a
    // block taking an earlier restore's flag does not forget this one's.
    const auto restore = restoresStarted.fetch_add (1, std::memory_order_relaxed) + 1;
    restoredRouting.store (packRestoredRouting (restore, restoredRoutingIndexOf (state)), std::memory_order_release);
    apvts.replaceState (juce::ValueTree::fromXml (state));

    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = ranged->getParameterID();

            if (nonFiniteIds.contains (id) || ! std::isfinite (apvts.getRawParameterValue (id)->load()))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
        }
    }

    const int preset = (int) apvts.state.getProperty ("preset", 0);
    currentPresetIndex.store (juce::jlimit (0, 9, preset));

    restoresFinished.store (restore, std::memory_order_release);
    applyRoutingImmediately.store (true, std::memory_order_release);
    dragModuleIndex.store (ModuleIds::none);
}
