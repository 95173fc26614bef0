/*
 * Restores hand-written, saved and randomly edited states into a processor and compares what is
 * left with a known starting point or with the result of JUCE's reader. Small builders make the
 * text, blockOf wraps it as a state block, and RestoreTarget resets a processor, restores the
 * block and captures an Outcome. The first two tests work on either side of the reader's limits.
 * The last two send each block through both readers, one with a fixed list and one with text
 * edited by the seeded Mutator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <random>
#include <string>

#include "processor/RuzaRezeProcessor.h"
#include "processor/StateReader.h"
#include "tests/fuzz/StateHarness.h"
#include "tests/helpers/LegacyStateReader.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/TestHelpers.h"

using testhelpers::makeStateBlock;
using testhelpers::rawValue;
using testhelpers::rawValues;
using testhelpers::saveState;
using testhelpers::setParameter;

namespace
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Drive 40 and preset 2 differ from the 10 and 5 that RestoreTarget starts with, so a loaded
    // state and a refused one leave different values.
    const std::string drive40 = "<PARAM id=\"DRIVE\" value=\"40\"/>";
    const std::string root = "<Parameters preset=\"2\">";
    const std::string closeRoot = "</Parameters>";

    struct NamedText
    {
        const char* what;
        std::string text;
    };

    // Hands on the length as well as the pointer, so a NUL inside the text does not shorten it.
    juce::MemoryBlock blockOf (const std::string& text) { return makeStateBlock (text.data(), text.size()); }

    std::string repeat (const std::string& s, int times)
    {
        std::string out;
        out.reserve (s.size() * (size_t) times);

        for (int i = 0; i < times; ++i)
            out += s;

        return out;
    }

    // A state whose elements reach depth levels, the document element being
    // the first.
    std::string nested (int depth)
    {
        // The document element is level 1, so depth - 1 nested elements are added: a depth of 3
        // gives Parameters, a, a. The PARAM sits on level 2 itself, so the result is exact for a
        // depth of 2 or more.
        return declaration + "<Parameters preset=\"2\">" + drive40 + repeat ("<a>", depth - 1)
               + repeat ("</a>", depth - 1) + "</Parameters>";
    }

    // A valid state of exactly `bytes` bytes of text, padded with a comment.
    std::string paddedTo (size_t bytes)
    {
        const auto body = declaration + "<Parameters preset=\"2\">" + drive40 + "</Parameters>";
        // The 7 bytes are the comment's own marks, four to open and three to close. The size asked
        // for must be at least the body plus 7, or the unsigned subtraction wraps round to a huge
        // padding.
        const auto padding = bytes - body.size() - 7;
        return body + "<!--" + std::string (padding, 'p') + "-->";
    }

    // A state of `count` attributes in all, every name a new one, most of
    // them on the document element.
    std::string withAttributes (int count)
    {
        std::string attributes;

        // Three attributes are there already: preset on the document element, id and value on the
        // PARAM. A count of 10 therefore adds a0 to a6.
        for (int i = 0; i < count - 3; ++i)
            attributes += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

        return declaration + "<Parameters preset=\"2\"" + attributes + ">" + drive40 + "</Parameters>";
    }

    // A state of `count` elements in all, every name a new one.
    std::string withElements (int count)
    {
        std::string elements;

        // The document element and the PARAM make up the other two, so a count of 5 adds e0 to e2.
        for (int i = 0; i < count - 2; ++i)
            elements += "<e" + std::to_string (i) + "/>";

        return declaration + "<Parameters preset=\"2\">" + drive40 + elements + "</Parameters>";
    }

    // What a restore left of a processor: every value, the preset index, the
    // routing announcement and the drag.
    struct Outcome
    {
        std::vector<float> values;
        int preset = 0;
        bool routingFlag = false;
        int restoredRouting = 0;
        int drag = 0;

        // Floats are compared without a tolerance: two restores count as the same only if each
        // value is exactly equal.
        bool operator== (const Outcome& o) const
        {
            return values == o.values && preset == o.preset && routingFlag == o.routingFlag
                   && restoredRouting == o.restoredRouting && drag == o.drag;
        }
    };

    // A processor set away from its defaults, so that a restore that is
    // ignored and one that restores the defaults are told apart.
    struct RestoreTarget
    {
        RuzaRezeProcessor proc;
        // Built from proc, so it has to stay declared after it; members are initialised in the
        // order of their declaration.
        ProcessorTestAccess access { proc };

        RestoreTarget() { reset(); }

        void reset()
        {
            // Made once and shared by all targets, so a reset does not have to construct another
            // processor. It is loaded through setStateInformation, which means that reset itself
            // relies on the reader these tests examine.
            static const auto freshState = [] {
                RuzaRezeProcessor fresh;
                return saveState (fresh);
            }();
            proc.setStateInformation (freshState.getData(), (int) freshState.getSize());
            // These marks are set after the fresh state has loaded, so that its restore cannot
            // overwrite them. unchanged looks for the same four values, so the two must be edited
            // together.
            setParameter (proc.apvts, ParamIds::drive, 10.0f);
            proc.currentPresetIndex = 5;
            proc.dragModuleIndex = 2;
            access.setApplyRoutingImmediately (false);
        }

        Outcome outcome()
        {
            return { rawValues (proc), proc.currentPresetIndex.load(), access.applyRoutingImmediately(),
                     access.restoredRoutingIndex(), proc.dragModuleIndex.load() };
        }

        // Resets first, so one target can take many blocks in a row without an earlier result
        // showing through in a later one.
        Outcome restore (const juce::MemoryBlock& block)
        {
            reset();
            proc.setStateInformation (block.getData(), (int) block.getSize());
            return outcome();
        }

        // The same through JUCE's reader behind the old guard.
        Outcome restoreAsBefore (const juce::MemoryBlock& block, bool& guarded)
        {
            reset();

            // Without a tree nothing is restored, and the outcome is that of the reset processor,
            // just as for a block the new reader refuses.
            if (auto xml = legacystate::readStateXml (block.getData(), (int) block.getSize(), guarded))
                access.restoreFromXml (*xml);

            return outcome();
        }

        // Checks the four marks left by reset rather than every value. A state that happened to
        // restore exactly those four would count as unchanged too.
        bool unchanged()
        {
            return rawValue (proc.apvts, ParamIds::drive) == 10.0f && proc.currentPresetIndex.load() == 5
                   && proc.dragModuleIndex.load() == 2 && ! access.applyRoutingImmediately();
        }
    };

    // Whether the tree JUCE's reader makes of a block keeps within the state
    // reader's limits of depth and count (true where it makes none).
    bool keepsWithinLimits (const juce::MemoryBlock& block)
    {
        // Parses the block with JUCE's reader once more, so call this only for blocks which that
        // reader is known to finish. The guard's answer is not used here.
        bool guarded = false;
        const auto xml = legacystate::readStateXml (block.getData(), (int) block.getSize(), guarded);
        return xml == nullptr || statefuzz::checkReaderLimits (*xml).empty();
    }

    // Shows that the processor still works after a restore: one block of 256 samples must come out
    // without a NaN or an infinity. Each input channel gets the same sine of amplitude 0.5, which
    // at 0.05 radians per sample runs through about two periods (12.8 / 6.28).
    bool playsFinite (RuzaRezeProcessor& proc)
    {
        proc.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (proc.getTotalNumInputChannels(), 256);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));

        juce::MidiBuffer midi;
        proc.processBlock (buffer, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }
}

// Inputs that hung or crashed a host through JUCE's reader, and the limits.
TEST (StateReader, HostileAndOversizedStatesAreRefused)
{
    // The NUL is added as a string of one character, because a literal with a NUL inside would end
    // there on being appended. In the thousandfold case a is 10 characters, b is ten of a and c is
    // ten of b, so the four bytes of one reference stand for 1000 characters. The megabyte of
    // elements uses 4 bytes for each and leaves 200 for the rest, which needs 104; the text
    // therefore keeps within the size limit and has to be refused for its element count.
    const NamedText cases[] {
        { "a character reference cut by a NUL", declaration + root + "<PARAM id=\"DRIVE\" value=\"&#x"
                                                    + std::string (1, '\0') + "4\"/>" + repeat ("x", 64) + closeRoot },
        { "a character reference that runs into the end", declaration + root + "<PARAM id=\"DRIVE\" value=\"&#x4" },
        { "an entity that expands to markup",
          declaration + "<!DOCTYPE Parameters [<!ENTITY p '" + drive40 + "'>]>" + root + "&p;" + closeRoot },
        { "an entity that refers to itself",
          declaration + "<!DOCTYPE Parameters [<!ENTITY a \"&a;\">]>" + root + "<x v=\"&a;\"/>" + drive40 + closeRoot },
        { "entities that expand a thousandfold",
          declaration
              + "<!DOCTYPE Parameters [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
              + root + drive40 + "&c;" + closeRoot },
        { "a DOCTYPE after a comment", "<!-- c --><!DOCTYPE Parameters>" + root + drive40 + closeRoot },
        { "a DOCTYPE in lower case", "<!doctype Parameters>" + root + drive40 + closeRoot },
        { "elements nested 200,000 deep", declaration + root + repeat ("<a>", 200000) },
        { "elements nested 100,000 deep beyond the size limit", declaration + repeat ("<Parameters>", 100000) },
        { "one level beyond the depth limit", nested (statereader::maxElementDepth + 1) },
        { "one element beyond the limit", withElements (statereader::maxElements + 1) },
        { "one attribute beyond the limit", withAttributes (statereader::maxAttributes + 1) },
        // Every name new: JUCE's pool of names would take seconds to grow by
        // a hundred thousand.
        { "a megabyte of attributes", withAttributes (100000) },
        // Each name new, so that JUCE's pool of names would have grown by a
        // quarter of a million, in time that grows with the square.
        { "a megabyte of elements",
          declaration + root + drive40 + repeat ("<b/>", (statereader::maxTextBytes - 200) / 4) + closeRoot },
        { "a byte beyond the size limit", paddedTo ((size_t) statereader::maxTextBytes + 1) },
        { "a repeated attribute", declaration + "<Parameters preset=\"2\" preset=\"3\">" + drive40 + closeRoot },
        { "a closing tag of another name", declaration + root + drive40 + "</Other>" },
        { "an unknown entity", declaration + root + "<PARAM id=\"DRIVE&nbsp;\" value=\"40\"/>" + closeRoot },
        { "a root that never closes", declaration + root + drive40 },
        { "no element at all", declaration + "<!-- nothing -->" },
    };

    // Each case gets a target of its own, since playing audio through it afterwards may leave more
    // than reset puts back.
    for (const auto& c : cases)
    {
        RestoreTarget target;
        const auto block = blockOf (c.text);
        target.proc.setStateInformation (block.getData(), (int) block.getSize());

        // Asked before any audio is played, so that the answer speaks of the restore alone.
        EXPECT_TRUE (target.unchanged()) << c.what;
        EXPECT_TRUE (playsFinite (target.proc)) << c.what;
    }
}

TEST (StateReader, StatesAtTheLimitsLoadAndSaveStatesThatLoad)
{
    // Each case ends up with drive 40 and preset 2. With the parameter given twice, the document
    // element, two PARAMs and maxElements - 3 fillers add up to the limit exactly, and the later
    // 40 has to win over the 70. The 250,000 accented characters are 500,000 bytes when read but
    // 1,500,000 when written as references, so the saved text is far longer than the one loaded.
    const NamedText cases[] {
        { "nested to the depth limit", nested (statereader::maxElementDepth) },
        { "as many elements as the limit", withElements (statereader::maxElements) },
        // The restore takes the last of the two; so must what it saves.
        { "a parameter given twice, among as many elements as the limit",
          declaration + root + "<PARAM id=\"DRIVE\" value=\"70\"/>" + repeat ("<e/>", statereader::maxElements - 3)
              + drive40 + closeRoot },
        { "as many attributes as the limit, nearly all on one element", withAttributes (statereader::maxAttributes) },
        { "text of the size limit", paddedTo ((size_t) statereader::maxTextBytes) },
        // Written back, each of these takes six bytes ("&#233;").
        { "half a megabyte of characters JUCE writes as references", declaration + "<Parameters preset=\"2\" note=\""
                                                                         + repeat ("\xc3\xa9", 250000) + "\">" + drive40
                                                                         + closeRoot },
        { "a value of nearly a megabyte", declaration + "<Parameters preset=\"2\" note=\""
                                              + std::string ((size_t) statereader::maxTextBytes - 200, 'n') + "\">"
                                              + drive40 + closeRoot },
    };

    for (const auto& c : cases)
    {
        // Checks the test's own input: a text past the size limit would be refused for its length
        // and say nothing about the limit it is meant to reach.
        ASSERT_LE (c.text.size(), (size_t) statereader::maxTextBytes) << c.what;
        RestoreTarget target;
        const auto block = blockOf (c.text);
        target.proc.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_FLOAT_EQ (rawValue (target.proc.apvts, ParamIds::drive), 40.0f) << c.what;
        EXPECT_EQ (target.proc.currentPresetIndex.load(), 2) << c.what;

        // What it saves loads again, though the restore added parameters and
        // the writer its references.
        const auto saved = saveState (target.proc);
        // A second target is needed because the first holds the right values already and would
        // pass even if the saved block were refused.
        RestoreTarget again;
        again.proc.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (rawValues (again.proc), rawValues (target.proc)) << c.what;
        EXPECT_EQ (again.proc.currentPresetIndex.load(), 2) << c.what;
    }
}

// Everything the processor writes, the seeds and found inputs of the fuzzer,
// and the variants the state tests keep: the same restore as through JUCE's
// reader.
TEST (StateReader, LoadsWhatLoadedBeforeTheSame)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blocks;

    {
        RuzaRezeProcessor proc;
        // Saved before changeEveryParameter runs on the same processor, so the two blocks hold
        // different states.
        blocks.emplace_back ("default state", saveState (proc));
        testhelpers::changeEveryParameter (proc);
        proc.currentPresetIndex = 7;
        blocks.emplace_back ("every parameter moved", saveState (proc));
    }

    for (int k = 0; k < 10; ++k)
    {
        RuzaRezeProcessor proc;
        proc.setCurrentPreset (k);
        blocks.emplace_back ("preset " + juce::String (k), saveState (proc));
    }

    for (const auto* folder : { "corpus", "regressions" })
        for (const auto& file : juce::File (CORVANE_FUZZ_DIR)
                                    .getChildFile (folder)
                                    .findChildFiles (juce::File::findFiles, false, "*.state"))
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (file.loadFileAsData (block));

            // Files that JUCE's reader would not finish are left out, because restoreAsBefore
            // below would not return from them.
            if (legacystate::legacyReaderFinishes (block.getData(), (int) block.getSize()))
                blocks.emplace_back (file.getFileName(), block);
        }

    // These go to JUCE's reader without the check made for the files above, so a variant added
    // here must be one that it finishes. In the case with single quotes, reference 50 is the digit
    // 2, hexadecimal 49 is the letter I, and 4e1 is 40, which spells out preset 2 and DRIVE at 40.
    const NamedText variants[] {
        { "white space before the declaration", " \r\n\t" + declaration + root + drive40 + closeRoot },
        { "no declaration", root + drive40 + closeRoot },
        { "a second instruction", declaration + "<?editor mode=\"x\"?>\n" + root + drive40 + closeRoot },
        { "comments and instructions between elements",
          declaration + "<!-- a -->" + root + "<?x?> <!-- c --> " + drive40 + "<?y?>" + closeRoot + "<!-- z -->" },
        { "ill-formed UTF-8 in an attribute",
          declaration + "<Parameters preset=\"2\" note=\"\xff\xe2\x82\">" + drive40 + closeRoot },
        { "ill-formed UTF-8 in text and comments", declaration + root + "<!-- \xf0x -->" + drive40
                                                       + "a\xbf"
                                                         "b\xc0\xbc\xc0\xbfx?>a"
                                                       + closeRoot },
        { "element text, CDATA and references",
          declaration + root + "text &amp; &#65; &#x42;<![CDATA[<PARAM id=\"DRIVE\" value=\"1\"/>]]>" + drive40
              + closeRoot },
        { "single quotes and references in values",
          declaration + "<Parameters preset='&#50;'><PARAM id='DR&#x49;VE' value=' 4e1'/>" + closeRoot },
        { "root tag in other letter case", declaration + "<parameters preset=\"2\">" + drive40 + "</parameters>" },
        { "text after the document element", declaration + root + drive40 + closeRoot + " trailing <junk" },
        { "an unknown element around a parameter",
          declaration + root + "<Extra><PARAM id=\"DRIVE\" value=\"90\"/></Extra>" + drive40 + closeRoot },
        { "a parameter given twice", declaration + root + drive40 + "<PARAM id=\"DRIVE\" value=\"70\"/>" + closeRoot },
    };

    for (const auto& v : variants)
        blocks.emplace_back (v.what, blockOf (v.text));

    // One target for each reader, used for the whole list; both restore functions reset before
    // they load.
    RestoreTarget now, before;

    for (const auto& [what, block] : blocks)
    {
        bool guarded = false;
        const auto expected = before.restoreAsBefore (block, guarded);
        const auto got = now.restore (block);

        // The guard refused some well-formed states only because JUCE's reader
        // would have looped on them; they read as the XML they are now. States
        // past the reader's limits are refused on purpose.
        if (! guarded && keepsWithinLimits (block))
            EXPECT_TRUE (got == expected) << what;
    }
}

namespace
{
    // Edits of a state's text that a reader of XML must take as JUCE's did,
    // and edits that make it something other than XML.
    struct Mutator
    {
        // Seeded with the variant's number, so the number printed with a failure is enough to make
        // the same text again.
        std::mt19937 rng;
        // Set by cases 15 to 18 and not cleared by later edits, so one such edit marks the whole
        // variant as text that must not load.
        bool malformed = false;
        int added = 0;

        explicit Mutator (std::uint32_t seed) : rng (seed) {}

        // An empty range gives 0 without drawing a number, which also avoids a remainder by zero.
        size_t below (size_t n) { return n == 0 ? 0 : (size_t) rng() % n; }

        template <typename T, size_t N>
        const T& pick (const T (&options)[N])
        {
            return options[below (N)];
        }

        // Gives each match's position moved on by offset to the place where an edit belongs. In
        // a="1" the search for the equals sign and quote matches at 1, and an offset of 2 gives 3,
        // the first character of the value.
        static std::vector<size_t> find (const std::string& t, const std::string& what, size_t offset = 0)
        {
            std::vector<size_t> at;

            for (auto p = t.find (what); p != std::string::npos; p = t.find (what, p + 1))
                at.push_back (p + offset);

            return at;
        }

        // The fallback is returned without a draw, so callers can use it as a marker for nothing
        // found.
        size_t pickPosition (const std::vector<size_t>& positions, size_t fallback)
        {
            return positions.empty() ? fallback : positions[below (positions.size())];
        }

        // Positions inside the document element, from its name to its end tag.
        static std::vector<size_t> insideRoot (std::vector<size_t> positions, const std::string& t)
        {
            const auto start = t.find ("<Parameters");
            const auto end = t.rfind ("</Parameters>");
            // A position equal to end stays, since text inserted there still lands before the
            // closing tag. If either tag is missing, as after a cut, every position is dropped.
            positions.erase (std::remove_if (positions.begin(), positions.end(),
                                             [&] (size_t p) {
                                                 return start == std::string::npos || end == std::string::npos
                                                        || p <= start || p > end;
                                             }),
                             positions.end());
            return positions;
        }

        // The span of one attribute value in the document element, between its quotes.
        std::pair<size_t, size_t> pickValue (const std::string& t)
        {
            // insideRoot keeps the choice away from the version and encoding of the XML
            // declaration, which stands before the document element. A first member of npos means
            // that there is no value to edit.
            const auto start = pickPosition (insideRoot (find (t, "=\"", 2), t), std::string::npos);

            if (start == std::string::npos)
                return { std::string::npos, 0 };

            return { start, t.find ('"', start) };
        }

        void mutate (std::string& t)
        {
            // All positions are worked out on the text before the edit, and one call makes one
            // edit at most, so none of them goes stale. A case that finds nothing to work on
            // leaves the text as it is.
            const auto afterTags = find (t, ">", 1);
            const auto gap = pickPosition (afterTags, t.size());
            const auto gapsInRoot = insideRoot (afterTags, t);
            const auto [valueStart, valueEnd] = pickValue (t);
            const auto params = find (t, "<PARAM");

            // The range has to match the cases, 0 to 18; a case added beyond it would not be
            // reached until the number grows.
            switch (below (19))
            {
                case 0: t.insert (gap, pick ({ " ", "\n", "\r\n", "\t \t" })); break;
                case 1: t.insert (gap, "<!-- note - x -->"); break;
                case 2: t.insert (gap, pick ({ "<?tool data?>", "<?p?>" })); break;
                case 3: t.insert (gap, pick ({ "some text", "&amp; &lt;x&gt;", "&#65;&#x42;" })); break;
                case 4: t.insert (gap, "<![CDATA[ <b & ]] ]]>"); break;
                case 5:
                    if (valueStart != std::string::npos && valueEnd != std::string::npos)
                    {
                        // valueStart is the first character of the value, so the opening quote is
                        // one before it.
                        t[valueStart - 1] = '\'';
                        t[valueEnd] = '\'';
                    }
                    break;
                case 6:
                    if (valueStart != std::string::npos && valueEnd > valueStart)
                    {
                        const auto at = valueStart + below (valueEnd - valueStart);
                        // The cast keeps bytes from 0x80 up positive. The digit 4, for instance,
                        // has code 52 and becomes reference 52 in decimal or 34 in hexadecimal.
                        const int code = (juce::uint8) t[at];
                        t.replace (at, 1,
                                   below (2) == 0 ? "&#" + std::to_string (code) + ";"
                                                  : "&#x" + juce::String::toHexString (code).toStdString() + ";");
                    }
                    break;
                case 7:
                    // The added 1 lets the bytes land directly before the closing quote as well.
                    if (valueStart != std::string::npos)
                        t.insert (valueStart + below (valueEnd - valueStart + 1),
                                  pick (
                                      { "\xff", "\x80", "\xc0\xaf", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80" }));
                    break;
                case 8:
                    if (! params.empty())
                    {
                        const auto at = pickPosition (params, 0);
                        // The 2 takes in the closing slash and bracket, so the whole element goes.
                        t.erase (at, t.find ("/>", at) + 2 - at);
                    }
                    break;
                case 9:
                    if (! params.empty())
                    {
                        const auto at = pickPosition (params, 0);
                        // Puts a copy of the element directly in front of itself, so the parameter
                        // is given twice with the same value.
                        t.insert (at, t.substr (at, t.find ("/>", at) + 2 - at));
                    }
                    break;
                case 10:
                    // The value may belong to any attribute in the document element, so an id or
                    // the preset can be replaced as well as a number.
                    if (valueStart != std::string::npos)
                        t.replace (valueStart, valueEnd - valueStart,
                                   pick ({ " 40", "4e1", "+12", "3abc", "0x10", "", "nan", "-inf", "1e999", "7.5" }));
                    break;
                case 11:
                    // Takes the declaration off if the text starts with it; otherwise, as when
                    // this case comes up a second time, white space goes in front.
                    if (t.compare (0, 5, "<?xml") == 0)
                        t.erase (0, t.find ("?>") + 2);
                    else
                        t.insert (0, " \n");
                    break;
                case 12:
                    // The 6 is the length of the tag's opening, so the attribute follows the
                    // element's name. The running number keeps two such edits on one element from
                    // repeating an attribute, which would no longer be XML.
                    if (! params.empty())
                        t.insert (pickPosition (params, 0) + 6, " n:" + std::to_string (added++) + "=\"x\"");
                    break;
                case 13:
                    t.insert (gap, pick ({ "<Extra a=\"1\"><PARAM id=\"OUTPUT\" value=\"3\"/></Extra>", "<Empty/>" }));
                    break;
                // Cuts to a random shorter length, down to nothing. This does not set malformed,
                // so a cut text is still compared between the two readers.
                case 14: t.resize (below (t.size())); break;

                // Not XML any more, though JUCE's reader may take it.
                case 15:
                {
                    const auto at = t.rfind ("</Parameters>");

                    if (at != std::string::npos)
                    {
                        // Goes in behind the bracket and slash, so the end tag is named
                        // xParameters and no longer matches its start tag.
                        t.insert (at + 2, "x");
                        malformed = true;
                    }
                    break;
                }
                case 16:
                    if (valueStart != std::string::npos)
                    {
                        t.insert (valueStart, pick ({ "&", "<", "&nbsp;", "&AMP;", "\x01", "&#1;" }));
                        malformed = true;
                    }
                    break;
                case 17:
                    if (! insideRoot (params, t).empty())
                    {
                        // The element has an id already, and XML forbids repeating an attribute.
                        t.insert (pickPosition (insideRoot (params, t), 0) + 6, " id=\"X\"");
                        malformed = true;
                    }
                    break;
                case 18:
                    if (! gapsInRoot.empty())
                    {
                        // XML does not allow two hyphens in a row inside a comment, whereas the
                        // single ones in case 1 are fine. The place must be inside the document
                        // element, because what follows it is not held against a state.
                        t.insert (pickPosition (gapsInRoot, 0), "<!-- a -- b -->");
                        malformed = true;
                    }
                    break;
            }
        }
    };
}

// The new reader against JUCE's on variants of the processor's own states,
// wherever JUCE's reader is known to finish. Well-formed edits (and the
// leniencies of JUCE's reader that cost nothing: text after the document
// element, ill-formed UTF-8) must restore the same; text that is not XML is
// now refused where JUCE's reader may have guessed at it.
TEST (StateReader, AgreesWithJuceReaderOnGeneratedVariants)
{
    std::vector<std::string> seeds;

    // Eleven seeds: -1 stands for the state with every parameter changed, 0 to 9 for the presets.
    for (int k = -1; k < 10; ++k)
    {
        RuzaRezeProcessor proc;

        if (k >= 0)
            proc.setCurrentPreset (k);
        else
            testhelpers::changeEveryParameter (proc);

        const auto block = saveState (proc);
        // Leaves out the 8 bytes before the text and the one after it, so a block of 1000 bytes
        // gives 991 characters. blockOf wraps the text again after the edits.
        seeds.emplace_back (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    RestoreTarget now, before;
    int compared = 0, agreed = 0, loaded = 0, skipped = 0, guarded = 0, notXml = 0, notXmlTakenBefore = 0;

    for (std::uint32_t i = 0; i < 1500; ++i)
    {
        Mutator mutator (i);
        // Takes the seeds in turn, so each of the eleven is the start of 136 or 137 variants.
        auto text = seeds[i % seeds.size()];
        const int edits = 1 + (int) mutator.below (3);

        for (int e = 0; e < edits; ++e)
            mutator.mutate (text);

        const auto block = blockOf (text);

        // Must come before restoreAsBefore, which would otherwise hold up the test on a text that
        // JUCE's reader does not finish.
        if (! legacystate::legacyReaderFinishes (block.getData(), (int) block.getSize()))
        {
            ++skipped;
            continue;
        }

        bool refusedByGuard = false;
        const auto expected = before.restoreAsBefore (block, refusedByGuard);
        const auto got = now.restore (block);
        const bool gotLoaded = ! now.unchanged();

        if (refusedByGuard)
        {
            ++guarded;
            continue;
        }

        if (mutator.malformed)
        {
            ++notXml;
            // before still holds what JUCE's reader made of this variant, as nothing has reset it
            // since. The result is only counted, not compared.
            notXmlTakenBefore += before.unchanged() ? 0 : 1;
            EXPECT_FALSE (gotLoaded) << "variant " << i << " is not XML but loaded:\n" << text;
            continue;
        }

        ++compared;
        loaded += gotLoaded ? 1 : 0;

        // A mismatch is recorded without ending the test, so the remaining variants still run and
        // the totals are printed.
        if (got == expected)
            ++agreed;
        else
            ADD_FAILURE() << "variant " << i << " restores otherwise than through JUCE's reader:\n" << text;
    }

    std::printf ("[ state variants ] %d compared, %d agreed (%d of them loaded); %d not XML, refused "
                 "(%d of those JUCE's reader took); %d refused by the old guard; %d skipped\n",
                 compared, agreed, loaded, notXml, notXmlTakenBefore, guarded, skipped);
    // Two readers that refused everything would agree as well. Of 1000 compared variants, more
    // than 250 must therefore have loaded for the agreement to mean something.
    EXPECT_GT (loaded, compared / 4);
}
