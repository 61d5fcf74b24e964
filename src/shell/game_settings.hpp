#pragma once
// The player settings of game.ini, read once at start: the four the games
// know, and the SoundFont of the MIDI synthesizer.
#include <string>

#include "shell/ini_file.hpp"

namespace mivo {

struct GameSettings {
    bool direct_sound = true;  // [Sound] DirectSound: open the sound device at start
    int delay_time = 500;      // [Sound] DelayTime, ms: multiple of 100 in 100..500
    bool use_wmp = false;      // [Video] UseWMP
    bool default_fonts_only = false;  // [Font] DefaultOnly
    std::string sound_font;    // [Sound] SoundFont: a .sf2 file for MIDI ("" the default)

    static GameSettings From(const TIniFile& ini);
    // The player's settings file: "game.ini" in the game's folder when there
    // is one, otherwise $XDG_CONFIG_HOME/mivoplayer/game.ini (or
    // ~/.config/...); a missing file reads as empty, giving the defaults.
    static std::string FindFile(const std::string& data_dir);
    // DelayTime rule: down to a multiple of 100, then into 100..500.
    static int ClampDelay(int ms);
};

}  // namespace mivo
