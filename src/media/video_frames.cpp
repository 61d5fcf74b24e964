/*
 * Runs the decoder on a worker thread that fills ready_ with up to ahead_ pictures, while Show on
 * the main thread moves the due one into current_. Pictures pass between ready_, current_ and the
 * spare_ pool, so pixel buffers are reused. Seek raises generation_ and empties the queue. The
 * worker notes the generation before it unlocks to decode and checks it afterwards, so work begun
 * before a seek is thrown away. lock_ guards all shared state; wake_worker_ and wake_main_ signal
 * each side, and after construction only the worker touches the decoder.
 */
#include "media/video_frames.hpp"

#include <algorithm>

namespace mivo {

TVideoFrames::TVideoFrames(std::unique_ptr<IVideoDecoder> decoder, bool exact, size_t ahead)
    : dec_(std::move(decoder)), exact_(exact), ahead_(std::max<size_t>(ahead, 2)) {
    width_ = dec_->Width();
    height_ = dec_->Height();
    length_ = dec_->LengthMs();
    // Started last, once the size is read: Run reads width_ and height_ without the lock.
    thread_ = std::thread([this] { Run(); });
}

TVideoFrames::~TVideoFrames() {
    {
        std::lock_guard g(lock_);
        // Set under the lock so the worker cannot miss it between checking its wait condition and
        // sleeping.
        stop_ = true;
    }
    wake_worker_.notify_all();
    // Waits out any Decode in progress; the worker sees stop_ only when it comes back to its wait.
    thread_.join();
}

std::unique_ptr<TVideoFrame> TVideoFrames::Spare() {
    // Called with lock_ held; an empty pool yields a fresh frame with no pixels yet.
    if (spare_.empty()) return std::make_unique<TVideoFrame>();
    auto f = std::move(spare_.back());
    spare_.pop_back();
    return f;
}

void TVideoFrames::Recycle(std::unique_ptr<TVideoFrame> frame) {
    if (frame) spare_.push_back(std::move(frame));
}

// The decoding thread: a few pictures ahead of the one shown, starting over
// where a seek asks.
void TVideoFrames::Run() {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::unique_lock lock(lock_);
    for (;;) {
        // The worker sleeps while it is neither stopped nor asked to seek and the queue is full or
        // the stream has ended; eof_ keeps it idle until a Seek clears it.
        wake_worker_.wait(
            lock, [&] { return stop_ || seek_pending_ || (!eof_ && ready_.size() < ahead_); });
        if (stop_) return;
        if (seek_pending_) {
            const int32_t ms = seek_ms_;
            const uint64_t gen = generation_;
            seek_pending_ = false;
            // The decoder moves outside the lock so that Show is never held up by it.
            lock.unlock();
            dec_->Seek(ms);
            lock.lock();
            // The target becomes the drop threshold only if no newer Seek came meanwhile;
            // otherwise seek_pending_ is set again and the next round handles the newer target.
            if (gen == generation_) drop_before_ = ms;
            continue;
        }
        const uint64_t gen = generation_;
        int32_t drop = drop_before_;
        // Live, a picture already past when it is decoded is not worth
        // converting; an exact run decides only by what it was asked.
        if (!exact_) drop = std::max(drop, asked_ms_.load());
        std::unique_ptr<TVideoFrame> frame = Spare();
        lock.unlock();
        int32_t start = 0, end = 0;
        const bool ok = dec_->Decode(start, end);
        // A picture is kept when it ends after the threshold: with drop 1000, one from 960 to 1000
        // is skipped and one from 980 to 1020 is kept.
        const bool wanted = ok && end > drop;
        if (wanted) {
            // A recycled frame keeps its capacity; the pitch of width times four bytes leaves the
            // rows packed.
            frame->pixels.resize(pixels);
            dec_->Convert(reinterpret_cast<uint8_t*>(frame->pixels.data()),
                          static_cast<ptrdiff_t>(width_) * 4);
            frame->start_ms = start;
            frame->end_ms = end;
        }
        lock.lock();
        if (gen != generation_) {
            Recycle(std::move(frame));  // a seek came meanwhile
            continue;
        }
        if (!ok) {
            eof_ = true;
            // Only the first reason is kept.
            if (problem_.empty()) problem_ = dec_->Problem();
            Recycle(std::move(frame));
        } else if (wanted) {
            ready_.push_back(std::move(frame));
        } else {
            Recycle(std::move(frame));
            // Nothing new for the main thread, so the loop goes straight on to the next picture
            // without waking it.
            continue;
        }
        // Wakes an exact Show waiting for the picture after the due one, or for the end.
        wake_main_.notify_all();
    }
}

// Pictures followed by one that is due as well are never shown.
void TVideoFrames::DropSuperseded(int32_t ms) {
    bool dropped = false;
    // At ms 1000 with ready starts 900, 950 and 1040, the 900 picture goes because 950 is due too;
    // 950 stays as the due one.
    while (ready_.size() >= 2 && ready_[1]->start_ms <= ms) {
        Recycle(std::move(ready_.front()));
        ready_.pop_front();
        dropped = true;
    }
    if (dropped) wake_worker_.notify_one();
}

bool TVideoFrames::Show(int32_t ms) {
    std::unique_lock lock(lock_);
    asked_ms_.store(ms);
    if (exact_) {
        // Wait until the picture after the due one is known (or there is
        // none): only then is the due one certain.
        for (;;) {
            DropSuperseded(ms);
            if (!seek_pending_ && (eof_ || (!ready_.empty() && ready_.back()->start_ms > ms)))
                break;
            // The worker may be idle on a full queue; waking it lets it refill after the drops.
            wake_worker_.notify_one();
            wake_main_.wait(lock);
        }
    }
    DropSuperseded(ms);
    // Nothing due yet: Current() keeps the picture shown before.
    if (ready_.empty() || ready_.front()->start_ms > ms) return false;
    Recycle(std::move(current_));
    current_ = std::move(ready_.front());
    ready_.pop_front();
    wake_worker_.notify_one();
    return true;
}

void TVideoFrames::Seek(int32_t ms) {
    {
        std::lock_guard g(lock_);
        ++generation_;
        seek_pending_ = true;
        seek_ms_ = ms;
        eof_ = false;
        // A live worker then converts nothing that ends before the target.
        asked_ms_.store(ms);
        // The worker sets the real threshold once the decoder has moved; it decodes nothing while
        // seek_pending_ is set.
        drop_before_ = INT32_MIN;
        while (!ready_.empty()) {
            Recycle(std::move(ready_.front()));
            ready_.pop_front();
        }
    }
    wake_worker_.notify_one();
}

bool TVideoFrames::Finished() const {
    std::lock_guard g(lock_);
    // A pending seek means more pictures will come, even after an earlier end.
    return eof_ && !seek_pending_ && ready_.empty();
}

std::string TVideoFrames::TakeProblem() {
    std::lock_guard g(lock_);
    if (problem_told_ || problem_.empty()) return {};
    problem_told_ = true;
    return problem_;
}

}  // namespace mivo
