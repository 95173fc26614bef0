#include "Sprites.h"

namespace gen
{
juce::Image placeholderSprite (const SpriteSpec& spec, juce::Colour colour)
{
    auto image = makeSheet (spec.w, spec.h, spec.frames);

    for (int f = 0; f < spec.frames; ++f)
    {
        SheetGraphics sg (image, spec.h, f);
        auto r = juce::Rectangle<float> ((float) spec.w, (float) spec.h).reduced (1.0f);
        sg.g.setColour (colour);

        if (spec.frames > 1)
            sg.g.fillEllipse (r.withSizeKeepingCentre ((float) spec.w * 0.66f, (float) spec.h * 0.66f));
        else if (spec.name == "fader.track")
            sg.g.fillRect (r.withTrimmedLeft (-1.0f).withTrimmedRight (-1.0f));
        else
            sg.g.fillRoundedRectangle (r, 3.0f);

        if (spec.frames > 1)
        {
            auto angle = juce::jmap ((float) f / (float) (spec.frames - 1), -2.513f, 2.513f);
            auto c = r.getCentre();
            sg.g.setColour (juce::Colours::white);
            sg.g.drawLine ({ c, c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (float) spec.w * 0.3f }, 2.0f);
        }
    }

    return image;
}

void addControlSprites (DrawerTable& t)
{
    for (auto name : { "button.key.down", "button.key.off", "button.lit.down", "button.lit.off", "button.lit.on",
                       "button.selector.down", "button.selector.off", "button.selector.on",
                       "button.selector.wide.down", "button.selector.wide.off", "button.selector.wide.on",
                       "fader.cap", "fader.track", "knob.72.strip", "knob.80.strip", "led.amber.off", "led.amber.on",
                       "led.green.off", "led.green.on", "led.red.off", "led.red.on", "toggle.bat.down", "toggle.bat.up" })
        t[name] = [] (const SpriteSpec& s) { return placeholderSprite (s, juce::Colour (0xff505050)); };
}
} // namespace gen
