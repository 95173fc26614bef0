#include <gtest/gtest.h>

#include "editor/ModulePanels.h"
#include "rack_ui/RackFonts.h"
#include "tests/helpers/PanelTestAccess.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/TestHelpers.h"
#include "tests/helpers/WindowTestRig.h"

#include <cmath>

// Drags need a real pointer held down, so these run only on a display (the
// ctest entry "panel_drags_on_xvfb" gives them one). The pointer is driven
// through the window's peer, as the windowing system would.

namespace
{
    using paneltest::Rig;
    using Access = PanelTestAccess;

    using windowtest::openDisplay;

    struct Window : juce::Component, juce::DragAndDropContainer
    {
        Window()
        {
            setBounds (100, 100, 600, 700);
            addToDesktop (0);
            setVisible (true);
            paneltest::pumpFor (100);
        }

        // Lets go of everything still held, so the next test starts clean.
        ~Window() override
        {
            send (lastMouse, false);
            send (lastPen, false, true);
            paneltest::pumpFor (500);

            while (getNumChildComponents() > 0)
                removeChildComponent (0);

            removeFromDesktop();
        }

        // A pointer event at p (window coordinates), from the mouse or from a
        // pen, the second pointer this platform offers.
        void send (juce::Point<float> p, bool held, bool pen = false)
        {
            time += 20;
            (pen ? lastPen : lastMouse) = p;
            const juce::ModifierKeys mods (held ? juce::ModifierKeys::leftButtonModifier : 0);
            getPeer()->handleMouseEvent (pen ? juce::MouseInputSource::InputSourceType::pen
                                             : juce::MouseInputSource::InputSourceType::mouse,
                                         p, mods, held ? 1.0f : juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, time);
        }

        void place (juce::Component& panel, juce::Rectangle<int> bounds)
        {
            addAndMakeVisible (panel);
            panel.setBounds (bounds);
            paneltest::pump();
        }

        juce::Component* dragImage() const
        {
            for (auto* c : getChildren())
                if (dynamic_cast<DragPanel*> (c) == nullptr)
                    return c;

            return nullptr;
        }

        juce::int64 time = juce::Time::currentTimeMillis();
        juce::Point<float> lastMouse, lastPen;
    };

    TEST (PanelDragUnderDisplay, OnePressLiftsThePanelOnce)
    {
        if (! openDisplay())
            GTEST_SKIP() << "no display";

        Rig rig;
        Window window;
        SaturationPanel panel (rig.state(), rig.looks, rig.assets);
        window.place (panel, { 10, 10, 190, 600 });

        const juce::Point<float> press (60.0f, 110.0f);   // (50, 100) on the panel
        window.send (press, true);
        EXPECT_EQ (window.getNumCurrentDrags(), 0);

        for (int i = 1; i <= 12; ++i)
        {
            window.send (press + juce::Point<float> (3.0f * (float) i, 5.0f * (float) i), true);
            EXPECT_EQ (window.getNumCurrentDrags(), 1) << i;
            EXPECT_TRUE (Access::dragStarted (panel));
        }

        EXPECT_EQ (window.getDragDescriptionForIndex (0).toString(), "SAT_PANEL");
        EXPECT_EQ (panel.getDragStartPosition(), juce::Point<int> (50, 100));
        EXPECT_FALSE (panel.getProperties().contains (rackUnpluggedId()));

        // The lifted image is put where the grabbed point stays under the mouse.
        const auto expected = Access::createDragImage (panel, { 50, 100 }, 1.0f);
        auto* image = window.dragImage();
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->getWidth(), expected.area.getWidth());
        EXPECT_EQ (image->getHeight(), expected.area.getHeight());

        window.send (press + juce::Point<float> (40.0f, 60.0f), false);
        paneltest::pumpFor (500);
        EXPECT_EQ (window.getNumCurrentDrags(), 0);

        // The next press starts the next drag.
        window.send (press, true);
        window.send (press + juce::Point<float> (0.0f, 30.0f), true);
        EXPECT_EQ (window.getNumCurrentDrags(), 1);
    }

    TEST (PanelDragUnderDisplay, ImageOffsetKeepsTheGrabPointUnderThePointer)
    {
        if (! openDisplay())
            GTEST_SKIP() << "no display";

        Rig rig;
        Window window;
        FETPanel panel (rig.state(), rig.looks, rig.assets);
        window.place (panel, { 200, 40, 190, 600 });

        const juce::Point<int> grab (150, 147);   // bare faceplate between meter and knobs
        const auto press = (grab + panel.getPosition()).toFloat();
        const auto lifted = Access::createDragImage (panel, grab, 1.0f);

        window.send (press, true);
        window.send (press + juce::Point<float> (0.0f, 20.0f), true);
        ASSERT_EQ (window.getNumCurrentDrags(), 1);

        // JUCE keeps the image's corner at the pointer plus the offset.
        auto* image = window.dragImage();
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->getPosition(), (press + juce::Point<float> (0.0f, 20.0f)).roundToInt() + lifted.offset);

        window.send (press + juce::Point<float> (-30.0f, 45.0f), true);
        EXPECT_EQ (image->getPosition(), (press + juce::Point<float> (-30.0f, 45.0f)).roundToInt() + lifted.offset);
    }

    TEST (PanelDragUnderDisplay, APanelAlreadyBeingDraggedStartsNoSecondDrag)
    {
        if (! openDisplay())
            GTEST_SKIP() << "no display";

        // Two panels with one id: while the mouse lifts the first, a pen on
        // the second must not lift it too.
        Rig rig;
        Window window;
        SaturationPanel first (rig.state(), rig.looks, rig.assets);
        SaturationPanel second (rig.state(), rig.looks, rig.assets);
        window.place (first, { 0, 0, 190, 600 });
        window.place (second, { 300, 0, 190, 600 });

        window.send ({ 50.0f, 100.0f }, true);
        window.send ({ 50.0f, 140.0f }, true);
        ASSERT_EQ (window.getNumCurrentDrags(), 1);

        window.send ({ 350.0f, 100.0f }, true, true);
        window.send ({ 350.0f, 140.0f }, true, true);
        window.send ({ 350.0f, 180.0f }, true, true);
        EXPECT_EQ (window.getNumCurrentDrags(), 1);
        EXPECT_FALSE (Access::dragStarted (second));
        EXPECT_EQ (second.getDragStartPosition(), juce::Point<int>());
    }
}
