#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rack_ui/AssetStore.h"
#include "rack_ui/ButtonLooks.h"
#include "rack_ui/SwitchLooks.h"

class RuzaRezeProcessor;

// The header's preset display: the current factory preset's name, a "*" once
// the settings have left it, two keys that step through the presets and a
// list of them under the name. The presets themselves are the processor's.
class PresetSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    PresetSelector (RuzaRezeProcessor& processor, const ui::AssetRef& assets);
    ~PresetSelector() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Re-reads the current preset and its modified state; repaints on a change.
    void refreshModifiedState();

    // The line the display shows.
    juce::String getDisplayText() const;

private:
    friend struct PanelTestAccess;

    bool isInNameArea (juce::Point<int> p) const;
    juce::PopupMenu createMenu() const;
    void handleMenuResult (int result);
    void step (int delta);

    RuzaRezeProcessor& processor;
    RackMenuLookAndFeel menuLookAndFeel;
    ArrowKeyLookAndFeel prevKeyLookAndFeel;
    ArrowKeyLookAndFeel nextKeyLookAndFeel;
    juce::TextButton prevButton, nextButton;
    int shownPresetIndex = -1;
    bool modified = false;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
