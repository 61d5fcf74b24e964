#pragma once
// A movie's pictures decoded a few ahead in a thread of their own. The main
// thread asks for the picture due at a time and takes the one ready; it never
// waits on the decoder, and a picture not ready in time is passed over.
//
// In an exact run (headless, on the game clock) the picture shown at a time
// is always the one a full decode shows at that time: when the picture after
// the due one is not decoded yet, the caller waits for it, so every run
// shows the same pictures on the same frames.
//
// Nothing thrown crosses the thread: a decoder that fails part-way ends the
// pictures there and leaves its reason for the main thread to tell.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/video_decoder.hpp"

namespace mivo {

struct TVideoFrame {
    int32_t start_ms = 0, end_ms = 0;  // shown from start, replaced at end
    std::vector<uint32_t> pixels;      // Width × Height, 0x00RRGGBB, top row first
};

class TVideoFrames {
  public:
    TVideoFrames(std::unique_ptr<IVideoDecoder> decoder, bool exact, size_t ahead = 4);
    ~TVideoFrames();
    TVideoFrames(const TVideoFrames&) = delete;
    TVideoFrames& operator=(const TVideoFrames&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t LengthMs() const { return length_; }
    bool Exact() const { return exact_; }

    // Moves to the picture due at a time (ms): true when it is another than
    // the one shown before; Current() then holds it.
    bool Show(int32_t ms);
    // The picture shown; null before the first.
    const TVideoFrame* Current() const { return current_.get(); }
    // Starts again from a time: the next picture shown is the one due then.
    void Seek(int32_t ms);
    // Every picture was decoded (or the stream ended early) and taken.
    bool Finished() const;
    // Why the pictures ended early, once; empty otherwise.
    std::string TakeProblem();

  private:
    void Run();
    std::unique_ptr<TVideoFrame> Spare();
    void Recycle(std::unique_ptr<TVideoFrame> frame);
    void DropSuperseded(int32_t ms);

    std::unique_ptr<IVideoDecoder> dec_;
    const bool exact_;
    const size_t ahead_;
    int32_t width_ = 0, height_ = 0, length_ = 0;

    mutable std::mutex lock_;  // everything below
    std::condition_variable wake_worker_, wake_main_;
    std::deque<std::unique_ptr<TVideoFrame>> ready_;
    std::vector<std::unique_ptr<TVideoFrame>> spare_;
    bool stop_ = false, eof_ = false, seek_pending_ = false;
    int32_t seek_ms_ = 0;
    // Pictures that end at or before this are not converted: after a seek,
    // the target; while playing live, the time last asked for too.
    int32_t drop_before_ = INT32_MIN;
    std::atomic<int32_t> asked_ms_{INT32_MIN};
    uint64_t generation_ = 0;  // one more at every seek
    std::string problem_;
    bool problem_told_ = false;

    std::unique_ptr<TVideoFrame> current_;  // the main thread's
    std::thread thread_;
};

}  // namespace mivo
