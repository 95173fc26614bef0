/*
 * Draws the rack's LED toggles, lit text buttons, selector buttons and icon keys from sprites,
 * with text and vector icons on top. The constructors resolve sprite names to indices once, so
 * painting only chooses an index from the button's toggle, pressed and unplugged state. The looks
 * keep a pointer to the AssetRef they are given, which must therefore outlive them. Captions come
 * from static functions that return text, font, box and justification together, and the two icon
 * keys share their face and icon fill.
 */
#include "rack_ui/ButtonLooks.h"

#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"

namespace
{
    // A key's icon: a dark shadow 0.8 px lower, then the body.
    void fillKeyIcon (juce::Graphics& g, const juce::Path& icon, bool highlighted, bool down)
    {
        // The shadow goes first, so the body covers all of it but a thin lower edge. Alpha 0x73 is
        // 115 of 255, about 45 %.
        g.setColour (juce::Colour (0x73000000));
        g.fillPath (icon, juce::AffineTransform::translation (0.0f, 0.8f));

        // Pressed wins over highlighted, since the pointer is usually over a key while it is held
        // down.
        g.setColour (juce::Colour (down ? 0xff1e1e20 : highlighted ? 0xff1a1a1c : 0xff2a2a2c));
        g.fillPath (icon);
    }

    // A pressed key's icon shrinks a little.
    float keyIconScale (bool down) { return down ? 0.94f : 1.0f; }
}

//==============================================================================
LedToggleLookAndFeel::LedToggleLookAndFeel (const ui::AssetRef& assets, bool invertedToUse, juce::String colourWord)
    : assetRef (&assets),
      inverted (invertedToUse),
      onIndex (kit::resolveSprite (assets, "led." + colourWord + ".on")),
      offIndex (kit::resolveSprite (assets, "led." + colourWord + ".off"))
{
}

void LedToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto height = button.getHeight();
    // An inverted lamp is lit while the toggle is off. An unplugged rack darkens both kinds,
    // whatever the toggle says.
    const auto lit = button.getToggleState() != inverted && ! isRackUnplugged (&button);

    // The sprite's -6 offset puts the 14 px lamp at x 7..21, centred vertically.
    assetRef->drawAsset (g, lit ? onIndex : offIndex, { 7.0f, (float) ((height - 14) / 2) }, 1.0f);

    const auto text = caption (button);

    if (text.text.isEmpty())
        return;

    const auto colour = kit::colourOr (button, juce::ToggleButton::textColourId, kit::amber);
    // At rest the caption has alpha 217 of 255, about 85 %; hovering makes it opaque. The cast
    // selects the 8-bit overload of withAlpha, as the float one expects 0..1.
    g.setColour (colour.withAlpha ((juce::uint8) (highlighted ? 255 : 217)));
    drawBoxedText (g, text);
}

BoxedText LedToggleLookAndFeel::caption (const juce::Button& button)
{
    // The text starts 8 px right of the lamp, which ends at x 21, and stops 6 px before the
    // button's edge: a 100 px button gives 29..94. Below 35 px the width is held at 0 rather than
    // going negative.
    return { button.getButtonText(),
             makeRackFont (10.0f, 1.0f, 0.18f),
             { 29.0f, 0.0f, (float) juce::jmax (0, button.getWidth() - 35), (float) button.getHeight() },
             juce::Justification::centredLeft };
}

bool LedToggleButton::hitTest (int x, int y)
{
    // A 24 px high button takes clicks on y 4..19; one of 16 px or less takes them over its full
    // height.
    const auto width = getWidth(), height = getHeight();
    const auto band = juce::jmin (height, 16);
    const auto top = (height - band) / 2;
    // A 100 px wide button takes x 6..93. At 12 px or less, right equals the left limit of 6, so
    // no point hits.
    const auto right = width > 12 ? width - 6 : 6;

    return x >= 6 && x < right && y >= top && y < top + band;
}

//==============================================================================
ButtonFaceSprites::ButtonFaceSprites (const ui::AssetRef& assets, const juce::String& prefix)
    : downIndex (kit::resolveSprite (assets, prefix + ".down")),
      onIndex (kit::resolveSprite (assets, prefix + ".on")),
      offIndex (kit::resolveSprite (assets, prefix + ".off"))
{
}

//==============================================================================
LitButtonLookAndFeel::LitButtonLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      faces (assets, "button.lit")
{
}

void LitButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                 bool down)
{
    kit::drawFace (*assetRef, g, faces.pick (down, button.getToggleState()), (float) button.getWidth());
}

void LitButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // The dark brown belongs to the lit face. Since a pressed button shows the pressed face even
    // when toggled on, its text goes back to the greys. Hovering does not change the text of a lit
    // button.
    g.setColour (juce::Colour (button.getToggleState() && ! down ? 0xff3a1a00 : highlighted ? 0xff8a867c : 0xff6a675f));
    drawBoxedText (g, caption (button, down));
}

BoxedText LitButtonLookAndFeel::caption (const juce::Button& button, bool down)
{
    return { button.getButtonText(),
             makeRackFont (10.5f, 1.0f, 0.14f),
             { 0.0f, down ? 1.0f : 0.0f, (float) button.getWidth(), (float) button.getHeight() },
             juce::Justification::centred };
}

