/*
 * Builds an editor on a real processor and drives it by direct calls: timerCallback() is the
 * periodic tick, A::refreshDisplays() a display frame at a time in seconds chosen by the test, and
 * mouse and drag handlers get hand-made events. Input goes in through the processor's parameters,
 * gain-reduction values, sidechain flag and scope rings. Results come back through the test-access
 * classes as component state, or as rendered pixels. One processor serves a whole test while
 * open() puts fresh editors on it. Expected positions, colours and wordings are literals here, so
 * a deliberate design change must be made here too.
 */
#include <gtest/gtest.h>

#include "editor/RuzaRezeEditor.h"
#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"
#include "tests/helpers/EditorTestAccess.h"
#include "tests/helpers/KitTestAccess.h"
#include "tests/helpers/PanelTestAccess.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/ScopeTestAccess.h"
#include "tests/helpers/TestHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <typeinfo>
#include <vector>

// The window headless: layout, bindings, the timer, the display refresh, the
// rack's drag and drop, painting and the about page.

using A = EditorTestAccess;
using testhelpers::rawValue;
using testhelpers::setParameter;
using paneltest::render;
using paneltest::savePng;

namespace
{
    using Order = std::array<int, 5>;

    // Lexicographic rank of a permutation of 0..4, and back; written here
    // independently of the processor's codec.
    int rankOf (const Order& order)
    {
        // The ids not placed yet, in ascending order. An id's position in this list is its digit
        // in the factorial number system.
        std::vector<int> left { 0, 1, 2, 3, 4 };
        // 4!, 3!, 2!, 1! and 0!: the number of ways to arrange the ids that remain after each slot
        // is filled.
        const int weights[] { 24, 6, 2, 1, 1 };
        int rank = 0;

        for (int i = 0; i < 5; ++i)
        {
            const auto at = std::find (left.begin(), left.end(), order[(size_t) i]);
            // For { 0, 3, 1, 4, 2 } the positions are 0, 2, 0, 1, 0, which gives 0*24 + 2*6 + 0*2
            // + 1*1 + 0*1 = 13. The last position is 0 for any permutation, since one id is left
            // by then.
            rank += (int) (at - left.begin()) * weights[i];
            // Erasing keeps later positions relative to the ids still free. The order must hold
            // each of 0 to 4 once: for a missing id, find returns end(), which erase cannot take.
            left.erase (at);
        }

        return rank;
    }

    // The inverse of rankOf, by repeated division. The rank must lie in 0..119: 120 / 24 is 5, one
    // past the last entry of the list of free ids.
    Order orderOfRank (int rank)
    {
        std::vector<int> left { 0, 1, 2, 3, 4 };
        const int weights[] { 24, 6, 2, 1, 1 };
        Order order {};

        for (int i = 0; i < 5; ++i)
        {
            // Rank 63 gives 63 / 24 = 2 (id 2, remainder 15), 15 / 6 = 2 (id 3 of 0, 1, 3, 4,
            // remainder 3), 3 / 2 = 1 (id 1, remainder 1), 1 / 1 = 1 (id 4) and last id 0, so the
            // order is { 2, 3, 1, 4, 0 }.
            const int k = rank / weights[i];
            rank %= weights[i];
            order[(size_t) i] = left[(size_t) k];
            left.erase (left.begin() + k);
        }

        return order;
    }

    // The rack's grid in editor coordinates: panels 190 wide with a gap of 8, hence the step of
    // 198. Slot 4 covers x 860 to 1049, just left of the output column's faceplate at 1058.
    juce::Rectangle<int> slotRect (int slot) { return { 68 + 198 * slot, 68, 190, 600 }; }

    void setRouting (RuzaRezeProcessor& p, float index) { setParameter (p.apvts, ParamIds::routingState, index); }

    // Stores straight into the atomic behind the raw value instead of going through the parameter.
    // Fractions and out-of-range numbers such as 12.5 or 130 therefore reach the editor as they
    // are, and no parameter listener hears of the change.
    void setRawRouting (RuzaRezeProcessor& p, float raw)
    {
        p.apvts.getRawParameterValue (ParamIds::routingState)->store (raw);
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        return paneltest::mouseEvent (c, p.toFloat(), mods, clicks, false, p.toFloat());
    }

    // Notes the changes and gestures of one parameter: "[" a gesture's
    // begin, "v" a value, "]" its end.
    struct ParameterSpy : juce::AudioProcessorParameter::Listener
    {
        // Registration lasts exactly as long as the spy, so the parameter must outlive it.
        // Parameters belong to the processor, so a spy may still exist when the editor is reset.
        explicit ParameterSpy (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~ParameterSpy() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override { events << "v"; }
        // Events are appended in the order they arrive, so one complete gesture around one write
        // reads "[v]", and a write outside a gesture reads "v".
        void parameterGestureChanged (int, bool starting) override { events << (starting ? "[" : "]"); }

        juce::AudioProcessorParameter& parameter;
        juce::String events;
    };

    // The processor is declared before the editor, so it is destroyed after it. The editor holds
    // on to the processor and touches it while closing, so the two members must keep this order.
    struct EditorTest : ::testing::Test
    {
        RuzaRezeProcessor processor;
        std::unique_ptr<RuzaRezeEditor> editor;

        // Replaces any earlier editor, but make_unique builds the new one before the assignment
        // deletes the old. Tests that reopen in a loop call editor.reset() first, so that two
        // editors are never attached to the processor at once. The returned reference is valid
        // until the next reset or open().
        RuzaRezeEditor& open()
        {
            editor = std::make_unique<RuzaRezeEditor> (processor);
            return *editor;
        }

        // Module id of the panel in each slot.
        Order shownOrder()
        {
            Order order {};
            const auto panels = A::panelsByModule (*editor);
            auto& slots = A::slotOrder (*editor);

            // Turns panel pointers into module ids: the position of a slot's panel in the list
            // sorted by module is its id. A pointer that is not in the list would show up as 5,
            // which matches no expected order. open() must have been called before.
            for (int i = 0; i < 5; ++i)
                order[(size_t) i] = (int) (std::find (panels.begin(), panels.end(), slots[i]) - panels.begin());

            return order;
        }

        // Each panel's bounds say which slot it is in.
        void expectPanelsLaidOutAs (const Order& order)
        {
            // Checks by geometry and visibility and not by the editor's own slot table, so a table
            // that is right while the panels sit elsewhere still fails. Panels that are gliding
            // have other bounds; finish the animations before calling this after a drop.
            const auto panels = A::panelsByModule (*editor);

            for (int slot = 0; slot < 5; ++slot)
            {
                auto* panel = panels[(size_t) order[(size_t) slot]];
                EXPECT_EQ (panel->getBounds(), slotRect (slot)) << "slot " << slot;
                EXPECT_EQ (PanelTestAccess::slotNumber (*panel), slot + 1) << "slot " << slot;
                EXPECT_TRUE (panel->isVisible()) << "slot " << slot;
            }
        }

        // Builds what the drag container hands to a drop target: the panel's id string, the panel
        // itself as the source component, and a position in the editor. Module ids index both
        // tables, so the module must be 0 to 4.
        juce::DragAndDropTarget::SourceDetails detailsFor (int module, juce::Point<int> at)
        {
            return { juce::String (modulePanelIds[module]), A::panelsByModule (*editor)[(size_t) module], at };
        }
    };
}

//==============================================================================
TEST_F (EditorTest, IsAFixedWindowWithItsChildrenInStackingOrder)
{
    // The size is part of the contract here: the rectangles and pixel positions used in the other
    // tests assume a 1280 by 760 window that cannot be resized.
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1280);
    EXPECT_EQ (e.getHeight(), 760);
    EXPECT_FALSE (e.isResizable());

    const auto panels = A::panelsByModule (e);
    // Child index 0 is at the back, so this list runs from back to front. The overlay layer comes
    // after the controls because it has to paint over them.
    const juce::Component* expected[] {
        panels[0],
        panels[1],
        panels[2],
        panels[3],
        panels[4],
        &A::oversamplingToggle (e),
        &A::presetSelector (e),
        &A::aboutButton (e),
        &A::mixKnob (e),
        &A::mixCaption (e),
        &A::outputKnob (e),
        &A::outputCaption (e),
        &A::ceilingKnob (e),
        &A::ceilingCaption (e),
        &A::limiterMeter (e),
        &A::volMatchButton (e),
        &A::limiterButton (e),
        &A::fyxToggle (e),
        &A::glueSlider (e),
        &A::glueCaption (e),
        &A::smearSlider (e),
        &A::smearCaption (e),
        &A::pushSlider (e),
        &A::pushCaption (e),
        &A::overlayLayer (e),
    };

    // Above them all, hidden until a tip shows: the window's own tooltip
    // window, which never takes a click.
    ASSERT_EQ (e.getNumChildComponents(), (int) std::size (expected) + 1);

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (e.getChildComponent (i), expected[i]) << "child " << i;
        EXPECT_TRUE (e.getChildComponent (i)->isVisible()) << "child " << i;
    }

    auto& tips = A::tooltipWindow (e);
    EXPECT_EQ (e.getChildComponent ((int) std::size (expected)), &tips);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_TRUE (tips.isAlwaysOnTop());
    // Both start as true, so the false results can only come from the call that fills them in.
    bool self = true, children = true;
    tips.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

