#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/helpers/AssertionLog.h"
#include "tests/helpers/TestHelpers.h"

#include <cstdlib>
#include <iostream>

namespace
{
    // JUCE hands a failed assertion to the current logger when assertions
    // are logged. One inside a test fails that test; one outside any (a leak
    // found at exit, say) fails the whole run.
    struct AssertionLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;

            if (! message.startsWith ("JUCE Assertion failure"))
                return;

            if (testhelpers::expectedAssertionScopes().load() > 0)
            {
                ++testhelpers::expectedAssertionsSeen();
                return;
            }

            if (! insideTests.load())
            {
                std::cerr << "a JUCE assertion outside any test" << std::endl;
                std::_Exit (1);
            }

            ADD_FAILURE() << message;
        }

        static inline std::atomic<bool> insideTests { false };
    };
}

int main (int argc, char** argv)
{
    // Without DISPLAY, JUCE falls back to display :0, which ties a headless run
    // to whatever X server owns :0 just then (a window test's own Xvfb, say)
    // and ends the process when that server goes. Point it at no display.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", testhelpers::noDisplay, 1);

    // Never deleted: assertions may still come while statics are torn down.
    juce::Logger::setCurrentLogger (new AssertionLogger());

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    AssertionLogger::insideTests = true;
    const auto result = RUN_ALL_TESTS();
    AssertionLogger::insideTests = false;
    return result;
}
