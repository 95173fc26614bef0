/*
 * Paints the rack's toggles, popup menus and tooltips through JUCE's look-and-feel overrides. The
 * toggle looks resolve sprite names to indices once, in their constructors, and then draw by index
 * through a stored pointer, so the asset reference must outlive the look. Caption text, font and
 * box come from separate functions that the painting calls, so the layout can be read without
 * drawing. Tooltips derive from the menu look and reuse its colours, background and font.
 */
#include "rack_ui/SwitchLooks.h"

#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"

//==============================================================================
OversamplingSwitchLookAndFeel::OversamplingSwitchLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      batUpIndex (kit::resolveSprite (assets, "toggle.bat.up")),
      batDownIndex (kit::resolveSprite (assets, "toggle.bat.down"))
{
}

void OversamplingSwitchLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                                      bool)
{
    const auto on = button.getToggleState();
    // Centres the 46 px high bat on a whole pixel: heights 60 and 61 both give 7. The captions
    // function repeats this sum, so change both together or the labels drift from the bat.
    const auto top = (float) ((button.getHeight() - 46) / 2);
    const auto a = highlighted ? 1.0f : 0.9f;
    const auto [title, up, down] = captions (button);

    g.setColour (kit::amber.withAlpha (a));
    drawBoxedText (g, title);

    assetRef->drawAsset (g, on ? batDownIndex : batUpIndex, { 96.0f, top }, 1.0f);

    // The unselected label stays at 0.35 even under the pointer; hovering lifts only the title and
    // the selected label.
    g.setColour (kit::amber.withAlpha (on ? 0.35f : a));
    drawBoxedText (g, up, true);

    g.setColour (kit::amber.withAlpha (on ? a : 0.35f));
    drawBoxedText (g, down, true);
}

std::array<BoxedText, 3> OversamplingSwitchLookAndFeel::captions (const juce::Button& button)
{
    const auto font = makeRackFont (10.0f, 1.0f, 0.18f);
    const auto height = button.getHeight();
    const auto top = (float) ((height - 46) / 2);

    // The title's box ends 8 px short of the bat at 96. At height 46 the label boxes span 2 to 16
    // and 30 to 44, each 2 px in from an end of the bat.
    return { { { "OVERSAMPLING", font, { 0.0f, 0.0f, 88.0f, (float) height }, juce::Justification::centredRight },
               { "2X", font, { 134.0f, top + 2.0f, 24.0f, 14.0f }, juce::Justification::centredLeft },
               { "4X", font, { 134.0f, top + 30.0f, 24.0f, 14.0f }, juce::Justification::centredLeft } } };
}

//==============================================================================
FyxSwitchLookAndFeel::FyxSwitchLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      batUpIndex (kit::resolveSprite (assets, "toggle.bat.up")),
      batDownIndex (kit::resolveSprite (assets, "toggle.bat.down")),
      ledOnIndex (kit::resolveSprite (assets, "led.green.on")),
      ledOffIndex (kit::resolveSprite (assets, "led.green.off")),
      badgeOnIndex (kit::resolveSprite (assets, "fyx.badge.on")),
      badgeOffIndex (kit::resolveSprite (assets, "fyx.badge.off"))
{
}

void FyxSwitchLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto on = button.getToggleState();
    const auto height = button.getHeight();

    assetRef->drawAsset (g, on ? batUpIndex : batDownIndex, { 0.0f, (float) ((height - 46) / 2) }, 1.0f);
    assetRef->drawAsset (g, on ? ledOnIndex : ledOffIndex, { 42.0f, (float) (height / 2 - 7) }, 1.0f);
    assetRef->drawAsset (g, on ? badgeOnIndex : badgeOffIndex, badgeOrigin.toFloat(), 1.0f);

    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with the
    // float one.
    g.setColour (kit::amber.withAlpha ((juce::uint8) (highlighted ? 255 : 230)));
    drawBoxedText (g, caption (button));
}

BoxedText FyxSwitchLookAndFeel::caption (const juce::Button& button) const
{
    // The box follows the badge and runs to the button's right edge: with x at -6, a 200 px wide
    // button gives a box from 156, 44 px wide.
    return { "MODE",
             makeRackFont (11.0f, 1.0f, 0.18f),
             { (float) (badgeOrigin.x + 162), 0.0f, (float) (button.getWidth() - badgeOrigin.x - 162),
               (float) button.getHeight() },
             juce::Justification::centredLeft };
}

//==============================================================================
RackMenuLookAndFeel::RackMenuLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff15110c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xd9ffb347));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x38ffb347));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffb347));
}

void RackMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Fills the whole clip region, so it has to come before the two outlines.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    g.setColour (juce::Colour (0xff000000));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (juce::Colour (0x26ffb347));
    g.drawRect (1, 1, width - 2, height - 2, 1);
}

juce::Font RackMenuLookAndFeel::getPopupMenuFont() { return makeMonoFont (14.0f); }

//==============================================================================
// Laid out as JUCE lays out its own tips: lines balanced up to 400 px wide.
juce::TextLayout RackTooltipLookAndFeel::layoutTip (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, makeMonoFont (13.0f), findColour (juce::PopupMenu::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

// Beside the pointer, on the side of the screen with more room.
juce::Rectangle<int> RackTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTip (tipText);
    // The 14 and 6 are twice the 7 and 3 px margins that drawTooltip takes off again; keep them in
    // step.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // With the centre at 960, a pointer at 1000 puts the tip's right edge at 988; one at 900 puts
    // its left edge at 924.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void RackTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawPopupMenuBackground (g, width, height);
    // Laid out afresh from the same text and width limit, so the lines break as they did when the
    // bounds were measured.
    layoutTip (text).draw (g, juce::Rectangle<int> (width, height).reduced (7, 3).toFloat());
}