// The output column is centred on x = 1135: the knobs (1090 + 45), captions (1058 + 77) and meter
// (1068 + 67) all agree. Each caption starts 4 px under its knob, and the knobs step by 128. The
// strip's three controls repeat every 310 px, with each slider starting where its caption ends
// (302 + 62 = 364).
TEST_F (EditorTest, LaysOutHeaderOutputColumnAndStrip)
{
    auto& e = open();

    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] {
        { &A::aboutButton (e), { 1180, 24, 26, 26 } },      { &A::oversamplingToggle (e), { 998, 13, 158, 46 } },
        { &A::presetSelector (e), { 662, 23, 312, 28 } },   { &A::mixKnob (e), { 1090, 108, 90, 102 } },
        { &A::outputKnob (e), { 1090, 236, 90, 102 } },     { &A::ceilingKnob (e), { 1090, 364, 90, 102 } },
        { &A::mixCaption (e), { 1058, 214, 154, 12 } },     { &A::outputCaption (e), { 1058, 342, 154, 12 } },
        { &A::ceilingCaption (e), { 1058, 470, 154, 12 } }, { &A::limiterMeter (e), { 1068, 494, 134, 74 } },
        { &A::volMatchButton (e), { 1068, 588, 134, 30 } }, { &A::limiterButton (e), { 1068, 626, 134, 30 } },
        { &A::fyxToggle (e), { 74, 697, 200, 46 } },        { &A::glueCaption (e), { 302, 697, 62, 46 } },
        { &A::glueSlider (e), { 364, 700, 220, 40 } },      { &A::smearCaption (e), { 612, 697, 62, 46 } },
        { &A::smearSlider (e), { 674, 700, 220, 40 } },     { &A::pushCaption (e), { 922, 697, 62, 46 } },
        { &A::pushSlider (e), { 984, 700, 220, 40 } },
    };

    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    EXPECT_EQ (A::headerTitleArea (e), juce::Rectangle<int> (74, 16, 290, 42));
    EXPECT_EQ (A::fyxSwitchLook (e).badgeOrigin, juce::Point<int> (-6, 0));
}

// The parameter is set before the editor exists, so the order must be read during construction; no
// timer tick is involved. Indices 0 and 119 are the two ends of the range: { 0, 1, 2, 3, 4 } and {
// 4, 3, 2, 1, 0 }.
TEST_F (EditorTest, RackShowsTheRoutingOrderOfTheParameter)
{
    for (const int index : { 13, 0, 63, 119 })
    {
        SCOPED_TRACE (index);
        setRouting (processor, (float) index);
        open();
        EXPECT_EQ (A::appliedRoutingIndex (*editor), index);
        EXPECT_EQ (shownOrder(), orderOfRank (index));
        expectPanelsLaidOutAs (orderOfRank (index));
        // Closed before the next index is set, so that each pass starts with an editor that has
        // applied nothing yet.
        editor.reset();
    }

    // The default: saturation, pre-width, FET, post-width, opto.
    EXPECT_EQ (orderOfRank (13), (Order { 0, 3, 1, 4, 2 }));
}

//==============================================================================
namespace
{
    // One row for each continuous control. The accessors are function pointers because the rows
    // are built once, before any editor exists, and are applied to the editor of the running test.
    struct KnobCase
    {
        juce::Slider& (*slider) (RuzaRezeEditor&);
        juce::Label& (*caption) (RuzaRezeEditor&);
        const char* id;
        const char* captionText;
        bool rotary;
        const char* suffix;
        double defaultValue;
        float setTo;
        const char* textAtSetValue;
    };

    // The set values lie away from the defaults, so the round trip to the control and back to the
    // default is a visible change in both directions.
    const KnobCase knobCases[] {
        { A::mixKnob, A::mixCaption, ParamIds::mix, "MIX", true, " %", 100.0, 42.5f, "42.5 %" },
        { A::outputKnob, A::outputCaption, ParamIds::output, "OUTPUT", true, " dB", 0.0, -6.3f, "-6.3 dB" },
        { A::ceilingKnob, A::ceilingCaption, ParamIds::limitCeil, "CEILING", true, " dB", 0.0, -1.5f, "-1.5 dB" },
        { A::glueSlider, A::glueCaption, ParamIds::fyxGlue, "GLUE", false, " %", 0.0, 35.0f, "35.0 %" },
        { A::smearSlider, A::smearCaption, ParamIds::fyxSmear, "SMEAR", false, " %", 0.0, 12.0f, "12.0 %" },
        { A::pushSlider, A::pushCaption, ParamIds::fyxPush, "PUSH", false, " %", 0.0, 60.0f, "60.0 %" },
    };
}

// Walks the table once: the look and text box that go with the control's kind, then the caption,
// then the binding in both directions. The rotary knobs and the strip's sliders use different
// looks, box places and caption sizes, hence the two branches.
TEST_F (EditorTest, KnobsAndSlidersAreSetUpAndBound)
{
    // The ceiling knob takes the mouse only while the limiter is on.
    setParameter (processor.apvts, ParamIds::limitOn, 1.0f);
    auto& e = open();
    const juce::Colour amber (0xffffc800);

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.id);
        auto& slider = c.slider (e);
        auto& caption = c.caption (e);

        if (c.rotary)
        {
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (&slider.getLookAndFeel(), A::knobLook (e));
            EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderOutlineColourId), amber);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_EQ (slider.getTextBoxWidth(), 62);
            EXPECT_EQ (slider.getTextBoxHeight(), 18);
            EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
            EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 10.0f);
        }
        else
        {
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
            EXPECT_EQ (&slider.getLookAndFeel(), A::fyxSliderLook (e));
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
            EXPECT_EQ (slider.getTextBoxWidth(), 60);
            EXPECT_EQ (slider.getTextBoxHeight(), 20);
            EXPECT_EQ (caption.getJustificationType(), juce::Justification::centredLeft);
            EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 11.5f);
        }

        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextValueSuffix(), juce::String (c.suffix));
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), c.defaultValue);

        EXPECT_EQ (caption.getText(), juce::String (c.captionText));
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), amber);
        EXPECT_EQ (caption.getBorderSize(), juce::BorderSize<int> (0));
        // Preset to true so that a caption which still takes clicks is noticed. The captions must
        // let the mouse through to what lies under them.
        bool self = true, children = true;
        caption.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);

        // Parameter to control and back.
        setParameter (processor.apvts, c.id, c.setTo);
        // Read right after the parameter is set, with no timer tick between: the value has to
        // arrive through the attachment. The tolerance covers the trip through a normalised float.
        EXPECT_NEAR (slider.getValue(), c.setTo, 1.0e-4);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (c.textAtSetValue));

        // A double-click, or a click with Alt held, returns it to its default.
        const auto centre = slider.getLocalBounds().getCentre();
        // Calls the slider's own handler, so this covers the return value set on the slider and
        // also the attachment that carries the new value back to the parameter.
        slider.mouseDoubleClick (mouseAt (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_NEAR (rawValue (processor.apvts, c.id), c.defaultValue, 1.0e-4);

        // The double-click has already put the parameter at its default. Without moving it away
        // again, the Alt-click check below would pass even if the click did nothing.
        setParameter (processor.apvts, c.id, c.setTo);
        const juce::ModifierKeys altClick (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        slider.mouseDown (mouseAt (slider, centre, altClick));
        slider.mouseUp (mouseAt (slider, centre, altClick));
        EXPECT_NEAR (rawValue (processor.apvts, c.id), c.defaultValue, 1.0e-4);
    }
}

// A tip is the window's own, laid out in the window: beside the pointer, and
// near an edge or a corner moved in until it is whole.
TEST_F (EditorTest, TipsStayWholeInsideTheWindow)
{
    auto& e = open();
    auto& tips = A::tooltipWindow (e);
    ASSERT_EQ (tips.getParentComponent(), &e);

    // Long enough to need real room in the window, so that a tip near an edge has to be moved.
    const juce::String longTip ("Drive this compressor from the plugin's sidechain input (route a track to it in "
                                "your DAW)");
    // The four corners, the middle of the window, and the centres of the oversampling toggle (998
    // + 79, 13 + 23) and of the FYX toggle (74 + 100, 697 + 23).
    const juce::Point<int> pointers[] { { 2, 2 },     { 1278, 2 },  { 2, 758 },  { 1278, 758 },
                                        { 640, 380 }, { 1077, 36 }, { 174, 720 } };

    for (const auto& p : pointers)
    {
        SCOPED_TRACE (p.toString());
        // displayTip() expects a screen position, so the editor point is converted first.
        tips.displayTip (e.localPointToGlobal (p), longTip);
        ASSERT_TRUE (tips.isVisible());

        const auto area = tips.getBounds();
        EXPECT_TRUE (e.getLocalBounds().contains (area)) << area.toString();
        // A lower bound on the width, so that an empty or collapsed tip, which would fit anywhere,
        // does not pass.
        EXPECT_GT (area.getWidth(), 200);
        // The last child is the one in front: a shown tip must still lie above the overlay layer
        // and the controls.
        EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), &tips);
        // Hidden again so that the next position starts from a closed tip, and isVisible() proves
        // something each time.
        tips.hideTip();
    }
}

// The two switches and the about key carry no button text, since their looks draw the faces; the
// two lit buttons do have one, and their component name must equal it.
TEST_F (EditorTest, ButtonsAreSetUpAndBound)
{
    auto& e = open();

    EXPECT_EQ (&A::oversamplingToggle (e).getLookAndFeel(), A::oversamplingLook (e));
    EXPECT_EQ (A::oversamplingToggle (e).getTooltip(),
               "Oversampling 2x / 4x. Same in playback and export; latency never changes");
    EXPECT_TRUE (A::oversamplingToggle (e).getButtonText().isEmpty());
    EXPECT_EQ (&A::fyxToggle (e).getLookAndFeel(), &A::fyxSwitchLook (e));
    EXPECT_EQ (A::fyxToggle (e).getTooltip(), "FYX! character stage on / off");
    EXPECT_TRUE (A::fyxToggle (e).getButtonText().isEmpty());
    EXPECT_EQ (&A::aboutButton (e).getLookAndFeel(), A::headerKeyLook (e));
    EXPECT_TRUE (A::aboutButton (e).getButtonText().isEmpty());
    EXPECT_TRUE (A::aboutButton (e).getTooltip().isEmpty());

    for (auto* b : { &A::volMatchButton (e), &A::limiterButton (e) })
    {
        EXPECT_EQ (&b->getLookAndFeel(), A::litButtonLook (e));
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_EQ (b->getName(), b->getButtonText());
    }

    EXPECT_EQ (A::volMatchButton (e).getButtonText(), "Vol Match");
    EXPECT_EQ (A::limiterButton (e).getButtonText(), "Limiter");

    const std::pair<juce::Button*, const char*> bindings[] {
        { &A::oversamplingToggle (e), ParamIds::osRender },
        { &A::volMatchButton (e), ParamIds::volMatch },
        { &A::limiterButton (e), ParamIds::limitOn },
        { &A::fyxToggle (e), ParamIds::fyxOn },
    };

    for (const auto& [button, id] : bindings)
    {
        SCOPED_TRACE (id);
        // The start state is read and not assumed, so the test doesn't depend on which of the four
        // parameters are on by default.
        const bool before = rawValue (processor.apvts, id) > 0.5f;
        EXPECT_EQ (button->getToggleState(), before);

        // A click toggles the button and, through it, the parameter.
        button->setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (rawValue (processor.apvts, id) > 0.5f, ! before);

        // Tests the other direction, parameter to button, and at the same time leaves the
        // parameter as it was found.
        setParameter (processor.apvts, id, before ? 1.0f : 0.0f);
        EXPECT_EQ (button->getToggleState(), before);
    }
}

