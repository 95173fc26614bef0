/*
 * Builds the five rack panels against a real processor state and checks what a user and a host
 * would see: child order and bounds, knobs, lamps and selector buttons tied to their parameters,
 * header painting, the image shown while a panel is dragged, and the start of a drag. A Rig
 * supplies the state, the looks and the assets, and a Rack puts the panels on top of it. Children
 * are reached by their index in the stacking order, so the expectedChildren table, the Panel enum
 * and the case tables have to change together. Clicks arrive as messages, so tests pump the
 * message loop before they read the result.
 */
#include <gtest/gtest.h>

#include "editor/ModulePanels.h"
#include "editor/PanelParts.h"
#include "rack_ui/RackFonts.h"
#include "tests/helpers/AssertionLog.h"
#include "tests/helpers/PanelTestAccess.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/SyntheticAssets.h"
#include "tests/helpers/TestHelpers.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
    using paneltest::Rig;
    using Access = PanelTestAccess;

    // Accent of four of the panels; the opto panel uses darkGrey instead. Knob outlines, captions,
    // lamp texts and header are all compared with one of these two.
    const juce::Colour amber (0xffffc800);
    const juce::Colour darkGrey (0xff1a1a1a);

    // The five panels as the editor builds them, each in a 190 x 600 slot.
    struct Rack
    {
        // The panels attach to the rig's state, so the Rig has to outlive the Rack; tests declare
        // the Rig first, and C++ then destroys the Rack before it. Pre and post are one class,
        // told apart by their component name and their four parameter ids.
        explicit Rack (Rig& rig)
            : sat (rig.state(), rig.looks, rig.assets),
              fet (rig.state(), rig.looks, rig.assets),
              opto (rig.state(), rig.looks, rig.assets),
              pre ("PRE_WIDTH_PANEL", rig.state(), rig.looks, ParamIds::width, ParamIds::preWidthHpf,
                   ParamIds::preWidthBypass, ParamIds::preWidthScListen, rig.assets),
              post ("POST_WIDTH_PANEL", rig.state(), rig.looks, ParamIds::finalWidth, ParamIds::postWidthHpf,
                    ParamIds::postWidthBypass, ParamIds::postWidthScListen, rig.assets)
        {
            // Sizing is what lays the children out. The bounds in expectedChildren hold for this
            // 190 x 600 size, not for another.
            for (auto* p : all())
                p->setBounds (0, 0, 190, 600);
        }

        // The order here must match the Panel enum, because the case tables index this array with
        // a Panel value. The array is a fresh copy on each call, but its pointers refer to the
        // members and stay valid as long as the Rack does.
        std::array<DragPanel*, 5> all() { return { &sat, &fet, &opto, &pre, &post }; }

        SaturationPanel sat;
        FETPanel fet;
        OptoPanel opto;
        WidthPanel pre, post;
    };

    // Unscoped on purpose of use as an index: a value casts straight to a position in Rack::all()
    // and in expectedChildren. Moving an entry means moving it in those two places as well.
    enum Panel
    {
        sat,
        fet,
        opto,
        pre,
        post
    };

    // The classes a panel child can have, as isKind tells them apart. Lamps and selector buttons
    // are separate kinds although both are juce::Buttons.
    enum class Kind
    {
        led,
        knob,
        caption,
        selector,
        meter,
        waveScope,
        imager,
        stereo
    };

    // Tests the dynamic type, so a child of a derived class counts as its base kind too. A null
    // component gives false for any kind, since dynamic_cast of null is null.
    bool isKind (juce::Component* c, Kind k)
    {
        switch (k)
        {
            case Kind::led: return dynamic_cast<LedToggleButton*> (c) != nullptr;
            case Kind::knob: return dynamic_cast<juce::Slider*> (c) != nullptr;
            case Kind::caption: return dynamic_cast<juce::Label*> (c) != nullptr;
            case Kind::selector: return dynamic_cast<juce::TextButton*> (c) != nullptr;
            case Kind::meter: return dynamic_cast<RenderedVUMeter*> (c) != nullptr;
            case Kind::waveScope: return dynamic_cast<PhosphorWaveScope*> (c) != nullptr;
            case Kind::imager: return dynamic_cast<PhosphorImager*> (c) != nullptr;
            case Kind::stereo: return dynamic_cast<StereoModeSelector*> (c) != nullptr;
        }

        // Reached only with a value outside the enum; the switch returns for each named kind.
        return false;
    }

    // Lamps and selector buttons both answer through juce::Button, captions through juce::Label.
    // Knobs, displays and the stereo selector have no text here and give an empty string, which is
    // why their table rows hold "".
    juce::String textOf (juce::Component* c)
    {
        if (auto* b = dynamic_cast<juce::Button*> (c))
            return b->getButtonText();

        if (auto* l = dynamic_cast<juce::Label*> (c))
            return l->getText();

        return {};
    }

    // One expected row: what the child is, the text textOf must return, and its bounds in the
    // panel's own coordinates.
    struct Child
    {
        Kind kind;
        const char* text;
        juce::Rectangle<int> bounds;
    };

    // Bottom to top, as they stack.
    const std::vector<Child> expectedChildren[] {
        { { Kind::led, "", { 156, 7, 28, 26 } },
          { Kind::knob, "", { 11, 156, 80, 94 } },
          { Kind::caption, "Input", { 8, 254, 87, 12 } },
          { Kind::knob, "", { 98, 156, 80, 94 } },
          { Kind::caption, "Drive", { 95, 254, 87, 12 } },
          { Kind::selector, "EVEN", { 31, 278, 62, 26 } },
          { Kind::selector, "ODD", { 97, 278, 62, 26 } },
          { Kind::caption, "Harmonics", { 0, 310, 190, 12 } },
          { Kind::waveScope, "", { 10, 44, 170, 95 } } },

        { { Kind::led, "", { 156, 7, 28, 26 } },
          { Kind::knob, "", { 11, 156, 80, 94 } },
          { Kind::caption, "Input", { 8, 254, 87, 12 } },
          { Kind::knob, "", { 98, 156, 80, 94 } },
          { Kind::caption, "Output", { 95, 254, 87, 12 } },
          { Kind::knob, "", { 11, 274, 80, 94 } },
          { Kind::caption, "Attack", { 8, 372, 87, 12 } },
          { Kind::knob, "", { 98, 274, 80, 94 } },
          { Kind::caption, "Release", { 95, 372, 87, 12 } },
          { Kind::knob, "", { 11, 392, 80, 94 } },
          { Kind::caption, "SC HPF", { 8, 490, 87, 12 } },
          { Kind::led, "SC Listen", { 4, 567, 104, 26 } },
          { Kind::led, "Ext Key", { 102, 567, 86, 26 } },
          { Kind::stereo, "", { 95, 392, 87, 110 } },
          { Kind::selector, "4:1", { 9, 514, 31, 24 } },
          { Kind::selector, "8:1", { 44, 514, 31, 24 } },
          { Kind::selector, "12:1", { 79, 514, 31, 24 } },
          { Kind::selector, "20:1", { 114, 514, 31, 24 } },
          { Kind::selector, "ALL", { 149, 514, 31, 24 } },
          { Kind::caption, "Ratio", { 0, 544, 190, 12 } },
          { Kind::meter, "", { 10, 44, 170, 95 } } },

        { { Kind::led, "", { 156, 7, 28, 26 } },
          { Kind::knob, "", { 98, 156, 80, 94 } },
          { Kind::caption, "Peak Red", { 95, 254, 87, 12 } },
          { Kind::knob, "", { 11, 156, 80, 94 } },
          { Kind::caption, "Gain", { 8, 254, 87, 12 } },
          { Kind::knob, "", { 11, 274, 80, 94 } },
          { Kind::caption, "SC HPF", { 8, 372, 87, 12 } },
          { Kind::led, "SC Listen", { 4, 567, 104, 26 } },
          { Kind::led, "Ext Key", { 102, 567, 86, 26 } },
          { Kind::stereo, "", { 95, 274, 87, 110 } },
          { Kind::meter, "", { 10, 44, 170, 95 } } },

        { { Kind::led, "", { 156, 7, 28, 26 } },
          { Kind::knob, "", { 11, 156, 80, 94 } },
          { Kind::caption, "Width", { 8, 254, 87, 12 } },
          { Kind::knob, "", { 98, 156, 80, 94 } },
          { Kind::caption, "Mono Below", { 95, 254, 87, 12 } },
          { Kind::led, "SC Listen", { 4, 567, 132, 26 } },
          { Kind::imager, "", { 10, 44, 170, 95 } } },
    };

    // The table has four lists for five panels. Post (4) is clamped to pre (3), because both width
    // panels must have the same children in the same places.
    const std::vector<Child>& childrenOf (int panel) { return expectedChildren[juce::jmin (panel, (int) pre)]; }

    // Fetches a child by its stacking index as the type the test needs. The caller must pass an
    // index whose child really is a T, as listed in expectedChildren; jassert checks this in debug
    // builds only.
    template <typename T>
    T& child (DragPanel& p, int index)
    {
        auto* c = dynamic_cast<T*> (p.getChildComponent (index));
        jassert (c != nullptr);
        return *c;
    }

    // Searches by type rather than index because the selector sits at a different position in the
    // two compressors: 13 in the FET panel, 9 in the opto panel. Panels without a selector give
    // nullptr.
    juce::Component* firstStereoSelector (DragPanel& p)
    {
        for (auto* c : p.getChildren())
            if (dynamic_cast<StereoModeSelector*> (c) != nullptr)
                return c;

        return nullptr;
    }

    // Index, type, text, bounds and visibility are checked together, since the other tests rely on
    // these indices. A child added in the middle shifts the ones after it and has to be entered in
    // the table at the same position.
    TEST (ModulePanels, ChildrenStackInBuildingOrderWithTheirLayout)
    {
        Rig rig;
        Rack rack (rig);
        const char* names[] { "sat", "fet", "opto", "pre", "post" };

        for (int p = 0; p < 5; ++p)
        {
            SCOPED_TRACE (names[p]);
            auto& panel = *rack.all()[(size_t) p];
            const auto& expected = childrenOf (p);
            // ASSERT rather than EXPECT: with a different count the loop below would ask for
            // children that do not exist.
            ASSERT_EQ (panel.getNumChildComponents(), (int) expected.size());

            for (int i = 0; i < (int) expected.size(); ++i)
            {
                SCOPED_TRACE (i);
                auto* c = panel.getChildComponent (i);
                EXPECT_TRUE (isKind (c, expected[(size_t) i].kind));
                EXPECT_EQ (textOf (c), expected[(size_t) i].text);
                EXPECT_EQ (c->getBounds(), expected[(size_t) i].bounds);
                EXPECT_TRUE (c->isVisible());
            }
        }
    }

    TEST (ModulePanels, LayoutFollowsThePanelWidth)
    {
        // On a wider unit the grid columns, the display and the rows re-centre.
        Rig rig;
        FETPanel fet (rig.state(), rig.looks, rig.assets);
        // Both dimensions differ from the usual slot. The extra 60 in width moves the columns, the
        // display and the bypass lamp; the extra 40 in height moves only the bottom lamps among
        // the children checked here.
        fet.setBounds (0, 0, 250, 640);

        // Two equal columns between side margins of 8. At 190 wide this gives (190 - 16) / 2 = 87,
        // the caption width in the table.
        const auto c = (250 - 16) / 2;   // 117
        // An 80 wide knob centred in its column: (117 - 80) / 2 = 18 in whole pixels, plus the
        // margin of 8, gives x = 26. With the 87 wide column it is 3 + 8 = 11, as in the table.
        EXPECT_EQ (fet.getChildComponent (1)->getBounds(), juce::Rectangle<int> ((c - 80) / 2 + 8, 156, 80, 94));
        EXPECT_EQ (fet.getChildComponent (4)->getBounds(), juce::Rectangle<int> (8 + c, 254, c, 12));
        // The bypass lamp keeps its distance from the right edge: 250 - 34 = 216, as 190 - 34 =
        // 156 in the normal slot.
        EXPECT_EQ (fet.getChildComponent (0)->getBounds(), juce::Rectangle<int> (216, 7, 28, 26));
        // The display keeps its size of 170 x 95 and is centred: (250 - 170) / 2 = 40.
        EXPECT_EQ (fet.getChildComponent (20)->getBounds(), juce::Rectangle<int> (40, 44, 170, 95));
        EXPECT_EQ (firstStereoSelector (fet)->getBounds(), juce::Rectangle<int> (c + 8, 392, c, 110));

        // Five ratio buttons share the width left after 32 pixels, rounded down: 218 / 5 = 43. In
        // the 190 wide slot it is 158 / 5 = 31.
        const auto w = (250 - 32) / 5;   // 43
        // Centres the row of five buttons with gaps of 4. The + 4 takes back the gap counted after
        // the last button: (250 - 47 * 5 + 4) / 2 = 9, so the row runs from 9 to 240.
        const auto x0 = (250 - (w + 4) * 5 + 4) / 2;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (fet.getChildComponent (14 + j)->getBounds(),
                       juce::Rectangle<int> (x0 + (w + 4) * j, 514, w, 24));

        // The bottom lamps hang 33 above the lower edge, so 640 gives 607 where 600 gives 567.
        // Their x does not follow the width: 4 and 102 are the same as in the normal slot.
        EXPECT_EQ (fet.getChildComponent (11)->getBounds(), juce::Rectangle<int> (4, 607, 104, 26));
        EXPECT_EQ (fet.getChildComponent (12)->getBounds(), juce::Rectangle<int> (102, 607, 86, 26));
    }

    // Runs over both compressors, since they use the same selector class and differ only in the
    // caption colour. The button order here is also the order of the parameter's values, which the
    // SelectorGroups tests depend on.
    TEST (StereoModeSelector, ButtonsCaptionAndTooltips)
    {
        Rig rig;
        Rack rack (rig);

        struct Button
        {
            const char* text;
            const char* tooltip;
            juce::Rectangle<int> bounds;
        };
        // Bounds are relative to the selector, which is 87 wide. Two 36 wide buttons and a gap of
        // 4 take 76, so the left one starts at (87 - 76) / 2 = 5 and the right one at 5 + 36 + 4 =
        // 45.
        const Button expected[] {
            { "L/R", "Stereo linked: one detector, same gain on left and right", { 5, 18, 36, 24 } },
            { "M/S", "Mid/side unlinked: mid and side compressed separately", { 45, 18, 36, 24 } },
            { "MID", "Compress the mid only; the side passes through", { 5, 46, 36, 24 } },
            { "SIDE", "Compress the side only; the mid passes through", { 45, 46, 36, 24 } },
        };

        // The casts give both entries one type; a braced list of a FETPanel* and an OptoPanel*
        // would have no common type to deduce.
        for (auto* panel : { (DragPanel*) &rack.fet, (DragPanel*) &rack.opto })
        {
            auto* selector = firstStereoSelector (*panel);
            ASSERT_EQ (selector->getNumChildComponents(), 5);

            for (int k = 0; k < 4; ++k)
            {
                auto* b = dynamic_cast<juce::TextButton*> (selector->getChildComponent (k));
                ASSERT_NE (b, nullptr);
                EXPECT_EQ (b->getButtonText(), expected[k].text);
                EXPECT_EQ (b->getTooltip(), expected[k].tooltip);
                EXPECT_EQ (b->getBounds(), expected[k].bounds);
                EXPECT_EQ (&b->getLookAndFeel(), (juce::LookAndFeel*) rig.looks.ratioButton);
                EXPECT_TRUE (b->getClickingTogglesState());
            }

            auto* caption = dynamic_cast<juce::Label*> (selector->getChildComponent (4));
            ASSERT_NE (caption, nullptr);
            EXPECT_EQ (caption->getText(), "STEREO");
            EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (0, 78, 87, 12));
            // Both start as true, so the check below passes only if the caption reports false for
            // itself and for its children.
            bool self = true, children = true;
            caption->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self || children);
            EXPECT_EQ (caption->getFont(), makeRackFont (10.0f, 1.0f, 0.18f));
            EXPECT_EQ (caption->findColour (juce::Label::textColourId), panel == &rack.opto ? darkGrey : amber);
        }
    }

    // At the usual 87 wide the buttons have their full width of 36. This covers the other branch,
    // where the space is too small and the buttons have to shrink to fit.
    TEST (StereoModeSelector, NarrowSelectorShrinksItsButtons)
    {
        Rig rig;
        StereoModeSelector selector (rig.state(), ParamIds::fetStereo, rig.looks.ratioButton, amber);
        selector.setBounds (0, 0, 50, 110);

        // The smaller of half the free width and 36. Here (50 - 4) / 2 = 23 wins; at 87 wide, half
        // would be 41 and the limit of 36 applies.
        const auto w = juce::jmin ((50 - 4) / 2, 36);   // 23
        // At 23 wide the two buttons and the gap fill the 50 pixels exactly, so x0 is 0 and the
        // right column starts at 27. The rows keep their y of 18 and 46 and their height of 24.
        const auto x0 = (50 - (2 * w + 4)) / 2;
        EXPECT_EQ (selector.getChildComponent (0)->getBounds(), juce::Rectangle<int> (x0, 18, w, 24));
        EXPECT_EQ (selector.getChildComponent (3)->getBounds(), juce::Rectangle<int> (x0 + w + 4, 46, w, 24));
        EXPECT_EQ (selector.getChildComponent (4)->getBounds(), juce::Rectangle<int> (0, 78, 50, 12));
    }

    //==============================================================================
    TEST (ModulePanels, AccentColourOfEveryText)
    {
        Rig rig;
        Rack rack (rig);

        for (auto* panel : rack.all())
        {
            // The opto panel is the exception with its dark grey accent; the other four are amber.
            const auto accent = panel == &rack.opto ? darkGrey : amber;
            EXPECT_EQ (panel->getAccentColour(), accent);

            for (auto* c : panel->getChildren())
            {
                if (auto* label = dynamic_cast<juce::Label*> (c))
                {
                    EXPECT_EQ (label->findColour (juce::Label::textColourId), accent) << label->getText();
                }

                if (auto* knob = dynamic_cast<juce::Slider*> (c))
                {
                    EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderOutlineColourId), accent);
                }

                // Lamps without a text, the bypass lamps, are left out: they have no lettering for
                // the accent to colour.
                if (auto* led = dynamic_cast<LedToggleButton*> (c); led != nullptr && led->getButtonText().isNotEmpty())
                {
                    EXPECT_EQ (led->findColour (juce::ToggleButton::textColourId), accent) << led->getButtonText();
                }
            }
        }
    }

    // Captions lie between the controls, so a mouse press on one has to go through to the panel
    // beneath, which handles drags. Font, border and alignment are checked in the same pass,
    // because they are the same for captions of all five panels.
    TEST (ModulePanels, CaptionsAreTransparentToTheMouse)
    {
        Rig rig;
        Rack rack (rig);

        for (auto* panel : rack.all())
            for (auto* c : panel->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (c))
                {
                    bool self = true, children = true;
                    label->getInterceptsMouseClicks (self, children);
                    EXPECT_FALSE (self || children) << label->getText();
                    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
                    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
                    EXPECT_EQ (label->getFont(), makeRackFont (10.0f, 1.0f, 0.18f));
                }
    }

    //==============================================================================
    struct KnobCase
    {
        Panel panel;
        int childIndex;
        const char* parameterId;
        double defaultValue;      // the parameter's default, which a double-click restores
        float sample;             // a value in the parameter's own units
        const char* sampleText;   // the parameter's own text and the knob's suffix
    };

    // The index follows the building order, not the place on screen: in the opto panel index 1 is
    // "Peak Red" in the right column and 3 is "Gain" in the left. Knobs sit at odd indices because
    // each is followed by its caption and the bypass lamp comes first.
    const KnobCase knobCases[] {
        { sat, 1, ParamIds::input, 0.0, 1.5f, "1.5 dB" },
        { sat, 3, ParamIds::drive, 0.0, 3.5f, "3.5" },
        { fet, 1, ParamIds::fetInput, 0.0, 6.0f, "6.0 dB" },
        { fet, 3, ParamIds::fetOutput, 0.0, -2.5f, "-2.5 dB" },
        { fet, 5, ParamIds::fetAttack, 4.0, 5.5f, "5.5" },
        { fet, 7, ParamIds::fetRelease, 4.0, 2.0f, "2.0" },
        { fet, 9, ParamIds::fetScHpf, 20.0, 120.0f, "120 Hz" },
        { opto, 1, ParamIds::optoPeak, 0.0, 40.0f, "40.0" },
        { opto, 3, ParamIds::optoGain, 0.0, 3.0f, "3.0 dB" },
        { opto, 5, ParamIds::scHpf, 20.0, 100.0f, "100 Hz" },
        { pre, 1, ParamIds::width, 0.0, 25.0f, "25.0 %" },
        { pre, 3, ParamIds::preWidthHpf, 20.0, 120.0f, "120 Hz" },
        { post, 1, ParamIds::finalWidth, 0.0, -40.0f, "-40.0 %" },
        { post, 3, ParamIds::postWidthHpf, 20.0, 250.0f, "250 Hz" },
    };

    // Takes each knob through its look, both directions of its parameter binding and the two
    // gestures that restore the default. The steps build on each other: the parameter is put back
    // to the sample before each gesture, so a return to the default is a visible change.
    TEST (ModulePanels, KnobsAreBoundToTheirParameters)
    {
        Rig rig;
        Rack rack (rig);

        for (const auto& k : knobCases)
        {
            SCOPED_TRACE (k.parameterId);
            auto& knob = child<juce::Slider> (*rack.all()[(size_t) k.panel], k.childIndex);
            auto& apvts = rig.state();

            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_EQ (knob.getTextBoxWidth(), 62);
            EXPECT_EQ (knob.getTextBoxHeight(), 18);
            EXPECT_TRUE (knob.isTextBoxEditable());
            EXPECT_EQ (&knob.getLookAndFeel(), (juce::LookAndFeel*) rig.looks.knob);
            EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
            EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), k.defaultValue);

            // From the parameter to the knob, and back.
            testhelpers::setParameter (apvts, k.parameterId, k.sample);
            // A small tolerance, since the value passes through the parameter's float range on its
            // way to the knob's double.
            EXPECT_NEAR (knob.getValue(), k.sample, 1.0e-4);
            EXPECT_EQ (knob.getTextFromValue (knob.getValue()), k.sampleText);

            // The synchronous notification makes the knob's listeners run inside this call, so the
            // parameter can be read on the next line without pumping.
            knob.setValue (k.defaultValue, juce::sendNotificationSync);
            EXPECT_NEAR (testhelpers::rawValue (apvts, k.parameterId), k.defaultValue, 1.0e-4);

            // A double-click, or a click with Alt held, restores the default.
            testhelpers::setParameter (apvts, k.parameterId, k.sample);
            knob.mouseDoubleClick (paneltest::mouseEvent (knob, { 40.0f, 40.0f }, {}, 2));
            EXPECT_NEAR (testhelpers::rawValue (apvts, k.parameterId), k.defaultValue, 1.0e-4);

            // The double-click has just left the default in place. Without setting the sample
            // again, the Alt click below could do nothing and still pass.
            testhelpers::setParameter (apvts, k.parameterId, k.sample);
            const juce::ModifierKeys altClick (juce::ModifierKeys::altModifier
                                               | juce::ModifierKeys::leftButtonModifier);
            knob.mouseDown (paneltest::mouseEvent (knob, { 40.0f, 40.0f }, altClick));
            // The release carries Alt alone, as the left button is no longer down at that point.
            knob.mouseUp (paneltest::mouseEvent (knob, { 40.0f, 40.0f }, juce::ModifierKeys::altModifier));
            EXPECT_NEAR (testhelpers::rawValue (apvts, k.parameterId), k.defaultValue, 1.0e-4);
        }
    }

    TEST (ModulePanels, MonoBelowKnobExplainsItself)
    {
        Rig rig;
        Rack rack (rig);

        for (auto* panel : { &rack.pre, &rack.post })
            EXPECT_EQ (child<juce::Slider> (*panel, 3).getTooltip(),
                       "Sides below this frequency are made mono (fully left = off)");
    }

    //==============================================================================
    struct LampCase
    {
        Panel panel;
        int childIndex;
        const char* parameterId;
        bool invertedLook;   // the bypass lamp is lit while its stage runs
    };

    const LampCase lampCases[] {
        { sat, 0, ParamIds::satBypass, true },           { fet, 0, ParamIds::fetBypass, true },
        { fet, 11, ParamIds::fetScListen, false },       { fet, 12, ParamIds::fetScExt, false },
        { opto, 0, ParamIds::optoBypass, true },         { opto, 7, ParamIds::scListen, false },
        { opto, 8, ParamIds::optoScExt, false },         { pre, 0, ParamIds::preWidthBypass, true },
        { pre, 5, ParamIds::preWidthScListen, false },   { post, 0, ParamIds::postWidthBypass, true },
        { post, 5, ParamIds::postWidthScListen, false },
    };

    // The toggle state equals the parameter for both kinds of lamp; the inversion lies in the look
    // alone. So with a bypass at 1 the button is toggled on but drawn dark, and with 0 it is
    // toggled off and drawn lit.
    TEST (ModulePanels, LampsAreBoundToTheirSwitches)
    {
        Rig rig;
        Rack rack (rig);
        auto& apvts = rig.state();

        for (const auto& l : lampCases)
        {
            SCOPED_TRACE (l.parameterId);
            auto& panel = *rack.all()[(size_t) l.panel];
            auto& lamp = child<LedToggleButton> (panel, l.childIndex);
            const auto* look = l.invertedLook ? rig.looks.ledAmberInverted : rig.looks.ledAmber;
            EXPECT_EQ (&lamp.getLookAndFeel(), (juce::LookAndFeel*) look);

            // Covers both directions and ends on true, so the first click below must bring the
            // parameter to 0 and the second back to 1.
            for (const bool on : { true, false, true })
            {
                testhelpers::setParameter (apvts, l.parameterId, on ? 1.0f : 0.0f);
                EXPECT_EQ (lamp.getToggleState(), on);

                // Index 0 is the bypass lamp, so the panel's own isBypassed() has to follow the
                // same parameter.
                if (l.childIndex == 0)
                {
                    EXPECT_EQ (panel.isBypassed(), on);
                }
            }

            lamp.triggerClick();
            // triggerClick posts a message instead of clicking at once. Read without pumping, the
            // parameter would still have its old value.
            paneltest::pump();
            EXPECT_EQ (testhelpers::rawValue (apvts, l.parameterId), 0.0f);
            lamp.triggerClick();
            paneltest::pump();
            EXPECT_EQ (testhelpers::rawValue (apvts, l.parameterId), 1.0f);
        }
    }

    TEST (ModulePanels, LampTexts)
    {
        Rig rig;
        Rack rack (rig);

        for (auto* panel : rack.all())
        {
            auto& bypass = child<LedToggleButton> (*panel, 0);
            EXPECT_TRUE (bypass.getButtonText().isEmpty());
            EXPECT_EQ (bypass.getTooltip(), "Stage on / bypass");
        }

        for (auto* panel : { (DragPanel*) &rack.fet, (DragPanel*) &rack.opto })
        {
            // The "Ext Key" lamp is child 12 of the FET panel and child 8 of the opto panel.
            auto& extKey = child<LedToggleButton> (*panel, panel == &rack.fet ? 12 : 8);
            EXPECT_EQ (extKey.getTooltip(),
                       "Drive this compressor from the plugin's sidechain input (route a track to it in your DAW)");
        }
    }

    //==============================================================================
    TEST (SelectorGroups, HarmonicsButtonsWriteAndFollowTheCharacter)
    {
        Rig rig;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        auto& even = child<juce::TextButton> (panel, 5);
        auto& odd = child<juce::TextButton> (panel, 6);
        auto& apvts = rig.state();

        EXPECT_TRUE (even.getToggleState());
        EXPECT_FALSE (odd.getToggleState());
        EXPECT_EQ (&even.getLookAndFeel(), (juce::LookAndFeel*) rig.looks.ratioButton);

        odd.triggerClick();
        paneltest::pump();
        // getValue() is the normalised 0 to 1 value. With two choices it is the same number as the
        // index: 0 for "EVEN", 1 for "ODD".
        EXPECT_EQ (apvts.getParameter (ParamIds::satType)->getValue(), 1.0f);
        EXPECT_TRUE (odd.getToggleState());
        EXPECT_FALSE (even.getToggleState());

        even.triggerClick();
        paneltest::pump();
        EXPECT_EQ (apvts.getParameter (ParamIds::satType)->getValue(), 0.0f);

        // A click on the lit button keeps it lit and writes its value again.
        int writes = 0;
        // Counts value changes only. The gesture callback is pure virtual in the listener and
        // needs an override even though this test ignores it.
        struct Counter : juce::AudioProcessorParameter::Listener
        {
            explicit Counter (int& n) : count (n) {}
            void parameterValueChanged (int, float) override { ++count; }
            void parameterGestureChanged (int, bool) override {}
            int& count;
        } counter (writes);

        apvts.getParameter (ParamIds::satType)->addListener (&counter);
        even.triggerClick();
        paneltest::pump();
        // Removed after the pump, so the posted click has been counted, and before the counter
        // goes out of scope, so the parameter keeps no pointer to it.
        apvts.getParameter (ParamIds::satType)->removeListener (&counter);

        EXPECT_EQ (writes, 1);
        EXPECT_TRUE (even.getToggleState());
        EXPECT_FALSE (odd.getToggleState());
        EXPECT_EQ (apvts.getParameter (ParamIds::satType)->getValue(), 0.0f);

        // Host changes reach the buttons.
        testhelpers::setParameter (apvts, ParamIds::satType, 1.0f);
        EXPECT_TRUE (odd.getToggleState());
        EXPECT_FALSE (even.getToggleState());
    }

    // Each click of a selector button is one user action: the host hears one
    // gesture around one value, or a host in touch mode records nothing.
    TEST (SelectorGroups, EveryClickIsOneGestureAroundOneValue)
    {
        // Writes the callbacks down as text in the order they arrive: "[" for a gesture's start,
        // "v" for a value, "]" for its end. One string comparison then checks number and order, so
        // "[vv]" or "v[]" would fail.
        struct GestureSpy : juce::AudioProcessorParameter::Listener
        {
            void parameterValueChanged (int, float) override { events << "v"; }
            void parameterGestureChanged (int, bool starting) override { events << (starting ? "[" : "]"); }
            juce::String events;
        };

        struct Case
        {
            Panel panel;
            const char* parameter;
            int button;   // in the panel, or in its stereo selector
            bool inStereoSelector;
            float written;   // the parameter's own value afterwards
        };

        // The cases share one rig and run in this order, so "EVEN" is clicked while "ODD" is lit.
        // The written value is the button's place in its own group: child 16 is the third ratio
        // button, after 14 and 15, hence 2.
        const Case cases[] {
            { sat, ParamIds::satType, 6, false, 1.0f },      // "ODD"
            { sat, ParamIds::satType, 5, false, 0.0f },      // "EVEN"
            { fet, ParamIds::fetRatio, 16, false, 2.0f },    // "12:1"
            { fet, ParamIds::fetStereo, 2, true, 2.0f },     // "MID"
            { opto, ParamIds::optoStereo, 3, true, 3.0f },   // "SIDE"
        };

        Rig rig;
        Rack rack (rig);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.parameter + juce::String (" ") + juce::String (c.button));
            auto* panel = rack.all()[(size_t) c.panel];
            // The index counts in whichever component holds the button, the panel itself or its
            // stereo selector.
            auto* owner = c.inStereoSelector ? firstStereoSelector (*panel) : panel;
            auto* button = dynamic_cast<juce::TextButton*> (owner->getChildComponent (c.button));
            ASSERT_NE (button, nullptr);

            auto* parameter = rig.state().getParameter (c.parameter);
            GestureSpy spy;
            parameter->addListener (&spy);
            button->triggerClick();
            paneltest::pump();
            // The spy lives for one pass of the loop, so it has to leave the parameter before the
            // pass ends.
            parameter->removeListener (&spy);

            EXPECT_EQ (spy.events, "[v]");
            EXPECT_EQ (testhelpers::rawValue (rig.state(), c.parameter), c.written);
        }
    }

    // Collects the toggle states as one vector, so a comparison sees the whole group: the right
    // button lit and the others dark. The components passed in must be juce::Buttons.
    std::vector<bool> litStates (std::initializer_list<juce::Component*> buttons)
    {
        std::vector<bool> lit;

        for (auto* b : buttons)
            lit.push_back (dynamic_cast<juce::Button*> (b)->getToggleState());

        return lit;
    }

    // The expected pattern of a group with one button lit: onlyLit (2, 5) is false, false, true,
    // false, false. The index must be from 0 to count - 1.
    std::vector<bool> onlyLit (int index, int count)
    {
        std::vector<bool> lit ((size_t) count, false);
        lit[(size_t) index] = true;
        return lit;
    }

    // The ratio buttons are children 14 to 18, after the bypass lamp, five knobs with captions,
    // two lamps and the stereo selector: 1 + 10 + 2 + 1 = 14.
    std::vector<bool> ratioLamps (FETPanel& panel)
    {
        return litStates ({ panel.getChildComponent (14), panel.getChildComponent (15), panel.getChildComponent (16),
                            panel.getChildComponent (17), panel.getChildComponent (18) });
    }

    // The panel must have a stereo selector, so this is for the two compressors. Child 4 of the
    // selector is its caption and is left out.
    std::vector<bool> stereoLamps (DragPanel& panel)
    {
        auto* s = firstStereoSelector (panel);
        return litStates (
            { s->getChildComponent (0), s->getChildComponent (1), s->getChildComponent (2), s->getChildComponent (3) });
    }

    TEST (SelectorGroups, RatioButtonsWriteTheirIndexAndFollowTheParameter)
    {
        Rig rig;
        auto& apvts = rig.state();
        // Set before the panel exists, so the panel has to read the value while it is built; no
        // later change would bring it to the buttons.
        testhelpers::setParameter (apvts, ParamIds::fetRatio, 3.0f);

        // A fresh panel shows the current ratio, not the default.
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        EXPECT_EQ (ratioLamps (panel), onlyLit (3, 5));

        for (int i = 0; i < 5; ++i)
        {
            dynamic_cast<juce::Button*> (panel.getChildComponent (14 + i))->triggerClick();
            paneltest::pump();
            EXPECT_EQ (testhelpers::rawValue (apvts, ParamIds::fetRatio), (float) i);
            EXPECT_EQ (ratioLamps (panel), onlyLit (i, 5));
        }

        // The same parameter changed from outside the panel, in steps that jump both down and up.
        // The lamps must follow without a pump.
        for (const int index : { 4, 0, 2 })
        {
            testhelpers::setParameter (apvts, ParamIds::fetRatio, (float) index);
            EXPECT_EQ (ratioLamps (panel), onlyLit (index, 5));
        }
    }

    // Both compressors use the same selector class, so this guards against one being attached to
    // the other's parameter. The FET buttons go through all their values while the opto buttons
    // must stay on the first.
    TEST (SelectorGroups, StereoButtonsOfEachCompressorFollowOnlyTheirParameter)
    {
        Rig rig;
        Rack rack (rig);
        auto& apvts = rig.state();

        EXPECT_EQ (stereoLamps (rack.fet), onlyLit (0, 4));
        EXPECT_EQ (stereoLamps (rack.opto), onlyLit (0, 4));

        for (int i = 0; i < 4; ++i)
        {
            dynamic_cast<juce::Button*> (firstStereoSelector (rack.fet)->getChildComponent (i))->triggerClick();
            paneltest::pump();
            EXPECT_EQ (testhelpers::rawValue (apvts, ParamIds::fetStereo), (float) i);
            EXPECT_EQ (stereoLamps (rack.fet), onlyLit (i, 4));
        }

        EXPECT_EQ (testhelpers::rawValue (apvts, ParamIds::optoStereo), 0.0f);
        EXPECT_EQ (stereoLamps (rack.opto), onlyLit (0, 4));

        // A state with the opto compressor on the mid lights its "MID" alone.
        RuzaRezeProcessor other;
        testhelpers::setParameter (other.apvts, ParamIds::optoStereo, 2.0f);
        testhelpers::setParameter (other.apvts, ParamIds::fetStereo, 3.0f);
        // A state from a second processor is loaded into the rig's. The FET selector is already on
        // 3 from the loop above, so the opto selector is the one that has to move, from 0 to 2.
        const auto block = testhelpers::saveState (other);
        rig.processor.setStateInformation (block.getData(), (int) block.getSize());
        paneltest::pump();

        EXPECT_EQ (stereoLamps (rack.opto), onlyLit (2, 4));
        EXPECT_EQ (stereoLamps (rack.fet), onlyLit (3, 4));
    }

    // selectedIndexFor turns a parameter value into a button index that is valid for the group,
    // whatever the value is.
    TEST (SelectorGroups, ValuesOutsideTheListLightItsEnds)
    {
        struct Case
        {
            float value;
            int count;
            int index;
        };
        // Values are clamped to the group, so 9 gives 3 among four buttons and 4 among five.
        // Between whole numbers the nearest wins: 1.4 gives 1 and 1.6 gives 2. NaN has a row of
        // its own because converting it to an int is undefined in C++; it has to give 0.
        const Case cases[] {
            { -3.0f, 4, 0 }, { 9.0f, 4, 3 }, { 9.0f, 5, 4 }, { 1.4f, 5, 1 }, { 1.6f, 5, 2 }, { std::nanf (""), 4, 0 },
        };

        for (const auto& c : cases)
            EXPECT_EQ (selectedIndexFor (c.value, c.count), c.index) << c.value;
    }

    //==============================================================================
    TEST (DragPanelHeader, SlotNumberRepaintsOnlyTheHeaderBandOnAChange)
    {
        Rig rig;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);
        auto& repaints = paneltest::recordRepaints (panel);
        // Drops what was recorded while the panel was set up, so the checks below see the effect
        // of one call.
        repaints.clear();

        // A new panel already has slot number 1, so setting 1 is no change and must not repaint.
        panel.setSlotNumber (1);
        EXPECT_TRUE (repaints.nothing());

        panel.setSlotNumber (4);
        EXPECT_EQ (repaints.whole, 0);
        ASSERT_EQ (repaints.areas.size(), 1u);
        // The band ends at y = 42, just above the display, which starts at 44, so a new number
        // does not make the display redraw.
        EXPECT_EQ (repaints.areas[0], juce::Rectangle<int> (0, 0, 190, 42));
        EXPECT_EQ (Access::slotNumber (panel), 4);

        repaints.clear();
        panel.setSlotNumber (4);
        EXPECT_TRUE (repaints.nothing());
    }

    // The header texts a panel paints, as JUCE lays them out.
    std::vector<render::Glyph> expectedHeader (const juce::String& slot, const juce::String& title, juce::Colour accent,
                                               float brightness)
    {
        // Alphas as the colour rounds them: nearest, clamped to 0..255.
        const auto slotAlpha = (juce::uint8) juce::jlimit (0L, 255L, std::lround (brightness * 0.6f * 255.0f));
        // The title is at full brightness and the slot number at 0.6 of it. For a brightness of
        // 0.45 the alphas are 114.75, rounded to 115, and 68.85, rounded to 69. The limits are
        // written as long because std::lround returns long and jlimit takes one type.
        const auto titleAlpha = (juce::uint8) juce::jlimit (0L, 255L, std::lround (brightness * 255.0f));

        auto glyphs = render::expectedText (slot, makeMonoFont (11.0f), accent.withAlpha (slotAlpha),
                                            { 12.0f, 12.0f, 20.0f, 16.0f }, juce::Justification::centredLeft, false,
                                            1.0f, 190, 600);
        const auto titleGlyphs = render::expectedText (title, makeRackFont (12.5f, 1.2f, 0.16f),
                                                       accent.withAlpha (titleAlpha), { 32.0f, 12.0f, 126.0f, 16.0f },
                                                       juce::Justification::centredLeft, false, 1.0f, 190, 600);
        // Slot number first, then the title, in the order the panel draws them. The brightness
        // test reads the first and last recorded glyph as one of each.
        glyphs.insert (glyphs.end(), titleGlyphs.begin(), titleGlyphs.end());
        return glyphs;
    }

    // Calls paint() directly, so the recorder sees the panel's own texts and none of its
    // children's. Slot n goes to the nth panel, which makes slot 3 the opto panel with the dark
    // grey accent.
    TEST (DragPanelHeader, SlotNumberAndTitleInTheAccentColour)
    {
        Rig rig;
        Rack rack (rig);
        const char* titles[] { "SATURATION", "FET COMP", "OPTO COMP", "WIDTH", "WIDTH" };

        for (int slot = 1; slot <= 5; ++slot)
        {
            auto& panel = *rack.all()[(size_t) slot - 1];
            panel.setSlotNumber (slot);

            render::Canvas canvas (190, 600);
            panel.paint (*canvas.g);

            const auto accent = slot == 3 ? darkGrey : amber;
            const auto expected = expectedHeader ("0" + juce::String (slot), titles[slot - 1], accent, 1.0f);
            EXPECT_TRUE (render::sameGlyphs (canvas.recorder->glyphs, expected)) << slot;
        }
    }

    TEST (DragPanelHeader, HeaderIsDrawnOnlyWhenTheRepaintTouchesIt)
    {
        Rig rig;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);

        struct Case
        {
            juce::Rectangle<int> clip;
            bool drawn;
        };
        // The header texts occupy y from 12 up to but not including 28. A clip of height 12 ends
        // just above them and one from 28 starts just below, so neither draws text; row 27 or row
        // 12 alone is enough to draw. The 2 x 2 clip lies inside the title's box, so a small
        // overlap counts too.
        const Case cases[] {
            { { 0, 0, 190, 12 }, false }, { { 0, 28, 190, 500 }, false }, { { 0, 27, 190, 5 }, true },
            { { 0, 0, 190, 13 }, true },  { { 100, 20, 2, 2 }, true },
        };

        for (const auto& c : cases)
        {
            render::Canvas canvas (190, 600);
            canvas.g->reduceClipRegion (c.clip);
            panel.paint (*canvas.g);
            EXPECT_EQ (! canvas.recorder->glyphs.empty(), c.drawn) << c.clip.toString();
        }
    }

    TEST (DragPanelHeader, BrightnessDimsHeaderAndChildrenOncePerChange)
    {
        Rig rig;
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);
        auto& repaints = paneltest::recordRepaints (panel);
        repaints.clear();

        panel.setBrightness (0.45f);
        EXPECT_EQ (repaints.whole, 1);

        // Component alpha is kept as a byte.
        for (auto* c : panel.getChildren())
            EXPECT_NEAR (c->getAlpha(), 0.45f, 0.5f / 255.0f);

        // The same value again touches nothing: a child's own alpha stays.
        panel.getChildComponent (3)->setAlpha (0.9f);
        repaints.clear();
        panel.setBrightness (0.45f);
        EXPECT_TRUE (repaints.nothing());
        EXPECT_NEAR (panel.getChildComponent (3)->getAlpha(), 0.9f, 0.5f / 255.0f);

        panel.setSlotNumber (2);
        render::Canvas canvas (190, 600);
        panel.paint (*canvas.g);
        // The header takes the brightness through its text colours, while the children take it
        // through their component alpha.
        EXPECT_TRUE (render::sameGlyphs (canvas.recorder->glyphs, expectedHeader ("02", "FET COMP", amber, 0.45f)));

        // The two alphas of the header: 0.27 and 0.45 of full.
        EXPECT_EQ (canvas.recorder->glyphs.front().colour.getAlpha(), 69);
        EXPECT_EQ (canvas.recorder->glyphs.back().colour.getAlpha(), 115);

        // Going back to full is a real change again, so it also resets the child that was set to
        // 0.9 by hand.
        panel.setBrightness (1.0f);
        for (auto* c : panel.getChildren())
            EXPECT_FLOAT_EQ (c->getAlpha(), 1.0f);
    }

    //==============================================================================
    TEST (ExtKeyButton, RedWithoutASidechainAndOnlyChangedOnAChange)
    {
        Rig rig;
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        auto& extKey = panel.getExtKeyButton();
        auto& repaints = paneltest::recordRepaints (extKey);
        // The panel starts with this text. Once the button has been red, it returns to the short
        // text below and not to this one.
        const juce::String longTip (
            "Drive this compressor from the plugin's sidechain input (route a track to it in your DAW)");
        const juce::String shortTip ("Drive this compressor from the plugin's sidechain input");
        const juce::String noSidechainTip (
            "No sidechain connected: route a track to Corvane's sidechain input in your DAW. "
            "Until then the compressor keys from its own input.");

        // Present from the start: the first look and tooltip stay.
        repaints.clear();
        panel.updateExtKeyButton (extKey, true);
        EXPECT_TRUE (repaints.nothing());
        EXPECT_EQ (extKey.getTooltip(), longTip);

        panel.updateExtKeyButton (extKey, false);
        EXPECT_EQ (&extKey.getLookAndFeel(), (juce::LookAndFeel*) rig.looks.ledRed);
        EXPECT_EQ (extKey.getTooltip(), noSidechainTip);
        // The number of repaints is left open, because changing the look and changing the tooltip
        // may each cause some.
        EXPECT_GT (repaints.whole, 0);

        repaints.clear();
        panel.updateExtKeyButton (extKey, false);
        EXPECT_TRUE (repaints.nothing());

        panel.updateExtKeyButton (extKey, true);
        EXPECT_EQ (&extKey.getLookAndFeel(), (juce::LookAndFeel*) rig.looks.ledAmber);
        EXPECT_EQ (extKey.getTooltip(), shortTip);
        EXPECT_GT (repaints.whole, 0);

        // The switch itself is never touched.
        testhelpers::setParameter (rig.state(), ParamIds::fetScExt, 1.0f);
        panel.updateExtKeyButton (extKey, false);
        EXPECT_TRUE (extKey.getToggleState());
        EXPECT_EQ (testhelpers::rawValue (rig.state(), ParamIds::fetScExt), 1.0f);
    }

    // The button has no look of its own and gets the red one from its parent, as JUCE components
    // do. The update judges by the look in effect: it takes the button for already red and leaves
    // the tooltip alone, and the call with true is then a change.
    TEST (ExtKeyButton, LookInheritedFromAParentCounts)
    {
        Rig rig;
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        juce::Component holder;
        LedToggleButton loose ("Ext Key");
        holder.addAndMakeVisible (loose);
        holder.setLookAndFeel (rig.looks.ledRed);
        loose.setTooltip ("unchanged");

        panel.updateExtKeyButton (loose, false);
        EXPECT_EQ (loose.getTooltip(), "unchanged");

        panel.updateExtKeyButton (loose, true);
        EXPECT_EQ (loose.getTooltip(), "Drive this compressor from the plugin's sidechain input");
        holder.setLookAndFeel (nullptr);
        loose.setLookAndFeel (nullptr);
    }

    //==============================================================================
    // The lift of a panel as an independent model: 1.03 about the centre, then
    // -1.2 degrees about it (clockwise positive on screen).
    juce::Point<double> lifted (juce::Point<double> p, double w, double h)
    {
        // The y axis points down on screen, so a positive angle in these formulas turns clockwise
        // and -1.2 tilts the panel to the left. The centre stays where it is. In a 190 x 600 panel
        // the point (50, 100) goes to about (44.35, 95.02).
        const double cx = w * 0.5, cy = h * 0.5, a = -1.2 * juce::MathConstants<double>::pi / 180.0;
        const double x = (p.x - cx) * 1.03, y = (p.y - cy) * 1.03;
        return { cx + x * std::cos (a) - y * std::sin (a), cy + x * std::sin (a) + y * std::cos (a) };
    }

    // The whole-pixel box around the lifted content, with one pixel more on each side. After the
    // turn any corner may be the outermost, so all four are mapped. The scale and turn are about
    // the centre of the w x h panel, not of the content, which can be larger when it includes a
    // shadow.
    juce::Rectangle<int> liftedArea (juce::Rectangle<double> content, double w, double h)
    {
        double x0 = 1.0e9, y0 = 1.0e9, x1 = -1.0e9, y1 = -1.0e9;

        for (auto corner :
             { content.getTopLeft(), content.getTopRight(), content.getBottomLeft(), content.getBottomRight() })
        {
            const auto p = lifted (corner, w, h);
            x0 = std::min (x0, p.x);
            y0 = std::min (y0, p.y);
            x1 = std::max (x1, p.x);
            y1 = std::max (y1, p.y);
        }

        const auto left = (int) std::floor (x0), top = (int) std::floor (y0);
        // The + 2 in the size makes up for the pixel that left and top move outwards and adds one
        // on the far side. For the shadow content of a 190 x 600 panel, x runs from about -34.5 to
        // 249.8 and y from -36.7 to 660.9, which gives x -36, y -38, width 287 and height 700.
        return { left - 1, top - 1, (int) std::ceil (x1) - left + 2, (int) std::ceil (y1) - top + 2 };
    }

    // The image pixel that shows panel point p.
    juce::Colour pixelOf (const PanelTestAccess::DragImage& d, juce::Point<double> p, double w, double h)
    {
        // From panel point to lifted point, then relative to the image's area, then into image
        // pixels. With the area at (-36, -38) and scale 2, panel point (50, 100) is at about
        // (80.35, 133.02) in the area and so in pixel (160, 266).
        const auto q = lifted (p, w, h);
        return d.image.getPixelAt ((int) std::floor ((q.x - d.area.getX()) * d.scale),
                                   (int) std::floor ((q.y - d.area.getY()) * d.scale));
    }

    // Allows 2 steps per channel, as the sprites are scaled, turned and blended on their way into
    // the image and may not keep their exact colour.
    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
    }

    // The synthetic assets let a test tell the sprites apart by their colour, so a few pixels show
    // which layer is where.
    TEST (DragImage, CoversTheLiftedPanelAndShadowPlusOnePixel)
    {
        Rig rig (synthetic::makeStore());
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);

        // The shadow reaches 24 beyond the panel at the left and top and 48 at the right and
        // bottom: -24 + 262 = 238 against 190, and -24 + 672 = 648 against 600.
        const auto expectedArea = liftedArea ({ -24.0, -24.0, 262.0, 672.0 }, 190.0, 600.0);

        for (const float s : { 1.0f, 1.5f, 2.0f })
        {
            const auto d = Access::createDragImage (panel, { 50, 100 }, s);
            EXPECT_EQ (d.area, expectedArea) << s;
            EXPECT_FLOAT_EQ (d.scale, s);
            // The area stays in unscaled units for any scale; only the pixel size grows. A width
            // of 287 at 1.5 is 430.5, rounded up to 431 so that the last part column is not cut
            // off.
            EXPECT_EQ (d.image.getWidth(), (int) std::ceil (expectedArea.getWidth() * s));
            EXPECT_EQ (d.image.getHeight(), (int) std::ceil (expectedArea.getHeight() * s));
            EXPECT_TRUE (d.image.hasAlphaChannel());

            // The grab point stays under the mouse.
            const auto g = lifted ({ 50.0, 100.0 }, 190.0, 600.0);
            EXPECT_EQ (d.offset, juce::Point<int> (-(int) std::lround (g.x - expectedArea.getX()),
                                                   -(int) std::lround (g.y - expectedArea.getY())));

            // Shadow alone to the left of the panel, the faceplate inside it,
            // nothing in the corner outside both.
            EXPECT_TRUE (
                near (pixelOf (d, { -12.0, 300.0 }, 190.0, 600.0), synthetic::spriteColour ("sat.shadow.lifted")));
            // (95, 147) is bare faceplate: the display ends at y = 139 and the knobs start at 156.
            EXPECT_TRUE (near (pixelOf (d, { 95.0, 147.0 }, 190.0, 600.0), synthetic::spriteColour ("sat.faceplate")));
            EXPECT_EQ (d.image.getPixelAt (0, 0).getAlpha(), 0);
        }
    }

    TEST (DragImage, WithoutAShadowEntryOnlyThePanel)
    {
        synthetic::Options options;
        // The entry is absent altogether here, unlike the next test, where it exists but its image
        // fails. Without an entry the area shrinks to the lifted panel itself: x -11, y -12, 212 x
        // 624.
        options.omitted.add ("fet.shadow.lifted");
        Rig rig (synthetic::makeStore (options));
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);

        const auto d = Access::createDragImage (panel, { 10, 10 }, 1.0f);
        EXPECT_EQ (d.area, liftedArea ({ 0.0, 0.0, 190.0, 600.0 }, 190.0, 600.0));
        EXPECT_TRUE (near (pixelOf (d, { 95.0, 147.0 }, 190.0, 600.0), synthetic::spriteColour ("fet.faceplate")));
    }

    TEST (DragImage, ShadowThatDoesNotLoadLeavesItsAreaEmpty)
    {
        synthetic::Options options;
        // The entry is there, so its size still counts towards the area, but there is nothing to
        // draw. The shadow's place must stay fully transparent while the panel is drawn as usual.
        options.failing.add ("opto.shadow.lifted");
        Rig rig (synthetic::makeStore (options));
        OptoPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);

        const auto d = Access::createDragImage (panel, { 10, 10 }, 1.0f);
        EXPECT_EQ (d.area, liftedArea ({ -24.0, -24.0, 262.0, 672.0 }, 190.0, 600.0));
        EXPECT_EQ (pixelOf (d, { -12.0, 300.0 }, 190.0, 600.0).getAlpha(), 0);
        EXPECT_TRUE (near (pixelOf (d, { 95.0, 147.0 }, 190.0, 600.0), synthetic::spriteColour ("opto.faceplate")));
    }

    // The panel gets no bounds, so its size is 0 x 0 and the lift is about the origin. The shadow
    // entry alone still gives the image an area, and the image must be valid.
    TEST (DragImage, EmptyPanelGivesTheShadowAlone)
    {
        Rig rig (synthetic::makeStore());
        WidthPanel panel ("PRE_WIDTH_PANEL", rig.state(), rig.looks, ParamIds::width, ParamIds::preWidthHpf,
                          ParamIds::preWidthBypass, ParamIds::preWidthScListen, rig.assets);

        const auto d = Access::createDragImage (panel, {}, 1.0f);
        EXPECT_EQ (d.area, liftedArea ({ -24.0, -24.0, 262.0, 672.0 }, 0.0, 0.0));
        EXPECT_TRUE (d.image.isValid());
        EXPECT_TRUE (near (pixelOf (d, { 100.0, 300.0 }, 0.0, 0.0), synthetic::spriteColour ("width.shadow.lifted")));
    }

    TEST (DragImage, LampsAreDarkOnlyInTheLiftedImage)
    {
        Rig rig (synthetic::makeStore());
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);
        // The bypass lamp has the inverted look, so 0 lights it. Both lamps are lit before the
        // image is made, otherwise dark lamps in it would show nothing.
        testhelpers::setParameter (rig.state(), ParamIds::fetBypass, 0.0f);   // stage on: its lamp lit
        testhelpers::setParameter (rig.state(), ParamIds::fetScListen, 1.0f);

        // Something inside the panel notes what it sees while it is drawn.
        struct Probe : juce::Component
        {
            // Asks from a child's paint(), as a lamp would, whether the rack counts as unplugged,
            // and keeps one answer per paint.
            void paint (juce::Graphics&) override { sawUnplugged.push_back (isRackUnplugged (this)); }
            std::vector<bool> sawUnplugged;
        } probe;
        probe.setBounds (60, 40, 10, 10);
        panel.addAndMakeVisible (probe);

        const auto on = synthetic::spriteColour ("led.amber.on");
        const auto off = synthetic::spriteColour ("led.amber.off");
        // The centres of the two lamps, taken from their buttons' corners: (170, 20) and (18,
        // 580). The listen button is 104 wide, but its lamp sits at its left end.
        const juce::Point<double> bypassLamp (156.0 + 14.0, 7.0 + 13.0), listenLamp (4.0 + 14.0, 567.0 + 13.0);

        const auto d = Access::createDragImage (panel, { 20, 30 }, 1.0f);
        EXPECT_TRUE (near (pixelOf (d, bypassLamp, 190.0, 600.0), off));
        EXPECT_TRUE (near (pixelOf (d, listenLamp, 190.0, 600.0), off));
        EXPECT_EQ (probe.sawUnplugged, std::vector<bool> { true });
        // The mark on the panel must be gone once the image is made, or the panel in the rack
        // would go on drawing its lamps dark.
        EXPECT_FALSE (panel.getProperties().contains (rackUnpluggedId()));

        const auto plain = paneltest::render (panel);
        EXPECT_TRUE (near (plain.getPixelAt (170, 20), on));
        EXPECT_TRUE (near (plain.getPixelAt (18, 580), on));
        // The second paint came from the ordinary render and saw no mark. The outer parentheses
        // are needed because the comma inside the braces would otherwise split the macro's
        // arguments.
        EXPECT_EQ (probe.sawUnplugged, (std::vector<bool> { true, false }));
        panel.removeChildComponent (&probe);
    }

    TEST (DragImage, ScaleOfTheDisplayClampedToOneToFour)
    {
        Rig rig;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        juce::Component holder;
        holder.addAndMakeVisible (panel);

        struct Case
        {
            float transformScale;
            float expected;
        };
        // Below 1 the scale is raised to 1 and above 4 it is cut to 4; between them it follows the
        // transform. The expected values take the display's own scale as 1.
        const Case cases[] { { 1.0f, 1.0f }, { 1.5f, 1.5f }, { 5.0f, 4.0f }, { 0.5f, 1.0f }, { 3.0f, 3.0f } };

        for (const auto& c : cases)
        {
            holder.setTransform (juce::AffineTransform::scale (c.transformScale));
            EXPECT_NEAR (Access::dragImageScale (panel), c.expected, 1.0e-5) << c.transformScale;
        }

        holder.removeChildComponent (&panel);
    }

    //==============================================================================
    struct DragContainer : juce::Component, juce::DragAndDropContainer
    {};

    // Goes through the conditions one at a time: no container, a container but too little
    // movement, then both met. The stored grab point shows how far the panel got, and it stays at
    // (0, 0) until an attempt is made.
    TEST (DragStart, NeedsAContainerAndAMovedPointer)
    {
        Rig rig;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        panel.setBounds (0, 0, 190, 600);
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

        // Without a container above it, nothing changes.
        panel.mouseDown (paneltest::mouseEvent (panel, { 40.0f, 60.0f }, left));
        // The last two arguments are whether the pointer has moved far enough and where it was
        // pressed. This drag has both and fails only for lack of a container.
        panel.mouseDrag (paneltest::mouseEvent (panel, { 60.0f, 90.0f }, left, 1, true, { 40.0f, 60.0f }));
        EXPECT_EQ (panel.getDragStartPosition(), juce::Point<int>());

        DragContainer container;
        container.setBounds (0, 0, 400, 700);
        container.addAndMakeVisible (panel);

        // A pointer that has not moved far enough is no drag yet.
        panel.mouseDrag (paneltest::mouseEvent (panel, { 41.0f, 61.0f }, left, 1, false, { 40.0f, 60.0f }));
        EXPECT_EQ (panel.getDragStartPosition(), juce::Point<int>());

        // JUCE starts no drag for a pointer that is not really held down (and
        // asserts so), so the panel keeps trying, each time from the new grab point.
        const testhelpers::ExpectedAssertions notHeld;
        panel.mouseDrag (paneltest::mouseEvent (panel, { 60.0f, 90.0f }, left, 1, true, { 40.4f, 60.6f }));
        // The press at (40.4, 60.6) is rounded to the nearest pixel, so y becomes 61 and not 60.
        EXPECT_EQ (panel.getDragStartPosition(), juce::Point<int> (40, 61));
        // JUCE refused the drag, so the panel must not believe it is running. The next mouseDrag
        // can then try again with its own press position.
        EXPECT_FALSE (Access::dragStarted (panel));
        EXPECT_EQ (container.getNumCurrentDrags(), 0);

        panel.mouseDrag (paneltest::mouseEvent (panel, { 70.0f, 95.0f }, left, 1, true, { 12.0f, 20.0f }));
        EXPECT_EQ (panel.getDragStartPosition(), juce::Point<int> (12, 20));
        EXPECT_FALSE (panel.getProperties().contains (rackUnpluggedId()));
        container.removeChildComponent (&panel);
    }

    //==============================================================================
    TEST (ModulePanels, RendersBesideTheTestBinary)
    {
        Rig rig;
        Rack rack (rig);
        testhelpers::setParameter (rig.state(), ParamIds::fetBypass, 0.0f);
        testhelpers::setParameter (rig.state(), ParamIds::satBypass, 0.0f);
        rack.opto.updateExtKeyButton (rack.opto.getExtKeyButton(), false);
        rack.fet.updateExtKeyButton (rack.fet.getExtKeyButton(), false);
        // Numbers as in a rearranged rack, with the saturation panel keeping its initial 1.
        rack.pre.setSlotNumber (2);
        rack.fet.setSlotNumber (3);
        rack.post.setSlotNumber (4);
        rack.opto.setSlotNumber (5);

        const char* names[] { "sat", "fet", "opto", "pre-width", "post-width" };

        for (int i = 0; i < 5; ++i)
        {
            const auto image = paneltest::render (*rack.all()[(size_t) i]);
            paneltest::savePng (image, names[i]);
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 190, 600));
        }

        const auto lifted = Access::createDragImage (rack.fet, { 95, 20 }, 2.0f);
        paneltest::savePng (lifted.image, "fet-lifted");
    }
}
