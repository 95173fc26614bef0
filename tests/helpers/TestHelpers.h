#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

#include "tests/helpers/ExpectedParameters.h"

namespace testhelpers
{
    // What the test main sets DISPLAY to when there is none: a name no X
    // server answers to.
    inline constexpr const char* noDisplay = ":none";

    // Sets a parameter by its value in its own units, as a host would.
    inline void setParameter (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
    {
        auto* p = apvts.getParameter (id);
        jassert (p != nullptr);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Main bus in and out with mainChannels, sidechain with sidechainChannels
    // (0 = disabled), each 1 or 2.
    inline bool setLayout (juce::AudioProcessor& p, int mainChannels, int sidechainChannels)
    {
        const auto set = [] (int n) {
            return n == 0   ? juce::AudioChannelSet::disabled()
                   : n == 1 ? juce::AudioChannelSet::mono()
                            : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (mainChannels));
        layout.inputBuses.add (set (sidechainChannels));
        layout.outputBuses.add (set (mainChannels));
        return p.setBusesLayout (layout);
    }

    inline float rawValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    {
        return apvts.getRawParameterValue (id)->load();
    }

    // The raw value of every parameter, in the order of the expected table
    // (which is also the order the host sees).
    template <typename Processor>
    std::vector<float> rawValues (Processor& proc)
    {
        std::vector<float> values;

        for (const auto& e : expected::parameters)
            values.push_back (rawValue (proc.apvts, e.id));

        return values;
    }

    // Moves every parameter to a legal value away from its default.
    inline void changeEveryParameter (juce::AudioProcessor& proc)
    {
        int n = 0;

        for (auto* p : proc.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const float def = ranged->getDefaultValue();
            const float target = def < 0.5f ? 0.61f + 0.003f * (float) n : 0.27f - 0.002f * (float) n;
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (target)));
            ++n;
        }
    }

    // A folder beside the test binary, for renders to be looked at by eye.
    inline juce::File besideBinary (const juce::String& folder)
    {
        const auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getParentDirectory()
                             .getChildFile (folder);
        dir.createDirectory();
        return dir;
    }

    // Replaces the file with the image as a PNG.
    inline void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    inline juce::MemoryBlock saveState (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Wraps text bytes in the plug-in state envelope: magic, length, text, NUL.
    inline juce::MemoryBlock makeStateBlock (const void* text, size_t size)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        out.write (text, size);
        out.writeByte (0);
        out.flush();
        const auto length = (juce::uint32) (block.getSize() - 9);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        bytes[4] = (juce::uint8) (length & 0xff);
        bytes[5] = (juce::uint8) ((length >> 8) & 0xff);
        bytes[6] = (juce::uint8) ((length >> 16) & 0xff);
        bytes[7] = (juce::uint8) ((length >> 24) & 0xff);
        return block;
    }

    inline juce::MemoryBlock makeStateBlock (const juce::String& xmlText)
    {
        return makeStateBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    }
}
