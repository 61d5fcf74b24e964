#pragma once
// The host of a benchmark's world whose game files are made in code: a map
// of files that the image cache and the game's file reads both serve from.
#include <map>
#include <optional>
#include <string>

#include "components/pictures/vusk_collection.hpp"
#include "components/world/world_host.hpp"

namespace mivo {

struct FilesWorldHost : TWorldHost {
    std::map<std::string, std::string> files;
    TVuskCollection cache{[this](const std::string& name) { return File(name); }, 0};

    std::optional<std::string> File(const std::string& name) const {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    TVuskCollection* Images() override { return &cache; }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
    std::optional<std::string> ReadGameFile(const std::string& name) override { return File(name); }
};

}  // namespace mivo
