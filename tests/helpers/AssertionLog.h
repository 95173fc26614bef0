#pragma once

// JUCE's assertions in the tests. Where the build logs them (the Debug test
// stage, CORVANE_LOG_ASSERTIONS), each one fails the test that raised it; a
// test that provokes one on purpose says so with an ExpectedAssertions in
// scope, which counts them instead, and fails the test when none came.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace testhelpers
{
    // Whether this build reports JUCE's assertions to the tests at all.
    inline constexpr bool assertionsAreLogged()
    {
#if JUCE_LOG_ASSERTIONS
        return true;
#else
        return false;
#endif
    }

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

    // At least one assertion must come while it lives. Constructed with false
    // it is no scope at all, for a case of a table that provokes none; the
    // failure names the line where it was declared.
    class ExpectedAssertions
    {
    public:
        explicit ExpectedAssertions (bool expected = true, const char* fileName = __builtin_FILE(),
                                     int lineNumber = __builtin_LINE())
            : active (expected),
              before (expectedAssertionsSeen().load()),
              file (fileName),
              line (lineNumber)
        {
            if (active)
                ++expectedAssertionScopes();
        }

        ~ExpectedAssertions()
        {
            if (! active)
                return;

            --expectedAssertionScopes();

            if (assertionsAreLogged() && seen() == 0)
                ADD_FAILURE_AT (file, line) << "a JUCE assertion was expected in this scope and none came";
        }

        // How many arrived in this scope (always 0 where they are not logged).
        int seen() const { return active ? expectedAssertionsSeen().load() - before : 0; }

    private:
        bool active;
        int before;
        const char* file;
        int line;

        JUCE_DECLARE_NON_COPYABLE (ExpectedAssertions)
    };
}
