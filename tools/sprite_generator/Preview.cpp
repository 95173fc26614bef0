#include "Layout.h"
#include "Sprites.h"

namespace gen
{
juce::Image composePreview (const SheetSet& sheets)
{
    juce::Image out (juce::Image::ARGB, layout::windowW, layout::windowH, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff0c0c0c));

    auto draw = [&] (const juce::String& name, int x, int y)
    {
        auto it = sheets.find (name);
        if (it == sheets.end())
            return;
        auto& [spec, image] = it->second;
        auto frame = image.getClippedImage ({ 0, 0, image.getWidth(), image.getHeight() / spec.frames });
        g.drawImage (frame, juce::Rectangle<float> ((float) (x + spec.x), (float) (y + spec.y), (float) spec.w, (float) spec.h));
    };

    draw ("frame.cheeks", 0, 0);
    draw ("output.faceplate", layout::outputFaceplate.x, layout::outputFaceplate.y);
    draw ("fyx.strip", layout::strip.x, layout::strip.y);
    return out;
}
} // namespace gen
