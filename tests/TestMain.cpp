#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/TestHelpers.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    // Without DISPLAY, JUCE falls back to display :0, which ties a headless run
    // to whatever X server owns :0 just then (a window test's own Xvfb, say)
    // and ends the process when that server goes. Point it at no display.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", testhelpers::noDisplay, 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
