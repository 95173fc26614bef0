#include "rack_ui/RackFonts.h"

#include "rack_ui/JuceCompat.h"

#include <initializer_list>

namespace
{
    struct Face
    {
        juce::String name;
        juce::String style;
    };

    // The style of a family that matches the wanted one: "Bold" for bold, the
    // family's upright regular face otherwise (named "Book" or "Medium" in
    // some families).
    juce::String matchingStyle (const juce::String& family, bool bold)
    {
        const auto styles = juce::Font::findAllTypefaceStyles (family);
        const juce::StringArray candidates = bold
                                                 ? juce::StringArray { "Bold" }
                                                 : juce::StringArray { "Regular", "Book", "Roman", "Normal", "Medium" };

        for (const auto& candidate : candidates)
            for (const auto& style : styles)
                if (style.equalsIgnoreCase (candidate))
                    return style;

        return {};
    }

    // JUCE on Linux reads the font folders itself and knows nothing of
    // fontconfig's aliases, so a face that is not installed comes out as the
    // default sans in its regular style. Ask for the named face when it is
    // there; otherwise take an installed face of the same kind.
    Face chooseFace (const juce::String& wanted, const juce::String& wantedStyle, bool bold,
                     std::initializer_list<const char*> sameKind)
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        if (installed.contains (wanted))
            return { wanted, wantedStyle };

        for (const auto* family : sameKind)
            if (installed.contains (family))
                if (auto style = matchingStyle (family, bold); style.isNotEmpty())
                    return { family, style };

        return { wanted, wantedStyle };
    }

    // JUCE sizes a face by its ascent plus descent, so a stand-in must share
    // the named face's line box for its em, or the same height draws larger
    // glyphs and fixed captions run out of their boxes. Open Sans is a
    // humanist sans of nearly Segoe UI's proportions (line box 1.36 em
    // against 1.33, capitals 0.52 of it against 0.53); Inconsolata was drawn
    // after Consolas (line box 1.01 em against 1.00).
    const Face& rackFace()
    {
        static const Face face = chooseFace ("Segoe UI", "Bold", true,
                                             { "Open Sans", "Liberation Sans", "DejaVu Sans" });
        return face;
    }

    const Face& monoFace()
    {
        static const Face face = chooseFace ("Consolas", "Regular", false,
                                             { "Inconsolata", "DejaVu Sans Mono", "Liberation Mono" });
        return face;
    }
}

juce::Font makeRackFont (float height, float horizontalScale, float kerning)
{
    const auto& face = rackFace();
    return compat::makeFont (face.name, face.style, height, horizontalScale, kerning);
}

juce::Font makeMonoFont (float height)
{
    const auto& face = monoFace();
    return compat::makeFont (face.name, face.style, height);
}

void drawBoxedText (juce::Graphics& g, const BoxedText& t, bool useEllipsis)
{
    g.setFont (t.font);
    g.drawText (t.text, t.box, t.justification, useEllipsis);
}

void drawLcdText (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, const juce::Font& font,
                  juce::Justification justification, bool lit)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    g.setColour (juce::Colour (0xff0b0702));
    g.fillRoundedRectangle (bounds, 2.0f);

    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 2.0f,
                            1.0f);

    if (w > 2.0f)
    {
        g.setColour (juce::Colour (0x0dffffff));
        g.drawHorizontalLine ((int) (y + h), x + 1.0f, x + w - 1.0f);
    }

    if (! lit)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0bffffff), x, y + 1.0f, juce::Colour (0x00ffffff), x,
                                                 y + h * 0.5f, false));
        g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 1.5f);
        return;
    }

    const juce::Rectangle<float> area (x + 4.0f, y, juce::jmax (w - 8.0f, 0.0f), h);

    // A window too narrow for any text stays dark.
    if (area.getWidth() <= 0.0f)
        return;

    auto squeezed = font;
    const auto textWidth = compat::stringWidth (squeezed, text) + 1.0f;

    if (textWidth > area.getWidth())
        squeezed.setHorizontalScale (squeezed.getHorizontalScale() * area.getWidth() / textWidth);

    g.setFont (squeezed);

    g.setColour (juce::Colour (0x47ffb347));
    g.drawText (text, area.translated (0.0f, 1.0f), justification, false);
    g.drawText (text, area.translated (1.0f, 0.0f), justification, false);

    g.setColour (juce::Colour (0xffffb347));
    g.drawText (text, area, justification, false);
}

const juce::Identifier& rackUnpluggedId()
{
    static const juce::Identifier id ("rackUnplugged");
    return id;
}

bool isRackUnplugged (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (rackUnpluggedId()))
            return true;

    return false;
}

void clearRackUnplugged (juce::Component& component) { component.getProperties().remove (rackUnpluggedId()); }
