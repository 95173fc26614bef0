/*
 * Turns a host's state block into an element tree, or into an empty pointer when any step refuses
 * it. readStateXml checks the envelope and cuts out the text, repairUtf8 makes that text
 * well-formed, and parseDocumentElement feeds it to expat with a TreeBuilder as the user data of
 * its callbacks. The builder ends the parse itself, on a refusal as well as on success, so its two
 * flags and not expat's status decide the result.
 */
#include "processor/StateReader.h"

#include <expat.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace statereader
{
    namespace
    {
        constexpr juce::uint32 envelopeMagic = 0x21324356;   // "VC2!", JUCE's plug-in state envelope

        // Length of the well-formed UTF-8 character that starts at p (shortest
        // form, no surrogates, at most U+10FFFF), 0 when there is none; -1 when
        // the text ends inside one that is well-formed so far.
        int wellFormedCharacterLength (const juce::uint8* p, const juce::uint8* end) noexcept
        {
            // p must be below end, since the lead byte is read unchecked.
            const auto lead = p[0];

            if (lead < 0x80)
                return 1;

            int length = 0;
            // Only the second byte's range depends on the lead. E0 80 would begin an overlong
            // form, ED A0 a surrogate (U+D800) and F4 90 a value past U+10FFFF, so those leads
            // narrow it; C0 and C1 could only begin overlong forms and match no branch.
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
                // Tested byte by byte, so a fault found before the end wins: E2 82 at the end
                // gives -1, but E2 41 gives 0.
                if (p + i == end)
                    return -1;

                const auto b = p[i];

                if (i == 1 ? (b < low || b > high) : (b & 0xc0) != 0x80)
                    return 0;
            }

            return length;
        }

        bool isReaderWhiteSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

        // Where the white space, comments and processing instructions that
        // start at i end, skipped as JUCE's own reader skips them between
        // elements; npos when one of them is never closed.
        size_t skipMisc (std::string_view t, size_t i)
        {
            for (;;)
            {
                while (i < t.size() && isReaderWhiteSpace (t[i]))
                    ++i;

                // i never passes t.size(), which compare needs to not throw; a remainder shorter
                // than the marker simply compares unequal.
                if (t.compare (i, 4, "<!--") == 0)
                {
                    // The search begins behind the opening marker, so that "<!-->" does not close
                    // itself with its own dashes.
                    const auto close = t.find ("-->", i + 4);

                    if (close == std::string_view::npos)
                        return close;

                    i = close + 3;
                }
                else if (t.compare (i, 2, "<?") == 0)
                {
                    const auto close = t.find ("?>", i + 2);

                    if (close == std::string_view::npos)
                        return close;

                    i = close + 2;
                }
                else
                    return i;
            }
        }

        // Builds the element tree from expat's events without recursion. Each
        // element joins its parent as it starts; a refusal drops the tree.
        struct TreeBuilder
        {
            XML_Parser parser = nullptr;
            std::unique_ptr<juce::XmlElement> root;
            // The elements from the root down to the current one. The pointers do not own: root
            // holds the whole tree through its children.
            std::vector<juce::XmlElement*> open;
            int numElements = 0, numAttributesInAll = 0;
            bool closed = false, refused = false;

            void refuse()
            {
                refused = true;
                XML_StopParser (parser, XML_FALSE);
            }

            void start (const XML_Char* name, const XML_Char** attributes)
            {
                int numAttributes = 0;

                // Expat passes names and values alternately up to a null: with two attributes they
                // fill slots 0 to 3 and the null is in slot 4.
                while (attributes[2 * numAttributes] != nullptr)
                    ++numAttributes;

                const auto tag = juce::String::fromUTF8 (name);
                // Added before the check, so an element's own attributes count towards the limit.
                // The depth is tested before the element is pushed: with seven open an eighth is
                // taken, with eight open the next is refused.
                numAttributesInAll += numAttributes;

                // JUCE's elements take only names that its own rules allow.
                if ((int) open.size() >= maxElementDepth || ++numElements > maxElements
                    || numAttributesInAll > maxAttributes || ! juce::XmlElement::isValidXmlName (tag))
                {
                    refuse();
                    return;
                }

                auto element = std::make_unique<juce::XmlElement> (tag);

                for (int a = 0; a < numAttributes; ++a)
                {
                    const auto attributeName = juce::String::fromUTF8 (attributes[2 * a]);

                    if (! juce::XmlElement::isValidXmlName (attributeName))
                    {
                        refuse();
                        return;
                    }

                    element->setAttribute (juce::Identifier (attributeName),
                                           juce::String::fromUTF8 (attributes[2 * a + 1]));
                }

                // The address stays valid when ownership moves to root or the parent below. Once
                // pushed, the element is last in the list, so its parent is the one before it.
                open.push_back (element.get());

                if (root == nullptr)
                    root = std::move (element);
                else
                    open[open.size() - 2]->addChildElement (element.release());
            }

            void end()
            {
                open.pop_back();

                // Whatever follows the document element is not read.
                if (open.empty())
                {
                    closed = true;
                    XML_StopParser (parser, XML_FALSE);
                }
            }
        };

        std::unique_ptr<juce::XmlElement> parseDocumentElement (std::string_view text)
        {
            const auto start = skipMisc (text, 0);

            // A DTD can define entities; a state needs none.
            if (start == std::string_view::npos || text.compare (start, 9, "<!DOCTYPE") == 0)
                return {};

            // The text is UTF-8 whatever a declaration says (it is skipped above).
            std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (XML_ParserCreate (
                                                                                                       "UTF-8"),
                                                                                                   &XML_ParserFree);

            if (parser == nullptr)
                return {};

            TreeBuilder builder;
            builder.parser = parser.get();
            XML_SetUserData (parser.get(), &builder);

            XML_SetElementHandler (
                parser.get(),
                [] (void* b, const XML_Char* name, const XML_Char** attributes) {
                    static_cast<TreeBuilder*> (b)->start (name, attributes);
                },
                [] (void* b, const XML_Char*) { static_cast<TreeBuilder*> (b)->end(); });

            // Refused where it starts, before any declaration in it is read.
            XML_SetStartDoctypeDeclHandler (parser.get(),
                                            [] (void* b, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                                static_cast<TreeBuilder*> (b)->refuse();
                                            });

            const auto body = text.substr (start);
            // The status is ignored because stopping after the document element also reports an
            // error. The size fits an int: repair turns a byte into at most three, so 1048576
            // bytes become at most 3145728.
            XML_Parse (parser.get(), body.data(), (int) body.size(), XML_TRUE);

            if (builder.refused || ! builder.closed)
                return {};

            return std::move (builder.root);
        }
    }

    bool repairUtf8 (const juce::uint8* text, const juce::uint8* end, juce::MemoryOutputStream& repaired)
    {
        for (auto* p = text; p < end;)
        {
            const int length = wellFormedCharacterLength (p, end);

            if (length < 0)
                return false;

            if (length == 0)
            {
                // Only one byte is consumed, so a valid character after a broken lead survives: E2
                // 28 A1 becomes U+FFFD, "(", U+FFFD.
                repaired.write ("\xef\xbf\xbd", 3);
                ++p;
                continue;
            }

            repaired.write (p, (size_t) length);
            p += length;
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const juce::uint8*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != envelopeMagic)
            return {};

        // A stored length above 0x7fffffff turns negative here and is refused with zero.
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return {};

        // A block cut short is still tried: 108 bytes that declare 200 give 100. The size limit
        // then applies to what is present, not to what is declared.
        const int available = juce::jmin (length, sizeInBytes - 8);

        if (available > maxTextBytes)
            return {};

        const auto* text = bytes + 8;
        const auto* textEnd = std::find (text, text + available, (juce::uint8) 0);

        juce::MemoryOutputStream repaired;

        if (! repairUtf8 (text, textEnd, repaired))
            return {};

        // The view points into repaired, which outlives the call; the tree holds its own copies of
        // the strings.
        return parseDocumentElement ({ static_cast<const char*> (repaired.getData()), repaired.getDataSize() });
    }
}
