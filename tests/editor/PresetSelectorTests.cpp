/*
 * Runs a preset selector against a real processor and checks its text, arrow keys, menu, hit
 * areas, look and painting. Each test builds its own Selector fixture, changes the processor
 * through the selector or directly, then reads back the display text, the preset index or raw
 * parameter values. After a direct change the tests call refreshModifiedState() before they expect
 * new text, while a click or a menu choice must bring the text up to date by itself. Expected
 * texts come from shown(), which indexes the same name table that the menu test compares with.
 */
#include <gtest/gtest.h>

#include "editor/PresetSelector.h"
#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/RackFonts.h"
#include "tests/helpers/PanelTestAccess.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/TestHelpers.h"

namespace
{
    using paneltest::Rig;
    using Access = PanelTestAccess;

    // The position in this table is the preset index, so the order matters as much as the
    // spelling. The menu must show the names as written here, while the display line has them in
    // capitals.
    const char* const presetNames[] { "Init / Clean", "Drum Smash 30%", "Room Pump", "Mid Punch / Side Crush",
                                      "Crunch First", "Snare Crack",    "Trash Bus", "Vocal 76 > 2A",
                                      "Bass Weight",  "Gentle Width" };

    struct Selector
    {
        // The hit-area and painting tests count on this size: at 312 wide the name area runs from
        // x = 30 up to, but not including, 282.
        Selector() { selector.setBounds (0, 0, 312, 28); }

        // Must stay above the selector, whose initialiser uses the rig's processor and assets.
        // Members are destroyed in reverse order, so the rig also outlives the selector.
        Rig rig;
        PresetSelector selector { rig.processor, rig.assets };

        juce::AudioProcessorValueTreeState& state() { return rig.state(); }
        int current() const { return rig.processor.currentPresetIndex.load(); }

        // triggerClick() only posts a message, so the queue is pumped here. Without that, the
        // checks after a click would run before the button had reacted.
        void click (juce::Button& key)
        {
            key.triggerClick();
            paneltest::pump();
        }
    };

    // The whole line the selector should show: shown (6, true) gives "PRESET  TRASH BUS *", with
    // two spaces after PRESET and one before the star.
    juce::String shown (int preset, bool modified)
    {
        return juce::String ("PRESET  ") + juce::String (presetNames[preset]).toUpperCase() + (modified ? " *" : "");
    }

    TEST (PresetSelector, ShowsNoNameUntilTheFirstRefresh)
    {
        Selector s;
        EXPECT_EQ (s.selector.getDisplayText(), "PRESET  ");

        s.selector.refreshModifiedState();
        EXPECT_EQ (s.selector.getDisplayText(), shown (0, false));
    }

    TEST (PresetSelector, RefreshRepaintsOnlyWhenTheShownStateChanges)
    {
        Selector s;
        auto& repaints = paneltest::recordRepaints (s.selector);
        // Cleared before each step, so that every count covers a single refresh.
        repaints.clear();

        s.selector.refreshModifiedState();
        // Nothing in the processor has changed, but the line goes from no name to the name of
        // preset 0, which counts as a change.
        EXPECT_EQ (repaints.whole, 1);

        repaints.clear();
        s.selector.refreshModifiedState();
        EXPECT_TRUE (repaints.nothing());

        testhelpers::setParameter (s.state(), ParamIds::fetAttack, 4.1f);
        s.selector.refreshModifiedState();
        EXPECT_EQ (repaints.whole, 1);
        EXPECT_EQ (s.selector.getDisplayText(), shown (0, true));

        // A preset made current elsewhere (a state load) shows at the next refresh.
        repaints.clear();
        // Writing the index directly loads none of preset 6's values. The name therefore changes
        // while the moved attack stays as it was, and the mark is still expected.
        s.rig.processor.currentPresetIndex = 6;
        s.selector.refreshModifiedState();
        EXPECT_EQ (repaints.whole, 1);
        EXPECT_EQ (s.selector.getDisplayText(), shown (6, true));
    }

