#pragma once
// A media item: one piece of sound or music being played, whatever plays
// it. Positions and lengths are milliseconds; volumes hundredths of a
// decibel (0 full, -10000 silent). The base answers 0 or false and does
// nothing, which is what a kind without an operation does.
#include <cstdint>

namespace mivo {

class TDMediaItem {
public:
    virtual ~TDMediaItem() = default;

    virtual bool GetRepeat() { return false; }
    virtual void SetRepeat(bool) {}
    virtual int32_t GetRepeatPos() { return 0; }
    virtual void SetRepeatPos(int32_t) {}
    virtual int32_t GetPan() { return 0; }
    virtual int32_t GetVolume() { return 0; }
    virtual void SetPan(int32_t) {}
    virtual void SetVolume(int32_t) {}
    virtual int32_t GetPosition() { return 0; }
    virtual void SetPosition(int32_t) {}
    virtual int32_t GetLength() { return 0; }
    virtual bool IsEnd() { return false; }
    virtual void SetEnd(bool) {}
    virtual bool IsPlaying() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void Play() {}
    virtual void Pause() {}

    // Music played by the sequencer: its volume runs over the whole range
    // (fades and the volume property treat it so).
    virtual bool IsMidi() const { return false; }

    // Set by PauseAll on the items it paused, so that ResumeAll (and a
    // switched-on sound) starts exactly those again.
    bool held = false;
};

// An item of a family with one device (CD audio, MIDI): one item at a time
// is current and plays on the device; each keeps where it stood, whether it
// is paused, its volume and (once known) its length.
class TDeviceItem : public TDMediaItem {
public:
    int32_t GetVolume() override { return volume_; }
    bool IsPaused() override { return paused_; }

protected:
    int32_t stored_ = 0;  // the position to play from
    bool paused_ = false;
    int32_t volume_ = 0;
    int32_t length_ = 0;  // ms; 0 until known
};

}  // namespace mivo