// The panels borrow looks that the editor owns. Comparing addresses shows that they got the
// editor's own instances and not copies of them.
TEST_F (EditorTest, HandsTheLookSetToThePanels)
{
    auto& e = open();
    const auto& looks = A::panelLooks (e);
    EXPECT_EQ (looks.knob, A::knobLook (e));
    EXPECT_EQ (looks.ledAmber, A::ledAmberLook (e));
    EXPECT_EQ (looks.ledRed, A::ledRedLook (e));
    EXPECT_NE (looks.ledAmberInverted, nullptr);
    // Cast to void* so that plain addresses are compared, whatever the two look classes are. The
    // inverted look has to be a separate object, because the plain one is shared with other
    // buttons.
    EXPECT_NE ((void*) looks.ledAmberInverted, (void*) looks.ledAmber);
    EXPECT_NE (looks.ratioButton, nullptr);
}

//==============================================================================
namespace
{
    // A component keeps its alpha as one byte.
    constexpr float alphaStep = 0.5f / 255.0f;

    // The three switches that decide how the output column and the strip look.
    struct LookState
    {
        bool volMatch, limiter, fyx;
    };

    void expectLooks (RuzaRezeEditor& e, LookState s)
    {
        // Vol Match takes over the output level, so the output knob is both dimmed and disabled
        // while it is on.
        EXPECT_EQ (A::outputKnob (e).isEnabled(), ! s.volMatch);
        // An alpha of 0.4 is 102 / 255 exactly, but 0.35 is stored as 89 / 255, about 0.349. The
        // error of 0.001 is within the half step of about 0.002 that is allowed.
        EXPECT_NEAR (A::outputKnob (e).getAlpha(), s.volMatch ? 0.4f : 1.0f, alphaStep);

        EXPECT_EQ (A::ceilingKnob (e).isEnabled(), s.limiter);
        EXPECT_NEAR (A::ceilingKnob (e).getAlpha(), s.limiter ? 1.0f : 0.35f, alphaStep);
        // The limiter meter is dimmed with the ceiling knob, but only its alpha is checked, as it
        // takes no input to disable.
        EXPECT_NEAR (A::limiterMeter (e).getAlpha(), s.limiter ? 1.0f : 0.35f, alphaStep);

        // The casts give the braced list a single element type, without which the range-for cannot
        // deduce it.
        for (juce::Component* c : { (juce::Component*) &A::glueSlider (e), (juce::Component*) &A::smearSlider (e),
                                    (juce::Component*) &A::pushSlider (e), (juce::Component*) &A::glueCaption (e),
                                    (juce::Component*) &A::smearCaption (e), (juce::Component*) &A::pushCaption (e) })
        {
            EXPECT_NEAR (c->getAlpha(), s.fyx ? 1.0f : 0.4f, alphaStep);
            // Unlike the output and ceiling knobs, the strip's sliders stay usable while FYX is
            // off: they are only faded, so the amounts can be set up before the stage is switched
            // on.
            EXPECT_TRUE (c->isEnabled());
        }
    }

    // From row to row Vol Match flips each time, and FYX goes off and comes back, so running the
    // rows in order on one editor shows changes and not just states.
    const LookState lookCases[] {
        { false, false, true },
        { true, false, false },
        { false, true, false },
        { true, true, true },
    };
}

// No timerCallback() here: the looks must be right as soon as the window is built, or it would
// open with a wrong first picture.
TEST_F (EditorTest, InitialLooksFollowTheParameters)
{
    for (const auto& s : lookCases)
    {
        SCOPED_TRACE (::testing::Message() << s.volMatch << s.limiter << s.fyx);
        setParameter (processor.apvts, ParamIds::volMatch, s.volMatch ? 1.0f : 0.0f);
        setParameter (processor.apvts, ParamIds::limitOn, s.limiter ? 1.0f : 0.0f);
        setParameter (processor.apvts, ParamIds::fyxOn, s.fyx ? 1.0f : 0.0f);
        expectLooks (open(), s);
        editor.reset();
    }
}

// Keeps one editor open through all rows, so each state must replace the one before it, including
// the removal of a dimming that no longer applies.
TEST_F (EditorTest, TimerFollowsTheLookParameters)
{
    auto& e = open();
    // The defaults, before any tick: Vol Match and limiter off, FYX on.
    expectLooks (e, { false, false, true });

    for (const auto& s : lookCases)
    {
        SCOPED_TRACE (::testing::Message() << s.volMatch << s.limiter << s.fyx);
        setParameter (processor.apvts, ParamIds::volMatch, s.volMatch ? 1.0f : 0.0f);
        setParameter (processor.apvts, ParamIds::limitOn, s.limiter ? 1.0f : 0.0f);
        setParameter (processor.apvts, ParamIds::fyxOn, s.fyx ? 1.0f : 0.0f);
        e.timerCallback();
        expectLooks (e, s);
    }
}

// Checks the needles' targets, which the timer sets at once. The positions that are drawn move
// only in refreshDisplays(), so no frames are needed here.
TEST_F (EditorTest, TimerSetsTheMeterTargetsFromTheGainReduction)
{
    auto& e = open();

    // dB of reduction and the needle angle of the meter's printed scale;
    // reduction never shows above 0 dB.
    const std::pair<float, double> cases[] {
        { 0.0f, 23.0 },    { -3.0f, 0.0 },    { -5.0f, -11.0 }, { -10.0f, -30.0 },
        { -20.0f, -45.0 }, { -40.0f, -45.0 }, { 6.0f, 23.0 },   { -8.5f, -25.0 },
    };

    auto& fet = KitTestAccess::needle (A::fetPanel (e).getVuMeter());
    auto& opto = KitTestAccess::needle (A::optoPanel (e).getVuMeter());
    auto& limiter = KitTestAccess::needle (A::limiterMeter (e));

    // Each pair is tried on the FET meter with the other two held at known values, then on the
    // others with FET held. A meter wired to the wrong gain-reduction value would show a held
    // angle, such as -30 or -45, in place of its own.
    for (const auto& [db, angle] : cases)
    {
        SCOPED_TRACE (db);
        processor.fetGainReductionDb = db;
        processor.optoGainReductionDb = -3.0f;
        processor.limiterGainReductionDb = -10.0f;
        e.timerCallback();
        // The scale is not one straight line: between -5 dB (-11 degrees) and -10 dB (-30) a line
        // would give -24.3 at -8.5 dB, while the table asks for -25. Values above 0 dB stay at 23,
        // and values under -20 dB stay at -45.
        EXPECT_NEAR (fet.target, angle, 1.0e-4);
        EXPECT_NEAR (opto.target, 0.0, 1.0e-4);
        EXPECT_NEAR (limiter.target, -30.0, 1.0e-4);

        processor.fetGainReductionDb = -20.0f;
        processor.optoGainReductionDb = db;
        processor.limiterGainReductionDb = db;
        e.timerCallback();
        EXPECT_NEAR (fet.target, -45.0, 1.0e-4);
        EXPECT_NEAR (opto.target, angle, 1.0e-4);
        EXPECT_NEAR (limiter.target, angle, 1.0e-4);
    }
}

// The order of the ids here is the module numbering 0 to 4, so that one index picks the bypass
// parameter and its panel.
TEST_F (EditorTest, TimerDimsBypassedPanels)
{
    auto& e = open();
    const char* bypassIds[] { ParamIds::satBypass, ParamIds::fetBypass, ParamIds::optoBypass, ParamIds::preWidthBypass,
                              ParamIds::postWidthBypass };
    const auto panels = A::panelsByModule (e);

    for (int module = 0; module < 5; ++module)
    {
        SCOPED_TRACE (bypassIds[module]);

        // On, off and on again, so that both dimming and its removal are seen on the same panel.
        for (const bool bypassed : { true, false, true })
        {
            setParameter (processor.apvts, bypassIds[module], bypassed ? 1.0f : 0.0f);
            e.timerCallback();

            // The alpha sits on the panel's children and not on the panel, so every child is
            // checked. 0.45 is stored as 115 / 255, about 0.451.
            for (auto* child : panels[(size_t) module]->getChildren())
                EXPECT_NEAR (child->getAlpha(), bypassed ? 0.45f : 1.0f, alphaStep);
        }
    }
}

// The lamps change their look and not their toggle state: amber when the host feeds a sidechain,
// red when it does not.
TEST_F (EditorTest, ExtKeyButtonsFollowTheSidechain)
{
    auto& e = open();
    auto& fetKey = A::fetPanel (e).getExtKeyButton();
    auto& optoKey = A::optoPanel (e).getExtKeyButton();

    // The repeated false checks that a tick without a change leaves the look alone.
    for (const bool present : { false, true, false, false, true })
    {
        processor.sidechainPresent = present;
        e.timerCallback();
        auto* wanted = present ? A::ledAmberLook (e) : A::ledRedLook (e);
        EXPECT_EQ (&fetKey.getLookAndFeel(), wanted) << present;
        EXPECT_EQ (&optoKey.getLookAndFeel(), wanted) << present;
    }
}

