#pragma once
// CD audio: "CD_nn" items play track nn of a disc. The disc is a folder of
// ripped tracks (track01.ogg, track02.flac, track03.wav …); the first of
// the given folders that holds any track is the drive. One track plays at
// a time, positions are whole seconds, a pause resumes one second back, and
// the volume scales the CD line of the mixer.
#include <memory>
#include <string>
#include <vector>

#include "media/media_manager.hpp"
#include "media/mixer.hpp"

namespace mivo {

class TCddaManager;

class TCddaItem : public TDeviceItem {
public:
    TCddaItem(TCddaManager& manager, const std::string& name);
    ~TCddaItem() override;

    bool GetRepeat() override { return repeat_; }
    void SetRepeat(bool on) override;
    void SetVolume(int32_t v) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    void Play() override;
    void Pause() override;

    // The track number; -1 when the name has no number after "CD_".
    int32_t Track() const { return track_; }

private:
    void Load();
    bool Current() const;

    TCddaManager& manager_;
    std::string name_;
    int32_t track_ = -1;
    bool repeat_ = false;  // the stored position counts seconds here
};

class TCddaManager : public TMediaManager {
public:
    static constexpr int32_t kLineFull = 65535;

    explicit TCddaManager(TMediaSystem& system);
    ~TCddaManager() override;
    TDMediaItem* Add(const std::string& name) override;

    // The CD line's volume goes back to what was remembered; or the line's
    // present volume is remembered.
    void RestoreMixer();
    void ReadMixer();

    // The drive: -1 not searched yet, -2 searched in vain, else the folder.
    int32_t DriveState() const { return drive_state_; }
    bool DriveOpen() const { return drive_ >= 0; }
    int32_t TrackCount() const { return track_count_; }
    // Seconds of a track of the open disc; 0 when it is not there.
    int32_t TrackSeconds(int32_t track);
    int32_t LineVolume() const { return line_volume_; }

private:
    friend class TCddaItem;
    void SearchDrive();
    std::string TrackFile(int32_t track) const;
    // The player: one track at a time.
    void PlayTrack(int32_t track, int32_t second);
    void StopPlayer();
    bool PlayerPlaying();
    bool PlayerStopped();
    int32_t PlayerSeconds();
    void SetPlayerRepeat(bool on);
    void ApplyLine();

    std::vector<std::string> folders_;
    int32_t drive_state_ = -1;
    int32_t drive_ = -1;
    int32_t track_count_ = 0;
    TCddaItem* current_ = nullptr;
    std::unique_ptr<TMixerChannel> player_;
    bool player_repeat_ = false;
    int32_t remembered_ = kLineFull, line_volume_ = kLineFull;
};

}  // namespace mivo
