#include "processor/RuzaRezeProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Length of the well-formed UTF-8 character that starts at p (shortest
    // form, no surrogates, at most U+10FFFF), 0 when there is none; -1 when
    // the text ends inside one that is well-formed so far.
    int wellFormedCharacterLength (const juce::uint8* p, const juce::uint8* end) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        int length = 0;
        juce::uint8 low = 0x80, high = 0xbf;   // range of the second byte

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return 0;

        for (int i = 1; i < length; ++i)
        {
            if (p + i == end)
                return -1;

            const auto b = p[i];

            if (i == 1 ? (b < low || b > high) : (b & 0xc0) != 0x80)
                return 0;
        }

        return length;
    }

    // JUCE's UTF-8 decoder trusts the first byte of a character: it steps
    // over as many bytes as that announces (also over a text's end, reading
    // past its buffer) and reads stray or cut sequences as other characters,
    // '<' and '?' among them. The reader gets the text with every ill-formed
    // sequence replaced by U+FFFD, so that what it parses is what we check.
    // Returns false for a text that ends inside a character.
    bool repairUtf8 (const juce::uint8* text, const juce::uint8* end, juce::MemoryOutputStream& repaired, bool& changed)
    {
        changed = false;

        for (auto* p = text; p < end;)
        {
            const int length = wellFormedCharacterLength (p, end);

            if (length < 0)
                return false;

            if (length == 0)
            {
                repaired.write ("\xef\xbf\xbd", 3);
                changed = true;
                ++p;
                continue;
            }

            repaired.write (p, (size_t) length);
            p += length;
        }

        return true;
    }

    bool isReaderWhiteSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // A processing instruction followed by text inside an element makes the
    // reader go back to the instruction and skip it again, for ever. Between
    // elements the reader steps over white space, comments and instructions;
    // where such a gap that starts with an instruction ends on anything but
    // '<' or the end, the text is refused. Every instruction is looked at,
    // wherever it stands, so that none the reader meets is missed (one outside
    // the elements followed by text is no XML the reader takes anyway), and
    // only ASCII white space is skipped (where the reader skips more, a text
    // it could read is refused). t is well-formed UTF-8 followed by NULs, so
    // its bytes are the reader's characters where it matters. Linear: the
    // gaps are found back to front, in one int per byte.
    bool instructionIsFollowedByText (const char* t, int n)
    {
        const auto startsInstruction = [t] (int i) { return t[i] == '<' && t[i + 1] == '?'; };
        const auto startsComment = [t] (int i) {
            return t[i] == '<' && t[i + 1] == '!' && t[i + 2] == '-' && t[i + 3] == '-';
        };

        // gapEnd[i]: where the reader's skip from position i stops. Going back,
        // the next "?>" from i + 2 on and the next "-->" from i + 4 on are
        // carried along (n: none).
        std::vector<int> gapEnd ((size_t) n + 1, n);
        int instructionClose[3] { n, n, n };     // from i, i + 1, i + 2 on
        int commentClose[5] { n, n, n, n, n };   // from i .. i + 4 on

        for (int i = n - 1; i >= 0; --i)
        {
            std::copy_backward (instructionClose, instructionClose + 2, instructionClose + 3);
            std::copy_backward (commentClose, commentClose + 4, commentClose + 5);
            instructionClose[0] = t[i] == '?' && t[i + 1] == '>' ? i : instructionClose[1];
            commentClose[0] = t[i] == '-' && t[i + 1] == '-' && t[i + 2] == '>' ? i : commentClose[1];

            int end = i;

            if (isReaderWhiteSpace (t[i]))
            {
                end = gapEnd[(size_t) i + 1];
            }
            else if (startsInstruction (i))
            {
                const int close = instructionClose[2];
                end = close < n ? gapEnd[(size_t) close + 2] : n;
            }
            else if (startsComment (i))
            {
                const int close = commentClose[4];
                end = close < n ? gapEnd[(size_t) close + 3] : n;
            }

            gapEnd[(size_t) i] = end;
        }

        for (int i = 0; i < n; ++i)
            if (startsInstruction (i) && gapEnd[(size_t) i] < n && t[gapEnd[(size_t) i]] != '<')
                return true;

        return false;
    }

    // A value tree has no text; text inside the elements (a hand-edited
    // state may have some) is dropped before the tree is made of them.
    void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }

    // What goes to JUCE's getXmlFromBinary: the block itself, or a copy whose
    // text has its ill-formed UTF-8 replaced. Returns false for a block the
    // XML reader cannot take safely: text that ends inside a character or
    // holds a processing instruction followed by text. Anything else (other
    // instructions, white space before the declaration, stray bytes) goes to
    // the reader, which loads what it can. Blocks JUCE refuses anyway (too
    // short, no magic number, no length) pass unchanged.
    bool prepareForReader (const void* data, int sizeInBytes, juce::MemoryBlock& repairedBlock, bool& repaired)
    {
        repaired = false;

        if (sizeInBytes <= 8)
            return true;

        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return true;

        // The decoder stops at the first NUL.
        const auto* text = bytes + 8;
        const auto* textEnd = std::find (text, text + juce::jmin (length, sizeInBytes - 8), (juce::uint8) 0);

        juce::MemoryOutputStream repairedText;
        bool changed = false;

        if (! repairUtf8 (text, textEnd, repairedText, changed))
            return false;

        // Four NULs after the text let the scan look ahead without checks.
        const auto n = (int) repairedText.getDataSize();
        repairedText.writeRepeatedByte (0, 4);
        const auto* repairedChars = static_cast<const char*> (repairedText.getData());

        if (instructionIsFollowedByText (repairedChars, n))
            return false;

        if (changed)
        {
            juce::MemoryOutputStream block (repairedBlock, false);
            block.write (bytes, 4);
            block.writeInt (n);
            block.write (repairedChars, (size_t) n + 1);
            repaired = true;
        }

        return true;
    }
}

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

void RuzaRezeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    tree.setProperty ("preset", currentPresetIndex.load(), nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void RuzaRezeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::MemoryBlock repairedBlock;
    bool repaired = false;

    if (! prepareForReader (data, sizeInBytes, repairedBlock, repaired))
        return;

    const auto xml = repaired ? getXmlFromBinary (repairedBlock.getData(), (int) repairedBlock.getSize())
                              : getXmlFromBinary (data, sizeInBytes);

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

    // Announced before the parameters change; the flag follows after.
    restoredRoutingIndex.store (restoredRoutingIndexOf (*xml));
    removeTextElements (*xml);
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
