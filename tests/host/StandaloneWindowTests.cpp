#include <gtest/gtest.h>

#include "tests/host/DisplaySession.h"

// The standalone program on a private X server: its window must show the rack.

namespace
{
    // The rack's window in the standalone frame: 1 px border, a 26 px title
    // bar and the 30 px "input muted" notice above the 1280 x 760 editor.
    constexpr int frameWidth = 1282, frameHeight = 818;
    constexpr int editorLeft = 1, editorTop = 57;

    struct RackCheck
    {
        bool sized = false, cheeks = false, outputColumn = false, presetDisplay = false;

        bool all() const { return sized && cheeks && outputColumn && presetDisplay; }
    };

    RackCheck checkRack (const juce::Image& shot, const display::Geometry& window)
    {
        RackCheck c;
        c.sized = window.width == frameWidth && window.height == frameHeight;

        const auto at = [&] (int x, int y, int w, int h) {
            return juce::Rectangle<int> (window.x + editorLeft + x, window.y + editorTop + y, w, h);
        };

        // The walnut cheeks left and right: warm, clearly red over blue.
        const auto left = display::meanColour (shot, at (6, 120, 36, 520));
        const auto right = display::meanColour (shot, at (1238, 120, 36, 520));
        c.cheeks = left.getRed() > left.getBlue() + 25 && right.getRed() > right.getBlue() + 25;

        // The output column's knobs and meter are drawn, not an empty field.
        c.outputColumn = display::colourCount (shot, at (1090, 108, 90, 102)) > 50
                         && display::colourCount (shot, at (1068, 494, 134, 74)) > 50;

        // The preset display in the header, with its arrow keys.
        c.presetDisplay = display::colourCount (shot, at (662, 23, 312, 28)) > 20;
        return c;
    }
}

TEST (DisplayStandalone, WindowShowsTheRack)
{
    if (const auto missing = display::missingTools(); missing.isNotEmpty())
        GTEST_SKIP() << "not installed: " << missing;

    ASSERT_TRUE (display::server().isRunning());

    // A fresh home, so no saved settings or state of an earlier run count.
    const auto home = juce::File::createTempFile ("corvane-home");
    ASSERT_TRUE (home.createDirectory());

    juce::ChildProcess program;
    ASSERT_TRUE (program.start ({ "env", "HOME=" + home.getFullPathName(), CORVANE_STANDALONE_PROGRAM }, 0));

    juce::String window;
    ASSERT_TRUE (display::waitFor ([&] { return (window = display::findWindow ("^Corvane$")).isNotEmpty(); }, 30000))
        << "the program opened no window";

    display::Geometry geometry;
    juce::Image shot;
    RackCheck check;
    const auto file = display::outputFile ("standalone.png");

    // The first frames may come before the rack has painted.
    display::waitFor (
        [&] {
            geometry = display::geometryOf (window);
            shot = display::screenshot (file);
            check = checkRack (shot, geometry);
            return check.all();
        },
        30000, 250);

    if (shot.isValid())
    {
        // The window alone, as docs/window.png shows it.
        const auto crop = shot.getClippedImage ({ geometry.x, geometry.y, geometry.width, geometry.height });
        testhelpers::writePng (crop, display::outputFile ("standalone-window.png"));
    }

    program.kill();
    program.waitForProcessToFinish (5000);
    home.deleteRecursively();

    ASSERT_TRUE (shot.isValid()) << "no screenshot";
    EXPECT_TRUE (check.sized) << geometry.width << " x " << geometry.height;
    EXPECT_TRUE (check.cheeks);
    EXPECT_TRUE (check.outputColumn);
    EXPECT_TRUE (check.presetDisplay);
}
