#include "processor/RuzaRezeProcessor.h"

#include <cmath>

void RuzaRezeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    tree.setProperty ("preset", currentPresetIndex.load(), nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void RuzaRezeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    // A stored "nan" or "inf" would survive the restore as a NaN raw value, a
    // range end or a list entry 0, depending on the parameter's kind: such a
    // parameter goes back to its default instead.
    juce::StringArray nonFiniteIds;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (! std::isfinite (child->getDoubleAttribute ("value")))
            nonFiniteIds.add (child->getStringAttribute ("id"));

    apvts.replaceState (juce::ValueTree::fromXml (*xml));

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

    applyRoutingImmediately.store (true);
    dragModuleIndex.store (ModuleIds::none);
}