    TEST (PresetSelector, ChangedMarkFollowsTheSoundParametersOnly)
    {
        struct Case
        {
            const char* id;
            float value;
            // Whether moving this parameter away from the preset must bring up the star.
            bool marks;
        };
        const Case cases[] {
            { ParamIds::fetAttack, 4.1f, true },
            { ParamIds::mix, 99.9f, true },
            { ParamIds::satType, 1.0f, true },
            { ParamIds::fetBypass, 0.0f, true },
            { ParamIds::routingState, 14.0f, true },
            { ParamIds::fetScListen, 1.0f, false },
            { ParamIds::scListen, 1.0f, false },
            { ParamIds::preWidthScListen, 1.0f, false },
            { ParamIds::postWidthScListen, 1.0f, false },
            { ParamIds::fetScExt, 1.0f, false },
            { ParamIds::optoScExt, 1.0f, false },
            { ParamIds::osRender, 1.0f, false },
        };

        Selector s;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.id);
            // Each case starts from an unmarked preset 0. The ASSERT below ends the test if that
            // fails, since the later comparisons would then say nothing about this parameter.
            s.rig.processor.setCurrentPreset (0);
            s.selector.refreshModifiedState();
            ASSERT_EQ (s.selector.getDisplayText(), shown (0, false));

            // Kept so that the exact starting value can be put back, whatever preset 0 holds for
            // this parameter.
            const auto before = testhelpers::rawValue (s.state(), c.id);
            testhelpers::setParameter (s.state(), c.id, c.value);
            s.selector.refreshModifiedState();
            EXPECT_EQ (s.selector.getDisplayText(), shown (0, c.marks));

