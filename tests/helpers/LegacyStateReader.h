#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/StateReader.h"

// How saved states were read before they had a reader of their own: JUCE's
// XmlDocument behind a guard against the inputs it was known to hang or read
// past the end on. Kept to compare the two readers on inputs where this one
// is known to finish (legacyReaderFinishes); never run on anything else.
namespace legacystate
{
    inline bool isReaderWhiteSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // Whether JUCE's reader would meet a processing instruction followed by
    // text between elements, on which it loops for ever. t holds n characters
    // followed by four NULs.
    inline bool instructionIsFollowedByText (const char* t, int n)
    {
        const auto startsInstruction = [t] (int i) { return t[i] == '<' && t[i + 1] == '?'; };
        const auto startsComment = [t] (int i) {
            return t[i] == '<' && t[i + 1] == '!' && t[i + 2] == '-' && t[i + 3] == '-';
        };

        std::vector<int> gapEnd ((size_t) n + 1, n);
        int instructionClose[3] { n, n, n };
        int commentClose[5] { n, n, n, n, n };

        for (int i = n - 1; i >= 0; --i)
        {
            std::copy_backward (instructionClose, instructionClose + 2, instructionClose + 3);
            std::copy_backward (commentClose, commentClose + 4, commentClose + 5);
            instructionClose[0] = t[i] == '?' && t[i + 1] == '>' ? i : instructionClose[1];
            commentClose[0] = t[i] == '-' && t[i + 1] == '-' && t[i + 2] == '>' ? i : commentClose[1];

            int end = i;

            if (isReaderWhiteSpace (t[i]))
                end = gapEnd[(size_t) i + 1];
            else if (startsInstruction (i))
                end = instructionClose[2] < n ? gapEnd[(size_t) instructionClose[2] + 2] : n;
            else if (startsComment (i))
                end = commentClose[4] < n ? gapEnd[(size_t) commentClose[4] + 3] : n;

            gapEnd[(size_t) i] = end;
        }

        for (int i = 0; i < n; ++i)
            if (startsInstruction (i) && gapEnd[(size_t) i] < n && t[gapEnd[(size_t) i]] != '<')
                return true;

        return false;
    }

    inline void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }

    // The text of a block as JUCE's reader takes it: up to the first NUL of
    // min (length, size - 8) bytes; empty when the block is no envelope.
    inline std::string_view envelopeText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return {};

        const std::string_view text (bytes + 8, (size_t) juce::jmin (length, sizeInBytes - 8));
        return text.substr (0, text.find ('\0'));
    }

    // Inputs outside the three kinds JUCE's reader hangs or overflows on: a
    // DTD, a hexadecimal character reference that runs into the end of the
    // text, and deep nesting.
    inline bool legacyReaderFinishes (const void* data, int sizeInBytes)
    {
        const auto text = envelopeText (data, sizeInBytes);

        if (text.find ("<!") != std::string_view::npos && text.find ("DOCTYPE") != std::string_view::npos)
            return false;

        // Only character references JUCE reads cleanly: digits up to ';', of
        // a character that exists.
        for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 1))
        {
            const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
            auto i = at + (hex ? 3 : 2);
            long long code = 0;

            for (; i < text.size() && text[i] != ';' && i - at < 10; ++i)
            {
                const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) text[i]);

                if (digit < 0 || (! hex && digit > 9))
                    return false;

                code = code * (hex ? 16 : 10) + digit;
            }

            if (i >= text.size() || text[i] != ';' || i == at + (hex ? 3 : 2) || code > 0x10ffff)
                return false;
        }

        return std::count (text.begin(), text.end(), '<') < 1000;
    }

    // The element JUCE's reader made of a block, text elements removed, as the
    // restore used it. guarded says whether the guard refused the block, so
    // that JUCE's reader never saw it.
    inline std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, bool& guarded)
    {
        guarded = false;
        const auto text = envelopeText (data, sizeInBytes);

        if (text.empty())
            return {};

        juce::MemoryOutputStream repaired;
        const auto* start = reinterpret_cast<const juce::uint8*> (text.data());

        if (! statereader::repairUtf8 (start, start + text.size(), repaired))
        {
            guarded = true;
            return {};
        }

        const auto n = (int) repaired.getDataSize();
        repaired.writeRepeatedByte (0, 4);

        if (instructionIsFollowedByText (static_cast<const char*> (repaired.getData()), n))
        {
            guarded = true;
            return {};
        }

        auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (repaired.getData()), n));

        if (xml != nullptr)
            removeTextElements (*xml);

        return xml;
    }
}
