#pragma once

// JUCE's assertions in the tests. Where the build logs them (the Debug test
// stage, CORVANE_LOG_ASSERTIONS), each one fails the test that raised it; a
// test that provokes one on purpose says so with an ExpectedAssertions in
// scope, which counts them instead.

#include <juce_core/juce_core.h>

#include <atomic>

namespace testhelpers
{
    inline std::atomic<int>& expectedAssertionScopes()
    {
        static std::atomic<int> n { 0 };
        return n;
    }

    inline std::atomic<int>& expectedAssertionsSeen()
    {
        static std::atomic<int> n { 0 };
        return n;
    }

    class ExpectedAssertions
    {
    public:
        ExpectedAssertions() : before (expectedAssertionsSeen().load()) { ++expectedAssertionScopes(); }
        ~ExpectedAssertions() { --expectedAssertionScopes(); }

        // How many arrived in this scope (always 0 where they are not logged).
        int seen() const { return expectedAssertionsSeen().load() - before; }

    private:
        int before;

        JUCE_DECLARE_NON_COPYABLE (ExpectedAssertions)
    };

    // Whether this build reports JUCE's assertions to the tests at all.
    inline constexpr bool assertionsAreLogged()
    {
#if JUCE_LOG_ASSERTIONS
        return true;
#else
        return false;
#endif
    }
}
