/*
 * Checks the factory presets against a table written by hand. expectedPresets holds what each
 * preset changes, expected::parameters the defaults for the rest, and presetValue() joins the two.
 * Parameters fall into three groups: those a preset sets, the routing order with its own index,
 * and session switches that presets and the modified mark both ignore. The tests apply presets by
 * number, move parameters away and back while watching isPresetModified(), try bad indices,
 * restore saved states, and record the edit gestures a host receives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"
#include "tests/helpers/ExpectedParameters.h"
#include "tests/helpers/TestHelpers.h"

using testhelpers::changeEveryParameter;
using testhelpers::rawValue;
using testhelpers::saveState;
using testhelpers::setParameter;

namespace
{
    // The ten factory sounds as a user should find them, written out by hand.
    // Routing indices: Sat, PreW, FET, PostW, Opto is 0*24 + 2*6 + 0*2 + 1 = 13;
    // FET, Sat, PreW, PostW, Opto is 1*24 + 0*6 + 1*2 + 1 = 27.
    struct ExpectedPreset
    {
        const char* name;
        int routingIndex;
        // Lists only what the preset moves away from the defaults, in each parameter's own units.
        // A bypass entry of 0 switches that stage on.
        std::map<std::string, float> values;
    };

    // The position in this list is the number passed to setCurrentPreset, so entries cannot be
    // reordered. Some tests also pick presets by number: 5 is Snare Crack, the one entry with
    // routing 27.
    const std::vector<ExpectedPreset> expectedPresets {
        { "Init / Clean", 13, {} },
        { "Drum Smash 30%",
          13,
          { { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 4 },
            { ParamIds::fetAttack, 7 },
            { ParamIds::fetRelease, 6 },
            { ParamIds::fetInput, 12 },
            { ParamIds::fetOutput, 10 },
            { ParamIds::fetScHpf, 60 },
            { ParamIds::mix, 30 },
            { ParamIds::output, -3.6f } } },
        { "Room Pump",
          13,
          { { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 1 },
            { ParamIds::fetAttack, 6 },
            { ParamIds::fetRelease, 5 },
            { ParamIds::fetInput, 10 },
            { ParamIds::fetOutput, 6 },
            { ParamIds::fetScHpf, 80 },
            { ParamIds::optoPeak, 40 },
            { ParamIds::optoGain, 2 },
            { ParamIds::output, -2 },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Mid Punch / Side Crush",
          13,
          { { ParamIds::fetBypass, 0 },
            { ParamIds::fetStereo, 3 },
            { ParamIds::fetRatio, 4 },
            { ParamIds::fetAttack, 7 },
            { ParamIds::fetRelease, 6 },
            { ParamIds::fetInput, 14 },
            { ParamIds::fetOutput, 4 },
            { ParamIds::postWidthHpf, 120 },
            { ParamIds::output, -1.5f },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Crunch First",
          13,
          { { ParamIds::satBypass, 0 },
            { ParamIds::satType, 0 },
            { ParamIds::drive, 45 },
            { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 1 },
            { ParamIds::fetAttack, 4 },
            { ParamIds::fetRelease, 5 },
            { ParamIds::fetInput, 8 },
            { ParamIds::fetOutput, 4 },
            { ParamIds::output, -3.5f },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Snare Crack",
          27,
          { { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 0 },
            { ParamIds::fetAttack, 6 },
            { ParamIds::fetRelease, 6 },
            { ParamIds::fetInput, 8 },
            { ParamIds::fetOutput, 3 },
            { ParamIds::satBypass, 0 },
            { ParamIds::satType, 1 },
            { ParamIds::drive, 30 },
            { ParamIds::fyxPush, 50 },
            { ParamIds::output, -3.3f },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Trash Bus",
          13,
          { { ParamIds::satBypass, 0 },
            { ParamIds::satType, 1 },
            { ParamIds::drive, 80 },
            { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 3 },
            { ParamIds::fetAttack, 7 },
            { ParamIds::fetRelease, 7 },
            { ParamIds::fetInput, 10 },
            { ParamIds::fetOutput, 8 },
            { ParamIds::fyxGlue, 40 },
            { ParamIds::fyxPush, 50 },
            { ParamIds::mix, 50 },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -6 },
            { ParamIds::output, -4.4f } } },
        { "Vocal 76 > 2A",
          13,
          { { ParamIds::satBypass, 0 },
            { ParamIds::satType, 1 },
            { ParamIds::drive, 25 },
            { ParamIds::fetBypass, 0 },
            { ParamIds::fetRatio, 0 },
            { ParamIds::fetAttack, 5 },
            { ParamIds::fetRelease, 5 },
            { ParamIds::fetInput, 6 },
            { ParamIds::fetOutput, 2 },
            { ParamIds::fetScHpf, 100 },
            { ParamIds::optoPeak, 40 },
            { ParamIds::optoGain, 3 },
            { ParamIds::scHpf, 100 },
            { ParamIds::output, -2.6f },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Bass Weight",
          13,
          { { ParamIds::satBypass, 0 },
            { ParamIds::satType, 0 },
            { ParamIds::drive, 35 },
            { ParamIds::optoPeak, 45 },
            { ParamIds::optoGain, 3 },
            { ParamIds::preWidthHpf, 100 },
            { ParamIds::postWidthHpf, 100 },
            { ParamIds::output, 2 },
            { ParamIds::limitOn, 1 },
            { ParamIds::limitCeil, -1 } } },
        { "Gentle Width",
          13,
          { { ParamIds::optoBypass, 1 }, { ParamIds::finalWidth, 10 }, { ParamIds::postWidthHpf, 120 } } },
    };

    // Session switches a preset leaves alone; the routing order is set apart.
    const std::vector<std::string> sessionSwitches {
        ParamIds::osRender, ParamIds::fetScExt,         ParamIds::optoScExt,         ParamIds::fetScListen,
        ParamIds::scListen, ParamIds::preWidthScListen, ParamIds::postWidthScListen,
    };

    // The routing's index in the host's parameter list. Its gesture is expected after all the
    // others, so it is built from this constant and not in the loop over the table.
    constexpr int routingHostIndex = 36;

    bool isSessionSwitch (const std::string& id)
    {
        return std::find (sessionSwitches.begin(), sessionSwitches.end(), id) != sessionSwitches.end();
    }

    // True for what a preset sets from its values or the defaults. The routing is left out because
    // its expected value is in routingIndex and is checked separately.
    bool isIncluded (const expected::Expected& e)
    {
        return ! isSessionSwitch (e.id) && std::string (e.id) != ParamIds::routingState;
    }

    // The value preset k should leave on a parameter, in its own units.
    float presetValue (const ExpectedPreset& preset, const expected::Expected& e)
    {
        // The std::string key makes ids compare by text and not by pointer. Drum Smash 30% lists
        // mix and so gives 30 for it; Init / Clean lists nothing, so each parameter gives its
        // default.
        const auto it = preset.values.find (e.id);
        return it != preset.values.end() ? it->second : e.def;
    }

    // The values come in the order of expected::parameters, which lets a test look up a snapshot
    // by its position in that table.
    constexpr auto& allRawValues = testhelpers::rawValues<RuzaRezeProcessor>;

    // Records what a host hears through the processor's listener interface:
    // the wrappers turn these into begin/perform/end edit calls.
    struct HostEventRecorder : juce::AudioProcessorListener
    {
        // describe() uses these as indices into its kinds array, so the two have to keep the same
        // order.
        enum Kind
        {
            begin,
            value,
            end
        };

        // The index is the host's parameter index and the value runs from 0 to 1; begin and end
        // events carry no value and store 0.
        struct Event
        {
            Kind kind;
            int index;
            float normalisedValue;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
        {
            events.push_back ({ value, index, newValue });
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ begin, index, 0.0f });
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ end, index, 0.0f });
        }

        // Pure virtual in JUCE, so it has to be defined. It reports changes other than parameter
        // values, which are not recorded here.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<Event> events;
    };

    std::string describe (const HostEventRecorder::Event& e)
    {
        static const char* const kinds[] { "begin", "value", "end" };
        return std::string (kinds[e.kind]) + " " + std::to_string (e.index) + " "
               + (e.kind == HostEventRecorder::value ? std::to_string (e.normalisedValue) : std::string());
    }
}

TEST (FactoryPresets, EachPresetSetsItsValuesDefaultsAndRouting)
{
    for (size_t k = 0; k < expectedPresets.size(); ++k)
    {
        const auto& preset = expectedPresets[k];
        SCOPED_TRACE (preset.name);

        RuzaRezeProcessor proc;
        EXPECT_EQ (proc.getNumPresets(), 10);
        EXPECT_EQ (proc.getPresetName ((int) k), juce::String (preset.name));

        // Start far from every default, so that a parameter the preset fails
        // to reset cannot pass by accident.
        changeEveryParameter (proc);
        // Session switches have no expected value in the table, so they are compared with this
        // snapshot. It is taken after they were moved, so a preset that put one back to its
        // default would be caught.
        const auto before = allRawValues (proc);

        proc.setCurrentPreset ((int) k);
        EXPECT_EQ (proc.currentPresetIndex.load(), (int) k);

        for (size_t i = 0; i < std::size (expected::parameters); ++i)
        {
            const auto& e = expected::parameters[i];
            SCOPED_TRACE (e.id);
            const float raw = rawValue (proc.apvts, e.id);

            if (std::string (e.id) == ParamIds::routingState)
                EXPECT_EQ (raw, (float) preset.routingIndex);
            else if (isSessionSwitch (e.id))
                EXPECT_EQ (raw, before[i]);
            else
                EXPECT_NEAR (raw, presetValue (preset, e), 1.0e-4f);
        }

        EXPECT_FALSE (proc.isPresetModified());
    }
}

TEST (FactoryPresets, SessionSwitchesSurvivePresetChangesAndNeverMarkAChange)
{
    RuzaRezeProcessor proc;
    proc.setCurrentPreset (5);

    for (const auto& id : sessionSwitches)
    {
        SCOPED_TRACE (id);
        // The switches are tried at 1 here and at 0 in the last loop, so neither position may mark
        // a change. While they are all on, the loop in between would catch a preset that switched
        // one off.
        setParameter (proc.apvts, id, 1.0f);
        EXPECT_FALSE (proc.isPresetModified());
    }

    for (int k : { 0, 9, 3 })
    {
        proc.setCurrentPreset (k);
        EXPECT_FALSE (proc.isPresetModified()) << "preset " << k;

        for (const auto& id : sessionSwitches)
            EXPECT_EQ (rawValue (proc.apvts, id), 1.0f) << id << " after preset " << k;
    }

    for (const auto& id : sessionSwitches)
    {
        setParameter (proc.apvts, id, 0.0f);
        EXPECT_FALSE (proc.isPresetModified()) << id;
    }
}

TEST (FactoryPresets, OneStepOfAnyIncludedParameterMarksModifiedAndStepBackClears)
{
    for (int k : { 0, 5, 6, 9 })
    {
        // One processor serves the whole table, because each parameter is put back before the next
        // one moves.
        RuzaRezeProcessor proc;
        proc.setCurrentPreset (k);
        ASSERT_FALSE (proc.isPresetModified());

        for (const auto& e : expected::parameters)
        {
            if (! isIncluded (e))
                continue;

            SCOPED_TRACE (std::string ("preset ") + std::to_string (k) + ", " + e.id);
            const float start = presetValue (expectedPresets[(size_t) k], e);
            // Steps up where the range allows and down otherwise: with a step of 1 and a top of 1,
            // a switch at 0 goes to 1 and one at 1 goes to 0. A value already at its top could not
            // move up, and no change would be seen.
            const float moved = start + e.step <= e.hi ? start + e.step : start - e.step;

            setParameter (proc.apvts, e.id, moved);
            // Confirms that the parameter took exactly this step; had it snapped elsewhere, the
            // next check would be testing a different distance.
            EXPECT_NEAR (rawValue (proc.apvts, e.id), moved, 1.0e-4f);
            EXPECT_TRUE (proc.isPresetModified());

            setParameter (proc.apvts, e.id, start);
            EXPECT_FALSE (proc.isPresetModified());
        }
    }
}

TEST (FactoryPresets, RoutingChangeMarksModified)
{
    struct Case
    {
        int preset;
        int otherRouting;
    };

    // Five blocks have 120 orders, numbered 0 to 119. By the code above the table, 12 = 2*6 + 0*2
    // + 0 differs from 13 only in its last two blocks, which become Opto, PostW, and 14 = 2*6 +
    // 1*2 + 0 puts Opto ahead of FET. Both direct neighbours of preset 0's order therefore have to
    // register, as does the last order, 119.
    for (const auto& c : { Case { 5, 13 }, Case { 0, 27 }, Case { 0, 12 }, Case { 0, 14 }, Case { 9, 119 } })
    {
        SCOPED_TRACE (std::to_string (c.preset) + " -> " + std::to_string (c.otherRouting));
        RuzaRezeProcessor proc;
        proc.setCurrentPreset (c.preset);
        ASSERT_FALSE (proc.isPresetModified());

        setParameter (proc.apvts, ParamIds::routingState, (float) c.otherRouting);
        EXPECT_TRUE (proc.isPresetModified());

        setParameter (proc.apvts, ParamIds::routingState, (float) expectedPresets[(size_t) c.preset].routingIndex);
        EXPECT_FALSE (proc.isPresetModified());
    }
}

TEST (FactoryPresets, ARoutingValueThatIsNotThePresetsOrderMarksModified)
{
    // Values a host can leave in the raw routing value: none of them equals the order.
    for (const float raw : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 13.6f, 12.4f, 133.0f })
    {
        SCOPED_TRACE (raw);
        RuzaRezeProcessor proc;
        ProcessorTestAccess access (proc);
        proc.setCurrentPreset (0);
        ASSERT_FALSE (proc.isPresetModified());

        // 13.6 rounds to 14 and 12.4 to 12, so cutting off the fraction or rounding up would
        // wrongly take one of them for 13. 133 is 13 + 120, so wrapping it into the range would do
        // the same. NaN and the infinities must not match any order.
        access.setRawValue (Param::routingState, raw);
        EXPECT_TRUE (proc.isPresetModified());

        // 13.2 rounds to 13, the preset's order, so a small offset in the raw value is no change.
        // It also shows that the mark does not stick once the value is back.
        access.setRawValue (Param::routingState, 13.2f);
        EXPECT_FALSE (proc.isPresetModified());
    }
}

TEST (FactoryPresets, OutOfRangeIndicesAreIgnored)
{
    RuzaRezeProcessor proc;
    proc.setCurrentPreset (3);
    // Preset 3 does not list drive, so this edit departs from it. If a bad index applied the
    // preset again, drive would go back to its default and the comparison with the snapshot would
    // fail.
    setParameter (proc.apvts, ParamIds::drive, 12.3f);
    const auto before = allRawValues (proc);

    // Catches writes that leave the values as they were, which comparing raw values cannot show.
    HostEventRecorder recorder;
    proc.addListener (&recorder);

    for (int index : { 10, -1, 11, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (proc.getPresetName (index), juce::String());
        proc.setCurrentPreset (index);
        EXPECT_EQ (proc.currentPresetIndex.load(), 3);
        EXPECT_EQ (allRawValues (proc), before);
    }

    // The recorder is destroyed before the processor, so the processor must not be left holding a
    // pointer to it.
    proc.removeListener (&recorder);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (proc.isPresetModified());
}

TEST (FactoryPresets, RestoredStateSetsTheIndexWithoutApplyingThePreset)
{
    RuzaRezeProcessor source;
    // Written directly, so the index says 5 while the parameters, apart from mix below, stay at
    // their defaults. That tells a restored index from an applied preset, which would bring
    // routing 27 and an engaged FET.
    source.currentPresetIndex = 5;
    setParameter (source.apvts, ParamIds::mix, 42.0f);
    const auto block = saveState (source);

    RuzaRezeProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (restored.currentPresetIndex.load(), 5);
    EXPECT_EQ (rawValue (restored.apvts, ParamIds::mix), 42.0f);
    EXPECT_EQ (rawValue (restored.apvts, ParamIds::fetBypass), 1.0f);       // the preset would switch it off
    EXPECT_EQ (rawValue (restored.apvts, ParamIds::routingState), 13.0f);   // the preset would set 27
    EXPECT_TRUE (restored.isPresetModified());

    // A state saved straight after choosing a preset comes back unmodified.
    RuzaRezeProcessor chosen;
    // Preset 7 holds fractional and negative values, such as an output of -2.6, so saving and
    // loading has to keep them close enough for the modified check.
    chosen.setCurrentPreset (7);
    const auto chosenBlock = saveState (chosen);
    RuzaRezeProcessor reloaded;
    reloaded.setStateInformation (chosenBlock.getData(), (int) chosenBlock.getSize());
    EXPECT_EQ (reloaded.currentPresetIndex.load(), 7);
    EXPECT_FALSE (reloaded.isPresetModified());
}

TEST (FactoryPresets, HostSeesOneGesturePerIncludedParameterThenTheRouting)
{
    for (size_t k = 0; k < expectedPresets.size(); ++k)
    {
        const auto& preset = expectedPresets[k];
        SCOPED_TRACE (preset.name);

        RuzaRezeProcessor proc;
        // Done before the recorder is attached, so these edits stay out of its log.
        changeEveryParameter (proc);

        HostEventRecorder recorder;
        proc.addListener (&recorder);
        proc.setCurrentPreset ((int) k);
        proc.removeListener (&recorder);

        std::vector<HostEventRecorder::Event> wanted;

        // Here i is both the position in the table and the host's index, so the table has to
        // follow the host's order. A parameter that merely returns to its default is expected to
        // send its three events as well.
        for (int i = 0; i < (int) std::size (expected::parameters); ++i)
        {
            const auto& e = expected::parameters[i];

            if (! isIncluded (e))
                continue;

            wanted.push_back ({ HostEventRecorder::begin, i, 0.0f });
            wanted.push_back ({ HostEventRecorder::value, i, expected::normalisedValue (e, presetValue (preset, e)) });
            wanted.push_back ({ HostEventRecorder::end, i, 0.0f });
        }

        // The routing's 0 to 119 maps onto 0 to 1, so order 13 is announced as 13 / 119, about
        // 0.109, and order 27 as about 0.227.
        wanted.push_back ({ HostEventRecorder::begin, routingHostIndex, 0.0f });
        wanted.push_back ({ HostEventRecorder::value, routingHostIndex, (float) preset.routingIndex / 119.0f });
        wanted.push_back ({ HostEventRecorder::end, routingHostIndex, 0.0f });

        // Has to stop the test on a mismatch, since the loop below reads the log up to
        // wanted.size() and would run past the end of a shorter one.
        ASSERT_EQ (recorder.events.size(), wanted.size());

        for (size_t n = 0; n < wanted.size(); ++n)
        {
            const auto& got = recorder.events[n];
            SCOPED_TRACE ("event " + std::to_string (n) + ", wanted " + describe (wanted[n]) + ", got "
                          + describe (got));
            EXPECT_EQ (got.kind, wanted[n].kind);
            EXPECT_EQ (got.index, wanted[n].index);
            EXPECT_NEAR (got.normalisedValue, wanted[n].normalisedValue, 1.0e-5f);
        }
    }
}
