/*
 * Pins down what a newly built processor exposes to the host and to its own code, with the table
 * expected::parameters as the reference. The first tests walk the host's parameter list beside
 * that table, then check the choice texts, the routing texts and the value grids. The later ones
 * check that the cached pointers reach the same raw values, and that the signature is a weighted
 * sum of the parameters that affect the sound. Nothing here calls prepareToPlay, so all of it has
 * to hold from construction on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ExpectedParameters.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/TestHelpers.h"

namespace
{
    using namespace expected;

    // Changing one of these five must leave the signature alone. They also explain its size: 41
    // parameters less these 5 gives the 36 values checked below.
    const char* const signatureExclusions[] { ParamIds::output, ParamIds::volMatch, ParamIds::limitOn,
                                              ParamIds::limitCeil, ParamIds::osRender };

    bool isSignatureExcluded (const juce::String& id)
    {
        for (auto* e : signatureExclusions)
            if (id == e)
                return true;

        return false;
    }

    // A legal value of the parameter away from its default, in its own units.
    float otherLegalValue (const Expected& e)
    {
        // Switches and choices hold whole numbers, so a default above the bottom goes to the
        // bottom and a default at the bottom goes one up: 0 becomes 1, 3 becomes 0. This needs a
        // range with at least two values.
        if (e.kind != F)
            return e.def > e.lo ? e.lo : e.lo + 1.0f;

        // One step up, unless that would reach the top of the range, then one step down. With a
        // range of 0 to 10 in steps of 0.1, a default of 10 gives 9.9.
        return e.def < e.hi - e.step ? e.def + e.step : e.def - e.step;
    }

    // GoogleTest builds a new fixture for each TEST_F, so a value changed in one test cannot reach
    // the next.
    struct ParameterLayoutTest : ::testing::Test
    {
        RuzaRezeProcessor proc;
    };
}

TEST_F (ParameterLayoutTest, HostSeesTheFortyOneParametersInOrder)
{
    const auto& params = proc.getParameters();
    // The assertion has to stop the test here, because the loop uses the list's size to index the
    // expected table.
    ASSERT_EQ (params.size(), 41);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expected::parameters[i];
        SCOPED_TRACE (e.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (e.id));
        EXPECT_EQ (ranged->getName (100), juce::String (e.name));
        EXPECT_EQ (ranged->getVersionHint(), e.version);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Compares addresses: looking the id up in the value tree must lead to the very object the
        // host sees at this position.
        EXPECT_EQ (proc.apvts.getParameter (e.id), ranged);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.lo);
        EXPECT_FLOAT_EQ (range.end, e.hi);
        EXPECT_FLOAT_EQ (range.interval, e.step);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // The host's default is normalised to 0..1, so it goes back through the range before the
        // comparison; the raw value on the next line is already in the parameter's own units.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.def);
        EXPECT_FLOAT_EQ (testhelpers::rawValue (proc.apvts, e.id), e.def);

        switch (e.kind)
        {
            case F: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case S: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case C: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
        }
    }
}

TEST_F (ParameterLayoutTest, ChoiceTexts)
{
    auto choices = [this] (const char* id) {
        // The cast is used unchecked, so the lambda may only be given ids of choice parameters.
        return dynamic_cast<juce::AudioParameterChoice*> (proc.apvts.getParameter (id))->choices;
    };

    EXPECT_EQ (choices (ParamIds::fetRatio), (juce::StringArray { "4:1", "8:1", "12:1", "20:1", "All" }));
    EXPECT_EQ (choices (ParamIds::fetStereo), (juce::StringArray { "L/R", "M/S", "Mid", "Side" }));
    EXPECT_EQ (choices (ParamIds::optoStereo), (juce::StringArray { "L/R", "M/S", "Mid", "Side" }));

    auto* ratio = proc.apvts.getParameter (ParamIds::fetRatio);
    EXPECT_EQ (ratio->getText (ratio->convertTo0to1 (4.0f), 100), "All");

    auto* routing = proc.apvts.getParameter (ParamIds::routingState);
    EXPECT_EQ (routing->getCurrentValueAsText(), "Sat>PreW>FET>PostW>Opto");
}

TEST_F (ParameterLayoutTest, RoutingTextsFollowTheCodec)
{
    // Indexed by the module numbers that decodeRoutingOrder writes. The default text
    // "Sat>PreW>FET>PostW>Opto" is therefore the order 0, 3, 1, 4, 2.
    const char* const shortNames[] { "Sat", "FET", "Opto", "PreW", "PostW" };
    const auto routingTexts =
        dynamic_cast<juce::AudioParameterChoice*> (proc.apvts.getParameter (ParamIds::routingState))->choices;
    // Five modules can be ordered in 5! = 120 ways, one entry for each.
    ASSERT_EQ (routingTexts.size(), 120);

    for (int k = 0; k < 120; ++k)
    {
        RoutingOrder order {};
        decodeRoutingOrder (k, order);
        juce::StringArray names;

        for (int m : order)
            names.add (shortNames[m]);

        EXPECT_EQ (routingTexts[k], names.joinIntoString (">")) << "entry " << k;
    }
}

TEST_F (ParameterLayoutTest, FrequenciesMoveInWholeHertzAndEverythingElseInTenths)
{
    for (const auto& e : expected::parameters)
    {
        if (e.kind != F)
            continue;

        auto* p = proc.apvts.getParameter (e.id);
        // Lands off the grid on purpose: a range of 0 to 100 gives 37.0123, which has to snap to
        // 37.0.
        const float probe = e.lo + 0.37f * (e.hi - e.lo) + 0.0123f;
        const float snapped = p->convertFrom0to1 (p->convertTo0to1 (probe));
        const float grid = juce::String (e.id).endsWith ("HPF") ? 1.0f : 0.1f;
        // The remainder is the signed distance to the nearest grid line, so a value a hair below a
        // line gives almost 0 and not almost a whole step. It is measured from the range's start,
        // where the grid begins.
        EXPECT_NEAR (std::remainder (snapped - e.lo, grid), 0.0f, 1.0e-3f) << e.id;
    }
}

TEST_F (ParameterLayoutTest, CachedPointersReachTheRawValueOfEachId)
{
    ProcessorTestAccess access (proc);
    const auto& pointers = access.rawValuePointers();

    for (const auto& slot : cachedParameters)
        EXPECT_EQ (pointers[(size_t) slot.param], proc.apvts.getRawParameterValue (slot.id)) << slot.id;

    // Every parameter but "OPTO_MODE" has exactly one slot.
    for (const auto& e : expected::parameters)
    {
        // Counting, rather than searching, catches a parameter with two slots as well as one with
        // none.
        const auto slots = std::count_if (cachedParameters.begin(), cachedParameters.end(),
                                          [&e] (const CachedParameter& c) { return juce::String (c.id) == e.id; });
        EXPECT_EQ (slots, juce::String (e.id) == "OPTO_MODE" ? 0 : 1) << e.id;
    }
}

TEST_F (ParameterLayoutTest, SignatureAtDefaultsIsTheWeightedSumOfThirtySixValues)
{
    // The 36 defaults times golden-ratio weights that restart near 1 past a
    // million, summed in host order (worked out once, in double precision).
    EXPECT_EQ (ProcessorTestAccess (proc).numSignatureValues(), 36u);
    EXPECT_EQ (proc.computeParameterSignature(), 3550588.076951011);
    EXPECT_EQ (proc.computeParameterSignature(), proc.computeParameterSignature());
}

TEST_F (ParameterLayoutTest, EachSignatureEntryCarriesItsOwnWeight)
{
    const struct
    {
        const char* id;
        float value;
        double weight;
    } cases[] {
        { ParamIds::input, 3.0f, 1.0 },
        { ParamIds::drive, 10.0f, 1.6180339887 },
        { ParamIds::fetAttack, 5.0f, 6.8541019654042525 },
        { ParamIds::preWidthScListen, 1.0f, 710646.9993849994 },
        { ParamIds::postWidthScListen, 1.0f, 2.149850998972597 },   // the first weight after the restart
        { ParamIds::mix, 50.0f, 3.4785319869783105 },
        { ParamIds::routingState, 14.0f, 5.628382985711052 },
        { ParamIds::optoStereo, 1.0f, 38.57751088440997 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const double before = proc.computeParameterSignature();
        const float from = testhelpers::rawValue (proc.apvts, c.id);
        testhelpers::setParameter (proc.apvts, c.id, c.value);
        // The sum is linear, so one changed value moves it by the change times its weight: drive
        // from 0 to 10 adds 16.18.
        const double expected = before + ((double) c.value - (double) from) * c.weight;
        EXPECT_NEAR (proc.computeParameterSignature(), expected, 1.0e-9 * std::abs (expected));
        testhelpers::setParameter (proc.apvts, c.id, from);
    }
}

TEST_F (ParameterLayoutTest, SignatureFollowsSoundParametersOnly)
{
    for (const auto& e : expected::parameters)
    {
        SCOPED_TRACE (e.id);
        const double before = proc.computeParameterSignature();
        testhelpers::setParameter (proc.apvts, e.id, otherLegalValue (e));
        const double after = proc.computeParameterSignature();

        if (isSignatureExcluded (e.id))
            EXPECT_EQ (after, before);
        else
            EXPECT_NE (after, before);

        testhelpers::setParameter (proc.apvts, e.id, e.def);
        // Exact equality is possible because going back to the default repeats the same sum; any
        // leftover from the change would show.
        EXPECT_EQ (proc.computeParameterSignature(), before);
    }
}

TEST (ParameterLayout, EachProcessorHasItsOwnParameters)
{
    RuzaRezeProcessor a, b;
    testhelpers::setParameter (a.apvts, ParamIds::drive, 50.0f);
    EXPECT_FLOAT_EQ (testhelpers::rawValue (a.apvts, ParamIds::drive), 50.0f);
    EXPECT_FLOAT_EQ (testhelpers::rawValue (b.apvts, ParamIds::drive), 0.0f);
    EXPECT_EQ (b.getParameters().size(), 41);
}
