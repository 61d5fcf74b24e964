/*
 * Mixes the own-output sources in software into blocks of the output format and hands those blocks
 * to the mixer. Each TWavBuffer comes from AddBuffer and is owned by the TWavOut. Contribute reads
 * the buffer's decoded stream and converts it to 44100 Hz 16-bit stereo, and MixBlock sums every
 * buffer into one pool entry. After Open, Feed runs on a tick every D/4 ms: it frees played blocks
 * and keeps at most two queued, while MixInto, called by the mixer, drains that queue. The single
 * mutex lock_ guards the state of the output and of all its buffers.
 */
#include "media/wavouts.hpp"

#include <algorithm>

#include "media/volume.hpp"

namespace mivo {

// Bytes are ms × bits × channels × rate / 8000, and twice the remainder is compared with 8000 to
// round. Example: 100 ms of 16-bit stereo 44100 Hz is 141120000 / 8000 = 17640 exactly, while 1 ms
// of 8-bit mono 22050 Hz is 22 remainder 400, which rounds down to 22.
int64_t BytesOfMs(int64_t t, const TWaveFormat& f) {
    const int64_t n = t * f.bits_per_sample * f.channels * static_cast<int64_t>(f.samples_per_sec);
    int64_t q = n / 8000;
    const int64_t rem2 = (n % 8000) * 2;
    if (rem2 > 8000 || (rem2 == 8000 && (q & 1))) ++q;
    return q;
}

namespace {

// How a source format becomes 44100 Hz 16-bit stereo: the part of a block's
// bytes read from it, and how often each of its frames is repeated.
struct Conversion {
    // How many times fewer source bytes than output bytes fill one block.
    int divisor = 0;  // 0: a format that is not played
    int repeat = 1;
};

// Mono, 22050 Hz and 8 bits each halve the source bytes per output frame, so each doubles the
// divisor, and 22050 Hz also writes each frame twice. Example: 22050 Hz mono 8-bit gives divisor 8
// and repeat 2, so a 17640-byte block reads 2205 frames and writes each one twice.
Conversion ConversionOf(const TWaveFormat& f) {
    const bool stereo = f.channels == 2, mono = f.channels == 1;
    const bool full = f.samples_per_sec == 44100, half = f.samples_per_sec == 22050;
    const bool b16 = f.bits_per_sample == 16, b8 = f.bits_per_sample == 8;
    if (!(stereo || mono) || !(full || half) || !(b16 || b8)) return {};
    int divisor = 1;
    if (mono) divisor *= 2;
    if (half) divisor *= 2;
    if (b8) divisor *= 2;
    return {divisor, half ? 2 : 1};
}

}  // namespace

// ---- a source ------------------------------------------------------------------------------

TWavBuffer::TWavBuffer(TWavOut& out, const TWaveFormat& format, IPcmDecoder* stream)
    : out_(out), format_(format), stream_(stream) {
    // Scratch space for raw source bytes. A block reads at most BlockSize / divisor bytes, so
    // BlockSize always suffices.
    conv_.resize(static_cast<size_t>(out.BlockSize()));
}

void TWavBuffer::Play() {
    std::lock_guard g(out_.lock_);
    started_ = true;
    paused_ = false;
    exhausted_ = false;
    // The buffer is listed in active_ only once, however often Play is called. Feed mixes only
    // while active_ is not empty.
    if (std::find(out_.active_.begin(), out_.active_.end(), this) == out_.active_.end()) out_.active_.push_back(this);
}

void TWavBuffer::Pause() {
    std::lock_guard g(out_.lock_);
    paused_ = true;
    out_.active_.erase(std::remove(out_.active_.begin(), out_.active_.end(), this), out_.active_.end());
}

bool TWavBuffer::IsFinished() {
    std::lock_guard g(out_.lock_);
    // 2 × D + 10 ms gives time for the last queued block to play. For D = 100, a buffer counts as
    // finished 210 ms after its last mix.
    return exhausted_ && out_.clock_.NowMs() - last_mix_ > 2 * out_.delay_ + 10;
}

void TWavBuffer::SetReadPosition(int32_t bytes) {
    std::lock_guard g(out_.lock_);
    read_pos_ = bytes;
}

void TWavBuffer::SetVolume(int32_t volume) {
    std::lock_guard g(out_.lock_);
    volume_ = std::clamp(volume, 0, 256);
}

bool TWavBuffer::Started() {
    std::lock_guard g(out_.lock_);
    return started_;
}

bool TWavBuffer::Paused() {
    std::lock_guard g(out_.lock_);
    return paused_;
}

bool TWavBuffer::Exhausted() {
    std::lock_guard g(out_.lock_);
    return exhausted_;
}

int32_t TWavBuffer::ReadPosition() {
    std::lock_guard g(out_.lock_);
    return read_pos_;
}

bool TWavBuffer::Repeat() {
    std::lock_guard g(out_.lock_);
    return repeat_;
}

void TWavBuffer::SetRepeat(bool on) {
    std::lock_guard g(out_.lock_);
    repeat_ = on;
}

int32_t TWavBuffer::LoopStart() {
    std::lock_guard g(out_.lock_);
    return loop_start_;
}

void TWavBuffer::SetLoopStart(int32_t bytes) {
    std::lock_guard g(out_.lock_);
    loop_start_ = bytes;
}

int32_t TWavBuffer::GetPosition() {
    std::lock_guard g(out_.lock_);
    const int64_t e = std::max<int64_t>(0, out_.clock_.NowMs() - last_mix_);
    // After 2 × D the last mixed data has been heard, so the read position is the audible one.
    if (e > 2 * out_.delay_) return read_pos_;
    // Example: 16-bit stereo 44100 Hz, D = 100, read_pos_ 176400, and 40 ms since the mix gives
    // 176400 − 17640 + 7056 = 165816. The result is kept between 0 and the stream size.
    const int64_t p = read_pos_ - BytesOfMs(out_.delay_, format_) + BytesOfMs(e, format_);
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, stream_ ? stream_->Size() : 0));
}

