/*
 * Turns game.ini into a GameSettings, each field keeping its default when its key is missing or
 * unreadable, and picks which file to read: the game folder's own, else one under the user's
 * config folder.
 */
#include "shell/game_settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mivo {

// Division truncates first, so 250 gives 200, 50 gives 0 and then 100, and 900 gives 500.
int GameSettings::ClampDelay(int ms) { return std::clamp(ms / 100 * 100, 100, 500); }

GameSettings GameSettings::From(const TIniFile& ini) {
    GameSettings s;
    s.direct_sound = ini.ReadBool("Sound", "DirectSound", s.direct_sound);
    s.delay_time = ClampDelay(ini.ReadInteger("Sound", "DelayTime", s.delay_time));
    s.use_wmp = ini.ReadBool("Video", "UseWMP", s.use_wmp);
    s.default_fonts_only = ini.ReadBool("Font", "DefaultOnly", s.default_fonts_only);
    s.sound_font = ini.ReadString("Sound", "SoundFont", "");
    return s;
}

std::string GameSettings::FindFile(const std::string& data_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path local = fs::path(data_dir.empty() ? "." : data_dir) / "game.ini";
    if (fs::is_regular_file(local, ec)) return local.string();
    std::string config;
    // Only an absolute XDG_CONFIG_HOME counts; with neither it nor HOME set, the local path is
    // returned even though no file is there.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        return local.string();
    return (fs::path(config) / "mivoplayer" / "game.ini").string();
}

}  // namespace mivo
