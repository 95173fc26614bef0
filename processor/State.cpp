#include "processor/RuzaRezeProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Whether JUCE's XML reader can be trusted with the text of a state block.
    // It misbehaves on two kinds of text that we never write (we write UTF-8,
    // with the XML declaration first and no other processing instruction):
    // it steps over the trail bytes of a multi-byte character without looking
    // at them, so a text that ends inside a character makes it read past the
    // end of its buffer; and a processing instruction followed by text inside
    // an element makes it loop for ever. Such a block is no state of ours and
    // is ignored, like any text that is not XML.
    bool textIsSafeToRead (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true;   // too short to hold text; JUCE refuses it

        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return true;   // refused as well

        // JUCE reads up to the first NUL.
        const char* text = bytes + 8;
        const auto* textEnd = std::find (text, text + juce::jmin (length, sizeInBytes - 8), '\0');

        if (! juce::CharPointer_UTF8::isValidString (text, (int) (textEnd - text)))
            return false;

        const char instruction[] { '<', '?' };
        return text == textEnd || std::search (text + 1, textEnd, instruction, instruction + 2) == textEnd;
    }
}

void RuzaRezeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    tree.setProperty ("preset", currentPresetIndex.load(), nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void RuzaRezeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! textIsSafeToRead (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The root tag is compared ignoring case (JUCE's own case-blind compare
    // asserts on a mismatch in case).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // A stored "nan" or "inf" would survive the restore as a NaN raw value, a
    // range end or a list entry 0, depending on the parameter's kind: such a
    // parameter goes back to its default instead. JUCE's ranges are never
    // handed the non-finite value itself.
    juce::StringArray nonFiniteIds;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (std::isfinite (child->getDoubleAttribute ("value")))
            continue;

        const auto id = child->getStringAttribute ("id");
        nonFiniteIds.add (id);

        if (auto* p = apvts.getParameter (id))
            child->setAttribute ("value", p->convertFrom0to1 (p->getDefaultValue()));
    }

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