//==============================================================================
RatioButtonLookAndFeel::RatioButtonLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      narrowFaces (assets, "button.selector"),
      wideFaces (assets, "button.selector.wide")
{
}

void RatioButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                   bool down)
{
    const auto& faces = button.getWidth() >= 50 ? wideFaces : narrowFaces;
    // An unplugged rack shows a selected button unlit, but the pressed face still appears while it
    // is held.
    const auto lit = button.getToggleState() && ! isRackUnplugged (&button);
    kit::drawFace (*assetRef, g, faces.pick (down, lit), (float) button.getWidth());
}

void RatioButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto text = caption (button, down);
    auto colour = juce::Colour (highlighted ? 0xffc4bfb4 : 0xffa09b91);

    // The same conditions under which drawButtonBackground shows the lit face, so glow and bright
    // text appear only on that face. Change both together.
    if (button.getToggleState() && ! down && ! isRackUnplugged (&button))
    {
        // A warm under-glow one pixel below the lit text.
        auto glow = text;
        // Only the copy's box moves. The glow is drawn before the text, which then covers it
        // except along the lower edge.
        glow.box.translate (0.0f, 1.0f);
        g.setColour (juce::Colour (0x80ffdcb4));
        drawBoxedText (g, glow);
        colour = juce::Colour (0xfffff4e6);
    }

    g.setColour (colour);
    drawBoxedText (g, text);
}

BoxedText RatioButtonLookAndFeel::caption (const juce::Button& button, bool down)
{
    return { button.getButtonText(),
             makeRackFont (10.0f, 1.0f, 0.0f),
             { 0.0f, down ? 1.0f : 0.0f, (float) button.getWidth(), (float) button.getHeight() },
             juce::Justification::centred };
}

//==============================================================================
KeyFaceLookAndFeel::KeyFaceLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      downIndex (kit::resolveSprite (assets, "button.key.down")),
      offIndex (kit::resolveSprite (assets, "button.key.off"))
{
}

void KeyFaceLookAndFeel::drawKeyFace (juce::Graphics& g, juce::Button& button, bool down) const
{
    // There is no lit face here: a key's toggle state does not show.
    kit::drawFace (*assetRef, g, down ? downIndex : offIndex, (float) button.getWidth());
}

//==============================================================================

void HeaderKeyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    // The face goes down first and the icon over it. The icon has to be drawn in this method
    // because the base class leaves drawButtonText empty.
    drawKeyFace (g, button, down);

    const auto s = keyIconScale (down);
    const auto cx = (float) button.getWidth() / 2.0f, cy = (float) button.getHeight() / 2.0f;

    // Six teeth, each reaching 1 px into the ring, under one non-zero path.
    juce::Path gear;

    for (int i = 0; i < 6; ++i)
    {
        juce::Path tooth;
        // The tooth is built around the origin, pointing up. At s = 1 it is 3.2 px wide and runs
        // from y -6.2 to -3.6, that is 1 px inside the 4.6 px radius of the body, so no gap shows
        // at the joint.
        tooth.addRectangle (-1.6f * s, -6.2f * s, 3.2f * s, (6.2f * s - 4.6f * s) + 1.0f);
        // Rotation comes before the move to the centre, so the teeth turn about the gear's middle.
        // They stand 60 degrees apart: i = 1 gives 1.047 radians.
        gear.addPath (tooth, juce::AffineTransform::rotation ((float) i * 6.2831855f / 6.0f).translated (cx, cy));
    }

    gear.addEllipse (cx - 4.6f * s, cy - 4.6f * s, 9.2f * s, 9.2f * s);
    fillKeyIcon (g, gear, highlighted, down);

    // The body is a solid disc, so its hole is a lighter disc painted over it. It has to follow
    // fillKeyIcon, and keeps its colour in every state.
    g.setColour (juce::Colour (0xff8c8c8a));
    g.fillEllipse (cx - 1.8f * s, cy - 1.8f * s, 3.6f * s, 3.6f * s);
}

//==============================================================================
ArrowKeyLookAndFeel::ArrowKeyLookAndFeel (const ui::AssetRef& assets, bool pointsLeftToUse)
    : KeyFaceLookAndFeel (assets),
      pointsLeft (pointsLeftToUse)
{
}

void ArrowKeyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool highlighted, bool down)
{
    drawKeyFace (g, button, down);

    const auto s = keyIconScale (down);
    const auto cx = (float) button.getWidth() / 2.0f, cy = (float) button.getHeight() / 2.0f;
    // The triangle is 8 px wide and 10 px high. Scaling its offsets from the centre shrinks it in
    // place: with cx = 14, x runs 10..18 at rest and 10.24..17.76 while pressed.
    const auto xl = cx - 4.0f * s, xr = cx + 4.0f * s, top = cy - 5.0f * s, bottom = cy + 5.0f * s;

    juce::Path arrow;

    // The upright edge lies opposite the tip, and the tip sits at mid-height on the side the arrow
    // points to.
    if (pointsLeft)
    {
        arrow.startNewSubPath (xr, top);
        arrow.lineTo (xr, bottom);
        arrow.lineTo (xl, cy);
    }
    else
    {
        arrow.startNewSubPath (xl, top);
        arrow.lineTo (xl, bottom);
        arrow.lineTo (xr, cy);
    }

    arrow.closeSubPath();
    fillKeyIcon (g, arrow, highlighted, down);
}