// The selector is filled by the timer, not by the constructor: before the first tick the shown
// index is -1. The trailing "*" marks parameters that have been moved away from the chosen preset.
TEST_F (EditorTest, TimerShowsTheCurrentPresetAndItsMark)
{
    auto& e = open();
    auto& selector = A::presetSelector (e);
    EXPECT_EQ (PanelTestAccess::shownPresetIndex (selector), -1);

    e.timerCallback();
    EXPECT_EQ (PanelTestAccess::shownPresetIndex (selector), 0);
    EXPECT_FALSE (selector.getDisplayText().endsWith ("*"));

    // A preset set from outside, then a change away from it.
    processor.setCurrentPreset (4);
    e.timerCallback();
    EXPECT_EQ (PanelTestAccess::shownPresetIndex (selector), 4);
    EXPECT_FALSE (selector.getDisplayText().endsWith ("*"));

    // One parameter is enough to set the mark. The preset index itself stays where it was.
    setParameter (processor.apvts, ParamIds::mix, 12.0f);
    e.timerCallback();
    EXPECT_TRUE (selector.getDisplayText().endsWith ("*"));
}

// An outside change lays the panels out at once, without the glide that follows a drop, so the
// bounds can be checked right after the tick.
TEST_F (EditorTest, TimerReLaysTheRackAfterAnOutsideRoutingChange)
{
    auto& e = open();

    // Raw value, index applied: nearest with ties to even, clamped.
    const std::pair<float, int> cases[] {
        { 63.0f, 63 }, { 12.5f, 12 }, { 13.5f, 14 }, { 130.0f, 119 }, { -3.0f, 0 }, { 7.4f, 7 }, { 119.0f, 119 },
    };

    // No two neighbouring rows give the same index, and the first differs from the default 13, so
    // every pass must cause a new layout. The ties show the rule: 12.5 goes down to 12 and 13.5 up
    // to 14, both even.
    for (const auto& [raw, index] : cases)
    {
        SCOPED_TRACE (raw);
        setRawRouting (processor, raw);
        e.timerCallback();
        EXPECT_EQ (A::appliedRoutingIndex (e), index);
        EXPECT_EQ (shownOrder(), orderOfRank (index));
        expectPanelsLaidOutAs (orderOfRank (index));
    }
}

// The comparison is made on the rounded index and not on the raw value: 13.2 rounds to the 13 that
// is already applied, so the timer must not touch the panels. Otherwise small raw changes could
// break off a drag or a glide.
TEST_F (EditorTest, AnUnchangedRoutingIndexCausesNoRelayout)
{
    auto& e = open();
    auto* panel = A::slotOrder (e)[2];

    // Moved by hand: a relayout would put it back.
    panel->setBounds (1, 2, 190, 600);
    setRawRouting (processor, 13.2f);
    e.timerCallback();
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1, 2, 190, 600));
}

//==============================================================================
TEST_F (EditorTest, FirstFrameTicksEverythingWithoutMoving)
{
    // The frame handler turns frame time into expected samples, so it needs a rate to be known
    // even for a first frame.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    auto& e = open();
    auto& needle = KitTestAccess::needle (A::fetPanel (e).getVuMeter());
    processor.fetGainReductionDb = -20.0f;
    e.timerCallback();
    const double before = needle.position;

    // The first frame has no earlier time to subtract, so its elapsed time is zero, whatever the
    // clock reads. A clock starting at 100 would otherwise look like a frame of 100 seconds.
    A::refreshDisplays (e, 100.0);
    // A count of 0 means that the meters ticked in this very frame; the tests below use it in the
    // same way.
    EXPECT_EQ (A::framesSinceMeterTick (e), 0);
    EXPECT_TRUE (A::scopeTickDue (e));
    EXPECT_EQ (A::framePeriod (e), 0.0);
    // The target is already -45 at this point, so an unchanged position shows that the needle was
    // stepped by zero time and not that it had nowhere to go.
    EXPECT_EQ (needle.position, before);

    // The readers only noted the ring position: nothing was expected.
    EXPECT_EQ (ScopeTestAccess::state (A::preWidthPanel (e).getImager()).reader.pendingSamples, 0.0);
    EXPECT_TRUE (ScopeTestAccess::state (A::saturationPanel (e).getWaveScope()).reader.primed);
}

// Counts frames between ticks once the estimate of the frame period has settled. Meters aim at
// 1/64 s and scopes at 1/30 s, both rounded to whole frames so that the motion stays even.
TEST_F (EditorTest, MeterAndScopeTicksAtDisplayRates)
{
    struct Case
    {
        double hz;
        int meterEvery;
        int scopeEvery;   // in frames
    };

    // In these rows the meter takes the whole number of frames nearest to 1/64 s, at least one,
    // and the scope the smallest multiple of that which lasts 1/30 s or longer. At 144 Hz, 1/64 s
    // is 2.25 frames, so 2; four frames last 27.8 ms, too short, so the scope gets 6, or 41.7 ms.
    const Case cases[] {
        { 30.0, 1, 1 },  { 50.0, 1, 2 },  { 60.0, 1, 2 },  { 75.0, 1, 3 },  { 90.0, 1, 3 },
        { 100.0, 2, 4 }, { 120.0, 2, 4 }, { 144.0, 2, 6 }, { 240.0, 4, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        auto& e = open();
        double t = 10.0;

        // Settle the estimate.
        for (int i = 0; i < 200; ++i, t += 1.0 / c.hz)
            A::refreshDisplays (e, t);

        EXPECT_NEAR (A::framePeriod (e), 1.0 / c.hz, 1.0e-9);

        std::vector<int> meterFrames, scopeFrames;

        // 48 frames are a multiple of every scope interval in the table, and give at least six
        // scope ticks for the longest one, 8. t runs on from the loop above, so there is no jump
        // in time.
        for (int i = 0; i < 48; ++i, t += 1.0 / c.hz)
        {
            A::refreshDisplays (e, t);

            if (A::framesSinceMeterTick (e) == 0)
                meterFrames.push_back (i);

            if (A::scopeTickDue (e))
                scopeFrames.push_back (i);
        }

        // With fewer than two ticks the loops below would compare nothing and pass.
        ASSERT_GE (meterFrames.size(), 2u);
        ASSERT_GE (scopeFrames.size(), 2u);

        for (size_t k = 1; k < meterFrames.size(); ++k)
            EXPECT_EQ (meterFrames[k] - meterFrames[k - 1], c.meterEvery);

        for (size_t k = 1; k < scopeFrames.size(); ++k)
            EXPECT_EQ (scopeFrames[k] - scopeFrames[k - 1], c.scopeEvery);

        editor.reset();
    }
}

TEST_F (EditorTest, FramePeriodEstimateIgnoresStallsAndLimitsLongFrames)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    auto& e = open();
    double t = 5.0;
    const double period = 1.0 / 60.0;

    for (int i = 0; i < 300; ++i, t += period)
        A::refreshDisplays (e, t);

    // The loop adds one period after its last call. Taking it back makes t the time of the last
    // frame shown, so the steps below are measured from there.
    t -= period;
    const double settled = A::framePeriod (e);
    ASSERT_NEAR (settled, period, 1.0e-9);

    // A stall of 0.2 s leaves the estimate, but the meters integrate it.
    auto& needle = KitTestAccess::needle (A::fetPanel (e).getVuMeter());
    // The scope's reader is handed samples by elapsed time, so its pending count shows whether a
    // long frame was passed on in full or cut short.
    const double pendingBefore = ScopeTestAccess::state (A::preWidthPanel (e).getImager()).reader.pendingSamples;
    processor.fetGainReductionDb = -20.0f;
    e.timerCallback();
    const double positionBefore = needle.position;
    t += 0.2;
    A::refreshDisplays (e, t);
    // Compared exactly: a stall must be left out of the estimate, not just given little weight.
    // One long hitch would otherwise upset the tick intervals that are derived from it.
    EXPECT_EQ (A::framePeriod (e), settled);
    // The needle does get the whole 0.2 s, falling towards -45, so after a hitch it is where it
    // would have been without one.
    EXPECT_LT (needle.position, positionBefore - 1.0);
    EXPECT_NEAR (ScopeTestAccess::state (A::preWidthPanel (e).getImager()).reader.pendingSamples - pendingBefore,
                 48000.0 * 0.2, 1.0);

    // Three periods count as two: the estimate grows by 5 %.
    t += 3.0 * settled;
    A::refreshDisplays (e, t);
    // The frame is limited to two periods and enters with a weight of 0.05: p + 0.05 * (2p - p) =
    // 1.05p. Unlimited, three periods would have given 1.10p.
    EXPECT_NEAR (A::framePeriod (e), settled * 1.05, 1.0e-12);

    // A step back in time changes nothing.
    const double now = A::framePeriod (e);
    // The elapsed time is negative here; it must not reach the estimate.
    A::refreshDisplays (e, t - 0.01);
    EXPECT_EQ (A::framePeriod (e), now);
}

TEST_F (EditorTest, ExpectedSampleCountFromRateAndFrameTime)
{
    // Host rate, frame time, samples handed to each ring reader.
    struct Case
    {
        double rate;
        double dt;
        double expected;
    };

    // The frame times are powers of two, so 1.0 + dt and the difference taken from it are exact,
    // and truncation can't lose a sample by rounding. 44100 * 0.03125 is 1378.125, cut to 1378;
    // 1.0e7 * 0.25 is 2500000, held at 1000000.
    const Case cases[] {
        { 48000.0, 0.015625, 750.0 },
        { 44100.0, 0.03125, 1378.0 },   // truncated
        { 0.0, 0.015625, 0.0 },         // unknown rate: count-only mode adds nothing
        { 1.0e7, 0.25, 1000000.0 },     // capped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        processor.setRateAndBufferSizeDetails (c.rate, 512);
        auto& e = open();
        // The first frame only sets the reference time; the second, dt later, hands the samples to
        // the readers.
        A::refreshDisplays (e, 1.0);
        A::refreshDisplays (e, 1.0 + c.dt);

        EXPECT_NEAR (ScopeTestAccess::state (A::preWidthPanel (e).getImager()).reader.pendingSamples, c.expected,
                     1.0e-6);
        EXPECT_NEAR (ScopeTestAccess::state (A::postWidthPanel (e).getImager()).reader.pendingSamples, c.expected,
                     1.0e-6);
        EXPECT_NEAR (ScopeTestAccess::state (A::saturationPanel (e).getWaveScope()).reader.pendingSamples, c.expected,
                     1.0e-6);
        editor.reset();
    }
}

