/*
 * Draws the panel-sized artwork of the rack: faceplates, the shadow under a lifted panel and the
 * empty slot. addPanelSprites stores one drawing callable per sheet name, and the caller runs it
 * later with the manifest entry, whose w and h size the sheet. Where modules differ, switches over
 * Module pick the vent field and the engraved groups. Drawings build up from the back: shaded
 * pixels on the image first, then vector work through a SheetGraphics on that same image. The
 * literal positions assume a panel of 190 by 600 logical units with its origin at the top left.
 */
#include "Layout.h"
#include "Plates.h"
#include "Sprites.h"

namespace gen
{
    namespace
    {
        // The numeric value of an enumerator feeds the brushing seed in drawFaceplate, so
        // reordering this list changes the seeds of the dark plates: saturation gets 11, fet 12
        // and width 14.
        enum class Module
        {
            saturation,
            fet,
            opto,
            width
        };

        const juce::Rectangle<float> fullPanel { 0.0f, 0.0f, (float) layout::panelW, (float) layout::panelH };

        // The centres at (95, 5.6) and (95, 594.4) are repeated for the threaded inserts in
        // drawEmptySlot. Move both together, or the screws no longer line up with their holes.
        void drawPanelScrews (juce::Graphics& g, bool light)
        {
            drawScrew (g, { 95.0f, 5.6f }, 2.8f, 0.35f, light);
            drawScrew (g, { 95.0f, 594.4f }, 2.8f, 1.1f, light);
        }

        // Vent fields in the free lower part of the modules that have one.
        juce::Rectangle<float> grilleArea (Module module)
        {
            switch (module)
            {
                // The three fields share their left edge and width, and their heights are chosen
                // so that they end at y = 536: 360 + 176, 404 + 132 and 300 + 236.
                case Module::saturation: return { 30.0f, 360.0f, 130.0f, 176.0f };
                case Module::opto: return { 30.0f, 404.0f, 130.0f, 132.0f };
                case Module::width: return { 30.0f, 300.0f, 130.0f, 236.0f };
                case Module::fet: break;
            }

            // An empty rectangle stands for a module without vents. drawFaceplate tests for it
            // before engraving the frame around the field.
            return {};
        }

        // The engraved groupings around the controls each module carries. Positions
        // follow the panel layouts, so that nothing engraved runs under a control.
        juce::Image drawFaceplate (const ManifestEntry& entry, Module module)
        {
            auto image = makeSheet (entry.w, entry.h);
            const bool light = module == Module::opto;
            const auto finish = light ? lightAnodised (31u) : darkAnodised (11u + (juce::uint32) module);

            // The plate has to go down first, since the grille, the recess and the engravings are
            // laid over it.
            drawPlate (image, fullPanel, 2.5f, finish);

            switch (module)
            {
                case Module::saturation: drawGrille (image, grilleArea (module), 5.0f, 1.25f, finish); break;
                case Module::opto: drawGrille (image, grilleArea (module), 5.0f, 1.25f, finish); break;
                case Module::width: drawGrille (image, grilleArea (module), 5.0f, 1.25f, finish); break;
                case Module::fet: break;
            }

            SheetGraphics sg (image);
            auto& g = sg.g;

            // Header rule under the slot number and title.
            drawEngravedLine (g, { 8.0f, 37.0f }, { 182.0f, 37.0f }, light);

            // The display sits in a milled window.
            drawRecess (g, layout::panelDisplay.toFloat().expanded (1.5f), 5.5f, light);

            // The frame stands 7 units outside the vents, so the saturation field at (30, 360),
            // 130 by 176, gets a frame at (23, 353), 144 by 190.
            if (! grilleArea (module).isEmpty())
                drawEngravedRoundedRect (g, grilleArea (module).expanded (7.0f), 5.0f, light, 0.8f);

            // These boxes enclose controls that the preview places by its own numbers. The stereo
            // box starts 11.5 below the origin of the stereo selector: 392 gives 403.5 on the FET
            // panel and 274 gives 285.5 on the opto panel. The ratio box spans y 507.5 to 560.5,
            // around buttons at 514 and their caption at 544.
            switch (module)
            {
                case Module::saturation:
                    drawEngravedRoundedRect (g, { 22.0f, 271.5f, 146.0f, 56.0f }, 4.0f, light);
                    break;

                case Module::fet:
                    drawEngravedRoundedRect (g, { 96.0f, 403.5f, 84.0f, 85.0f }, 4.0f, light);
                    drawEngravedRoundedRect (g, { 5.0f, 507.5f, 180.0f, 53.0f }, 4.0f, light);
                    drawEngravedLine (g, { 8.0f, 563.0f }, { 182.0f, 563.0f }, light);
                    break;

                case Module::opto:
                    drawEngravedRoundedRect (g, { 96.0f, 285.5f, 84.0f, 85.0f }, 4.0f, light);
                    drawEngravedLine (g, { 8.0f, 563.0f }, { 182.0f, 563.0f }, light);
                    break;

                case Module::width: drawEngravedLine (g, { 8.0f, 563.0f }, { 182.0f, 563.0f }, light); break;
            }

            drawPanelScrews (g, light);
            return image;
        }

