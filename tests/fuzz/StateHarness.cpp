/*
 * Judges arbitrary bytes as a saved plug-in state, and builds the seed blocks and the token
 * dictionary a fuzzer starts from. The checks return an empty string on success and otherwise a
 * sentence about the first failure found. runSavedState takes the bytes through a whole processor,
 * from restore to rendered audio, while checkStateReader inspects the parsed XML and leaves audio
 * out; both end up in checkRoundTrip, which saves and restores through fresh processors. The seed
 * builders wrap hand-written XML with testhelpers::makeStateBlock, and envelopeText takes that
 * wrapping off again.
 */
#include "tests/fuzz/StateHarness.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include "processor/RuzaRezeProcessor.h"
#include "processor/StateReader.h"
#include "tests/helpers/ExpectedParameters.h"
#include "tests/helpers/LimiterBound.h"
#include "tests/helpers/TestHelpers.h"

namespace statefuzz
{
    namespace
    {
        // FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^32. For
        // size 0 the loop never reads data and the starting constant is returned.
        std::uint32_t fnv1a (const std::uint8_t* data, std::size_t size)
        {
            std::uint32_t h = 2166136261u;

            for (std::size_t i = 0; i < size; ++i)
                h = (h ^ data[i]) * 16777619u;

            return h;
        }

        // Repeatable noise without the standard library's distributions, whose
        // output may differ between the two compilers that build this file.
        struct Noise
        {
            // Must be seeded before use. Being unsigned, it wraps on overflow with the same result
            // on every compiler.
            std::uint32_t state;

            float next (float amplitude)
            {
                // The shift keeps the top 24 bits, which a float holds exactly, so the quotient
                // lies in 0 up to just below 2 and the result in -amplitude up to just below
                // +amplitude. A shifted value of 12582912 gives 1.5 - 1 = 0.5, or 0.75 at
                // amplitude 1.5.
                state = state * 1664525u + 1013904223u;
                return amplitude * ((float) (state >> 8) / 8388608.0f - 1.0f);
            }
        };

        // What a restore, good or ignored, must leave: every value legal.
        std::string checkRestoredValues (RuzaRezeProcessor& proc)
        {
            for (const auto& e : expected::parameters)
            {
                const float v = testhelpers::rawValue (proc.apvts, e.id);

                // The finiteness test can't be dropped: NaN compares false with both limits and
                // would pass as legal. The limits themselves are allowed values.
                if (! std::isfinite (v) || v < e.lo || v > e.hi)
                {
                    std::ostringstream s;
                    s << e.id << " holds " << v << " after the restore, outside " << e.lo << " .. " << e.hi;
                    return s.str();
                }
            }

            // The index is held outside the parameter list, so the loop above doesn't cover it.
            // Ten presets exist for this check, 0 to 9.
            const int preset = proc.currentPresetIndex.load();

            if (preset < 0 || preset > 9)
                return "preset index " + std::to_string (preset) + " after the restore";

            return {};
        }

        // A state we wrote ourselves restores to exactly what was saved. (The
        // first save of a damaged block need not: JUCE keeps a repeated XML
        // attribute in the tree, reads the first and writes the last.)
        std::string checkRoundTrip (RuzaRezeProcessor& proc)
        {
            // The values in proc are only the source of the first block. The comparison is between
            // the two later generations, once and twice, for the reason given above.
            const auto first = testhelpers::saveState (proc);

            if (statereader::readStateXml (first.getData(), (int) first.getSize()) == nullptr)
                return "a state the processor wrote does not read back";

            // A fresh processor for each restore, so that a value missing from the block can't be
            // masked by one left over from proc.
            RuzaRezeProcessor once;
            once.setStateInformation (first.getData(), (int) first.getSize());

            const auto second = testhelpers::saveState (once);
            RuzaRezeProcessor twice;
            twice.setStateInformation (second.getData(), (int) second.getSize());

            const auto a = testhelpers::rawValues (once);
            const auto b = testhelpers::rawValues (twice);

            // Exact comparison on purpose: even a rounding in the last digit fails. The index is
            // also used on expected::parameters, so rawValues has to list the values in that
            // table's order.
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i])
                {
                    std::ostringstream s;
                    s << expected::parameters[i].id << " was saved as " << a[i] << " and restored as " << b[i];
                    return s.str();
                }