// Goes the whole way from the processor's rings through one display frame to the samples held by
// each scope.
TEST_F (EditorTest, ScopesAreFedFromTheProcessorRings)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    auto& e = open();
    // This frame must come before the writing: a reader's first look only notes the ring position,
    // and samples written earlier would be taken as already seen.
    A::refreshDisplays (e, 1.0);

    // One block of 64 samples into each ring.
    int idx = 0;

    for (int i = 0; i < 64; ++i)
    {
        const float v = 0.5f * std::sin (0.3f * (float) i);
        ScopeRingWriter::store (processor.waveformRing.samples, idx, v);
        ScopeRingWriter::store (processor.preWidthRing.left, idx, v);
        ScopeRingWriter::store (processor.preWidthRing.right, idx, -v);
        ScopeRingWriter::store (processor.postWidthRing.left, idx, 0.25f);
        ScopeRingWriter::store (processor.postWidthRing.right, idx, 0.75f);
        // The mask wraps the index at the ring's end, so the next block continues at the front.
        idx = (idx + 1) & scopeRingMask;
    }

    // Published once after the whole block is stored. The readers go by the published index, so
    // they must not see it before the samples are there.
    ScopeRingWriter::publish (processor.waveformRing, idx);
    ScopeRingWriter::publish (processor.preWidthRing, idx);
    ScopeRingWriter::publish (processor.postWidthRing, idx);

    // The frame comes exactly one block later, 64 samples at 48 kHz, so that the expected count
    // agrees with what was written.
    A::refreshDisplays (e, 1.0 + 64.0 / 48000.0);

    auto& wave = ScopeTestAccess::state (A::saturationPanel (e).getWaveScope());
    auto& pre = ScopeTestAccess::state (A::preWidthPanel (e).getImager());
    auto& post = ScopeTestAccess::state (A::postWidthPanel (e).getImager());

    EXPECT_EQ (wave.reader.lastWriteIndex, 64);
    EXPECT_EQ (pre.reader.lastWriteIndex, 64);
    EXPECT_EQ (post.reader.lastWriteIndex, 64);
    // One publish, one generation, however many samples it covered.
    EXPECT_EQ (wave.reader.lastGeneration, 1u);

    // Each scope copied its own ring's samples.
    EXPECT_FLOAT_EQ (wave.samples[10], 0.5f * std::sin (3.0f));
    EXPECT_FLOAT_EQ (pre.left[10], 0.5f * std::sin (3.0f));
    EXPECT_FLOAT_EQ (pre.right[10], -0.5f * std::sin (3.0f));
    EXPECT_FLOAT_EQ (post.left[10], 0.25f);
    // The left and right channels carry different values, as do the three rings, so a swapped
    // channel or a scope tied to the wrong ring fails.
    EXPECT_FLOAT_EQ (post.right[10], 0.75f);
}

//==============================================================================
namespace
{
    // A block of a sine into all three scope rings, as the audio thread
    // publishes one.
    void feedRings (RuzaRezeProcessor& p, int& idx, int count, float& phase)
    {
        // idx and phase are references, so successive calls continue the same sine without a jump
        // and carry on in the ring where the last block ended.
        for (int i = 0; i < count; ++i, phase += 0.05f)
        {
            const float v = 0.5f * std::sin (phase);
            ScopeRingWriter::store (p.waveformRing.samples, idx, v);
            ScopeRingWriter::store (p.preWidthRing.left, idx, v);
            // The right channel is a scaled copy before the width stage and an inverted one after
            // it, so the two imagers get different pictures.
            ScopeRingWriter::store (p.preWidthRing.right, idx, 0.7f * v);
            ScopeRingWriter::store (p.postWidthRing.left, idx, v);
            ScopeRingWriter::store (p.postWidthRing.right, idx, -v);
            idx = (idx + 1) & scopeRingMask;
        }

        ScopeRingWriter::publish (p.waveformRing, idx);
        ScopeRingWriter::publish (p.preWidthRing, idx);
        ScopeRingWriter::publish (p.postWidthRing, idx);
    }

    // A repaint of the whole window counts as touching any area, so a control that causes one is
    // not overlooked.
    bool touches (const paneltest::RepaintRecorder& r, juce::Rectangle<int> area)
    {
        return r.whole > 0
               || std::any_of (r.areas.begin(), r.areas.end(), [&] (auto a) { return a.intersects (area); });
    }

    // The recorder notes areas in editor coordinates, while a nested component knows only its own,
    // hence the conversion.
    juce::Rectangle<int> inEditor (RuzaRezeEditor& e, juce::Component& c)
    {
        return e.getLocalArea (&c, c.getLocalBounds());
    }
}

// A window left alone repaints nothing: not from its 33 ms timer, not from
// the display frames while no signal moves a meter or lights a scope.
TEST_F (EditorTest, AnIdleWindowCausesNoRepaint)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    auto& e = open();
    auto& repaints = paneltest::recordRepaints (e);

    // The first tick and frames settle the looks (the "Ext Key" lamps turn
    // red without a sidechain, the scopes draw their dark face once).
    double t = 1.0;
    e.timerCallback();

    // Two seconds of frames let the needles come to rest and the scopes draw for the last time
    // before recording starts.
    for (int i = 0; i < 120; ++i, t += 1.0 / 60.0)
        A::refreshDisplays (e, t);

    repaints.clear();

    for (int tick = 0; tick < 30; ++tick)
    {
        e.timerCallback();

        // Two frames at 60 Hz last 33.3 ms, about one timer period, so ticks and frames alternate
        // as they do in use. In all, a second of idle time is covered.
        for (int frame = 0; frame < 2; ++frame, t += 1.0 / 60.0)
            A::refreshDisplays (e, t);
    }

    EXPECT_TRUE (repaints.nothing()) << repaints.whole << " whole, " << repaints.areas.size() << " areas";
}

// With a moving needle and a lit scope, each repaints on its own ticks only:
// at 144 Hz a meter every second frame and a scope every sixth; at 60 Hz a
// meter every frame and a scope every second.
TEST_F (EditorTest, MetersAndScopesRepaintOnlyOnTheirTicks)
{
    struct Case
    {
        double hz;
        int meterEvery, scopeEvery;   // frames, from 1/64 s and 1/30 s
    };

    for (const auto& c : { Case { 144.0, 2, 6 }, Case { 60.0, 1, 2 } })
    {
        SCOPED_TRACE (c.hz);
        // A known rate makes the scopes expect samples, and feedRings() then delivers about that
        // many in each frame.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        auto& e = open();
        auto& repaints = paneltest::recordRepaints (e);
        const auto meter = inEditor (e, A::fetPanel (e).getVuMeter());
        const auto scope = inEditor (e, A::preWidthPanel (e).getImager());

        int idx = 0;
        float phase = 0.0f;
        double t = 1.0;
        // Truncated to whole samples: 333 at 144 Hz and 800 at 60 Hz.
        const int perFrame = (int) (48000.0 / c.hz);

        for (int i = 0; i < 200; ++i, t += 1.0 / c.hz)
        {
            feedRings (processor, idx, perFrame, phase);
            A::refreshDisplays (e, t);
        }

        std::vector<int> meterFrames, scopeFrames;

        for (int i = 0; i < 48; ++i, t += 1.0 / c.hz)
        {
            // The gain reduction swings, so the needle never rests.
            if (i % 12 == 0)
            {
                // The target swings between -18 and -2 dB every 12 frames, so a needle tick moves
                // the needle each time and leaves a repaint to count.
                processor.fetGainReductionDb = (i / 12) % 2 == 0 ? -18.0f : -2.0f;
                e.timerCallback();
            }

            feedRings (processor, idx, perFrame, phase);
            // Cleared after the tick and the feeding, so that only what this display frame
            // repaints is counted.
            repaints.clear();
            A::refreshDisplays (e, t);

            if (touches (repaints, meter))
                meterFrames.push_back (i);

            if (touches (repaints, scope))
                scopeFrames.push_back (i);
        }

        // Far fewer repaints than expected would still have even spacing, so a minimum count is
        // required first; 48 frames give eight scope ticks at the widest interval.
        ASSERT_GE (meterFrames.size(), 4u);
        ASSERT_GE (scopeFrames.size(), 4u);

        for (size_t k = 1; k < meterFrames.size(); ++k)
            EXPECT_EQ (meterFrames[k] - meterFrames[k - 1], c.meterEvery) << "frame " << meterFrames[k];

        for (size_t k = 1; k < scopeFrames.size(); ++k)
            EXPECT_EQ (scopeFrames[k] - scopeFrames[k - 1], c.scopeEvery) << "frame " << scopeFrames[k];

        editor.reset();
    }
}

TEST_F (EditorTest, AcceptsOnlyTheFivePanelIds)
{
    auto& e = open();

    for (int module = 0; module < 5; ++module)
        EXPECT_TRUE (e.isInterestedInDragSource (detailsFor (module, {})));

    // Near misses: the wrong case, a trailing space, a part of an id. The source component is a
    // real panel each time, so the refusal can only come from the id string.
    for (const char* other : { "", "sat_panel", "SAT_PANEL ", "OUTPUT_PANEL", "FET" })
        EXPECT_FALSE (e.isInterestedInDragSource ({ juce::String (other), A::panelsByModule (e)[0], {} })) << other;
}

// Follows the drag state through its whole course: start, moves, exit, end. The processor is told
// the dragged module through an atomic, which has to be back at none once the drag is over.
TEST_F (EditorTest, DragStartHidesThePanelAndFadesItsModule)
{
    auto& e = open();

    // Default order: opto is in slot 4.
    e.dragOperationStarted (detailsFor (ModuleIds::opto, { 900, 300 }));
    EXPECT_EQ (A::dragSourceSlot (e), 4);
    EXPECT_EQ (A::hoveredSlot (e), -1);
    EXPECT_FALSE (A::optoPanel (e).isVisible());
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::opto);

    const std::pair<int, int> hover[] { { 261, 0 }, { 262, 1 },  { 459, 1 }, { 460, 2 }, { 658, 3 },
                                        { 856, 4 }, { 1150, 4 }, { -50, 0 }, { 20, 0 } };

    // The borders lie in the middle of the gaps: slot 0 ends at 258 and slot 1 starts at 266, so
    // 261 belongs to slot 0 and 262 to slot 1. Positions beyond the rack are held to the nearest
    // end, so 1150 gives slot 4 and -50 slot 0.
    for (const auto& [x, slot] : hover)
    {
        e.itemDragMove (detailsFor (ModuleIds::opto, { x, 300 }));
        EXPECT_EQ (A::hoveredSlot (e), slot) << x;
    }

    e.itemDragExit (detailsFor (ModuleIds::opto, { 0, 0 }));
    EXPECT_EQ (A::hoveredSlot (e), -1);
    // Leaving the window clears only the hover. The drag itself is still running, and the pointer
    // may come back.
    EXPECT_EQ (A::dragSourceSlot (e), 4);

    // Released over nothing.
    e.dragOperationEnded (detailsFor (ModuleIds::opto, { 0, 0 }));
    EXPECT_EQ (A::dragSourceSlot (e), -1);
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);
    // The hidden panel has to be visible again in its old slot, which this helper checks too.
    expectPanelsLaidOutAs (orderOfRank (13));
}

