#include "shell/game_settings.hpp"

#include <cstdlib>
#include <filesystem>

#include <algorithm>

namespace mivo {

int GameSettings::ClampDelay(int ms) { return std::clamp(ms / 100 * 100, 100, 500); }

GameSettings GameSettings::From(const TIniFile& ini) {
    GameSettings s;
    s.direct_sound = ini.ReadBool("Sound", "DirectSound", s.direct_sound);
    s.delay_time = ClampDelay(ini.ReadInteger("Sound", "DelayTime", s.delay_time));
    s.use_wmp = ini.ReadBool("Video", "UseWMP", s.use_wmp);
    s.default_fonts_only = ini.ReadBool("Font", "DefaultOnly", s.default_fonts_only);
    return s;
}

TIniFile GameSettings::LoadFile(const std::string& game_folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path beside = fs::path(game_folder.empty() ? "." : game_folder) / "game.ini";
    if (fs::is_regular_file(beside, ec)) return TIniFile::Load(beside.string());
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        config = fs::path(h) / ".config";
    if (config.empty()) return TIniFile();
    return TIniFile::Load((config / "mivoplayer" / "game.ini").string());
}

}  // namespace mivo
