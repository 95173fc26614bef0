#pragma once

// For the tests that open real windows on the display the ctest entries
// "*_on_xvfb" give them (they skip themselves where there is none).

#include "tests/helpers/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace windowtest
{
    // A process that is not a JUCE application dies on the X errors some
    // window managers' atoms raise; a handler that ignores them avoids that.
    inline bool openDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");

        if (display == nullptr || juce::String (display) == testhelpers::noDisplay)
            return false;

        juce::Desktop::getInstance().getDisplays();

        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });

        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // A pointer event at p (in the window's coordinates), delivered through
    // the window's peer as the windowing system would.
    inline void sendMouse (juce::Component& window, juce::Point<float> p, bool held, juce::int64 time)
    {
        const juce::ModifierKeys mods (held ? juce::ModifierKeys::leftButtonModifier : 0);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            held ? 1.0f : juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }
}
