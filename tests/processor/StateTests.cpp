/*
 * Saves and restores the processor's state through getSize-sized memory blocks and checks what
 * survives. Blocks come either from a real save or are built by hand from XML text, so damaged
 * headers, odd bytes and missing entries can be fed to setStateInformation. Each case then reads
 * back raw parameter values, the preset index, the dragged module index and the routing flag. A
 * block is either taken, which updates this state, or refused, which must leave all of it as it
 * was. Processors are created anew for each case, so no case sees what another one loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/TestHelpers.h"

using testhelpers::changeEveryParameter;
using testhelpers::makeStateBlock;
using testhelpers::rawValue;
using testhelpers::rawValues;
using testhelpers::saveState;
using testhelpers::setParameter;

namespace
{
    // Both arguments are pasted in unescaped, so callers must pass text that is already valid XML.
    // With no attributes the root becomes "<Parameters >", which is still well formed.
    juce::String paramsXml (const juce::String& rootAttributes, const juce::String& children)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters " + rootAttributes + ">" + children
               + "</Parameters>";
    }

    // A state block whose text has raw bytes (not necessarily UTF-8) between two texts.
    juce::MemoryBlock withText (const juce::String& before, const char* rawBytes, const juce::String& after)
    {
        juce::MemoryOutputStream text;
        text << before;
        // Written as bytes rather than through a juce::String, so that invalid UTF-8 reaches the
        // block unchanged. Because strlen sets the length, rawBytes cannot contain a zero byte.
        text.write (rawBytes, std::strlen (rawBytes));
        text << after;
        return makeStateBlock (text.getData(), text.getDataSize());
    }
}

TEST (State, RoundTripRestoresEveryParameterAndThePresetIndex)
{
    RuzaRezeProcessor source;
    changeEveryParameter (source);
    // The index must lie within 0 to 9, or the clamp on restore would change it and the comparison
    // below would fail.
    source.currentPresetIndex = 7;
    const auto expected = rawValues (source);

    RuzaRezeProcessor restored;
    const auto block = saveState (source);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (rawValues (restored), expected);
    EXPECT_EQ (restored.currentPresetIndex.load(), 7);

    // Guards the test itself: a parameter still at its default would compare equal after the round
    // trip even if the state had dropped it. Each saved value must therefore differ from that of
    // an untouched processor.
    RuzaRezeProcessor fresh;
    const auto defaults = rawValues (fresh);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE (expected[i], defaults[i]) << "parameter " << i << " was not moved";
}

TEST (State, BlockIsTheBinaryXmlEnvelope)
{
    RuzaRezeProcessor proc;
    proc.currentPresetIndex = 3;
    const auto block = saveState (proc);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // An assertion that stops the test, because the subtractions of 9 below are unsigned and would
    // wrap round on a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The 9 bytes outside the text are four of magic, four of length and one closing zero. The
    // length is stored low byte first and counts the text only, so a block of 109 bytes holds 100
    // here.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (block.getSize() - 9));
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    // The fallback of -1 tells a missing attribute from a stored one. The same goes for the drive
    // value below, where 0.0 is the expected result and could not serve as a fallback.
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), 3);
    EXPECT_EQ (xml->getNumChildElements(), 41);

    auto* drive = xml->getChildByAttribute ("id", ParamIds::drive);
    ASSERT_NE (drive, nullptr);
    EXPECT_TRUE (drive->hasTagName ("PARAM"));
    EXPECT_EQ (drive->getDoubleAttribute ("value", -1.0), 0.0);
}

// The index is held within 0 to 9: 12 becomes 9 and -1 becomes 0. A missing attribute gives 0, and
// text is read as far as its leading digits go, so "6abc" gives 6 and "abc" gives 0.
TEST (State, PresetIndexIsClampedOnRestore)
{
    const struct
    {
        const char* attributes;
        int expected;
    } cases[] {
        { "preset=\"12\"", 9 }, { "preset=\"-1\"", 0 },   { "", 0 },
        { "preset=\"4\"", 4 },  { "preset=\"6abc\"", 6 }, { "preset=\"abc\"", 0 },
    };

    for (const auto& c : cases)
    {
        RuzaRezeProcessor proc;
        // 5 is not an expected result in any case, so a restore that did nothing would fail.
        proc.currentPresetIndex = 5;
        const auto block = makeStateBlock (paramsXml (c.attributes, {}));
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (proc.currentPresetIndex.load(), c.expected) << c.attributes;
    }
}

// Refusal has to be complete. A block that is turned down may not change a parameter, the preset
// index or the drag, nor raise the routing flag.
TEST (State, DamagedBlocksAreIgnored)
{
    const auto valid = makeStateBlock (paramsXml ("preset=\"2\"", "<PARAM id=\"DRIVE\" value=\"40\"/>"));

    // Copies the valid block and overwrites only its length field, bytes 4 to 7, low byte first.
    // The cast to unsigned gives negative lengths a defined bit pattern: -20 is 0xffffffec, stored
    // as ec ff ff ff.
    auto withLength = [&valid] (juce::int32 length) {
        auto b = valid;
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (((juce::uint32) length >> (8 * i)) & 0xff);
        return b;
    };

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Text that is not UTF-8. The first is what the fuzzer found: its length
    // field runs one byte past the data, and the text stops inside a
    // three-byte character.
    const juce::uint8 endsInsideACharacter[] { 'V', 'C', '2', '!', 4, 0, 0, 0, '<', 's', 0xed };
    // This document is complete in itself. In the case that uses it, the lone 0xc3 after the
    // closing tag, which announces a two-byte character, is the only reason to refuse the block.
    const auto drive40 = paramsXml ("preset=\"2\"", "<PARAM id=\"DRIVE\" value=\"40\"/>");

    // The "too short" case keeps just the 8 header bytes of a valid block, with no text after
    // them.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] {
        { "empty", {} },
        { "too short", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "negative length", withLength (-20) },
        { "not XML", makeStateBlock ("this is not xml at all") },
        { "another root tag",
          makeStateBlock (
              "<?xml version=\"1.0\"?><Settings preset=\"2\"><PARAM id=\"DRIVE\" value=\"40\"/></Settings>") },
        { "text ends inside a character, length beyond the data",
          juce::MemoryBlock (endsInsideACharacter, sizeof (endsInsideACharacter)) },
        { "text cut after the first byte of a character", withText (drive40, "\xc3", {}) },
    };

    for (const auto& c : cases)
    {
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        // These starting values differ from the 40 and 2 stored in the blocks, and from the -1
        // that a successful restore gives the drag index, so even a partial restore shows up.
        setParameter (proc.apvts, ParamIds::drive, 10.0f);
        proc.currentPresetIndex = 5;
        proc.dragModuleIndex = 2;

        proc.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 10.0f) << c.what;
        EXPECT_EQ (proc.currentPresetIndex.load(), 5) << c.what;
        EXPECT_EQ (proc.dragModuleIndex.load(), 2) << c.what;
        EXPECT_FALSE (access.applyRoutingImmediately()) << c.what;
    }
}

// The counterpart of the damaged blocks: unusual input that must still load in full. Every case
// carries drive 40 and preset 2, placed around the odd part, so losing the text before or after it
// is noticed.
TEST (State, BlocksTheReaderTakesSafelyLoad)
{
    const juce::String root ("<Parameters preset=\"2\">");
    const juce::String drive40 ("<PARAM id=\"DRIVE\" value=\"40\"/>");
    const juce::String declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // In the overlong case, 0xc0 0xbc spreads the bits of 0x3c, "<", over two bytes, and 0xc0 0xbf
    // does the same for 0x3f, "?". In the attribute case "&lt;?" becomes "<?" only once the entity
    // is decoded, so it must be kept as plain text.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] {
        { "white space before the declaration",
          makeStateBlock (" \r\n\t" + declaration + root + drive40 + "</Parameters>") },
        { "no declaration", makeStateBlock (root + drive40 + "</Parameters>") },
        { "a second instruction before the root",
          makeStateBlock (declaration + "<?editor mode=\"x\"?>\n" + root + drive40 + "</Parameters>") },
        { "an instruction between elements",
          makeStateBlock (declaration + root + "<?x?> <!-- c --> " + drive40 + "<?y?></Parameters>") },
        { "instructions and text after the root",
          makeStateBlock (declaration + root + drive40 + "</Parameters><?x?>") },
        { "\"<?\" inside an attribute", makeStateBlock (declaration + "<Parameters preset=\"2\" note=\"&lt;?x?&gt;a\">"
                                                        + drive40 + "</Parameters>") },
        { "a byte that starts no character",
          withText (declaration + "<Parameters preset=\"2\" note=\"", "\xff", "\">" + drive40 + "</Parameters>") },
        { "a character missing its last byte",
          withText (declaration + "<Parameters preset=\"2\" note=\"", "\xe2\x82", "\">" + drive40 + "</Parameters>") },
        { "a lone continuation byte in text", withText (declaration + root + drive40 + "a", "\xbf", "b</Parameters>") },
        { "a first byte before plain text",
          withText (declaration + root + "<!-- ", "\xf0", "x -->" + drive40 + "</Parameters>") },
        // JUCE's decoder reads these as "<?" before text and would loop for ever on them.
        { "an instruction spelt with overlong characters",
          withText (declaration + root + drive40, "\xc0\xbc\xc0\xbfx?>a", "</Parameters>") },
        { "stray bytes that read as an instruction",
          withText (declaration + root + drive40, "\xbc\xbfx?>a", "</Parameters>") },
        // Well-formed, though JUCE's own reader loops for ever on them.
        { "an instruction followed by text inside an element",
          makeStateBlock (declaration + root + "<?x?>a" + drive40 + "</Parameters>") },
        { "an instruction, a comment and another instruction before text",
          makeStateBlock (declaration + root + drive40 + " <?x?> <!-- c --><?y?>\ntext</Parameters>") },
        { "text between an instruction and the closing tag",
          makeStateBlock (declaration + root + drive40 + "a<?x?>b</Parameters>") },
    };

    for (const auto& c : cases)
    {
        RuzaRezeProcessor proc;
        setParameter (proc.apvts, ParamIds::drive, 10.0f);
        // For the inputs on which JUCE's reader would loop, a regression appears as a test that
        // never ends rather than as a failed expectation.
        proc.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 40.0f) << c.what;
        EXPECT_EQ (proc.currentPresetIndex.load(), 2) << c.what;
    }
}

TEST (State, RootTagIsComparedIgnoringCaseAndOverlongLengthIsCut)
{
    {
        // Characters of two, three and four bytes are fine.
        RuzaRezeProcessor proc;
        // fromUTF8 is needed because juce::String's plain char pointer constructor expects ASCII.
        const auto block = makeStateBlock (
            paramsXml (juce::String::fromUTF8 ("preset=\"2\" note=\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9b\""),
                       "<PARAM id=\"DRIVE\" value=\"40\"/>"));
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 40.0f);
        EXPECT_EQ (proc.currentPresetIndex.load(), 2);
    }
    {
        RuzaRezeProcessor proc;
        // The root tag is in lower case here, and must be accepted as "Parameters" is.
        const auto block = makeStateBlock (
            "<?xml version=\"1.0\"?><parameters preset=\"2\"><PARAM id=\"DRIVE\" value=\"40\"/></parameters>");
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 40.0f);
        EXPECT_EQ (proc.currentPresetIndex.load(), 2);
    }
    {
        RuzaRezeProcessor proc;
        auto block = makeStateBlock (paramsXml ("preset=\"3\"", "<PARAM id=\"DRIVE\" value=\"40\"/>"));
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        // The length field now reads 0x0000ffff, or 65535, far beyond the real text. Unlike a zero
        // or negative length, this is not refused: the text is cut to the data present and loads
        // normally.
        bytes[4] = 0xff;
        bytes[5] = 0xff;
        bytes[6] = 0;
        bytes[7] = 0;
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 40.0f);
        EXPECT_EQ (proc.currentPresetIndex.load(), 3);
    }
}

// The success side of the checks made on damaged blocks: an accepted state raises the routing flag
// and resets the drag index from 1 to -1, meaning no drag.
TEST (State, RestoreSetsTheRoutingFlagAndEndsADrag)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);
    proc.dragModuleIndex = 1;

    const auto block = makeStateBlock (paramsXml ("preset=\"1\"", "<PARAM id=\"ROUTING_STATE\" value=\"60\"/>"));
    proc.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (access.applyRoutingImmediately());
    EXPECT_EQ (proc.dragModuleIndex.load(), -1);
    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::routingState), 60.0f);
}

TEST (State, MissingParametersReturnToDefaults)
{
    RuzaRezeProcessor proc;
    // Values away from the defaults, so that a parameter left untouched by the restore can be told
    // from one that was reset.
    setParameter (proc.apvts, ParamIds::fetScExt, 1.0f);
    setParameter (proc.apvts, ParamIds::fetStereo, 2.0f);
    setParameter (proc.apvts, ParamIds::optoScExt, 1.0f);
    setParameter (proc.apvts, ParamIds::optoStereo, 3.0f);
    setParameter (proc.apvts, ParamIds::mix, 20.0f);

    // A state saved before the version-2 parameters existed.
    juce::String children;
    for (auto* p : proc.getParameters())
    {
        // getParameters returns a base type; the ID needed for the XML is reached through the
        // ranged type.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged->getVersionHint() == 1)
            children << "<PARAM id=\"" << ranged->getParameterID() << "\" value=\""
                     << rawValue (proc.apvts, ranged->getParameterID()) << "\"/>";
    }

    const auto block = makeStateBlock (paramsXml ("preset=\"0\"", children));
    proc.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::fetScExt), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::fetStereo), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::optoScExt), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::optoStereo), 0.0f);
    // Mix was written to the block, so it keeps 20. This shows that only the entries absent from
    // the state are reset.
    EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::mix), 20.0f);
}

TEST (State, NonFiniteStoredValuesFallBackToDefaults)
{
    // "1e999" looks like an ordinary number but is too large for a double and becomes infinity
    // when parsed, so checking the spelling alone would not catch it.
    const char* const spellings[] { "nan", "NaN", "inf", "-inf", "1e999" };

    for (auto* spelling : spellings)
    {
        RuzaRezeProcessor proc;
        juce::String children;
        for (auto* id : { ParamIds::drive, ParamIds::satBypass, ParamIds::fetRatio, ParamIds::routingState,
                          ParamIds::mix, ParamIds::fetStereo })
            children << "<PARAM id=\"" << id << "\" value=\"" << spelling << "\"/>";
        // A good entry placed after the bad ones: it must still load, so one unusable value may
        // not end the restore.
        children << "<PARAM id=\"INPUT\" value=\"3\"/>";

        const auto block = makeStateBlock (paramsXml ("preset=\"0\"", children));
        proc.setStateInformation (block.getData(), (int) block.getSize());

        for (auto* p : proc.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const float raw = rawValue (proc.apvts, ranged->getParameterID());
            EXPECT_TRUE (std::isfinite (raw)) << spelling << " " << ranged->getParameterID();
        }

        // Being finite is not enough. Clamping infinity to the end of a range would pass the loop
        // above, so the exact defaults are compared as well.
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::drive), 0.0f) << spelling;
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::satBypass), 1.0f) << spelling;
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::routingState), 13.0f) << spelling;
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::mix), 100.0f) << spelling;
        EXPECT_FLOAT_EQ (rawValue (proc.apvts, ParamIds::input), 3.0f) << spelling;
    }
}
