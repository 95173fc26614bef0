#include <gtest/gtest.h>

#include "editor/RuzaRezeEditor.h"
#include "tests/helpers/PanelTestRig.h"
#include "tests/helpers/WindowTestRig.h"

#include <memory>

// The editor in a window of its own on a display (the ctest entry
// "editor_window_on_xvfb" gives it one): what only a real window shows.

namespace
{
    struct OpenWindow
    {
        explicit OpenWindow (RuzaRezeProcessor& processor) : editor (std::make_unique<RuzaRezeEditor> (processor))
        {
            editor->setTopLeftPosition (40, 40);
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
