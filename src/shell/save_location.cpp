#include "shell/save_location.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/zlibs.hpp"
#include "shell/command_line.hpp"

namespace mivo {

namespace {

namespace fs = std::filesystem;

// The game folder a save folder belongs to ("" when it names none).
std::string OwnerOf(const fs::path& folder) {
    std::ifstream in(folder / kSaveOwnerFile, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::string GameSaveFolder(const std::string& project_utf8, const std::string& game_folder,
                           const std::function<void(const std::string&)>& say) {
    const std::string shared = DefaultSaveFolder(project_utf8);
    std::error_code ec;
    std::string real = fs::weakly_canonical(fs::absolute(game_folder, ec), ec).string();
    if (real.empty()) real = game_folder;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", Crc32(real));
    const std::string own = shared + tag;
    std::string taken_by;
    for (const std::string& candidate : {shared, own}) {
        const std::string owner = OwnerOf(candidate);
        if (owner == real) return candidate;
        if (!owner.empty()) {
            taken_by = owner;
            continue;
        }
        // A new folder, or one kept before folders named their game (it
        // goes on serving the game that comes first).
        fs::create_directories(candidate, ec);
        try {
            WriteFileAtomically((fs::path(candidate) / kSaveOwnerFile).string(), real + "\n");
        } catch (const std::exception&) {
            // Unmarked, it still serves this game.
        }
        if (candidate == own && say)
            say("the saves in " + shared + " belong to the game in " + taken_by +
                ", which has the same project name; the saves of " + real + " are kept in " + own);
        return candidate;
    }
    return own;
}

std::string PrepareSavePath(const std::string& savedir, const std::string& game_folder,
                            const std::string& project_utf8,
                            const std::function<void(const std::string&)>& say) {
    const fs::path folder = savedir.empty()
                                ? fs::path(GameSaveFolder(project_utf8, game_folder, say))
                                : fs::path(savedir);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (std::error_code is_dir_ec; !fs::is_directory(folder, is_dir_ec)) {
        // The reason the folder could not be made, not that it is missing.
        const std::string why = (ec ? ec : is_dir_ec).message();
        if (say) say(folder.string() + ": cannot be made (" + why + ")");
        throw Error("データファイルを作成することができません");
    }
    const fs::path target = folder / "save.dat";
    const fs::path legacy = fs::path(game_folder) / "save.dat";
    if (!fs::exists(target, ec) && !game_folder.empty() && fs::is_regular_file(legacy, ec) &&
        !fs::equivalent(legacy.parent_path(), folder, ec)) {
        // Copied through a temporary name, so that a copy cut short is
        // never taken for the saves.
        const fs::path part = folder / "save.dat.copying";
        fs::copy_file(legacy, part, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(part, target, ec);
        if (ec) {
            fs::remove(part, ec);
            if (say) say(legacy.string() + ": could not be copied to " + target.string());
        } else if (say) {
            say("the saves of " + legacy.string() + " were copied to " + target.string());
        }
    }
    return target.string();
}

}  // namespace mivo