            if (twice.currentPresetIndex.load() != once.currentPresetIndex.load())
                return "the preset index did not survive a save and restore";

            return {};
        }
    }

    std::string runSavedState (const std::uint8_t* data, std::size_t size)
    {
        // The set-up comes from the bytes, so that a failing input replays alone.
        const std::uint32_t h = fnv1a (data, size);
        // The hash bits pick the set-up: bits 0 and 1 the rate, bit 2 mono or stereo, the value
        // from bit 3 up modulo 3 the sidechain width, bit 5 the order of restore and prepare. An
        // empty input hashes to 2166136261, which gives 48000 Hz, two main channels, one sidechain
        // channel and a restore after preparing.
        const double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
        const double rate = rates[h & 3u];
        const int mainChannels = (h & 4u) != 0 ? 2 : 1;
        const int sidechainChannels = (int) ((h >> 3) % 3u);
        const bool restoreBeforePreparing = (h & 32u) != 0;
        constexpr int prepared = 256;
        // Capped at 2^30 before the cast, so a huge size can't turn into a negative int.
        const int sizeInBytes = (int) std::min<std::size_t> (size, 1u << 30);

        RuzaRezeProcessor proc;

        if (! testhelpers::setLayout (proc, mainChannels, sidechainChannels))
            return "layout refused";

        // Hosts may restore a state before or after prepareToPlay. Just one of the two calls runs,
        // so each input tests one order.
        if (restoreBeforePreparing)
            proc.setStateInformation (data, sizeInBytes);

        proc.prepareToPlay (rate, prepared);

        if (! restoreBeforePreparing)
            proc.setStateInformation (data, sizeInBytes);

        // Checked before any audio runs, so an illegal value is reported by its parameter id and
        // not as a puzzling sample later on.
        if (auto failure = checkRestoredValues (proc); ! failure.empty())
            return failure;

        if (auto failure = checkRoundTrip (proc); ! failure.empty())
            return failure;

        const int totalChannels = mainChannels + sidechainChannels;
        // The sizes mix the prepared one with a single sample, odd lengths and a block twice as
        // long as prepareToPlay was told. One processor takes them all in turn, so its inner state
        // carries over from block to block.
        const int blockSizes[] { prepared, 1, 77, prepared, 2 * prepared, 33 };
        // Allocated at the largest size used below, 512 samples, so the later setSize calls can
        // shrink and grow it within the same memory.
        juce::AudioBuffer<float> buffer (totalChannels, 2 * prepared);
        juce::MidiBuffer midi;
        // Seeded from the input's hash too, so a replay hears the same samples. Setting the lowest
        // bit keeps the seed from being zero.
        Noise noise { h | 1u };
        LimiterBound bound;
        bound.prepare (rate);

        for (int b = 0; b < (int) std::size (blockSizes); ++b)
        {
            const int n = blockSizes[b];
            // Neither keeps nor clears the old content, which is fine only because the loop below
            // writes every sample of every channel.
            buffer.setSize (totalChannels, n, false, false, true);

            for (int c = 0; c < totalChannels; ++c)
            {
                auto* x = buffer.getWritePointer (c);
                // Both levels go beyond full scale: main channels reach 1.5 and the sidechain 2.0.
                // The main channels come first in the buffer.
                const float amplitude = c < mainChannels ? 1.5f : 2.0f;

                for (int i = 0; i < n; ++i)
                    x[i] = noise.next (amplitude);

                // Garbage in must not come out.
                if (b == 0)
                {
                    // Only block 0 gets these, and its 256 samples have room for both indices; the
                    // one-sample block would not. The later blocks get finite input, so a bad
                    // sample there points to something the processor kept.
                    x[3] = std::numeric_limits<float>::quiet_NaN();
                    x[5] = std::numeric_limits<float>::infinity();
                }
            }

            // Must come before processBlock: it hands the bound the limiter switch and ceiling
            // that the coming block runs with. The raw switch value is a float, hence the 0.5
            // threshold.
            bound.beginBlock (testhelpers::rawValue (proc.apvts, ParamIds::limitOn) > 0.5f,
                              testhelpers::rawValue (proc.apvts, ParamIds::limitCeil));
            proc.processBlock (buffer, midi);

            // The output is written over the input, in the main channels. The sidechain channels
            // are input only and may still hold the NaN put there above.
            for (int c = 0; c < mainChannels; ++c)
            {
                const auto* y = buffer.getReadPointer (c);

                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (y[i]))
                    {
                        std::ostringstream s;
                        s << "output " << y[i] << " at block " << b << ", channel " << c << ", sample " << i << " ("
                          << rate << " Hz, " << mainChannels << " main, " << sidechainChannels << " sidechain)";
                        return s.str();
                    }
            }

            // A negative result means the block kept to the bound; otherwise it is the index of
            // the offending sample, and 0 is a valid one.
            if (const int bad = bound.checkBlock (buffer.getArrayOfReadPointers(), mainChannels, n); bad >= 0)
            {
                std::ostringstream s;
                s << "limiter let a sample above its threshold through at block " << b << ", sample " << bad;
                return s.str();
            }

            // Tested after each block, since a meter value can go bad while the audio stays
            // finite.
            for (const auto* gr : { &proc.fetGainReductionDb, &proc.optoGainReductionDb, &proc.limiterGainReductionDb })
                if (! std::isfinite (gr->load()))
                    return "a published gain reduction is not finite after block " + std::to_string (b);
        }

        return {};
    }

    std::string checkReaderLimits (const juce::XmlElement& xml)
    {
        // Depth first without recursion: the depth is among what is checked.
        std::vector<std::pair<const juce::XmlElement*, int>> pending { { &xml, 1 } };
        // Totals over the whole tree, not per element.
        int elements = 0, attributes = 0;

        while (! pending.empty())
        {
            // Copies the pair. A reference would dangle after pop_back, and the emplace_back below
            // may move the storage as well.
            const auto [element, depth] = pending.back();
            pending.pop_back();
            attributes += element->getNumAttributes();

            if (element->isTextElement())
                return "a text element came through";

            // The root counts as depth 1, so an element at exactly maxElementDepth passes.
            if (depth > statereader::maxElementDepth)
                return "an element at depth " + std::to_string (depth);

            // The current element is counted before the comparison, so a tree of exactly
            // maxElements elements is accepted and one more fails.
            if (++elements > statereader::maxElements || attributes > statereader::maxAttributes)
                return "more than " + std::to_string (statereader::maxElements) + " elements or "
                       + std::to_string (statereader::maxAttributes) + " attributes";

            for (const auto* child : element->getChildIterator())
                pending.emplace_back (child, depth + 1);
        }

        return {};
    }

    std::string checkStateReader (const std::uint8_t* data, std::size_t size)
    {
        const int sizeInBytes = (int) std::min<std::size_t> (size, 1u << 30);
        const auto xml = statereader::readStateXml (data, sizeInBytes);

        // Refusing the input is a correct answer, so it counts as a pass. Only what the reader
        // lets through is held to its limits.
        if (xml == nullptr)
            return {};

        if (auto failure = checkReaderLimits (*xml); ! failure.empty())
            return failure;

        // What the processor makes of it saves to a state that reads back.
        RuzaRezeProcessor proc;
        // Gets the raw bytes again, not the parsed tree, so the processor goes through its own
        // restore path.
        proc.setStateInformation (data, sizeInBytes);
        return checkRoundTrip (proc);
    }

    std::vector<std::pair<std::string, juce::MemoryBlock>> makeSeedStates()
    {
        // The names must differ, since MakeSeeds turns each into a file name and a repeated one
        // would replace the earlier seed.
        std::vector<std::pair<std::string, juce::MemoryBlock>> seeds;

        const auto defaultState = [] {
            RuzaRezeProcessor proc;
            return testhelpers::saveState (proc);
        }();

        seeds.emplace_back ("default", defaultState);

        for (int k = 0; k < 10; ++k)
        {
            RuzaRezeProcessor proc;
            proc.setCurrentPreset (k);
            seeds.emplace_back ("preset-" + std::to_string (k), testhelpers::saveState (proc));
        }

        {
            RuzaRezeProcessor proc;
            testhelpers::changeEveryParameter (proc);
            // Stored after the parameters have moved and without setCurrentPreset, so the saved
            // index sits beside values that were not loaded from that preset.
            proc.currentPresetIndex = 6;
            seeds.emplace_back ("every-parameter-moved", testhelpers::saveState (proc));
        }

        const auto* bytes = static_cast<const std::uint8_t*> (defaultState.getData());
        const auto size = defaultState.getSize();

        // The first half keeps the header, so its length field now promises more text than
        // follows.
        seeds.emplace_back ("cut-short", juce::MemoryBlock (bytes, size / 2));

        auto lengthTooLong = defaultState;
        // Bytes 4 to 7 hold the text length, lowest byte first, so this bit of byte 5 is worth
        // 4096: a length of 3000 becomes 7096 while the data stays as it was.
        static_cast<std::uint8_t*> (lengthTooLong.getData())[5] ^= 0x10;
        seeds.emplace_back ("length-beyond-the-data", lengthTooLong);

        auto badMagic = defaultState;
        static_cast<std::uint8_t*> (badMagic.getData())[0] = 'X';
        seeds.emplace_back ("wrong-magic", badMagic);

        const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // Well-formed XML with a familiar PARAM inside, so only the root's name sets it apart from
        // a state.
        seeds.emplace_back ("foreign-root",
                            testhelpers::makeStateBlock (header + "<Other><PARAM id=\"MIX\" value=\"3\"/></Other>"));
        // Collects values a number parser may trip over: trailing letters, nan, inf, and 1e39,
        // which is beyond the range of a float. The root is in lower case, OUTPUT appears twice
        // with opposite values, two PARAMs lack a usable id, and DRIVE sits one level deeper than
        // its siblings.
        seeds.emplace_back (
            "odd-values",
            testhelpers::makeStateBlock (
                header
                + "<parameters preset=\"12x\"><PARAM id=\"MIX\" value=\"nan\"/><PARAM id=\"INPUT\" value=\"inf\"/>"
                  "<PARAM id=\"FET_RATIO\" value=\"-7\"/><PARAM id=\"ROUTING_STATE\" value=\"1e39\"/>"
                  "<PARAM id=\"LIMIT_ON\" value=\"0.5\"/><PARAM id=\"LIMIT_CEIL\" value=\"-1e30\"/>"
                  "<PARAM id=\"OUTPUT\" value=\"24\"/><PARAM id=\"OUTPUT\" value=\"-24\"/>"
                  "<PARAM value=\"3\"/><PARAM id=\"\"/><Extra><PARAM id=\"DRIVE\" value=\"100\"/></Extra></parameters>"));
        // High gains with the limiter on at a ceiling of -24 give LimiterBound loud material to
        // judge. The preset of -1 lies outside the range checkRestoredValues accepts.
        seeds.emplace_back (
            "hot-and-limited",
            testhelpers::makeStateBlock (
                header
                + "<Parameters preset=\"-1\"><PARAM id=\"INPUT\" value=\"24\"/><PARAM id=\"OUTPUT\" value=\"24\"/>"
                  "<PARAM id=\"LIMIT_ON\" value=\"1\"/><PARAM id=\"LIMIT_CEIL\" value=\"-24\"/>"
                  "<PARAM id=\"FET_BYPASS\" value=\"0\"/><PARAM id=\"FET_INPUT\" value=\"24\"/>"
                  "<PARAM id=\"FET_OUTPUT\" value=\"24\"/><PARAM id=\"OPTO_GAIN\" value=\"24\"/>"
                  "<PARAM id=\"SAT_BYPASS\" value=\"0\"/><PARAM id=\"DRIVE\" value=\"100\"/>"
                  "<PARAM id=\"FYX_GLUE\" value=\"100\"/><PARAM id=\"FYX_SMEAR\" value=\"100\"/>"
                  "<PARAM id=\"FYX_PUSH\" value=\"100\"/><PARAM id=\"OS_RENDER\" value=\"1\"/></Parameters>"));

        // Depth and width at the reader's limits and just past them, small
        // enough for this fuzzer's input length.
        const auto nestedTo = [&header] (int depth) {
            juce::String open, close;

            // Starts at 1 because the root already takes the first level: for depth 3 it adds two
            // elements, at depths 2 and 3.
            for (int i = 1; i < depth; ++i)
            {
                open << "<a>";
                close << "</a>";
            }

            return testhelpers::makeStateBlock (header + "<Parameters preset=\"3\"><PARAM id=\"MIX\" value=\"40\"/>"
                                                + open + close + "</Parameters>");
        };

        seeds.emplace_back ("nested-to-the-limit", nestedTo (statereader::maxElementDepth));
        seeds.emplace_back ("nested-past-the-limit", nestedTo (statereader::maxElementDepth + 1));

        // The character references spell ordinary content: preset 3, id MIX and value 40. Entity p
        // would expand to a whole PARAM element, and entity a is defined in terms of itself.
        seeds.emplace_back (
            "entities-and-references",
            testhelpers::makeStateBlock (
                header
                + "<!DOCTYPE Parameters [<!ENTITY p \"<PARAM id='MIX' value='4'/>\"><!ENTITY a \"&a;\">]>"
                  "<Parameters preset=\"&#51;\">&p;<PARAM id=\"M&#x49;X\" value=\"&#x34;0\"/><![CDATA[x]]>"
                  "<!-- c --><?p x?></Parameters>"));

        return seeds;
    }

    std::vector<std::pair<std::string, juce::MemoryBlock>> makeReaderSeedStates()
    {
        // Leaves the root open, so each user has to append the closing tag, unless an unclosed
        // document is the point.
        const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters preset=\"1\">";
        const std::string param = "<PARAM id=\"MIX\" value=\"40\"/>";
        const auto repeated = [] (const std::string& s, size_t times) {
            std::string out;

            for (size_t i = 0; i < times; ++i)
                out += s;

            return out;
        };
        const auto block = [] (const std::string& text) {
            return testhelpers::makeStateBlock (text.data(), text.size());
        };
        const auto limit = (size_t) statereader::maxTextBytes;

        // The running number makes every name different, which attributes of one element need: a
        // count of 2 with the arguments used for attributes below gives a0 and a1.
        const auto named = [] (const char* prefix, int count, const char* suffix) {
            std::string out;

            for (int i = 0; i < count; ++i)
                out += prefix + std::to_string (i) + suffix;

            return out;
        };

        std::vector<std::pair<std::string, juce::MemoryBlock>> seeds;
        // One fewer than the limit, because the root is an element too.
        seeds.emplace_back ("elements-to-the-limit",
                            block (header + named ("<e", statereader::maxElements - 1, "/>") + "</Parameters>"));
        // Does without the header, whose preset attribute would take the count one past the limit.
        seeds.emplace_back ("attributes-to-the-limit",
                            block ("<Parameters" + named (" a", statereader::maxAttributes, "=\"1\"") + "/>"));
        // The 40 is the markup around the zeros: 24 characters up to and including the 4, and 16
        // from the closing quote on. The text is thus exactly maxTextBytes long; after a change to
        // either literal the number has to be counted again.
        seeds.emplace_back ("value-to-the-size-limit",
                            block (header + "<PARAM id=\"MIX\" value=\"4"
                                   + std::string (limit - header.size() - 40, '0') + "\"/></Parameters>"));
        // Rounds up so that the copies alone exceed the limit. One copy has 28 characters, so a
        // limit of 100 would give 3 + 1 = 4 copies, or 112 characters.
        seeds.emplace_back ("elements-past-the-size-limit",
                            block (header + repeated (param, limit / param.size() + 1) + "</Parameters>"));
        // Never closed, so a parser that recurses per element would go all the way down before it
        // met the error.
        seeds.emplace_back ("nested-200000-deep", block (header + repeated ("<a>", 200000)));
        seeds.emplace_back ("nested-deep-and-closed",
                            block (header + repeated ("<a>", 1000) + repeated ("</a>", 1000) + "</Parameters>"));
        return seeds;
    }

    std::string makeDictionary()
    {
        const auto quote = [] (const std::string& text) {
            std::string out = "\"";

            for (char ch : text)
            {
                // Adds only the backslash; the character itself follows from the printable branch
                // below.
                if (ch == '"' || ch == '\\')
                    out += '\\';

                if (ch >= ' ' && ch <= '~')
                    out += ch;
                else
                {
                    char escaped[5];
                    // The inner cast matters where char is signed: byte 0xE9 would otherwise widen
                    // to ffffffe9 and lose its last digits in the five-byte buffer. A NUL comes
                    // out as \x00.
                    std::snprintf (escaped, sizeof (escaped), "\\x%02x", (unsigned) (unsigned char) ch);
                    out += escaped;
                }
            }

            return out + "\"";
        };

        // Fragments, not whole documents, so the fuzzer can splice them together. The last token
        // is built by length because a literal holding just a NUL would convert to an empty
        // string.
        std::vector<std::string> tokens { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                          "<Parameters",
                                          "</Parameters>",
                                          " preset=\"",
                                          "<PARAM id=\"",
                                          "\" value=\"",
                                          "\"/>",
                                          "/>",
                                          "VC2!",
                                          "nan",
                                          "inf",
                                          "-inf",
                                          "1e39",
                                          "-1e39",
                                          "1e-45",
                                          "0.5",
                                          "119.5",
                                          "-0",
                                          "<!DOCTYPE Parameters [",
                                          "]>",
                                          "<!ENTITY ",
                                          "<!ENTITY % ",
                                          " SYSTEM ",
                                          "&",
                                          ";",
                                          "&#",
                                          "&#x",
                                          "&#65;",
                                          "&#x41;",
                                          "&amp;",
                                          "&lt;",
                                          "<![CDATA[",
                                          "]]>",
                                          "<!--",
                                          "-->",
                                          "<?",
                                          "?>",
                                          "<?xml",
                                          "<a>",
                                          "</a>",
                                          "'",
                                          std::string (1, '\0') };

        for (const auto& e : expected::parameters)
            tokens.push_back (e.id);

        std::string dictionary;

        // One quoted token per line, the form libFuzzer reads.
        for (const auto& t : tokens)
            dictionary += quote (t) + "\n";

        return dictionary;
    }

    juce::MemoryBlock envelopeText (const std::uint8_t* data, std::size_t size)
    {
        // The size test comes first, so memcmp never reads past a short input. The length field is
        // not consulted: 20 bytes yield 11 of text whatever it says. An empty result makes the
        // custom mutator fall back to the raw bytes.
        if (size < 9 || std::memcmp (data, "VC2!", 4) != 0)
            return {};

        // The text runs to the end, less the closing NUL.
        return juce::MemoryBlock (data + 8, size - 9);
    }
}
