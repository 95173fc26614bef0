#include "Sprites.h"

namespace gen
{
juce::Image placeholderSprite (const SpriteSpec& spec, juce::Colour colour);

void addPanelSprites (DrawerTable& t)
{
    for (auto name : { "fet.faceplate", "opto.faceplate", "sat.faceplate", "width.faceplate", "frame.slot.empty",
                       "fet.shadow.lifted", "opto.shadow.lifted", "sat.shadow.lifted", "width.shadow.lifted" })
        t[name] = [] (const SpriteSpec& s) { return placeholderSprite (s, juce::Colour (0xff242424)); };
}
} // namespace gen
