#pragma once
// The sound side of a running game: the movies' manager and the four sound
// managers (Windows Media, Ogg, CD audio, MIDI), created in that order and
// freed in it, the global sound switch, the pause while the player is
// inactive, and what the managers share: the game files, the decoders, the
// mixer, the media clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/media_backend.hpp"
#include "media/media_clock.hpp"
#include "media/midi_out.hpp"
#include "media/mixer.hpp"

namespace mivo {

class TVrFileManager;
class TMediaManager;
class TWmpManager;
class TOggManager;
class TCddaManager;
class TMidiManager;
class TVideoManager;

struct MediaSettings {
    // game.ini [Sound] DirectSound: Ogg and WAVE play as mixer channels;
    // off, through the player's own wave output.
    bool direct_sound = true;
    // game.ini [Sound] DelayTime: the wave output's block length (100 … 500).
    int32_t delay_ms = 500;
    // Folders where ripped CD tracks (trackNN.ogg, .flac, .wav) are looked for.
    std::vector<std::string> cd_folders;
};

// What the platform lends the media side; each outlives the system.
struct MediaDevices {
    TMixer& mixer;
    IMediaClock& clock;
    TTimerDriver* driver = nullptr;  // null: timers run threads of their own
    IMediaBackend& backend;
    IMidiPorts* midi = nullptr;      // null: MIDI plays nowhere
};

class TMediaSystem {
public:
    TMediaSystem(TVrFileManager& files, const MediaDevices& devices, const MediaSettings& settings);
    ~TMediaSystem();
    TMediaSystem(const TMediaSystem&) = delete;
    TMediaSystem& operator=(const TMediaSystem&) = delete;

    // Movies; they have no sound switch of their own.
    TVideoManager* Video() const { return video_.get(); }
    TWmpManager* Wmp() const { return wmp_.get(); }
    TOggManager* Ogg() const { return ogg_.get(); }
    TCddaManager* Cdda() const { return cdda_.get(); }
    TMidiManager* Midi() const { return midi_.get(); }
    // The manager that plays a source: by its extension (".mid", ".sgt"
    // MIDI; ".wma", ".asf", ".wmv" Windows Media; ".ogg", ".wav" Ogg), else
    // CD audio for a name that begins with "CD_"; null otherwise.
    TMediaManager* ManagerFor(const std::string& source) const;

    // The game's files.
    bool SourceExists(const std::string& name);
    std::unique_ptr<TStream> OpenSource(const std::string& name);
    std::string ReadSource(const std::string& name);

    // The global sound switch: every manager.
    void SetSoundOn(bool on);
    // The player goes to the background or comes back.
    void Deactivate();
    void Activate();

    // A source that cannot be played: one line naming it and what it is
    // ("sound", "movie").
    void Report(const std::string& name, const std::string& problem, const char* what = "sound");
    std::function<void(const std::string&)> trace;
    // True while the player is closing.
    std::function<bool()> terminating;

    TMixer& Mixer() const { return dev_.mixer; }
    IMediaClock& Clock() const { return dev_.clock; }
    TTimerDriver* Driver() const { return dev_.driver; }
    IMediaBackend& Backend() const { return dev_.backend; }
    IMidiPorts* MidiPorts() const { return dev_.midi; }
    const MediaSettings& Settings() const { return settings_; }

private:
    TVrFileManager& files_;
    MediaDevices dev_;
    MediaSettings settings_;
    std::unique_ptr<TVideoManager> video_;
    std::unique_ptr<TWmpManager> wmp_;
    std::unique_ptr<TOggManager> ogg_;
    std::unique_ptr<TCddaManager> cdda_;
    std::unique_ptr<TMidiManager> midi_;
};

// A media file of the game as the players read it: a window on the file or
// the archive entry, or, for an entry that was packed anyway, its bytes
// unpacked into memory.
std::unique_ptr<TStream> OpenMediaSource(TVrFileManager& files, const std::string& name);

}  // namespace mivo
