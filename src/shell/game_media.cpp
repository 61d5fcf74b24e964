/*
 * Builds one run's sound in the order of its dependencies: a sound card or a virtual device over
 * the mixer, an optional WAVE recording fed from the mixer's tap, the MIDI synthesizer ports, then
 * the media system over all of them. The destructor takes them down in reverse.
 */
#include "shell/game_media.hpp"

#include <cstdio>
#include <filesystem>

#include "platform/av_backend.hpp"
#include "platform/midi_ports.hpp"
#include "platform/sdl_audio.hpp"
#include "shell/command_line.hpp"
#include "shell/game_settings.hpp"

namespace mivo {

GameMedia::GameMedia(const PlayerOptions& options, const GameSettings& settings, TVrFileManager& files,
                     std::function<void(const std::string&)> report)
    : backend_(std::make_unique<TAvMediaBackend>()) {
    // A headless run never opens a card. When opening fails, the reason goes to stderr and
    // virtual_ stays true.
    if (!options.headless) {
        std::string why;
        if (auto sdl = TSdlAudioDevice::Open(mixer_, why)) {
            device_ = std::move(sdl);
            virtual_ = false;
        } else {
            std::fprintf(stderr, "mivoplayer: no sound device (%s); sound is made but not heard\n", why.c_str());
        }
    }
    if (!device_) device_ = std::make_unique<TVirtualAudioDevice>(mixer_);
    if (!options.audio_out.empty()) {
        recorder_ = std::make_unique<TWaveRecorder>(options.audio_out);
        // The tap hands the recorder each block the mixer makes.
        mixer_.tap = [this](const int16_t* frames, int count) { recorder_->Write(frames, count); };
    }
    // The soundfont is chosen from the command line first, then the game's settings, then the
    // built-in default.
    std::string font = !options.soundfont.empty() ? options.soundfont
                       : !settings.sound_font.empty() ? settings.sound_font
                                                       : std::string(kDefaultSoundFont);
    // Outside synthesizers only where a person listens: a headless run is
    // the same on every machine.
    midi_ = std::make_unique<TSynthPorts>(mixer_, font, !options.headless, report);
    MediaSettings ms;
    ms.direct_sound = settings.direct_sound;
    ms.delay_ms = settings.delay_time;
    const std::string data = DataDirectory(options);
    // --cd-tracks replaces the search; otherwise the game folder's "cdda" subfolder is tried
    // before the game folder itself.
    if (!options.cd_tracks.empty())
        ms.cd_folders = {options.cd_tracks};
    else
        ms.cd_folders = {(std::filesystem::path(data) / "cdda").string(), data};
    MediaDevices dev{mixer_, device_->Clock(), device_->Driver(), *backend_, midi_.get()};
    system_ = std::make_unique<TMediaSystem>(files, dev, ms);
    system_->trace = std::move(report);
}

GameMedia::~GameMedia() {
    // The managers first (they take their items and the synthesizer out of
    // the mix), then the device stops pulling, then the recording closes.
    system_.reset();
    midi_.reset();
    device_.reset();
    // The tap is cleared before the recorder is destroyed, so the mixer cannot call into a
    // recorder that no longer exists.
    mixer_.tap = nullptr;
    recorder_.reset();
}

}  // namespace mivo
