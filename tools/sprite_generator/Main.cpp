// Draws every sprite sheet that the manifest lists, at twice the logical size,
// and a contact sheet of the whole window.
//
//   corvane_sprite_generator <assets dir> <preview png> [name filter]
//
// With a filter only the sheets whose names contain it are redrawn (and no
// preview), which is handy while working on one sprite.
// The manifest in the assets directory is the one source of names, files and
// sizes; a sheet whose drawing does not match its entry stops the run.

#include "PngWriter.h"
#include "Sprites.h"

#include <cstdlib>
#include <iostream>

namespace
{
    juce::Array<gen::ManifestEntry> readManifest (const juce::File& file)
    {
        juce::Array<gen::ManifestEntry> entries;
        auto root = juce::JSON::parse (file.loadFileAsString());

        if (auto* assets = root["assets"].getArray())
            for (auto& a : *assets)
                entries.add ({ a["name"].toString(), a["file"].toString(), (int) a["x"], (int) a["y"], (int) a["w"],
                               (int) a["h"], juce::jmax (1, (int) a["frames"]) });

        return entries;
    }
    // A look at a sheet as a user would see it: a few frames side by side over a
    // dark and a light plate, at the sheet's resolution.
    void writeDebugView (const gen::ManifestEntry& entry, const juce::Image& image, const juce::File& file)
    {
        const int shown = juce::jmin (entry.frames, 6);
        const int fw = 2 * entry.w, fh = 2 * entry.h, pad = 8;
        juce::Image view (juce::Image::ARGB, (fw + pad) * shown + pad, fh * 2 + 3 * pad, true);
        juce::Graphics g (view);
        g.setColour (juce::Colour (0xff1d1d1f));
        g.fillRect (0, 0, view.getWidth(), pad + fh + pad / 2);
        g.setColour (juce::Colour (0xffc8c6c0));
        g.fillRect (0, pad + fh + pad / 2, view.getWidth(), view.getHeight());

        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < shown; ++i)
            {
                const int f = shown > 1 ? i * (entry.frames - 1) / (shown - 1) : 0;
                auto frame = image.getClippedImage ({ 0, f * fh, fw, fh });
                g.drawImageAt (frame, pad + i * (fw + pad), pad + row * (fh + pad));
            }

        gen::writeRgbaPng (view, file);
    }
}   // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: corvane_sprite_generator <assets dir> <preview png>\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto assetsDir = cwd.getChildFile (argv[1]);
    const auto previewFile = cwd.getChildFile (argv[2]);
    const auto entries = readManifest (assetsDir.getChildFile ("manifest.json"));
    const juce::String filter = argc > 3 ? argv[3] : "";

    if (entries.isEmpty())
    {
        std::cerr << "no assets in " << assetsDir.getFullPathName() << "/manifest.json\n";
        return 1;
    }

    gen::DrawerTable drawers;
    gen::addControlSprites (drawers);
    gen::addDisplaySprites (drawers);
    gen::addPanelSprites (drawers);
    gen::addFrameSprites (drawers);

    gen::SheetSet sheets;
    juce::int64 totalBytes = 0;

    for (auto& entry : entries)
    {
        if (filter.isNotEmpty() && ! entry.name.contains (filter))
            continue;

        auto drawer = drawers.find (entry.name);

        if (drawer == drawers.end())
        {
            std::cerr << "no drawing for " << entry.name << "\n";
            return 1;
        }

        auto image = drawer->second (entry);
        gen::tidyTransparent (image);

        if (image.getWidth() != 2 * entry.w || image.getHeight() != 2 * entry.h * entry.frames)
        {
            std::cerr << entry.name << ": drawn " << image.getWidth() << " x " << image.getHeight()
                      << ", manifest wants " << 2 * entry.w << " x " << 2 * entry.h * entry.frames << "\n";
            return 1;
        }

        auto file = assetsDir.getChildFile (entry.file);

        if (! gen::writeRgbaPng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        totalBytes += file.getSize();
        std::cout << entry.file << "  " << image.getWidth() << " x " << image.getHeight() << "  "
                  << file.getSize() / 1024 << " KiB\n";
        sheets[entry.name] = { entry, image };

        if (auto* debugDir = std::getenv ("SPRITE_DEBUG_DIR"))
            writeDebugView (entry, image, juce::File (debugDir).getChildFile (entry.name + ".png"));
    }

    std::cout << "total " << totalBytes / 1024 << " KiB in " << (int) sheets.size() << " sheets\n";

    if (filter.isNotEmpty())
        return 0;

    if (auto* debugDir = std::getenv ("SPRITE_DEBUG_DIR"))
    {
        gen::writeRgbaPng (gen::composePreview (sheets, 2.0f), juce::File (debugDir).getChildFile ("preview@2x.png"));
        gen::writeRgbaPng (gen::composePreview (sheets, 2.0f, 2, 3),
                           juce::File (debugDir).getChildFile ("preview-drag@2x.png"));
    }

    // The window at rest, and the same with the FET panel lifted over slot 4.
    const auto dragFile = previewFile.getSiblingFile (previewFile.getFileNameWithoutExtension() + "-drag.png");

    for (auto [file, image] : { std::pair { previewFile, gen::composePreview (sheets, 1.0f) },
                                std::pair { dragFile, gen::composePreview (sheets, 1.0f, 2, 3) } })
    {
        if (! gen::writeRgbaPng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "preview " << file.getFullPathName() << "\n";
    }
    return 0;
}