            // Back where it was, the mark goes again.
            testhelpers::setParameter (s.state(), c.id, before);
            s.selector.refreshModifiedState();
            EXPECT_EQ (s.selector.getDisplayText(), shown (0, false));
        }
    }

    TEST (PresetSelector, ArrowKeysStepThroughThePresetsAndWrap)
    {
        struct Case
        {
            int from;
            bool next;
            int to;
        };
        // Both ends wrap: next from 9 gives 0, and previous from 0 gives 9.
        const Case cases[] { { 0, true, 1 }, { 9, true, 0 }, { 0, false, 9 }, { 5, false, 4 }, { 4, true, 5 } };

        for (const auto& c : cases)
        {
            // A new selector for each case, and no refresh before the click, so the text checked
            // below can only have come from the click itself.
            Selector s;
            s.rig.processor.setCurrentPreset (c.from);
            testhelpers::setParameter (s.state(), ParamIds::optoPeak, 77.0f);   // changed, to be put back

            s.click (c.next ? Access::nextButton (s.selector) : Access::prevButton (s.selector));

            EXPECT_EQ (s.current(), c.to);
            EXPECT_EQ (s.selector.getDisplayText(), shown (c.to, false)) << c.from;
            // The moved optoPeak has to be overwritten even though the user only stepped to
            // another preset.
            EXPECT_FALSE (s.rig.processor.isPresetModified());
        }

        // The steps are taken from the current preset, not the one shown.
        Selector s;
        // The display now holds preset 0 while the processor is moved to 7 behind it. A step from
        // the shown preset would give 1 instead of 8.
        s.selector.refreshModifiedState();
        s.rig.processor.currentPresetIndex = 7;
        s.click (Access::nextButton (s.selector));
        EXPECT_EQ (s.current(), 8);
    }

    TEST (PresetSelector, ArrowKeysApplyThePreset)
    {
        Selector s;
        s.click (Access::nextButton (s.selector));
        // One step from preset 0 lands on preset 1, whose values are expected here. The tolerance
        // leaves room for float rounding, whereas the whole-numbered routing values below are
        // compared exactly.
        EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::mix), 30.0f, 1.0e-4f);
        EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::output), -3.6f, 1.0e-4f);

        // Snare Crack runs the FET compressor first: routing 27.
        s.rig.processor.setCurrentPreset (4);
        s.click (Access::nextButton (s.selector));
        EXPECT_EQ (testhelpers::rawValue (s.state(), ParamIds::routingState), 27.0f);

        // Stepping back must load preset 4 again and not just change the index, hence the check on
        // two of its values.
        s.click (Access::prevButton (s.selector));
        EXPECT_EQ (testhelpers::rawValue (s.state(), ParamIds::routingState), 13.0f);
        EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::drive), 45.0f, 1.0e-4f);
    }

    TEST (PresetSelector, MenuListsTheTenPresetsWithTheCurrentTicked)
    {
        Selector s;
        s.rig.processor.setCurrentPreset (3);

        // Held in a local because the iterator works on this menu and needs it alive throughout
        // the loop.
        const auto menu = Access::createMenu (s.selector);
        juce::PopupMenu::MenuItemIterator it (menu);
        int n = 0;

        while (it.next())
        {
            const auto& item = it.getItem();
            // Stops before presetNames is read past its end, should the menu ever hold more than
            // ten entries.
            ASSERT_LT (n, 10);
            // IDs start at 1 because JUCE reports 0 for a menu closed without a choice.
            EXPECT_EQ (item.itemID, n + 1);
            EXPECT_EQ (item.text, presetNames[n]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, n == 3);
            EXPECT_EQ (item.subMenu, nullptr);
            ++n;
        }

        // Catches a menu that is too short, which the loop alone would accept.
        EXPECT_EQ (n, 10);
    }

    TEST (PresetSelector, MenuChoiceAppliesThePreset)
    {
        Selector s;
        s.selector.refreshModifiedState();
        testhelpers::setParameter (s.state(), ParamIds::drive, 12.0f);

        // Dismissed: nothing changes, the mark stays.
        for (const int dismissed : { 0, -1 })
        {
            // JUCE gives 0 for a dismissed menu. The -1 makes sure that other results below 1 are
            // not turned into a preset index either.
            Access::handleMenuResult (s.selector, dismissed);
            EXPECT_EQ (s.current(), 0);
            EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::drive), 12.0f, 1.0e-4f);
        }

        // The result is an item ID, one above the index: 8 selects preset 7. Its drive of 25
        // replaces the 12 set above.
        Access::handleMenuResult (s.selector, 8);
        EXPECT_EQ (s.current(), 7);
        EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::drive), 25.0f, 1.0e-4f);
        EXPECT_EQ (s.selector.getDisplayText(), shown (7, false));

        // The ticked item again resets what was turned and clears the mark.
        testhelpers::setParameter (s.state(), ParamIds::optoPeak, 10.0f);
        s.selector.refreshModifiedState();
        EXPECT_EQ (s.selector.getDisplayText(), shown (7, true));

        // Preset 7 is already current, so an early return for an unchanged index would break this:
        // optoPeak must go from 10 back to 40.
        Access::handleMenuResult (s.selector, 8);
        EXPECT_NEAR (testhelpers::rawValue (s.state(), ParamIds::optoPeak), 40.0f, 1.0e-4f);
        EXPECT_EQ (s.selector.getDisplayText(), shown (7, false));
    }

    TEST (PresetSelector, KeysSitInTheMarginsAndOnlyTheNameOpensTheList)
    {
        Selector s;
        auto& prev = Access::prevButton (s.selector);
        auto& next = Access::nextButton (s.selector);
        // The keys are 26 pixels square and centred in height: (28 - 26) / 2 = 1. The right one
        // starts at 312 - 26 = 286.
        EXPECT_EQ (prev.getBounds(), juce::Rectangle<int> (0, 1, 26, 26));
        EXPECT_EQ (next.getBounds(), juce::Rectangle<int> (286, 1, 26, 26));

        struct Case
        {
            juce::Point<int> p;
            bool inName;
        };
        // The name area leaves 30 pixels on each side and is half-open, so 30 and 281 are inside
        // but 29 and 282 are not. It covers the full height, rows 0 to 27.
        const Case cases[] {
            { { 29, 10 }, false },
            { { 30, 10 }, true },
            { { 281, 10 }, true },
            { { 282, 10 }, false },
            { { 100, -1 }, false },
            { { 100, 0 }, true },
            { { 100, 27 }, true },
            { { 100, 28 }, false },
            { prev.getBounds().getCentre(), false },
            { next.getBounds().getCentre(), false },
        };

        for (const auto& c : cases)
            EXPECT_EQ (Access::isInNameArea (s.selector, c.p), c.inName) << c.p.toString();

        // A press in a margin opens nothing.
        s.selector.mouseDown (paneltest::mouseEvent (s.selector, { 28.0f, 10.0f }));
        // Returns true if it had a menu to close, so it serves as the check that none was opened.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

        // Sixty pixels or less leave no name area at all.
        s.selector.setBounds (0, 0, 60, 28);
        // Two margins of 30 use up the whole width of 60, so even the first pixel after the left
        // margin is outside.
        EXPECT_FALSE (Access::isInNameArea (s.selector, { 30, 10 }));
    }

    TEST (PresetSelector, KeysOnANarrowOrTallSelector)
    {
        Selector s;

        struct Case
        {
            int w, h;
            juce::Rectangle<int> prev, next;
        };
        // The keys keep their size whatever the selector's height, so y is (h - 26) / 2: 7 at a
        // height of 40, and -3 at 20, where they stick out at the top. At a width of 52 they just
        // meet.
        const Case cases[] {
            { 320, 40, { 0, 7, 26, 26 }, { 294, 7, 26, 26 } },
            { 52, 28, { 0, 1, 26, 26 }, { 26, 1, 26, 26 } },
            { 40, 20, { 0, -3, 26, 26 }, { 20, -3, 26, 26 } },
        };

        for (const auto& c : cases)
        {
            s.selector.setBounds (0, 0, c.w, c.h);
            EXPECT_EQ (Access::prevButton (s.selector).getBounds(), c.prev) << c.w;
            EXPECT_EQ (Access::nextButton (s.selector).getBounds(), c.next) << c.w;
        }
    }

    TEST (PresetSelector, LooksTooltipsAndCursor)
    {
        Selector s;
        auto& prev = Access::prevButton (s.selector);
        auto& next = Access::nextButton (s.selector);

        EXPECT_NE (dynamic_cast<RackMenuLookAndFeel*> (&s.selector.getLookAndFeel()), nullptr);
        EXPECT_NE (dynamic_cast<ArrowKeyLookAndFeel*> (&prev.getLookAndFeel()), nullptr);
        EXPECT_NE (dynamic_cast<ArrowKeyLookAndFeel*> (&next.getLookAndFeel()), nullptr);
        // One shared object would pass both casts above, so this asks for a separate one per key.
        EXPECT_NE (&prev.getLookAndFeel(), &next.getLookAndFeel());

        EXPECT_EQ (s.selector.getTooltip(), "Factory presets: the keys step through them, click the name for the list. "
                                            "A * means you've changed something since the preset loaded.");
        EXPECT_EQ (prev.getTooltip(), "Previous preset");
        EXPECT_EQ (next.getTooltip(), "Next preset");
        EXPECT_TRUE (prev.getButtonText().isEmpty());
        EXPECT_TRUE (next.getButtonText().isEmpty());
        EXPECT_TRUE (prev.isVisible() && next.isVisible());
        EXPECT_EQ (s.selector.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    TEST (PresetSelector, PaintsTheLineAsALitDisplayBetweenTheKeys)
    {
        Selector s;
        s.rig.processor.setCurrentPreset (7);
        // Differs from the 25 that preset 7 loads, so the painted line includes the star.
        testhelpers::setParameter (s.state(), ParamIds::drive, 30.0f);
        s.selector.refreshModifiedState();

        render::Canvas drawn (312, 28);
        // Calling paint() directly leaves out the child buttons, so the recorder holds just what
        // the selector draws itself.
        s.selector.paint (*drawn.g);

        auto font = makeMonoFont (12.5f);
        font.setExtraKerningFactor (0.06f);
        render::Canvas expected (312, 28);
        // The rectangle is the name area: x = 30 and 312 - 2 * 30 = 252 wide. The text is written
        // out in full so that this test does not lean on shown().
        drawLcdText (*expected.g, { 30.0f, 0.0f, 252.0f, 28.0f }, "PRESET  VOCAL 76 > 2A *", font,
                     juce::Justification::centredLeft, true);

        // Two empty recordings would compare equal, so there must be glyphs before the comparison
        // means anything.
        EXPECT_FALSE (drawn.recorder->glyphs.empty());
        EXPECT_TRUE (render::sameGlyphs (drawn.recorder->glyphs, expected.recorder->glyphs));
        EXPECT_EQ (drawn.recorder->sequence, expected.recorder->sequence);

        // Writes a picture at double scale for people to look at; no expectation depends on it.
        paneltest::savePng (paneltest::render (s.selector, 2.0f), "preset-selector");
    }
}