// Pointer moves repaint only when the hovered slot changes, and then only
// the old and the new slot's highlight area.
TEST_F (EditorTest, PointerMovesRepaintOnlyWhenTheHoveredSlotChanges)
{
    auto& e = open();
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDragMove (detailsFor (ModuleIds::fet, { 700, 300 }));
    ASSERT_EQ (A::hoveredSlot (e), 3);

    auto& repaints = paneltest::recordRepaints (e);
    repaints.clear();

    // x from 658 to 855 is slot 3, so all four positions stay inside it while y changes as well.
    for (const auto x : { 660, 720, 855, 700 })
        e.itemDragMove (detailsFor (ModuleIds::fet, { x, 100 + x / 3 }));

    EXPECT_TRUE (repaints.nothing());

    e.itemDragMove (detailsFor (ModuleIds::fet, { 300, 300 }));
    EXPECT_EQ (A::hoveredSlot (e), 1);
    EXPECT_EQ (repaints.whole, 0);
    // Each area is the slot's rectangle grown by 2 px on all sides: slot 3 starts at 662, so its
    // area starts at 660. The old slot comes first, then the new one, and the comparison of the
    // vectors keeps that order.
    EXPECT_EQ (repaints.areas,
               (std::vector<juce::Rectangle<int>> { { 66 + 198 * 3, 66, 194, 604 }, { 66 + 198 * 1, 66, 194, 604 } }));
}

// The id is valid but the component is not one of the panels. The source slot is found by
// component, so no drag starts, and the later move must not light up a slot either.
TEST_F (EditorTest, DragFromAnotherComponentChangesNothing)
{
    auto& e = open();
    juce::Component stranger;
    e.dragOperationStarted ({ juce::String ("FET_PANEL"), &stranger, { 10, 10 } });
    EXPECT_EQ (A::dragSourceSlot (e), -1);
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);

    e.itemDragMove ({ juce::String ("FET_PANEL"), &stranger, { 500, 10 } });
    EXPECT_EQ (A::hoveredSlot (e), -1);
}

TEST_F (EditorTest, DropSwapsTwoModulesAndWritesTheRouting)
{
    // Dragged module, drop x, order afterwards (by module id).
    struct Case
    {
        int module;
        int dropX;
        Order after;
    };

    // A drop swaps two slots and doesn't shift those between. Saturation dropped at 262 goes to
    // slot 1, and pre-width moves to slot 0: { 0, 3, 1, 4, 2 } becomes { 3, 0, 1, 4, 2 }, rank 73.
    const Case cases[] {
        { ModuleIds::opto, 100, { 2, 3, 1, 4, 0 } },         // opto to slot 0: opto and saturation swap
        { ModuleIds::saturation, 261, { 0, 3, 1, 4, 2 } },   // on its own slot
        { ModuleIds::saturation, 262, { 3, 0, 1, 4, 2 } },
        { ModuleIds::preWidth, 1200, { 0, 2, 1, 4, 3 } },   // over the output column: slot 4
        { ModuleIds::postWidth, -40, { 4, 3, 1, 0, 2 } },   // left of the rack: slot 0
        { ModuleIds::fet, 500, { 0, 3, 1, 4, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + " to " + juce::String (c.dropX));
        // Set back to the default before opening, as the processor still has the order left by the
        // case before.
        setRouting (processor, 13.0f);
        auto& e = open();
        auto* routing = processor.apvts.getParameter (ParamIds::routingState);
        // Created after the order has been set and the editor opened, so it notes nothing but the
        // drop's own writes.
        ParameterSpy spy (*routing);

        e.dragOperationStarted (detailsFor (c.module, { c.dropX, 300 }));
        e.itemDragMove (detailsFor (c.module, { c.dropX, 300 }));
        e.itemDropped (detailsFor (c.module, { c.dropX, 300 }));

        const int rank = rankOf (c.after);
        EXPECT_EQ (A::appliedRoutingIndex (e), rank);
        // The order is checked in three places: the editor's applied index, the parameter, and the
        // panels in the slots. They must agree, or the next tick would lay the rack out again.
        EXPECT_EQ (routingIndexFromRaw (rawValue (processor.apvts, ParamIds::routingState)), rank);
        EXPECT_EQ (shownOrder(), c.after);

        // One gesture around the one write, so that a host in touch mode
        // records the new order.
        EXPECT_EQ (spy.events, rank == 13 ? "" : "[v]");

        EXPECT_EQ (A::dragSourceSlot (e), -1);
        EXPECT_EQ (A::hoveredSlot (e), -1);
        EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);

        // The timer finds nothing to re-lay after the editor's own change.
        A::animator (e).cancelAllAnimations (true);
        e.timerCallback();
        expectPanelsLaidOutAs (c.after);

        editor.reset();
    }
}

TEST_F (EditorTest, DroppedPanelGlidesFromWhereItWasReleased)
{
    auto& e = open();
    auto& fet = A::fetPanel (e);   // slot 2
    auto& animator = A::animator (e);

    // Grabbed at (0, 0): the lifted panel's corner is the drop point.
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDropped (detailsFor (ModuleIds::fet, { 480, 250 }));
    // This first drop lands on the panel's own slot (460 to 657), so nothing is swapped, yet the
    // panel still has to travel home from where it was let go.
    EXPECT_TRUE (fet.isVisible());
    EXPECT_TRUE (animator.isAnimating (&fet));
    EXPECT_EQ (animator.getComponentDestination (&fet), slotRect (2));
    EXPECT_EQ (fet.getBounds(), juce::Rectangle<int> (480, 250, 190, 600));

    // A real swap glides both panels: FET to slot 4, opto from slot 4 to 2.
    animator.cancelAllAnimations (true);
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDropped (detailsFor (ModuleIds::fet, { 900, 100 }));
    EXPECT_EQ (animator.getComponentDestination (&fet), slotRect (4));
    EXPECT_EQ (animator.getComponentDestination (&A::optoPanel (e)), slotRect (2));
    // The displaced panel starts from its old slot and the dragged one from the release point.
    // Neither has been moved by the animator yet; only the destinations have changed.
    EXPECT_EQ (A::optoPanel (e).getBounds(), slotRect (4));
    EXPECT_EQ (fet.getBounds(), juce::Rectangle<int> (900, 100, 190, 600));
    animator.cancelAllAnimations (true);
    expectPanelsLaidOutAs ({ 0, 3, 2, 4, 1 });
}

// A drop counts only if the source slot is known and the dropped panel is the one in it. In other
// cases the routing stays, and the drag state is still cleared.
TEST_F (EditorTest, InvalidDropsOnlyRestoreIdle)
{
    auto& e = open();

    // Dropped without a drag start.
    e.itemDropped (detailsFor (ModuleIds::fet, { 100, 300 }));
    EXPECT_EQ (A::appliedRoutingIndex (e), 13);
    expectPanelsLaidOutAs (orderOfRank (13));

    // The dropped panel is not the one whose drag started.
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDropped (detailsFor (ModuleIds::opto, { 100, 300 }));
    EXPECT_EQ (A::appliedRoutingIndex (e), 13);
    EXPECT_EQ (A::dragSourceSlot (e), -1);
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);
    expectPanelsLaidOutAs (orderOfRank (13));
}

// The source slot noted at the start refers to the old order. Once the rack is laid out anew it
// may hold another panel, so the drag is given up instead of swapping the wrong pair.
TEST_F (EditorTest, AutomationDuringADragAbandonsIt)
{
    auto& e = open();
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDragMove (detailsFor (ModuleIds::fet, { 100, 300 }));
    ASSERT_EQ (processor.dragModuleIndex.load(), ModuleIds::fet);

    setRouting (processor, 63.0f);
    e.timerCallback();
    EXPECT_EQ (A::dragSourceSlot (e), -1);
    EXPECT_EQ (A::hoveredSlot (e), -1);
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);
    expectPanelsLaidOutAs (orderOfRank (63));

    // The later drop restores idle and leaves the new order alone.
    e.itemDropped (detailsFor (ModuleIds::fet, { 100, 300 }));
    EXPECT_EQ (A::appliedRoutingIndex (e), 63);
    EXPECT_EQ (routingIndexFromRaw (rawValue (processor.apvts, ParamIds::routingState)), 63);
    expectPanelsLaidOutAs (orderOfRank (63));
}

// The processor lives on after its window, so a module left marked as dragged would stay so with
// no editor to clear it.
TEST_F (EditorTest, ClosingDuringADragClearsTheDraggedModuleAndDetachesLateChildren)
{
    auto& e = open();
    e.dragOperationStarted (detailsFor (ModuleIds::preWidth, { 300, 300 }));
    ASSERT_EQ (processor.dragModuleIndex.load(), ModuleIds::preWidth);

    // Stands in for the drag image the container adds while a panel is dragged.
    juce::Component lateChild;
    e.addAndMakeVisible (lateChild);

    editor.reset();
    EXPECT_EQ (processor.dragModuleIndex.load(), ModuleIds::none);
    EXPECT_EQ (lateChild.getParentComponent(), nullptr);
}

