#pragma once

// A software renderer that also notes what was drawn: images with where they
// landed, filled shapes with their fill, and glyphs with font, colour and
// position. Every position is in device pixels of the canvas.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace render
{
    // Logical rectangle scaled into device pixels.
    inline juce::Rectangle<float> device (juce::Rectangle<float> r, float scale)
    {
        return { r.getX() * scale, r.getY() * scale, r.getWidth() * scale, r.getHeight() * scale };
    }

    struct DrawnImage
    {
        juce::Image image;
        juce::Rectangle<float> destination;   // the image's bounds, transformed
        juce::Colour centre;                  // the image's own centre pixel
        juce::Rectangle<int> clip;            // device pixels the drawing could reach
    };

    struct Fill
    {
        juce::Path shape;   // in device pixels
        juce::FillType fill;
        juce::Rectangle<int> clip;   // device pixels the drawing could reach
    };

    struct Glyph
    {
        int number;
        juce::Font font;
        juce::Colour colour;
        juce::Point<float> position;
    };

    class Recorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        // Lets a test claim a physical scale that the transform does not have.
        std::optional<float> reportedScale;

        std::vector<DrawnImage> images;
        std::vector<Fill> fills;
        std::vector<Glyph> glyphs;
        juce::String sequence;   // 'I' image, 'F' fill, 'G' glyph, in drawing order

        float getPhysicalPixelScaleFactor() override
        {
            return reportedScale ? *reportedScale
                                 : juce::LowLevelGraphicsSoftwareRenderer::getPhysicalPixelScaleFactor();
        }

        void setFill (const juce::FillType& f) override
        {
            current = f;
            juce::LowLevelGraphicsSoftwareRenderer::setFill (f);
        }

        void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
        {
            const auto device = deviceTransform (t);
            sequence << "I";
            images.push_back ({ image, image.getBounds().toFloat().transformedBy (device),
                                image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2), deviceClip() });
            juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
        }

        void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
        {
            note (path, deviceTransform (t));
            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
        }

        void fillRect (const juce::Rectangle<float>& r) override
        {
            noteRect (r);
            juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
        }

        void fillRect (const juce::Rectangle<int>& r, bool replace) override
        {
            noteRect (r.toFloat());
            juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
        }

        void fillRectList (const juce::RectangleList<float>& list) override
        {
            for (const auto& r : list)
                noteRect (r);

            juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
        }

        void drawGlyph (int number, const juce::AffineTransform& t) override
        {
            const auto p = juce::Point<float>().transformedBy (deviceTransform (t));
            sequence << "G";
            glyphs.push_back ({ number, getFont(), current.colour, p });
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
        }

        std::vector<Fill> fillsIn (juce::Colour colour) const
        {
            std::vector<Fill> result;

            for (const auto& f : fills)
                if (f.fill.isColour() && f.fill.colour == colour)
                    result.push_back (f);

            return result;
        }

        std::vector<Glyph> glyphsIn (juce::Colour colour) const
        {
            std::vector<Glyph> result;

            for (const auto& g : glyphs)
                if (g.colour == colour)
                    result.push_back (g);

            return result;
        }

    private:
        juce::AffineTransform deviceTransform (const juce::AffineTransform& t) const
        {
            return stack->transform.getTransformWith (t);
        }

        // The clip is kept in device pixels; empty when nothing can be drawn.
        juce::Rectangle<int> deviceClip() const
        {
            return stack->clip != nullptr ? stack->clip->getClipBounds() : juce::Rectangle<int>();
        }

        void note (const juce::Path& path, const juce::AffineTransform& device)
        {
            auto shape = path;
            shape.applyTransform (device);
            sequence << "F";
            fills.push_back ({ shape, current, deviceClip() });
        }

        void noteRect (juce::Rectangle<float> r)
        {
            juce::Path p;
            p.addRectangle (r);
            note (p, deviceTransform ({}));
        }

        juce::FillType current;
    };

    // An image of logical size w x h at `scale` device pixels per logical
    // pixel, with a recording context whose user space is the logical one.
    struct Canvas
    {
        Canvas (int w, int h, float scale = 1.0f)
            : image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) w * scale)),
                     juce::jmax (1, (int) std::ceil ((float) h * scale)), true),
              recorder (std::make_unique<Recorder> (image)),
              g (std::make_unique<juce::Graphics> (*recorder))
        {
            if (scale != 1.0f)
                g->addTransform (juce::AffineTransform::scale (scale));
        }

        // Ends the drawing so that the image holds every pixel.
        const juce::Image& finish()
        {
            g.reset();
            return image;
        }

        juce::Image image;
        std::unique_ptr<Recorder> recorder;
        std::unique_ptr<juce::Graphics> g;
    };

    // The glyphs JUCE itself lays out for a text in a rectangle: what a look
    // that draws the text there is expected to produce.
    inline std::vector<Glyph> expectedText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                            juce::Rectangle<float> area, juce::Justification justification,
                                            bool ellipsis = false, float scale = 1.0f, int w = 300, int h = 100)
    {
        Canvas c (w, h, scale);
        c.g->setFont (font);
        c.g->setColour (colour);
        c.g->drawText (text, area, justification, ellipsis);
        return c.recorder->glyphs;
    }

    inline bool sameGlyphs (const std::vector<Glyph>& a, const std::vector<Glyph>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].number != b[i].number || a[i].colour != b[i].colour || a[i].font != b[i].font
                || a[i].position.getDistanceFrom (b[i].position) > 1.0e-3f)
                return false;

        return true;
    }

    inline juce::Rectangle<float> boundsOf (const Fill& f) { return f.shape.getBounds(); }

    inline bool near (juce::Rectangle<float> a, juce::Rectangle<float> b, float tolerance = 1.0e-3f)
    {
        return std::abs (a.getX() - b.getX()) <= tolerance && std::abs (a.getY() - b.getY()) <= tolerance
               && std::abs (a.getWidth() - b.getWidth()) <= tolerance
               && std::abs (a.getHeight() - b.getHeight()) <= tolerance;
    }
}
