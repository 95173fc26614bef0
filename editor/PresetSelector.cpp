/*
 * Shows the current preset's name between two step keys and opens a list when the name is clicked.
 * The processor holds the real index; shownPresetIndex and modified are copies for painting,
 * renewed by refreshModifiedState, which the editor's timer calls and which also follows each
 * choice made here. Keys and list both go through setCurrentPreset.
 */
#include "editor/PresetSelector.h"

#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/JuceCompat.h"
#include "rack_ui/RackFonts.h"

PresetSelector::PresetSelector (RuzaRezeProcessor& processorToUse, const ui::AssetRef& assets)
    : processor (processorToUse),
      prevKeyLookAndFeel (assets, true),
      nextKeyLookAndFeel (assets, false)
{
    setTooltip ("Factory presets: the keys step through them, click the name for the list. "
                "A * means you've changed something since the preset loaded.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    setLookAndFeel (&menuLookAndFeel);
    prevButton.setLookAndFeel (&prevKeyLookAndFeel);
    nextButton.setLookAndFeel (&nextKeyLookAndFeel);

    prevButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");

    prevButton.onClick = [this] { step (9); };
    nextButton.onClick = [this] { step (11); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
}

PresetSelector::~PresetSelector()
{
    // A list still open would outlive the look it draws with and the
    // selector it reports to.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // The looks are members, and JUCE asserts if one is destroyed while a component still uses it.
    prevButton.setLookAndFeel (nullptr);
    nextButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void PresetSelector::refreshModifiedState()
{
    const auto index = processor.currentPresetIndex.load();
    const auto isModified = processor.isPresetModified();

    // Called on every timer tick, so it repaints only when the text would change.
    if (index == shownPresetIndex && isModified == modified)
        return;

    shownPresetIndex = index;
    modified = isModified;
    repaint();
}

// Both keys wrap around the presets.
void PresetSelector::step (int delta)
{
    // With ten presets, adding 9 modulo 10 goes one back and adding 11 one forward: from preset 0
    // the keys reach 9 and 1. The sum never goes negative, which % would not wrap.
    processor.setCurrentPreset ((processor.currentPresetIndex.load() + delta) % processor.getNumPresets());
    refreshModifiedState();
}

// Uses the stored copies, so the name and the star always come from the same refresh.
juce::String PresetSelector::getDisplayText() const
{
    juce::String text ("PRESET  ");
    text << processor.getPresetName (shownPresetIndex).toUpperCase();

    if (modified)
        text << " *";

    return text;
}

void PresetSelector::paint (juce::Graphics& g)
{
    auto font = makeMonoFont (12.5f);
    font.setExtraKerningFactor (0.06f);

    // The 30 px on each side clear the keys; a width below 60 gives an empty area, not a negative
    // one.
    drawLcdText (g, { 30.0f, 0.0f, (float) juce::jmax (getWidth() - 60, 0), (float) juce::jmax (getHeight(), 0) },
                 getDisplayText(), font, juce::Justification::centredLeft, true);
}

void PresetSelector::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto y = (h - 26) / 2;

    prevButton.setBounds ((juce::jmin (w, 26) - 26) / 2, y, 26, 26);

    // The rightmost 26 px of what the previous key leaves.
    const auto remaining = w - 26;
    // At 200 px wide the key starts at 174 and ends at the edge. At 40 px only 14 remain, and the
    // key is centred on them, starting at 20.
    const auto column = juce::jmin (remaining, 26);
    nextButton.setBounds (26 + remaining - column + (column - 26) / 2, y, 26, 26);
}

//==============================================================================
bool PresetSelector::isInNameArea (juce::Point<int> p) const
{
    // The same 30 px inset as the painted text, so a click beside a key opens no list.
    return p.x >= 30 && p.y >= 0 && p.x < getWidth() - 30 && p.y < getHeight();
}

juce::PopupMenu PresetSelector::createMenu() const
{
    juce::PopupMenu menu;
    const auto current = processor.currentPresetIndex.load();

    // Item ids start at 1 because the menu reports 0 when it is dismissed without a choice.
    for (int i = 0; i < processor.getNumPresets(); ++i)
        menu.addItem (i + 1, processor.getPresetName (i), true, i == current);

    return menu;
}

void PresetSelector::mouseDown (const juce::MouseEvent& e)
{
    if (! isInNameArea (e.getPosition()))
        return;

    auto menu = createMenu();
    compat::useTargetLook (menu, *this);
    // Tells the destructor that a list is open. The callback clears it, and holds a SafePointer
    // because it may run after the selector is gone.
    menuOpen = true;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeThis = juce::Component::SafePointer<PresetSelector> (this)] (int result) {
                            if (safeThis != nullptr)
                            {
                                safeThis->menuOpen = false;
                                safeThis->handleMenuResult (result);
                            }
                        });
}

void PresetSelector::handleMenuResult (int result)
{
    if (result < 1)
        return;

    // Turns the item id back into an index: item 3 is preset 2.
    processor.setCurrentPreset (result - 1);

    refreshModifiedState();
}