//==============================================================================
TEST_F (EditorTest, BackgroundIsCachedPerDisplayScale)
{
    auto& e = open();
    // Nothing is drawn ahead: the image is made by the first paint, when the display scale is
    // known.
    EXPECT_TRUE (A::background (e).isNull());

    const std::pair<float, juce::Point<int>> cases[] {
        { 1.0f, { 1280, 760 } },
        { 2.0f, { 2560, 1520 } },
        { 0.25f, { 640, 380 } },
        { 1.5f, { 1920, 1140 } },
    };

    for (const auto& [scale, size] : cases)
    {
        SCOPED_TRACE (scale);
        juce::Image target (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        // The scale transform on the context is how paint() learns the display's scale; the small
        // target doesn't limit the size of the cached image.
        g.addTransform (juce::AffineTransform::scale (scale));
        e.paint (g);
        EXPECT_EQ (A::background (e).getWidth(), size.x);
        EXPECT_EQ (A::background (e).getHeight(), size.y);
        // The scale has a floor of 0.5, so 0.25 gives 640 by 380 and not 320 by 190.
        EXPECT_FLOAT_EQ (A::backgroundScale (e), std::max (0.5f, scale));
    }

    // A change of 0.001 or less keeps the image; resized drops it.
    const auto kept = A::background (e);
    {
        juce::Image target (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (1.5005f));
        e.paint (g);
    }
    // 1.5005 differs from the cached 1.5 by 0.0005, so the pixel data must be the very same
    // object, not just equal in content.
    EXPECT_EQ (A::background (e).getPixelData(), kept.getPixelData());

    e.resized();
    EXPECT_TRUE (A::background (e).isNull());
}

// Uses rendered pixels, since neither the empty slot nor the outline is a component that could be
// asked about its state.
TEST_F (EditorTest, DragShowsTheEmptySlotAndTheDropOutline)
{
    auto& e = open();
    const auto idle = render (e);

    // FET is in slot 2 by default; hover over slot 4.
    e.dragOperationStarted (detailsFor (ModuleIds::fet, { 500, 300 }));
    e.itemDragMove (detailsFor (ModuleIds::fet, { 900, 300 }));
    const auto dragging = render (e);
    savePng (dragging, "editor-dragging");

    // The slot shows the empty-slot sprite, as drawn on its own over the background.
    juce::Image expectedSlot (juce::Image::ARGB, 1280, 760, true, juce::SoftwareImageType());
    {
        juce::Graphics g (expectedSlot);
        // Starts from the editor's own cached background, which the render above has filled, and
        // adds the sprite at slot 2's corner, 68 + 2 * 198 = 464.
        g.drawImageAt (A::background (e), 0, 0);
        A::assets (e).drawAsset (g, A::emptySlotAsset (e), { 464.0f, 68.0f }, 1.0f);
    }

    ASSERT_GE (A::emptySlotAsset (e), 0);
    int differing = 0;

    // A grid of every seventh pixel well inside slot 2 (x 464 to 653, y 68 to 667), which keeps
    // clear of the edges and is still fine enough to notice anything drawn on top.
    for (int y = 80; y < 660; y += 7)
        for (int x = 470; x < 650; x += 7)
            differing += dragging.getPixelAt (x, y) != expectedSlot.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // The outline: amber at 0.45 on the rim of (862, 70, 186, 596) only, in
    // the layer over the controls.
    const auto outline = [&] {
        juce::Image over (juce::Image::ARGB, 1280, 760, true, juce::SoftwareImageType());
        juce::Graphics g (over);
        // Paints the overlay layer alone on a transparent image, so any alpha found comes from
        // that layer and not from the controls below it.
        A::overlayLayer (e).paintEntireComponent (g, false);
        return over;
    };

    const auto over = outline();
    // The outline is slot 4's rectangle drawn in by 2 px. This point is on its left edge and (955,
    // 70) on its top edge; (955, 368) is in the open middle, and (664, 368) would be on the rim of
    // slot 3, which is not hovered.
    const auto rim = over.getPixelAt (862, 368);
    EXPECT_GT (rim.getAlpha(), 60);
    EXPECT_EQ (rim.getRed(), 255);
    // Green 200 is the amber's 0xc8. The small tolerance is for rounding when colours are stored
    // multiplied by their alpha.
    EXPECT_NEAR (rim.getGreen(), 200, 2);
    EXPECT_EQ (rim.getBlue(), 0);
    EXPECT_GT (over.getPixelAt (955, 70).getAlpha(), 60);
    EXPECT_EQ (over.getPixelAt (955, 368).getAlpha(), 0);
    EXPECT_EQ (over.getPixelAt (664, 368).getAlpha(), 0);

    // The lifted panel's image, which the drag container adds on top of the
    // editor's children, hides the outline under it.
    juce::ImageComponent lifted;
    juce::Image face (juce::Image::ARGB, 120, 200, true, juce::SoftwareImageType());
    face.clear (face.getBounds(), juce::Colour (0xff3050a0));
    lifted.setImage (face);
    // Covers x 820 to 939 and y 300 to 499, so it includes the rim point that is tested next.
    lifted.setBounds (820, 300, 120, 200);
    e.addAndMakeVisible (lifted);
    EXPECT_EQ (render (e).getPixelAt (862, 368), juce::Colour (0xff3050a0));
    // Taken out by hand because it lives on the test's stack and the editor is still in use.
    e.removeChildComponent (&lifted);

    // Released: both go.
    e.itemDropped (detailsFor (ModuleIds::fet, { 500, 300 }));
    // The panel would otherwise still be on its way home when the window is rendered.
    A::animator (e).cancelAllAnimations (true);
    EXPECT_EQ (outline().getPixelAt (862, 368).getAlpha(), 0);
    EXPECT_EQ (render (e).getPixelAt (560, 400), idle.getPixelAt (560, 400));
}

// The title area is (74, 16, 290, 42) with its right and bottom edges excluded: (363, 57) is the
// last point inside, while x = 364 or y = 58 is outside.
TEST_F (EditorTest, AboutPageOpensAndCloses)
{
    auto& e = open();
    const auto closed = render (e);

    // The right and bottom edges of the title area lie outside it.
    for (const auto& p : { juce::Point<int> (364, 16), juce::Point<int> (100, 58), juce::Point<int> (73, 30),
                           juce::Point<int> (600, 700) })
    {
        e.mouseDown (mouseAt (e, p));
        EXPECT_EQ (A::overlayMode (e), OverlayMode::none) << p.toString();
    }

    for (const auto& p : { juce::Point<int> (74, 16), juce::Point<int> (363, 57), juce::Point<int> (200, 40) })
    {
        e.mouseDown (mouseAt (e, p));
        EXPECT_EQ (A::overlayMode (e), OverlayMode::about) << p.toString();

        const auto page = render (e);
        EXPECT_NE (page.getPixelAt (640, 500), closed.getPixelAt (640, 500));

        // Any click on the editor's surface closes it.
        e.mouseDown (mouseAt (e, { 1000, 700 }));
        EXPECT_EQ (A::overlayMode (e), OverlayMode::none);
    }

    // The about key opens it too.
    A::aboutButton (e).onClick();
    EXPECT_EQ (A::overlayMode (e), OverlayMode::about);

    const auto page = render (e);
    savePng (page, "editor-about");

    // The veil darkens everything to 8 % of its brightness, away from the texts.
    const auto under = closed.getPixelAt (640, 600);
    const auto veiled = page.getPixelAt (640, 600);
    // A black veil of alpha 0.92 leaves 1 - 0.92 = 0.08 of each channel. Two steps are allowed for
    // rounding.
    EXPECT_NEAR (veiled.getRed(), under.getRed() * 0.08, 2.0);
    EXPECT_NEAR (veiled.getGreen(), under.getGreen() * 0.08, 2.0);

    // Values that reach the controls under it (automation) leave it open.
    A::mixKnob (e).setValue (50.0, juce::sendNotificationSync);
    EXPECT_NEAR (rawValue (processor.apvts, ParamIds::mix), 50.0f, 1.0e-4);
    // The page closes on clicks only. If a change of value closed it too, automation would shut it
    // while someone is reading.
    EXPECT_EQ (A::overlayMode (e), OverlayMode::about);
}

namespace
{
    // Counts the pixels that differ and prints the rectangle around them, which shows where to
    // look when a comparison of pictures fails. It runs over the size of a, so both images should
    // have the same size.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        juce::Rectangle<int> where;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    where = n++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });

        if (n > 0)
            std::cout << n << " pixels differ within " << where.toString() << std::endl;

        return n;
    }
}

