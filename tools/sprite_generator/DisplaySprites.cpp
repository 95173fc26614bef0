#include "Sprites.h"

namespace gen
{
juce::Image placeholderSprite (const SpriteSpec& spec, juce::Colour colour);

void addDisplaySprites (DrawerTable& t)
{
    for (auto name : { "scope.bezel", "scope.glass.imager", "scope.glass.wave", "vu.face.gr", "vu.face.limiter",
                       "vu.glass", "vu.housing" })
        t[name] = [] (const SpriteSpec& s) { return placeholderSprite (s, juce::Colour (0x10303030)); };
}
} // namespace gen
