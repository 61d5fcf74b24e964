#pragma once
// The player's own wave output, used when the settings turn the sound-card
// buffers off: every own-output source is mixed in software into blocks of
// D milliseconds (the sound delay, 100 … 500), of which at most two are
// queued for playing at a time. A feeding tick every D/4 ms makes the
// blocks; the blocks are played through the mixer like any other input, so
// the one sound device carries everything.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/media_clock.hpp"
#include "media/mixer.hpp"
#include "media/pcm_decoder.hpp"

namespace mivo {

class TWavOut;

// One source of the wave output, reading a decoded stream it does not own.
class TWavBuffer {
public:
    TWavBuffer(TWavOut& out, const TWaveFormat& format, IPcmDecoder* stream);

    void Play();
    void Pause();
    // Ran out, and more than 2 × D + 10 ms have passed since its last mix.
    bool IsFinished();
    void SetReadPosition(int32_t bytes);
    // 0 … 256; 256 (and 255) leave the samples as they are.
    void SetVolume(int32_t volume);
    // The audible position in bytes of the stream: one block behind what was
    // read, moving on with the clock between mixes.
    int32_t GetPosition();
    bool Started();
    bool Paused();
    bool Exhausted();
    int32_t ReadPosition();
    bool Repeat();
    void SetRepeat(bool on);
    // Where a repeating source goes on at its end, in bytes.
    int32_t LoopStart();
    void SetLoopStart(int32_t bytes);

private:
    friend class TWavOut;
    // Adds this buffer's part of one block; false when it has none.
    bool Contribute(int16_t* block, int samples, int64_t now);

    TWavOut& out_;
    TWaveFormat format_;
    IPcmDecoder* stream_;
    std::vector<uint8_t> conv_;
    bool exhausted_ = false, started_ = false, paused_ = false;
    int64_t last_mix_ = 0;
    int32_t read_pos_ = 0;
    int32_t volume_ = 256;
    bool repeat_ = false;
    int32_t loop_start_ = 0;
};

class TWavOut : public IMixerInput {
public:
    // mixer null: a device that cannot be opened.
    TWavOut(TMixer* mixer, IMediaClock& clock, TTimerDriver* driver, int32_t delay_ms);
    ~TWavOut() override;

    // Opens the device and starts feeding; false when it is open already or
    // cannot be opened.
    bool Open();
    void Close();
    bool IsOpen();
    TWavBuffer* AddBuffer(const TWaveFormat& format, IPcmDecoder* stream);
    void RemoveBuffer(TWavBuffer* buffer);

    int32_t Delay() const { return delay_; }
    // Bytes of one block: D × 176400 / 1000.
    int32_t BlockSize() const { return block_size_; }
    // Blocks queued at the device now.
    int QueuedBlocks();
    // The feeding step (the tick of the feeding thread).
    void Feed();

    // The device playing the queued blocks.
    void MixInto(int32_t* acc, int frames, int64_t first) override;

private:
    friend class TWavBuffer;
    struct Block {
        std::vector<int16_t>* data = nullptr;  // a pool entry
        size_t played = 0;                     // samples handed to the mix
        bool done = false;
    };
    bool MixBlock(std::vector<int16_t>& block);
    std::vector<int16_t>* TakePoolEntry();
    void ReturnPoolEntry(std::vector<int16_t>* entry);

    TMixer* mixer_;
    IMediaClock& clock_;
    TTimerDriver* driver_;
    int32_t delay_, block_size_;
    std::mutex lock_;
    bool open_ = false;
    std::vector<std::unique_ptr<TWavBuffer>> buffers_;
    std::vector<TWavBuffer*> active_;
    std::deque<Block> queue_;
    std::vector<std::unique_ptr<std::vector<int16_t>>> pool_;
    std::vector<std::vector<int16_t>*> free_;
    std::unique_ptr<TMMTimer> thread_;
};

// Bytes of t milliseconds of a format, rounded to the nearest with ties to even.
int64_t BytesOfMs(int64_t t, const TWaveFormat& format);

}  // namespace mivo
