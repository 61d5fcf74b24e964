#pragma once
// Builds a playable game folder from readable sources: project.txt (the
// project description), scenario sources (*.src, one page each, named after
// their path with ".zsb") and a resources/ folder, all packed into game.dat.
// Pictures among the resources in ordinary formats (PNG, BMP, JPEG) go in as
// layered images of the same name ending in ".vkx", with their alpha planes.
#include <cstdint>
#include <string>
#include <vector>

namespace mivo {

struct GameBuildReport {
    int pages = 0;
    int resources = 0;
    int pictures = 0;  // of the resources, those made layered images
    // Files the scenario names that are neither among the pages nor the
    // resources (the game would show nothing, or stop, there): one line each,
    // naming the source file and line.
    std::vector<std::string> missing;
};

// A PNG, BMP or JPEG file as a layered image (stored with the game's
// identification code); raises a FormatError naming the file when damaged.
std::string PictureAsLayeredImage(const std::string& bytes, const std::string& name, int32_t identification_code);

// Raises FormatError naming the source file and line on a bad source.
// Further folders of resources may be named (files made by a build step).
GameBuildReport BuildGame(const std::string& source_dir, const std::string& out_dir,
                          const std::vector<std::string>& more_resources = {});

}  // namespace mivo