// The header and output-column texts of the background, and the about page,
// say exactly what the design gives, in its fonts, colours and places: the
// window matches a drawing made here from the design's own tables.
TEST_F (EditorTest, HeaderAndAboutPageShowTheirTexts)
{
    auto& e = open();
    // This render must come first. It fills the editor's cached background, which is compared
    // below, and gives the picture that the about page is drawn over.
    const auto closed = render (e);
    const auto& assets = A::assets (e);

    juce::Image header (juce::Image::ARGB, 1280, 760, true, juce::NativeImageType());
    {
        juce::Graphics g (header);
        // The order matters: base colour, frame, faceplate, strip, then the texts. The sprites
        // cover what lies under them, so a text drawn earlier could be lost.
        g.fillAll (juce::Colour (0xff0c0c0c));
        assets.drawAsset (g, kit::resolveSprite (assets, "frame.cheeks"), { 0.0f, 0.0f }, 1.0f);
        assets.drawAsset (g, kit::resolveSprite (assets, "output.faceplate"), { 1058.0f, 68.0f }, 1.0f);
        assets.drawAsset (g, kit::resolveSprite (assets, "fyx.strip"), { 68.0f, 697.0f }, 1.0f);

        // Text, colour, height, horizontal scale, kerning and box, spelled out here so that a
        // change in the editor's own table is noticed.
        const struct
        {
            const char* text;
            juce::uint32 colour;
            float h, scale, kerning;
            juce::Rectangle<float> box;
        } texts[] {
            { "FYXALUME", 0xffffc800, 9.5f, 1.0f, 0.55f, { 74, 16, 290, 11 } },
            { "CORVANE", 0xffece9e1, 29.0f, 1.18f, 0.03f, { 74, 27, 290, 30 } },
            { "OUTPUT", 0xffffc800, 12.5f, 1.2f, 0.16f, { 1070, 80, 130, 16 } },
        };

        for (const auto& t : texts)
        {
            g.setColour (juce::Colour (t.colour));
            g.setFont (makeRackFont (t.h, t.scale, t.kerning));
            g.drawText (t.text, t.box, juce::Justification::centredLeft, false);
        }
    }

    ASSERT_TRUE (A::background (e).isValid());
    EXPECT_EQ (differingPixels (A::background (e), header), 0);

    A::aboutButton (e).onClick();
    const auto page = render (e);

    // A real copy, because juce::Image shares its pixels and drawing the veil would otherwise
    // change the closed picture as well.
    auto expected = closed.createCopy();
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::black.withAlpha (0.92f));
        const auto text = [&] (const juce::String& s, juce::uint32 colour, juce::Font font, juce::Rectangle<int> box,
                               juce::Justification j, int lines) {
            g.setColour (juce::Colour (colour));
            g.setFont (font);
            g.drawFittedText (s, box, j, lines);
        };

        const auto bold = [] (float h) { return juce::Font (h, juce::Font::bold); };
        const auto plain = [] (float h) { return juce::Font (h); };
        text ("Corvane", 0xffffc800, bold (32), { 0, 15, 1280, 60 }, juce::Justification::centred, 1);
        // The version line is a literal too, so a change of the version text on the page fails
        // this test until the text here follows.
        text ("v1.0.1  (17a2b0e)", 0xffb4b4b4, plain (14), { 0, 60, 1280, 20 }, juce::Justification::centred, 1);
        text ("A multi-stage compression plugin with saturation, stereo width, and character modes.", 0xfff5f5f5,
              plain (13), { 80, 84, 1120, 22 }, juce::Justification::centred, 1);
        text ("The \"Fyx!\" Modes", 0xffffc800, bold (16), { 0, 118, 1280, 24 }, juce::Justification::centred, 1);

        const char* titles[] { "A: \"Glue\" - Magnetic Tape Physics", "B: \"Smear\" - Analog Hysteresis",
                               "C: \"Push\" - Dynamic Tube Warmth" };
        const char* descriptions[] {
            "Wraps distortion in a pre/de-emphasis EQ sandwich with a 50Hz head bump. High frequencies hit the "
            "saturation ceiling early and get smoothly shaved off, acting as a natural musical de-esser while adding "
            "massive low-end weight.\n\nBest for: Master bus, drum groups, acoustic guitars, harsh/thin vocals.",
            "Creates a microscopic high-speed feedback loop. A fraction of distorted audio is darkened with a "
            "low-pass filter and fed back into the waveshaper input, smearing upper harmonic phase to remove brittle "
            "digital edge.\n\nBest for: Bass guitars, 808s, synth pads, anything too sterile.",
            "Uses an envelope follower to track volume in real-time. Loud transients dynamically force asymmetrical "
            "distortion (even harmonics), then relax back as sound decays. Adds incredible punch and life without "
            "fuzzing.\n\nBest for: Snare drums, slap bass, percussion, transient-heavy loops.",
        };
        // Three columns with gaps of 16 px: 68 + 370 + 16 = 454 and 454 + 370 + 16 = 840. The last
        // is 2 px wider and ends at 1212.
        const int columnX[] { 68, 454, 840 }, columnW[] { 370, 370, 372 };

        for (int i = 0; i < 3; ++i)
        {
            text (titles[i], 0xff32ff64, bold (13), { columnX[i], 146, columnW[i], 20 },
                  juce::Justification::centredLeft, 1);
            // The limit of 20 lines matters: drawFittedText squeezes text that needs more lines
            // than it is allowed, which would alter the glyphs.
            text (descriptions[i], 0xffc8c8c8, plain (11), { columnX[i], 166, columnW[i], 200 },
                  juce::Justification::topLeft, 20);
        }

        text ("Click anywhere to close", juce::Colours::white.withAlpha (0.3f).getARGB(), plain (10),
              { 0, 730, 1280, 30 }, juce::Justification::centred, 1);
    }

    // Zero tolerance: one moved glyph or another shade fails, so the fonts and the drawing calls
    // must match the editor's exactly.
    EXPECT_EQ (differingPixels (page, expected), 0);
}

TEST_F (EditorTest, RendersTheWholeWindow)
{
    // Set before opening, so that the ceiling knob and the limiter meter are shown at full
    // strength in the saved pictures.
    setParameter (processor.apvts, ParamIds::limitOn, 1.0f);
    auto& e = open();
    e.timerCallback();
    const auto image = render (e);
    savePng (image, "editor");
    savePng (render (e, 2.0f), "editor-2x");

    // Frame sprite at the edges, faceplate under the output column, title text.
    EXPECT_NE (image.getPixelAt (10, 380), juce::Colour (0xff0c0c0c));
    EXPECT_NE (image.getPixelAt (1130, 300), juce::Colour (0xff0c0c0c));
    EXPECT_TRUE (image.getPixelAt (1, 1).isOpaque());
}

namespace
{
    // One line of text with all that is needed to measure it, plus the name of its component for
    // the failure message.
    struct FixedText
    {
        juce::String text;
        juce::Font font;
        float boxWidth;
        juce::String where;
    };

    // The captions JUCE draws in a fixed box: labels (which squeeze a text
    // that does not fit) and the looks' and panels' own texts (which drop the
    // glyphs that do not fit), each with the font and box that draw it. Value
    // boxes are left out: they are display windows that squeeze long readouts
    // by design.
    void collectFixedTexts (juce::Component& c, std::vector<FixedText>& out)
    {
        // Components without a name are reported by their class, so that a failure can still be
        // placed.
        const auto where = c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
        const auto add = [&] (const BoxedText& t) { out.push_back ({ t.text, t.font, t.box.getWidth(), where }); };

        // A label whose parent is a slider is that slider's value box and is skipped. For the
        // others the usable width is the label's width less its border.
        if (auto* label = dynamic_cast<juce::Label*> (&c);
            label != nullptr && dynamic_cast<juce::Slider*> (label->getParentComponent()) == nullptr
            && label->getText().isNotEmpty())
            out.push_back ({ label->getText(), label->getFont(),
                             (float) label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth(),
                             where });

        if (auto* button = dynamic_cast<juce::Button*> (&c))
        {
            // The look draws the button's text, so its class decides which caption() gives the
            // font and box. Where a look draws the button's own text, buttons without one are
            // passed over; the oversampling and FYX switches have an empty button text and are
            // measured regardless.
            auto* look = &button->getLookAndFeel();
            const auto hasText = button->getButtonText().isNotEmpty();

            if (dynamic_cast<LedToggleLookAndFeel*> (look) != nullptr && hasText)
                add (LedToggleLookAndFeel::caption (*button));
            else if (dynamic_cast<RatioButtonLookAndFeel*> (look) != nullptr && hasText)
                add (RatioButtonLookAndFeel::caption (*button, false));
            else if (dynamic_cast<LitButtonLookAndFeel*> (look) != nullptr && hasText)
                add (LitButtonLookAndFeel::caption (*button, false));
            else if (dynamic_cast<OversamplingSwitchLookAndFeel*> (look) != nullptr)
                for (const auto& t : OversamplingSwitchLookAndFeel::captions (*button))
                    add (t);
            else if (auto* fyx = dynamic_cast<FyxSwitchLookAndFeel*> (look))
                add (fyx->caption (*button));
        }

        if (auto* panel = dynamic_cast<DragPanel*> (&c))
        {
            add (PanelTestAccess::titleText (*panel));
            add (PanelTestAccess::slotNumberText (*panel));
        }

        // Goes down through all levels, so controls inside the panels are found as well. Each text
        // is added once, by the component that draws it.
        for (auto* child : c.getChildren())
            collectFixedTexts (*child, out);
    }
}

// In the face actually installed, every fixed caption fits its box whole:
// nothing cut, nothing squeezed.
TEST_F (EditorTest, EveryFixedCaptionFitsItsBoxInTheChosenFace)
{
    auto& e = open();
    std::vector<FixedText> texts;
    collectFixedTexts (e, texts);

    for (const auto& t : A::backgroundTexts (e))
        texts.push_back ({ t.text, t.font, t.box.getWidth(), "background" });

    // Captions, LED texts, selector and lit buttons, the switches' texts, five
    // titles and slot numbers, the background's texts.
    EXPECT_GE (texts.size(), 60u);
    float tightest = 1.0e6f;
    juce::String tightestText;

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.where + ": " + t.text);

        // What drawText keeps of a line in a box of that width (drawFittedText
        // squeezes where this would drop glyphs).
        juce::GlyphArrangement kept;
        kept.addCurtailedLineOfText (t.font, t.text, 0.0f, 0.0f, t.boxWidth, false);
        // Without an ellipsis, glyphs that don't fit are just left out, so a count under the
        // length of the text means that it was cut.
        EXPECT_EQ (kept.getNumGlyphs(), t.text.length()) << "cut in a box of " << t.boxWidth;

        const auto width = t.font.getStringWidthFloat (t.text);
        // Checked apart from the count, because a label squeezes a text that is too wide and would
        // lose no glyph. The 0.01 is for rounding in the float width.
        EXPECT_LE (width, t.boxWidth + 0.01f) << t.font.getTypefaceName();

        // Keeps the caption with the least room to spare. It is printed at the end, along with the
        // faces in use, since the widths depend on the fonts installed on the machine.
        if (t.boxWidth - width < tightest)
        {
            tightest = t.boxWidth - width;
            tightestText = t.text + " (" + juce::String (width, 1) + " of " + juce::String (t.boxWidth, 0) + " px)";
        }
    }

    std::cout << "faces: " << makeRackFont (10.0f, 1.0f, 0.0f).getTypefaceName() << " / "
              << makeMonoFont (10.0f).getTypefaceName() << "; tightest: " << tightestText << std::endl;
}

TEST_F (EditorTest, ReopeningReusesTheSharedSprites)
{
    // Only the address is kept and compared; nothing is read through it after the first editor has
    // closed. The sprites must be shared and not loaded again for every window.
    auto* store = A::assets (open()).store;
    editor.reset();
    EXPECT_EQ (A::assets (open()).store, store);
}
