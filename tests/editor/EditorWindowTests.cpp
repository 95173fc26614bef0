#include <gtest/gtest.h>

#include "editor/RuzaRezeEditor.h"
#include "tests/helpers/EditorTestAccess.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/WindowTestRig.h"

#include <memory>
#include <vector>

// The editor in a window of its own on a display (the ctest entry
// "editor_window_on_xvfb" gives it one): what only a real window shows.

namespace
{
    struct OpenWindow
    {
        explicit OpenWindow (RuzaRezeProcessor& processor, juce::Point<int> topLeft = { 40, 40 })
            : editor (std::make_unique<RuzaRezeEditor> (processor))
        {
            editor->setTopLeftPosition (topLeft);
            editor->addToDesktop (0);
            editor->setVisible (true);
            paneltest::pumpFor (200);
        }

        // A press and a release at p, in the editor's coordinates.
        void click (juce::Point<float> p)
        {
            windowtest::sendMouse (*editor, p, false, time += 50);
            windowtest::sendMouse (*editor, p, true, time += 50);
            windowtest::sendMouse (*editor, p, false, time += 50);
            paneltest::pumpFor (100);
        }

        std::unique_ptr<RuzaRezeEditor> editor;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    int pixelsOfColour (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;

        return n;
    }

    void collectShowingTips (juce::Component& c, std::vector<juce::TooltipWindow*>& out)
    {
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (&c); tip != nullptr && tip->isShowing())
            out.push_back (tip);

        for (auto* child : c.getChildren())
            collectShowingTips (*child, out);
    }

    // The real pointer, moved as a user moves it: the windowing system tells
    // the windows it crosses. (Nothing in the process may ask the display
    // where the pointer is while it moves: the answer would bring in those
    // crossing events where JUCE does not look for them.)
    bool movePointerTo (juce::Point<int> p)
    {
        // "--sync" would wait for ever for a pointer that is already there.
        if (juce::Desktop::getMousePosition() == p)
            return true;

        juce::ChildProcess xdotool;
        const auto moved = xdotool.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (p.x),
                                                              juce::String (p.y) })
                           && xdotool.waitForProcessToFinish (5000) && xdotool.getExitCode() == 0;
        paneltest::pumpFor (100);
        return moved;
    }

    // Every tip on screen in the process, on the desktop or inside a window.
    std::vector<juce::TooltipWindow*> showingTips()
    {
        std::vector<juce::TooltipWindow*> tips;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            collectShowingTips (*desktop.getComponent (i), tips);

        return tips;
    }
}

// A click on the preset name opens the list in the rack's menu look; closing
// the window with the list open takes the list with it.
TEST (EditorUnderDisplay, PresetListHasTheRackLookAndGoesWithTheWindow)
{
    if (! windowtest::openDisplay())
        GTEST_SKIP() << "no display";

    RuzaRezeProcessor processor;
    OpenWindow window (processor);
    window.click ({ 662.0f + 120.0f, 37.0f });

    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr) << "no list opened";
    paneltest::pumpFor (100);

    // Mostly the menus' dark background, inside a black rim.
    const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
    paneltest::savePng (image, "preset-list");
    const auto area = image.getWidth() * image.getHeight();
    EXPECT_GT (pixelsOfColour (image, juce::Colour (0xff15110c)), area / 2);
    EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2), juce::Colour (0xff000000));

    window.editor.reset();
    paneltest::pumpFor (300);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
        << "the list outlived its window";

    // Leaves nothing open for the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    paneltest::pumpFor (100);
}

// Two instances' windows in one process, the second partly over the first:
// resting the pointer on a control shows one tip, that of the window under
// the pointer, whole inside that window.
TEST (EditorUnderDisplay, OneTipForThePointerHoweverManyWindowsAreOpen)
{
    if (! windowtest::openDisplay())
        GTEST_SKIP() << "no display";

    const juce::Point<int> offBoth { 1595, 10 };

    if (! movePointerTo (offBoth))
        GTEST_SKIP() << "no xdotool";

    using A = EditorTestAccess;
    RuzaRezeProcessor firstProcessor, secondProcessor;
    OpenWindow below (firstProcessor, { 0, 0 });
    OpenWindow above (secondProcessor, { 300, 100 });

    // A switch near the top right of the upper window (its tip goes left and
    // down) and one near the bottom left of the lower window, where the upper
    // one does not reach (its tip goes right and up).
    const struct
    {
        const char* name;
        RuzaRezeEditor& window;
        juce::Component& control;
    } rests[] {
        { "oversampling switch, upper window", *above.editor, A::oversamplingToggle (*above.editor) },
        { "character switch, lower window", *below.editor, A::fyxToggle (*below.editor) },
    };

    for (const auto& rest : rests)
    {
        SCOPED_TRACE (rest.name);

        // Off both windows first, so that no tip is left from before.
        ASSERT_TRUE (movePointerTo (offBoth));
        paneltest::pumpFor (600);
        ASSERT_TRUE (showingTips().empty());

        const auto pointer = rest.control.getScreenBounds().getCentre();
        ASSERT_TRUE (movePointerTo (pointer));

        const auto start = juce::Time::getMillisecondCounter();

        while (showingTips().empty() && juce::Time::getMillisecondCounter() - start < 5000)
            paneltest::pumpFor (20);

        ASSERT_FALSE (showingTips().empty()) << "no tip came";

        // Any second tip would come within a timer period or two of the first.
        size_t most = 0;

        for (int i = 0; i < 40; ++i)
        {
            most = std::max (most, showingTips().size());
            paneltest::pumpFor (20);
        }

        EXPECT_EQ (most, 1u) << "tips on screen at once";

        const auto tips = showingTips();
        ASSERT_FALSE (tips.empty());
        auto& tip = *tips.front();
        EXPECT_TRUE (rest.window.isParentOf (&tip)) << "the tip is not the pointed window's";

        const auto tipArea = tip.getScreenBounds();
        EXPECT_TRUE (rest.window.getScreenBounds().contains (tipArea)) << tipArea.toString();
        EXPECT_FALSE (tipArea.contains (pointer)) << tipArea.toString();
        EXPECT_LT (std::abs (tipArea.getCentreY() - pointer.y), 60) << tipArea.toString();

        paneltest::savePng (rest.window.createComponentSnapshot (rest.window.getLocalBounds()),
                            juce::String ("tip-") + (&rest.window == above.editor.get() ? "upper" : "lower"));
    }

    movePointerTo (offBoth);
    paneltest::pumpFor (300);
}
