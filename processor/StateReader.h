#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the XML of a saved-state block, which is outside input: a host hands
// back whatever its project file holds, damaged or crafted. The reader is
// expat, which streams without recursion and whose cost is linear in the
// text; everything outside what a state can need is refused up front.
namespace statereader
{
    // Corvane's own states are a few kilobytes; this is hundreds of times more.
    inline constexpr int maxTextBytes = 1 << 20;

    // Corvane writes two levels (the tree and its parameters). The element
    // tree and the value tree made of it are copied recursively, so the depth
    // has to stay small for any stack.
    inline constexpr int maxElementDepth = 8;

    // Corvane writes 42 elements (the tree and its 41 parameters) with 83
    // attributes. JUCE interns every element and attribute name in one sorted
    // pool, each new name moving the names after it, and an attribute set or a
    // child appended walks those already there: past a few thousand names or
    // children a state would load in time that grows with their square.
    inline constexpr int maxElements = 1024;
    inline constexpr int maxAttributes = 4096;

    // The document element of the block's text, or nullptr for a block that is
    // not a state envelope, holds no well-formed XML element, declares a
    // DOCTYPE or goes past one of the limits above.
    //
    // The envelope is JUCE's (magic number, length, text): the text is
    // min (length, size - 8) bytes up to its first NUL. Ill-formed UTF-8 in
    // it reads as U+FFFD. Before the document element, white space, comments
    // and processing instructions are skipped; after it, nothing is read.
    // Text inside elements, comments and instructions are dropped: a value
    // tree has no use for them.
    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

    // Copies the UTF-8 text [text, end) to repaired with every ill-formed
    // sequence replaced by U+FFFD. Returns false for a text that ends inside a
    // character, which is refused as a whole.
    bool repairUtf8 (const juce::uint8* text, const juce::uint8* end, juce::MemoryOutputStream& repaired);
}
