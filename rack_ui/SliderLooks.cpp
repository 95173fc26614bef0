/*
 * Draws sliders as rack hardware: sprite knobs with vector ticks, sprite faders with an amber bar,
 * and value boxes styled as small displays. The base class handles the value box and the gap below
 * the slider, and the two derived looks add the control itself. Sprites are looked up once at
 * construction and fetched at the context's device scale on each draw. Both looks keep a pointer
 * to the assets, which must outlive them.
 */
#include "rack_ui/SliderLooks.h"

#include "rack_ui/RackFonts.h"
#include "rack_ui/SpriteDrawing.h"

#include <cmath>

namespace
{
    const juce::Colour displayText (0xffffb347);
    const juce::Colour displayBackground (0xff0b0702);
    const juce::Colour transparent (0x00000000);

    // Reported as the thumb radius and also added back to both ends of the track, so the two uses
    // must stay equal.
    constexpr int faderThumbRadius = 19;
}

//==============================================================================
void RackLookAndFeelBase::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only a label that is a direct child of a slider is a value box; other labels get the stock
    // drawing.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) == nullptr)
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto bounds = label.getLocalBounds().toFloat();

    // The text editor draws on top of this while the value is typed in.
    if (label.isBeingEdited())
    {
        // Only the background is painted during editing, otherwise the old value would show behind
        // the typed text.
        g.setColour (displayBackground);
        g.fillRoundedRectangle (bounds, 2.0f);
        return;
    }

    // A value box inside an unplugged component tree is drawn unlit, which leaves its text out.
    drawLcdText (g, bounds, label.getText(), label.getFont(), juce::Justification::centred, ! isRackUnplugged (&label));
}

juce::Label* RackLookAndFeelBase::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (makeMonoFont (12.0f));
    label->setJustificationType (juce::Justification::centred);

    // Label background and outline are transparent because drawLabel paints the whole box. The
    // TextEditor and caret colours are set on the label, which hands its explicit colours to the
    // editor it opens.
    label->setColour (juce::Label::textColourId, displayText);
    label->setColour (juce::Label::backgroundColourId, transparent);
    label->setColour (juce::Label::outlineColourId, transparent);
    label->setColour (juce::TextEditor::textColourId, displayText);
    label->setColour (juce::TextEditor::backgroundColourId, displayBackground);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x59ffb347));
    label->setColour (juce::TextEditor::outlineColourId, transparent);
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x80ffb347));
    label->setColour (juce::CaretComponent::caretColourId, displayText);

    return label;
}

juce::Slider::SliderLayout RackLookAndFeelBase::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout (slider);

    if (slider.getTextBoxPosition() == juce::Slider::TextBoxBelow)
    {
        auto& b = layout.sliderBounds;
        // Height is taken from the bottom edge, next to the box. The jmin stops it at zero: 100
        // becomes 96, and 3 becomes 0.
        b.setHeight (b.getHeight() - juce::jmin (b.getHeight(), 4));
    }

    return layout;
}

//==============================================================================
ModernKnobLookAndFeel::ModernKnobLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      knob72Index (kit::resolveSprite (assets, "knob.72.strip")),
      knob80Index (kit::resolveSprite (assets, "knob.80.strip"))
{
}

void ModernKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The smaller side picks the sprite: 75 gives the 72 px knob, 76 the 80 px one. The tick radii
    // are written for 72 and grow by k, about 1.11 for the larger knob.
    const auto size = juce::jmin (width, height) < 76 ? 72 : 80;
    const auto k = (float) size / 72.0f;
    const auto cx = (float) width * 0.5f + (float) x;
    const auto cy = (float) height * 0.5f + (float) y;

    const auto tickColour = kit::colourOr (slider, juce::Slider::rotarySliderOutlineColourId, kit::amber);

    for (int i = 0; i <= 10; ++i)
    {
        // Ticks 0 and 10 land exactly on the two end angles, and 0, 5 and 10 are the major ones.
        // Angles run clockwise from the top, hence sine for x and minus cosine for y.
        const auto angle = (float) i / 10.0f * (rotaryEndAngle - rotaryStartAngle) + rotaryStartAngle;
        const auto major = i % 5 == 0;
        const auto inner = (major ? 27.0f : 28.0f) * k;
        const auto outer = (major ? 33.0f : 32.0f) * k;
        const auto sn = std::sin (angle), cs = std::cos (angle);

        // The cast selects the 0 to 255 overload of withAlpha; the float overload expects 0 to 1.
        g.setColour (tickColour.withAlpha ((juce::uint8) (major ? 255 : 166)));
        g.drawLine ({ cx + sn * inner, cy - cs * inner, cx + sn * outer, cy - cs * outer }, major ? 1.4f : 0.9f);
    }

    // Drawn after the ticks: the sprite covers them wherever it is opaque.
    const auto s = kit::physicalScale (g);
    const auto index = size == 72 ? knob72Index : knob80Index;
    const auto frame = assetRef->getFrameImage (index, sliderPos, s);

    // Without a frame the ticks alone remain visible.
    if (frame.isNull())
        return;

    const auto half = (float) size * 0.5f;
    // The corner is snapped so the frame is not blurred across device pixels: at s = 1.5 a corner
    // at 10.5 moves to 16 / 1.5, about 10.67.
    g.drawImage (frame,
                 { kit::snapToDevicePixel (cx - half, s), kit::snapToDevicePixel (cy - half, s), (float) size,
                   (float) size },
                 juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
FyxSliderLookAndFeel::FyxSliderLookAndFeel (const ui::AssetRef& assets)
    : assetRef (&assets),
      trackIndex (kit::resolveSprite (assets, "fader.track")),
      capIndex (kit::resolveSprite (assets, "fader.cap"))
{
}

void FyxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto s = kit::physicalScale (g);
    const auto snap = [s] (float v) { return kit::snapToDevicePixel (v, s); };

    // The track spans the thumb-radius insets at both ends as well.
    const auto cy = (float) height * 0.5f + (float) y;
    // With x = 19 and width = 200 the track runs from 0 to 238 before snapping.
    const auto left = snap ((float) (x - faderThumbRadius));
    const auto right = snap ((float) (x + width + faderThumbRadius));
    const auto top = snap (cy - 6.0f);

    if (const auto* entry = assetRef->store->manifest.entryAt (trackIndex))
    {
        if (const auto image = assetRef->getImage (trackIndex, s); image.isValid())
        {
            const auto W = image.getWidth(), H = image.getHeight();
            const auto trackWidth = right - left;
            // The source pixels that make up 8 logical units of the sprite: a 100 unit sprite
            // rendered 200 px wide gives 16.
            const auto capPx = juce::roundToInt ((float) W / (float) entry->w * 8.0f);
            const auto slice = [&] (juce::Rectangle<int> source, juce::Rectangle<float> destination) {
                g.drawImage (image.getClippedImage (source), destination, juce::RectanglePlacement::stretchToFit);
            };

            // The sliced form needs 16 units for the two ends plus at least 1 for the middle, and
            // source pixels left between the ends. Otherwise the whole image is squeezed into
            // place.
            if (trackWidth < 17.0f || W <= 2 * capPx)
            {
                g.drawImage (image, { left, top, trackWidth, 12.0f }, juce::RectanglePlacement::stretchToFit);
            }
            else
            {
                // The ends keep their 8 unit width so that their shape isn't distorted; only the
                // middle slice stretches with the track.
                slice ({ 0, 0, capPx, H }, { left, top, 8.0f, 12.0f });
                slice ({ capPx, 0, W - 2 * capPx, H }, { left + 8.0f, top, trackWidth - 16.0f, 12.0f });
                slice ({ W - capPx, 0, capPx, H }, { right - 8.0f, top, 8.0f, 12.0f });
            }
        }
    }

    // The bar starts left of the minimum position, under the cap.
    const auto start = left + 6.0f;
    // At the minimum, sliderPos is about left + 19, so the bar is already 13 long, while the cap
    // reaches back to left + 4 and covers it.
    const auto v = sliderPos - start;

    if (v > 0.5f)
    {
        // A faint 4 unit band first, then the solid 2 unit line over its centre, which reads as a
        // glow.
        g.setColour (kit::amber.withAlpha ((juce::uint8) 56));
        g.fillRoundedRectangle ({ start, cy - 2.0f, v, 4.0f }, 1.5f);
        g.setColour (kit::amber);
        g.fillRect (juce::Rectangle<float> (start, cy - 1.0f, v, 2.0f));
    }

    // Drawn last so that the cap hides the end of the bar.
    assetRef->drawAsset (g, capIndex, { sliderPos - 15.0f, cy - 18.0f }, 1.0f);
}

int FyxSliderLookAndFeel::getSliderThumbRadius (juce::Slider&) { return faderThumbRadius; }

juce::Slider::SliderLayout FyxSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = RackLookAndFeelBase::getSliderLayout (slider);

    // A gap between the track and a value box on its right.
    if (slider.getTextBoxPosition() == juce::Slider::TextBoxRight)
    {
        auto& b = layout.sliderBounds;
        // Taken from the right edge, beside the box, and stopped at zero for a narrow slider. A
        // box below gets only the base class's gap.
        b.setWidth (b.getWidth() - juce::jmin (b.getWidth(), 14));
    }

    return layout;
}
