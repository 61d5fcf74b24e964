#pragma once
// The one mix every sound goes through: any number of inputs added into
// 44100 Hz 16-bit stereo with saturation. Inputs are decoded sources played
// like sound-card buffers (TMixerChannel: volume and pan in hundredths of a
// decibel, loop with a loop start, frequency, pause, position and length in
// milliseconds), the player's own wave output and the MIDI synthesizer.
// The sound device pulls Render from its thread; every other call comes from
// the main thread and takes the mixer's lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/media_clock.hpp"
#include "media/pcm_decoder.hpp"

namespace mivo {

class IMixerInput {
public:
    virtual ~IMixerInput() = default;
    // Adds `frames` frames (left and right interleaved) into acc; first is
    // the index of acc's first frame in the whole output. Runs under the
    // mixer's lock.
    virtual void MixInto(int32_t* acc, int frames, int64_t first) = 0;
};

class TMixer {
public:
    TMixer() = default;
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    void AddInput(IMixerInput* input);
    void RemoveInput(IMixerInput* input);
    std::mutex& Lock() { return lock_; }

    // The next `frames` frames of output.
    void Render(int16_t* out, int frames);
    int64_t FramesRendered() const { return rendered_; }
    // Everything rendered also goes here (the --audio-out recording).
    std::function<void(const int16_t*, int)> tap;

    // The output frame that is being made at a time of the media clock.
    // Without a live clock the media clock is the output itself (a virtual
    // device); with one, the mapping is measured at every Render.
    void SetLiveClock(const IMediaClock* clock) { live_ = clock; }
    int64_t FrameAtMs(int64_t ms) const;

private:
    std::mutex lock_;
    std::vector<IMixerInput*> inputs_;
    std::vector<int32_t> acc_;
    int64_t rendered_ = 0;
    const IMediaClock* live_ = nullptr;
    bool have_base_ = false;
    int64_t base_us_ = 0;
    double base_frame_ = 0;
};

// A decoded source played like a sound-card buffer.
class TMixerChannel : public IMixerInput {
public:
    // The decoder may be null: a source that could not be opened is a
    // channel of length 0 that ends as soon as it is played.
    TMixerChannel(TMixer& mixer, std::unique_ptr<IPcmDecoder> decoder);
    ~TMixerChannel() override;

    void Play();
    void Pause();
    bool IsPlaying();
    bool IsPaused();
    // The end was reached and the channel does not repeat.
    bool IsEnd();
    void SetVolume(int32_t hundredths);
    int32_t GetVolume();
    void SetPan(int32_t pan);
    int32_t GetPan();
    void SetRepeat(bool on);
    bool GetRepeat();
    void SetRepeatPos(int32_t ms);
    int32_t GetRepeatPos();
    // Samples a second taken from the source (0: its own rate).
    void SetFrequency(int32_t hz);
    int32_t GetFrequency();
    int32_t GetPosition();
    // The position (ms) being heard at a time of the media clock: behind
    // GetPosition by what the sound device holds, so pictures that follow it
    // meet the sound as it is heard.
    int32_t HeardPosition(int64_t clock_ms);
    void SetPosition(int32_t ms);
    int32_t GetLength();
    // A further factor on both channels, in 1/65536 (a mixer line's volume).
    void SetLineGain(int32_t gain);

    void MixInto(int32_t* acc, int frames, int64_t first) override;

private:
    bool Fetch();
    bool NextFrame(int16_t& l, int16_t& r, int64_t& at);
    void MixSameRate(int32_t* acc, int frames, const struct StereoGain& g);
    void Ended();
    void Restart(int64_t frame);
    int64_t MsToFrame(int32_t ms) const;

    TMixer& mixer_;
    std::unique_ptr<IPcmDecoder> dec_;
    int rate_ = 0, channels_ = 0, bits_ = 0, frame_bytes_ = 0;
    int64_t total_frames_ = 0;
    int32_t volume_ = 0, pan_ = 0, repeat_pos_ = 0, frequency_ = 0, line_ = 65536;
    bool repeat_ = false, playing_ = false, paused_ = false, ended_ = false;
    // Decoded frames in hand (stereo) and the source frame of the first.
    std::vector<int16_t> chunk_;
    std::vector<uint8_t> raw_;
    size_t chunk_at_ = 0, chunk_frames_ = 0;
    int64_t chunk_pos_ = 0, read_pos_ = 0;
    // The two frames the output lies between, their source position and
    // the fraction past the first (1/65536).
    int16_t cur_[2] = {0, 0}, nxt_[2] = {0, 0};
    int64_t pos_ = 0, nxt_pos_ = 0;
    bool have_cur_ = false, have_nxt_ = false;
    uint32_t frac_ = 0;
    // Where the last mix began: its first output frame and source frame.
    int64_t mix_first_ = 0, mix_src_ = 0;
    bool mixed_ = false;
};

}  // namespace mivo
