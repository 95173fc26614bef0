#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/helpers/AssertionLog.h"

#include <functional>
#include <vector>

namespace
{
    // The failures that a piece of a test reports, caught before they reach
    // the test itself.
    std::vector<testing::TestPartResult> failuresOf (const std::function<void()>& body)
    {
        testing::TestPartResultArray results;
        {
            const testing::ScopedFakeTestPartResultReporter
                spy (testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            body();
        }

        std::vector<testing::TestPartResult> failures;

        for (int i = 0; i < results.size(); ++i)
            if (results.GetTestPartResult (i).failed())
                failures.push_back (results.GetTestPartResult (i));

        return failures;
    }
}

// A test that says it provokes a JUCE assertion fails when none comes, at the
// line that said so, and passes when one does; an assertion nobody announced
// fails the test. Where the build does not log assertions nothing can be
// told, and nothing fails.
TEST (ExpectedAssertions, FailATestWhoseAssertionNeverCame)
{
    const auto logged = testhelpers::assertionsAreLogged();
    int scopeLine = 0;

    const struct
    {
        const char* name;
        bool announced, asserts;
        int failures;
        const char* says;
    } cases[] {
        { "announced and came", true, true, 0, "" },
        { "announced, never came", true, false, logged ? 1 : 0, "none came" },
        { "came unannounced", false, true, logged ? 1 : 0, "JUCE Assertion failure" },
        { "neither", false, false, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int seen = -1;

        const auto failures = failuresOf ([&] {
            if (! c.announced)
            {
                if (c.asserts)
                    jassertfalse;

                return;
            }

            scopeLine = __LINE__ + 1;
            const testhelpers::ExpectedAssertions announced;

            if (c.asserts)
                jassertfalse;

            seen = announced.seen();
        });

        ASSERT_EQ ((int) failures.size(), c.failures);

        if (c.announced)
            EXPECT_EQ (seen, logged && c.asserts ? 1 : 0);

        if (c.failures == 0)
            continue;

        EXPECT_NE (std::string (failures[0].message()).find (c.says), std::string::npos) << failures[0].message();

        if (c.announced)
        {
            EXPECT_TRUE (juce::String (failures[0].file_name()).endsWith ("AssertionLogTests.cpp"))
                << failures[0].file_name();
            EXPECT_EQ (failures[0].line_number(), scopeLine);
        }
    }
}

// A case of a table that provokes nothing says so with false: no failure,
// and an assertion in it is not excused.
TEST (ExpectedAssertions, ConstructedWithFalseIsNoScope)
{
    const auto logged = testhelpers::assertionsAreLogged();

    EXPECT_TRUE (failuresOf ([] { const testhelpers::ExpectedAssertions none (false); }).empty());

    const auto failures = failuresOf ([] {
        const testhelpers::ExpectedAssertions none (false);
        jassertfalse;
    });
    EXPECT_EQ ((int) failures.size(), logged ? 1 : 0);
}
