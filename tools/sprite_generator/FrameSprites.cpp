#include "Sprites.h"

namespace gen
{
juce::Image placeholderSprite (const SpriteSpec& spec, juce::Colour colour);

void addFrameSprites (DrawerTable& t)
{
    for (auto name : { "frame.cheeks", "output.faceplate", "fyx.strip", "fyx.badge.off", "fyx.badge.on" })
        t[name] = [] (const SpriteSpec& s) { return placeholderSprite (s, juce::Colour (0xff181818)); };
}
} // namespace gen
