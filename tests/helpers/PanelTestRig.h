#pragma once

// A processor, the shipped sprites and the editor's five panel looks, for
// building module panels and the preset selector without an editor.

#include "editor/PanelLookAndFeels.h"
#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/AssetStore.h"
#include "rack_ui/ButtonLooks.h"
#include "rack_ui/SliderLooks.h"
#include "tests/helpers/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The shared code is built without modal loops, so MessageManager offers no
// dispatch loop; this is the step its loop is made of.
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace paneltest
{
    struct Rig
    {
        explicit Rig (std::shared_ptr<ui::AssetStore> store = nullptr)
            : assets (store != nullptr ? ui::AssetRef (std::move (store)) : ui::AssetRef())
        {
        }

        RuzaRezeProcessor processor;
        ui::AssetRef assets;
        ModernKnobLookAndFeel knobLook { assets };
        LedToggleLookAndFeel ledAmberLook { assets, false, "amber" };
        LedToggleLookAndFeel ledAmberInvertedLook { assets, true, "amber" };
        RatioButtonLookAndFeel ratioButtonLook { assets };
        LedToggleLookAndFeel ledRedLook { assets, false, "red" };
        PanelLookAndFeels looks { &knobLook, &ledAmberLook, &ledAmberInvertedLook, &ledRedLook, &ratioButtonLook };

        juce::AudioProcessorValueTreeState& state() { return processor.apvts; }
    };

    // The whole component with its children, at the given scale.
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    // Beside the test binary, for a look by eye.
    inline void savePng (const juce::Image& image, const juce::String& name)
    {
        testhelpers::writePng (image, testhelpers::besideBinary ("panel-renders").getChildFile (name + ".png"));
    }

    // Notes what a component asks to have repainted, in place of painting.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++whole;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

        void clear()
        {
            whole = 0;
            areas.clear();
        }
        bool nothing() const { return whole == 0 && areas.empty(); }

        int whole = 0;
        std::vector<juce::Rectangle<int>> areas;
    };

    // Fits a recorder to a visible component; the component owns it.
    inline RepaintRecorder& recordRepaints (juce::Component& c)
    {
        auto* recorder = new RepaintRecorder();
        c.setVisible (true);
        c.setCachedComponentImage (recorder);
        return *recorder;
    }

    // A mouse event on c from the main mouse source, at pos (c's coordinates).
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                        int clicks = 1, bool dragged = false, juce::Point<float> downPos = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 pos,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 &c,
                 &c,
                 now,
                 downPos,
                 now,
                 clicks,
                 dragged };
    }

    // Delivers every message posted so far (asynchronous clicks, parameter
    // callbacks), and those they post in turn.
    inline void pump()
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    // Delivers messages for a while, timers' included.
    inline void pumpFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
}
