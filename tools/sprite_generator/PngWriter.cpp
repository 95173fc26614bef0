/*
 * Encodes an image as an RGBA PNG in memory with libpng, once for each of three filter settings,
 * and writes the smallest result to disk. libpng reports errors by jumping back to the setjmp in
 * encode, which then returns false. The target file is touched only after an encoding has
 * succeeded.
 */
#include "PngWriter.h"

#include <png.h>

#include <vector>

namespace gen
{
    static void appendToBlock (png_structp png, png_bytep data, png_size_t length)
    {
        static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
    }

    // Memory needs no flushing, but the function must be given: with a null pointer libpng falls
    // back to its own flush, which expects a stdio file.
    static void flushNothing (png_structp) {}

    static bool encode (const juce::Image& image, int filters, juce::MemoryBlock& out)
    {
        const auto w = image.getWidth(), h = image.getHeight();

        auto png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        // A failure of either creation call leaves info null, so one test covers both.
        auto info = png != nullptr ? png_create_info_struct (png) : nullptr;

        if (info == nullptr)
        {
            png_destroy_write_struct (&png, nullptr);
            return false;
        }

        // Built before setjmp, so that the buffer still exists and is freed when an error jumps
        // back there.
        std::vector<png_byte> row ((size_t) w * 4);

        if (setjmp (png_jmpbuf (png)))
        {
            png_destroy_write_struct (&png, &info);
            return false;
        }

        png_set_write_fn (png, &out, appendToBlock, flushNothing);
        png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level (png, 9);
        png_set_compression_mem_level (png, 9);
        png_set_filter (png, PNG_FILTER_TYPE_BASE, filters);
        png_write_info (png, info);

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* dst = row.data();

            for (int x = 0; x < w; ++x)
            {
                auto c = data.getPixelColour (x, y);   // straight alpha
                // Fully clear pixels are written as four zeros, so leftover colour values cannot
                // spoil the compression.
                const bool clear = c.getAlpha() == 0;
                *dst++ = clear ? 0 : c.getRed();
                *dst++ = clear ? 0 : c.getGreen();
                *dst++ = clear ? 0 : c.getBlue();
                *dst++ = c.getAlpha();
            }

            png_write_row (png, row.data());
        }

        png_write_end (png, info);
        png_destroy_write_struct (&png, &info);
        return true;
    }

    bool writeRgbaPng (const juce::Image& image, const juce::File& file)
    {
        if (image.getWidth() < 1 || image.getHeight() < 1)
            return false;

        // libpng's adaptive filter choice is not always the smallest; smooth
        // shading often packs tighter with Paeth alone.
        juce::MemoryBlock best;

        for (auto filters : { PNG_ALL_FILTERS, PNG_FILTER_PAETH, PNG_FILTER_UP })
        {
            juce::MemoryBlock candidate;

            // A failed attempt is skipped and the others still count. On equal sizes the earlier
            // setting stays.
            if (encode (image, filters, candidate) && (best.isEmpty() || candidate.getSize() < best.getSize()))
                best = std::move (candidate);
        }

        // The tests run left to right: with no encoding nothing is created, and the data is
        // written only if the folder exists or could be made.
        return ! best.isEmpty() && file.getParentDirectory().createDirectory()
               && file.replaceWithData (best.getData(), best.getSize());
    }
}   // namespace gen
