#pragma once
// The Windows Media and Ogg families. Windows Media items and, with the
// sound-card setting on, Ogg and WAVE items play as mixer channels; with the
// setting off, Ogg and WAVE items play through the player's own wave output.
#include <memory>
#include <string>

#include "media/media_manager.hpp"
#include "media/mixer.hpp"
#include "media/wavouts.hpp"

namespace mivo {

// An item played as a mixer channel. Its end is reported once: after that
// it reads as not ended, until (where the family allows it) a seek makes it
// able to end again.
class TChannelItem : public TDMediaItem {
public:
    TChannelItem(TMediaManager& manager, std::unique_ptr<IPcmDecoder> decoder, bool seek_rearms_end);

    bool GetRepeat() override { return channel_.GetRepeat(); }
    void SetRepeat(bool on) override { channel_.SetRepeat(on); }
    int32_t GetPan() override { return channel_.GetPan(); }
    void SetPan(int32_t pan) override { channel_.SetPan(pan); }
    int32_t GetVolume() override { return channel_.GetVolume(); }
    void SetVolume(int32_t v) override { channel_.SetVolume(v); }
    int32_t GetPosition() override { return channel_.GetPosition(); }
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override { return channel_.GetLength(); }
    bool IsEnd() override;
    bool IsPlaying() override { return channel_.IsPlaying(); }
    bool IsPaused() override { return channel_.IsPaused(); }
    void Play() override;
    void Pause() override { channel_.Pause(); }

    TMixerChannel& Channel() { return channel_; }

protected:
    TMediaManager& manager_;
    TMixerChannel channel_;
    bool end_latch_ = false;
    bool seek_rearms_end_;
};

// Windows Media: no loop start; a seek lets the item report its end again.
class TWmpItem : public TChannelItem {
public:
    TWmpItem(TMediaManager& manager, std::unique_ptr<IPcmDecoder> decoder)
        : TChannelItem(manager, std::move(decoder), true) {}
};

// Ogg and WAVE on a mixer channel: with a loop start; the end is reported
// once in the item's life.
class TOggItem : public TChannelItem {
public:
    TOggItem(TMediaManager& manager, std::unique_ptr<IPcmDecoder> decoder)
        : TChannelItem(manager, std::move(decoder), false) {}
    int32_t GetRepeatPos() override { return channel_.GetRepeatPos(); }
    void SetRepeatPos(int32_t ms) override { channel_.SetRepeatPos(ms); }
};

// Ogg and WAVE through the player's own wave output.
class TOggWaveItem : public TDMediaItem {
public:
    TOggWaveItem(TMediaManager& manager, TWavOut& out, std::unique_ptr<IPcmDecoder> stream);
    ~TOggWaveItem() override;

    bool GetRepeat() override { return buffer_->Repeat(); }
    void SetRepeat(bool on) override { buffer_->SetRepeat(on); }
    int32_t GetRepeatPos() override;
    void SetRepeatPos(int32_t ms) override;
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t v) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override { return stream_->LengthMs(); }
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_; }
    void Play() override;
    void Pause() override;

    TWavBuffer& Buffer() { return *buffer_; }
    // The wave output's volume for an item volume: -5000 and below silent,
    // 0 full (256), linear between.
    static int32_t BufferVolume(int32_t v);

private:
    double BytesPerSecond() const;

    TMediaManager& manager_;
    TWavOut& out_;
    std::unique_ptr<IPcmDecoder> stream_;
    TWavBuffer* buffer_;
    bool paused_ = false;
    int32_t volume_ = 0;
};

class TWmpManager : public TMediaManager {
public:
    using TMediaManager::TMediaManager;
    TDMediaItem* Add(const std::string& name) override;
};

class TOggManager : public TMediaManager {
public:
    // With use_channels (the sound-card setting) items are mixer channels;
    // otherwise they play through the wave output with blocks of delay_ms.
    TOggManager(TMediaSystem& system, bool use_channels, int32_t delay_ms);
    ~TOggManager() override;
    TDMediaItem* Add(const std::string& name) override;
    TWavOut& WavOut() { return *wavout_; }

private:
    bool use_channels_;
    std::unique_ptr<TWavOut> wavout_;
};

}  // namespace mivo