bool TWavBuffer::Contribute(int16_t* block, int samples, int64_t now) {
    // There is no part to add without a non-empty stream, before Play, while paused, or after the
    // stream ran out.
    if (!stream_ || stream_->Size() <= 0 || !started_ || paused_ || exhausted_) return false;
    const Conversion cv = ConversionOf(format_);
    if (cv.divisor == 0) return false;
    // 1. Read, going round from the loop start when the stream ends.
    const int64_t want = out_.BlockSize() / cv.divisor;
    const int64_t size = stream_->Size();
    int64_t got = 0;
    int64_t pos = stream_->Seek(read_pos_);
    while (got < want) {
        if (pos >= size) {
            // Without repeat, a short read leaves the rest of the block as the zeros MixBlock
            // wrote.
            if (!repeat_) break;
            pos = stream_->Seek(loop_start_);
            if (pos >= size) break;  // a loop start past the end: nothing to go round
            continue;
        }
        const int64_t n = stream_->Read(conv_.data() + got, want - got);
        if (n <= 0) break;  // damaged data ends the stream early
        got += n;
        pos = stream_->Position();
    }
    read_pos_ = static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
    // 2.-3. Convert, scale and add with saturation.
    const int in_frame = format_.FrameBytes();
    const int64_t frames = got / in_frame;
    int k = 0;
    for (int64_t f = 0; f < frames && k < samples; ++f) {
        int32_t s[2];
        for (int c = 0; c < format_.channels; ++c) {
            const size_t at = static_cast<size_t>(f * in_frame + c * format_.bits_per_sample / 8);
            // 8-bit samples are unsigned and centred on 128, so they are shifted and then scaled ×
            // 256. 16-bit samples are little-endian.
            s[c] = format_.bits_per_sample == 8 ? (conv_[at] - 128) * 256
                                                : static_cast<int16_t>(conv_[at] | conv_[at + 1] << 8);
        }
        if (format_.channels == 1) s[1] = s[0];
        // Scales by volume_ / 256 with a shift: volume 128 turns 1000 into 500.
        if (volume_ < 255) {
            s[0] = static_cast<int16_t>((s[0] * volume_) >> 8);
            s[1] = static_cast<int16_t>((s[1] * volume_) >> 8);
        }
        // 22050 Hz frames are written twice. Checking k against samples keeps writes inside the
        // block.
        for (int r = 0; r < cv.repeat && k < samples; ++r, k += 2) {
            block[k] = Saturate16(block[k] + s[0]);
            block[k + 1] = Saturate16(block[k + 1] + s[1]);
        }
    }
    // 4.
    exhausted_ = pos >= size;
    last_mix_ = now;
    return true;
}

// ---- the output ----------------------------------------------------------------------------

TWavOut::TWavOut(TMixer* mixer, IMediaClock& clock, TTimerDriver* driver, int32_t delay_ms)
    : mixer_(mixer),
      clock_(clock),
      driver_(driver),
      delay_(delay_ms),
      block_size_(static_cast<int32_t>(int64_t(delay_ms) * kMixBytesPerSecond / 1000)) {}

TWavOut::~TWavOut() { Close(); }