        // The soft shadow a panel throws on the rack while it is lifted out of it.
        juce::Image drawLiftedShadow (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);
            // The entry's x and y are the offset of the sheet from the panel corner, so
            // subtracting them finds the panel inside the sheet. An x of -20 would put the panel's
            // left edge at 20, leaving room for the shadow to spread.
            const auto panel = fullPanel.translated ((float) -entry.x, (float) -entry.y);

            // Two layers make up the shadow: a stronger one thrown 11 units down, and a fainter
            // one that stays close under the panel edge, 3 down and shrunk by 1 on each side.
            juce::Path far, near;
            far.addRoundedRectangle (panel.translated (2.0f, 11.0f), 8.0f);
            near.addRoundedRectangle (panel.translated (0.5f, 3.0f).reduced (1.0f), 4.0f);
            composite (image, shadowOf (far, entry.w, entry.h, juce::Colour (0xb0000000), 9.0f));
            composite (image, shadowOf (near, entry.w, entry.h, juce::Colour (0x60000000), 3.0f));
            quantise (image, 2);
            return image;
        }

        // A rack slot with its module pulled out: rails, the threaded inserts the
        // panel screws into, card guides and the connector at the back.
        juce::Image drawEmptySlot (const ManifestEntry& entry)
        {
            auto image = makeSheet (entry.w, entry.h);

            // Back of the enclosure, deep in shadow.
            paintRegion (
                image, fullPanel,
                [] (float x, float y) {
                    // The edge value is the distance to the nearest side wall or rail, and the
                    // back brightens over the first 14 units from it. At x = 7 and y = 300, depth
                    // is 0.5 and the grey is 0.018 + 0.015 + 0.006 = 0.039.
                    auto edgeX = juce::jmin (x, 190.0f - x), edgeY = juce::jmin (y - 12.0f, 588.0f - y);
                    auto depth = smoothstep (0.0f, 14.0f, juce::jmin (edgeX, edgeY));
                    auto v = 0.018f + 0.03f * depth + 0.012f * (1.0f - y / 600.0f);
                    return Rgba::grey (v);
                },
                1);

            auto rail = blackAnodised (91u);
            rail.verticalBrushing = false;
            // Both rails are 12 units high and cover the strips above y = 12 and below y = 588,
            // where the edge distance of the back goes negative.
            drawPlate (image, { 0.0f, 0.0f, 190.0f, 12.0f }, 1.0f, rail);
            drawPlate (image, { 0.0f, 588.0f, 190.0f, 12.0f }, 1.0f, rail);

            SheetGraphics sg (image);
            auto& g = sg.g;

            // Rails cast a shadow into the slot.
            g.setGradientFill (
                juce::ColourGradient::vertical (juce::Colour (0xc0000000), 12.0f, juce::Colour (0x00000000), 30.0f));
            g.fillRect (0.0f, 12.0f, 190.0f, 18.0f);
            g.setGradientFill (
                juce::ColourGradient::vertical (juce::Colour (0x00000000), 578.0f, juce::Colour (0x90000000), 588.0f));
            g.fillRect (0.0f, 578.0f, 190.0f, 10.0f);

            // Threaded inserts where the faceplate screws go.
            for (auto y : { 5.6f, 594.4f })
            {
                g.setColour (juce::Colour (0xff8a7a5a));
                g.fillEllipse (95.0f - 2.9f, y - 2.9f, 5.8f, 5.8f);
                g.setColour (juce::Colour (0xff050505));
                g.fillEllipse (95.0f - 2.0f, y - 2.0f, 4.0f, 4.0f);
                g.setColour (juce::Colour (0x40ffffff));
                // The pale ring sits 0.4 lower than the black hole, so that it shows as a glint on
                // the lower lip.
                g.drawEllipse (95.0f - 2.0f, y - 1.6f, 4.0f, 4.0f, 0.4f);
            }

            // Card guides at the top and bottom of the slot.
            for (auto y : { 12.0f, 576.0f })
            {
                // The guides are 12 high, so the tops at 12 and 576 make them touch the rails at
                // both ends of the slot.
                g.setColour (juce::Colour (0xff141416));
                g.fillRoundedRectangle (86.0f, y, 18.0f, 12.0f, 1.5f);
                g.setColour (juce::Colour (0xff000000));
                g.fillRect (94.2f, y + 1.0f, 1.6f, 10.0f);
                g.setColour (juce::Colour (0x18ffffff));
                g.drawRoundedRectangle (86.0f, y, 18.0f, 12.0f, 1.5f, 0.5f);
            }

            // Edge connector on the back plane, out of focus.
            auto connector = juce::Rectangle<float> (62.0f, 470.0f, 66.0f, 14.0f);
            g.setColour (juce::Colour (0xff0f0f10));
            g.fillRoundedRectangle (connector, 1.5f);
            g.setColour (juce::Colour (0xff000000));
            g.fillRect (connector.reduced (4.0f, 5.5f));
            // Fifteen contacts at a pitch of 3.9 run from x = 67 to 123.2, inside the connector's
            // right edge at 128. One row lies just above the black slot and one just below it.
            for (int i = 0; i < 15; ++i)
            {
                g.setColour (juce::Colour (0x70b89a4a));
                g.fillRect (connector.getX() + 5.0f + (float) i * 3.9f, connector.getY() + 4.0f, 1.6f, 1.2f);
                g.fillRect (connector.getX() + 5.0f + (float) i * 3.9f, connector.getBottom() - 5.2f, 1.6f, 1.2f);
            }
            g.setColour (juce::Colour (0x14ffffff));
            g.drawRoundedRectangle (connector, 1.5f, 0.5f);

            // Mounting holes of the back plane.
            for (auto y : { 120.0f, 300.0f })
            {
                g.setColour (juce::Colour (0xff030303));
                g.fillEllipse (95.0f - 3.0f, y - 3.0f, 6.0f, 6.0f);
                g.setColour (juce::Colour (0x12ffffff));
                g.drawEllipse (95.0f - 3.0f, y - 2.6f, 6.0f, 6.0f, 0.5f);
            }

            return image;
        }
    }   // namespace

    void addPanelSprites (DrawerTable& t)
    {
        const std::pair<const char*, Module> modules[] {
            { "sat", Module::saturation }, { "fet", Module::fet }, { "opto", Module::opto }, { "width", Module::width }
        };

        for (auto& [prefix, module] : modules)
        {
            // The copy is captured by value because the callable outlives this function, while
            // module refers to an array that is gone once it returns.
            const auto m = module;
            t[juce::String (prefix) + ".faceplate"] = [m] (const ManifestEntry& s) { return drawFaceplate (s, m); };
            // The shadow does not depend on the module, so the four names share one function and
            // differ by their manifest entries alone.
            t[juce::String (prefix) + ".shadow.lifted"] = drawLiftedShadow;
        }

        t["frame.slot.empty"] = drawEmptySlot;
    }
}   // namespace gen
