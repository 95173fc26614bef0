/*
 * Opens DragPanel and PresetSelector to tests through static functions that forward to one member
 * each and store nothing. The panel functions take the base class, so they serve every panel
 * derived from it, including those from EditorTestAccess::panelsByModule.
 */
#pragma once

#include "editor/DragPanel.h"
#include "editor/PresetSelector.h"

// The tests' window into the panels' and the preset selector's private state.
struct PanelTestAccess
{
    using DragImage = DragPanel::DragImage;

    static LedToggleButton& bypassButton (DragPanel& p) { return p.bypassButton; }
    static int slotNumber (const DragPanel& p) { return p.slotNumber; }
    static juce::String title (const DragPanel& p) { return p.title; }
    static float brightness (const DragPanel& p) { return p.brightness; }
    static bool dragStarted (const DragPanel& p) { return p.dragStarted; }
    // Builds the image directly, without a mouse drag; the alias above lets tests name its type.
    static DragImage createDragImage (DragPanel& p, juce::Point<int> grab, float scale)
    {
        return p.createDragImage (grab, scale);
    }
    static float dragImageScale (const DragPanel& p) { return p.dragImageScale(); }
    static BoxedText slotNumberText (const DragPanel& p) { return p.slotNumberText(); }
    static BoxedText titleText (const DragPanel& p) { return p.titleText(); }

    static juce::TextButton& prevButton (PresetSelector& s) { return s.prevButton; }
    static juce::TextButton& nextButton (PresetSelector& s) { return s.nextButton; }
    static juce::PopupMenu createMenu (const PresetSelector& s) { return s.createMenu(); }
    // With createMenu, lets a test inspect the menu and then apply a choice without opening a
    // popup. JUCE reports 0 for a menu dismissed without a choice.
    static void handleMenuResult (PresetSelector& s, int result) { s.handleMenuResult (result); }
    static bool isInNameArea (const PresetSelector& s, juce::Point<int> p) { return s.isInNameArea (p); }
    static int shownPresetIndex (const PresetSelector& s) { return s.shownPresetIndex; }
};