bool TWavOut::Open() {
    {
        std::lock_guard g(lock_);
        if (open_ || !mixer_) return false;
        open_ = true;
        // Makes four entries of block_size_ / 2 samples ready. TakePoolEntry adds more when they
        // run out.
        while (pool_.size() < 4) {
            pool_.push_back(std::make_unique<std::vector<int16_t>>(static_cast<size_t>(block_size_ / 2)));
            free_.push_back(pool_.back().get());
        }
    }
    mixer_->AddInput(this);
    // Feed ticks every D / 4 ms, which is 25 ms for D = 100.
    thread_ = std::make_unique<TMMTimer>([this] { Feed(); }, delay_ / 4, clock_, driver_);
    thread_->Enable(true);
    return true;
}

bool TWavOut::IsOpen() {
    std::lock_guard g(lock_);
    return open_;
}

void TWavOut::Close() {
    // The feeding stops and the device lets go of its blocks before the
    // lock is taken: both take it themselves.
    thread_.reset();
    if (mixer_) mixer_->RemoveInput(this);
    std::lock_guard g(lock_);
    active_.clear();
    buffers_.clear();
    // Queued entries return to free_, and pool_ keeps owning them across a reopen.
    for (Block& b : queue_) ReturnPoolEntry(b.data);
    queue_.clear();
    open_ = false;
}

TWavBuffer* TWavOut::AddBuffer(const TWaveFormat& format, IPcmDecoder* stream) {
    std::lock_guard g(lock_);
    // The output owns the buffer. The pointer stays valid until RemoveBuffer, or until Close
    // clears buffers_.
    buffers_.push_back(std::make_unique<TWavBuffer>(*this, format, stream));
    return buffers_.back().get();
}

void TWavOut::RemoveBuffer(TWavBuffer* buffer) {
    std::lock_guard g(lock_);
    active_.erase(std::remove(active_.begin(), active_.end(), buffer), active_.end());
    buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b.get() == buffer; }),
                   buffers_.end());
}

int TWavOut::QueuedBlocks() {
    std::lock_guard g(lock_);
    return static_cast<int>(queue_.size());
}

std::vector<int16_t>* TWavOut::TakePoolEntry() {
    // Runs under lock_. When every entry is in use the pool grows, so the result is never null.
    if (free_.empty()) {
        pool_.push_back(std::make_unique<std::vector<int16_t>>(static_cast<size_t>(block_size_ / 2)));
        return pool_.back().get();
    }
    std::vector<int16_t>* e = free_.back();
    free_.pop_back();
    return e;
}

void TWavOut::ReturnPoolEntry(std::vector<int16_t>* entry) {
    if (entry) free_.push_back(entry);
}

bool TWavOut::MixBlock(std::vector<int16_t>& block) {
    std::fill(block.begin(), block.end(), int16_t{0});
    const int64_t now = clock_.NowMs();
    bool any = false;
    // The call comes before `|| any`, so every buffer still contributes after one has already
    // returned true.
    for (auto& b : buffers_) any = b->Contribute(block.data(), static_cast<int>(block.size()), now) || any;
    return any;
}

void TWavOut::Feed() {
    std::lock_guard g(lock_);
    // 1. Blocks the device is done with go back to the pool.
    while (!queue_.empty() && (queue_.front().done || !open_)) {
        ReturnPoolEntry(queue_.front().data);
        queue_.pop_front();
    }
    // 2. At most two blocks queued.
    for (int i = 0; i < 2; ++i) {
        // Each round adds at most one block, so stopping once more than one is queued caps the
        // queue at two.
        if (queue_.size() > 1 || active_.empty()) break;
        std::vector<int16_t>* entry = TakePoolEntry();
        // If no buffer added anything, the entry goes back to the pool rather than queuing
        // silence.
        if (MixBlock(*entry))
            queue_.push_back(Block{entry, 0, false});
        else
            ReturnPoolEntry(entry);
    }
}

// Adds frames × 2 samples from the queued blocks to acc, continuing into the next block where one
// ends. Block::played keeps each block's place between calls. Fully played blocks are marked done
// for Feed to free, and if the queue runs short the rest of acc is left unchanged.
void TWavOut::MixInto(int32_t* acc, int frames, int64_t) {
    std::lock_guard g(lock_);
    int k = 0;
    const int samples = frames * 2;
    for (Block& b : queue_) {
        if (b.done) continue;
        const std::vector<int16_t>& d = *b.data;
        while (k < samples && b.played < d.size()) acc[k++] += d[b.played++];
        if (b.played >= d.size()) b.done = true;
        if (k >= samples) break;
    }
}

}  // namespace mivo
