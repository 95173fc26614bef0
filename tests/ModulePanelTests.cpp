/*
 * Builds four module panels on the test rig, gives each the size of a rack slot, renders it and
 * saves a PNG to look at; the only check is that the image is valid.
 */
#include <gtest/gtest.h>

#include "editor/ModulePanels.h"
#include "tests/PanelTestRig.h"

namespace
{
    using paneltest::Rig;

    TEST (ModulePanels, EveryPanelBuildsAndRenders)
    {
        // Declared first so that it outlives the panels, which are built from its state, looks and
        // assets.
        Rig rig;
        SaturationPanel sat (rig.state(), rig.looks, rig.assets);
        FETPanel fet (rig.state(), rig.looks, rig.assets);
        OptoPanel opto (rig.state(), rig.looks, rig.assets);
        WidthPanel pre ("PRE_WIDTH_PANEL", rig.state(), rig.looks, "WIDTH", "PRE_WIDTH_HPF", "PRE_WIDTH_BYPASS",
                        "PRE_WIDTH_SC_LISTEN", rig.assets);

        juce::Component* panels[] { &sat, &fet, &opto, &pre };
        const char* names[] { "sat", "fet", "opto", "width" };

        for (int i = 0; i < 4; ++i)
        {
            panels[i]->setBounds (0, 0, 190, 600);
            const auto image = paneltest::render (*panels[i]);
            paneltest::savePng (image, names[i]);
            EXPECT_TRUE (image.isValid());
        }
    }
}
