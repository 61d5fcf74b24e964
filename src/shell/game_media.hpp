#pragma once
// The sound of one run: the mixer, the sound device (the sound card, or a
// virtual device pulled by the game clock when headless or when there is no
// card), the decoders, the MIDI outputs, the recording of --audio-out and
// the media managers over them.
#include <functional>
#include <memory>
#include <string>

#include "media/audio_device.hpp"
#include "media/media_system.hpp"
#include "media/mixer.hpp"
#include "media/wave_file.hpp"

namespace mivo {

struct PlayerOptions;
struct GameSettings;
class TVrFileManager;

class GameMedia {
public:
    // report gets the one line said about a sound that cannot be played.
    GameMedia(const PlayerOptions& options, const GameSettings& settings, TVrFileManager& files,
              std::function<void(const std::string&)> report);
    ~GameMedia();
    GameMedia(const GameMedia&) = delete;
    GameMedia& operator=(const GameMedia&) = delete;

    TMediaSystem& System() { return *system_; }
    // Once a frame: a virtual device makes the sound up to the game clock.
    void Pull(int32_t game_ms) { device_->Pull(game_ms); }
    bool Virtual() const { return virtual_; }

private:
    TMixer mixer_;
    std::unique_ptr<IMediaBackend> backend_;
    std::unique_ptr<IAudioDevice> device_;
    std::unique_ptr<IMidiPorts> midi_;
    std::unique_ptr<TWaveRecorder> recorder_;
    std::unique_ptr<TMediaSystem> system_;
    bool virtual_ = true;
};

}  // namespace mivo
