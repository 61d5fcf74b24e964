#include "shell/save_location.hpp"

#include <filesystem>

#include "core/error.hpp"
#include "shell/command_line.hpp"

namespace mivo {

std::string PrepareSavePath(const std::string& savedir, const std::string& game_folder,
                            const std::string& project_utf8,
                            const std::function<void(const std::string&)>& say) {
    namespace fs = std::filesystem;
    const fs::path folder =
        savedir.empty() ? fs::path(DefaultSaveFolder(project_utf8)) : fs::path(savedir);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        if (say) say(folder.string() + ": cannot be made (" + ec.message() + ")");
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
