// Draws every sprite sheet that the manifest lists, at twice the logical size,
// and a contact sheet of the whole window.
//
//   corvane_sprite_generator <assets dir> <preview png>
//
// The manifest in the assets directory is the one source of names, files and
// sizes; a sheet whose drawing does not match its entry stops the run.

#include "PngWriter.h"
#include "Sprites.h"

#include <iostream>

namespace
{
juce::Array<gen::SpriteSpec> readManifest (const juce::File& file)
{
    juce::Array<gen::SpriteSpec> specs;
    auto root = juce::JSON::parse (file.loadFileAsString());

    if (auto* assets = root["assets"].getArray())
        for (auto& a : *assets)
            specs.add ({ a["name"].toString(), a["file"].toString(), (int) a["x"], (int) a["y"],
                         (int) a["w"], (int) a["h"], juce::jmax (1, (int) a["frames"]) });

    return specs;
}
} // namespace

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
    const auto specs = readManifest (assetsDir.getChildFile ("manifest.json"));

    if (specs.isEmpty())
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

    for (auto& spec : specs)
    {
        auto drawer = drawers.find (spec.name);

        if (drawer == drawers.end())
        {
            std::cerr << "no drawing for " << spec.name << "\n";
            return 1;
        }

        auto image = drawer->second (spec);
        gen::tidyTransparent (image);

        if (image.getWidth() != 2 * spec.w || image.getHeight() != 2 * spec.h * spec.frames)
        {
            std::cerr << spec.name << ": drawn " << image.getWidth() << " x " << image.getHeight() << ", manifest wants "
                      << 2 * spec.w << " x " << 2 * spec.h * spec.frames << "\n";
            return 1;
        }

        auto file = assetsDir.getChildFile (spec.file);

        if (! gen::writeRgbaPng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        totalBytes += file.getSize();
        std::cout << spec.file << "  " << image.getWidth() << " x " << image.getHeight() << "  "
                  << file.getSize() / 1024 << " KiB\n";
        sheets[spec.name] = { spec, image };
    }

    std::cout << "total " << totalBytes / 1024 << " KiB in " << specs.size() << " sheets\n";

    if (! gen::writeRgbaPng (gen::composePreview (sheets), previewFile))
    {
        std::cerr << "cannot write " << previewFile.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "preview " << previewFile.getFullPathName() << "\n";
    return 0;
}
