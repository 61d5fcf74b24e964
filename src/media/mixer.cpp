/*
 * Sums every registered input into a 32-bit stereo accumulator block by block, writes each block
 * out as 16-bit samples, and counts the frames rendered, which serves as the output's position.
 * TMixerChannel is one such input: it pulls chunks from a PCM decoder, widens them to stereo
 * 16-bit, and steps through them with a 16.16 fixed-point fraction. It interpolates between a
 * current and a next frame, or copies straight from the chunk when the source runs at the mix
 * rate. Channel state is touched only under the mixer's lock, which Render holds while it calls
 * MixInto. With a live clock, Render also keeps a smoothed mapping from clock time to output
 * frame, which FrameAtMs and HeardPosition use.
 */
#include "media/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "media/volume.hpp"

namespace mivo {

namespace {
// Render splits any request into pieces of at most this many frames, so acc_ holds at most 2 *
// kBlock samples.
constexpr int kBlock = 1024;       // frames mixed at a time
// Fetch asks the decoder for this many frames per call; raw_ and chunk_ are sized from it.
constexpr int kChunkFrames = 1024;  // frames decoded at a time
}  // namespace

// ---- the mix -------------------------------------------------------------------------------

void TMixer::AddInput(IMixerInput* input) {
    std::lock_guard g(lock_);
    // A pointer already in the list is not added again, so one input is mixed at most once per
    // block.
    if (std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end()) inputs_.push_back(input);
}

void TMixer::RemoveInput(IMixerInput* input) {
    std::lock_guard g(lock_);
    // Erase-remove drops every copy of the pointer; an absent pointer leaves the list unchanged.
    inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
}

void TMixer::Render(int16_t* out, int frames) {
    // Held for the whole request, so main-thread calls on channels wait until every block here is
    // mixed.
    std::lock_guard g(lock_);
    if (live_) {
        // Where the output stands on the media clock, smoothed: the device
        // asks at uneven moments, the sound card's pace is steady.
        const int64_t t = live_->NowUs();
        // The frame the previous base predicts for now, advancing kMixRate frames per second of
        // clock time since base_us_.
        const double predicted = base_frame_ + static_cast<double>(t - base_us_) * kMixRate / 1e6;
        const double err = static_cast<double>(rendered_) - predicted;
        // On the first call, or when the prediction is off by more than a tenth of a second of
        // frames (4410 if kMixRate is 44100), the base jumps to the true count.
        if (!have_base_ || std::fabs(err) > kMixRate / 10.0) {
            base_frame_ = static_cast<double>(rendered_);
        } else {
            // Otherwise the base moves a sixteenth of the way toward rendered_: with err = 160 it
            // lands 10 frames past the prediction, averaging out uneven call times.
            base_frame_ = predicted + err / 16;
        }
        base_us_ = t;
        have_base_ = true;
    }
    int16_t* start = out;
    for (int left = frames; left > 0;) {
        const int n = std::min(left, kBlock);
        // Zeroes the accumulator each block, since inputs add into it rather than overwrite.
        acc_.assign(static_cast<size_t>(n) * 2, 0);
        // rendered_ is this block's first output frame, which a channel stores as mix_first_.
        for (IMixerInput* in : inputs_) in->MixInto(acc_.data(), n, rendered_);
        for (int i = 0; i < n * 2; ++i) out[i] = Saturate16(acc_[static_cast<size_t>(i)]);
        rendered_ += n;
        out += n * 2;
        left -= n;
    }
    // The tap gets the whole request at once, from its first frame, after every block is written.
    if (tap) tap(start, frames);
}

int64_t TMixer::FrameAtMs(int64_t ms) const {
    // Without a live clock the output is the clock: if kMixRate is 44100, 1000 ms is frame 44100.
    if (!live_) return ms * kMixRate / 1000;
    // With one, ms is placed relative to the smoothed base: 10 ms after base_us_ is base_frame_
    // plus 441 frames at 44100, floored.
    return static_cast<int64_t>(std::floor(base_frame_ + static_cast<double>(ms * 1000 - base_us_) * kMixRate / 1e6));
}

// ---- a decoded source -----------------------------------------------------------------------

TMixerChannel::TMixerChannel(TMixer& mixer, std::unique_ptr<IPcmDecoder> decoder)
    : mixer_(mixer), dec_(std::move(decoder)) {
    // A null decoder leaves rate_ and total_frames_ at 0, which the position and length getters
    // report as 0.
    if (dec_) {
        const TWaveFormat& f = dec_->Format();
        rate_ = static_cast<int>(f.samples_per_sec);
        channels_ = f.channels;
        bits_ = f.bits_per_sample;
        frame_bytes_ = f.FrameBytes();
        // Only formats Fetch can widen are kept; any other format drops the decoder and the
        // channel plays as empty.
        const bool usable = rate_ > 0 && (channels_ == 1 || channels_ == 2) && (bits_ == 8 || bits_ == 16);
        if (!usable) dec_.reset();
        else total_frames_ = dec_->Size() / frame_bytes_;
    }
    // The channel is registered at once but stays silent in Render until Play sets playing_.
    mixer_.AddInput(this);
}

TMixerChannel::~TMixerChannel() { mixer_.RemoveInput(this); }

void TMixerChannel::Play() {
    std::lock_guard g(mixer_.Lock());
    playing_ = true;
    // Play clears a pause but not ended_; an ended channel stays silent until SetPosition restarts
    // it.
    paused_ = false;
}

void TMixerChannel::Pause() {
    std::lock_guard g(mixer_.Lock());
    paused_ = true;
}

bool TMixerChannel::IsPlaying() {
    std::lock_guard g(mixer_.Lock());
    return playing_ && !paused_ && !ended_;
}

bool TMixerChannel::IsPaused() {
    std::lock_guard g(mixer_.Lock());
    return paused_;
}

bool TMixerChannel::IsEnd() {
    std::lock_guard g(mixer_.Lock());
    return ended_;
}

void TMixerChannel::SetVolume(int32_t v) {
    std::lock_guard g(mixer_.Lock());
    // Held between kSilentLevel and 0, so volume only cuts and never boosts.
    volume_ = std::clamp(v, kSilentLevel, 0);
}

int32_t TMixerChannel::GetVolume() {
    std::lock_guard g(mixer_.Lock());
    return volume_;
}

void TMixerChannel::SetPan(int32_t pan) {
    std::lock_guard g(mixer_.Lock());
    pan_ = std::clamp(pan, -10000, 10000);
}

int32_t TMixerChannel::GetPan() {
    std::lock_guard g(mixer_.Lock());
    return pan_;
}

void TMixerChannel::SetRepeat(bool on) {
    std::lock_guard g(mixer_.Lock());
    repeat_ = on;
}

bool TMixerChannel::GetRepeat() {
    std::lock_guard g(mixer_.Lock());
    return repeat_;
}

void TMixerChannel::SetRepeatPos(int32_t ms) {
    std::lock_guard g(mixer_.Lock());
    // Negative loop starts become 0; one past the end is handled in Fetch, which loops to 0.
    repeat_pos_ = std::max(ms, 0);
}

int32_t TMixerChannel::GetRepeatPos() {
    std::lock_guard g(mixer_.Lock());
    return repeat_pos_;
}

void TMixerChannel::SetFrequency(int32_t hz) {
    std::lock_guard g(mixer_.Lock());
    // Zero or negative means the source's own rate; other values are held between 100 and 200000.
    frequency_ = hz <= 0 ? 0 : std::clamp(hz, 100, 200000);
}

int32_t TMixerChannel::GetFrequency() {
    std::lock_guard g(mixer_.Lock());
    return frequency_ > 0 ? frequency_ : rate_;
}

// Truncates: 1500 ms at 22050 Hz is frame 33075.
int64_t TMixerChannel::MsToFrame(int32_t ms) const { return static_cast<int64_t>(ms) * rate_ / 1000; }

int32_t TMixerChannel::GetPosition() {
    std::lock_guard g(mixer_.Lock());
    // pos_ is the source frame current in the mix, so this runs ahead of what is heard; capped to
    // fit int32.
    return rate_ > 0 ? static_cast<int32_t>(std::min<int64_t>(pos_ * 1000 / rate_, INT32_MAX)) : 0;
}

int32_t TMixerChannel::HeardPosition(int64_t clock_ms) {
    std::lock_guard g(mixer_.Lock());
    if (rate_ <= 0) return 0;
    int64_t at = pos_;
    // Only a channel that is sounding and has been mixed since its last restart is extrapolated;
    // otherwise pos_ stands.
    if (playing_ && !paused_ && !ended_ && mixed_) {
        const int32_t hz = frequency_ > 0 ? frequency_ : rate_;
        // Output frames since the last mix began are scaled by the source-to-mix rate and added to
        // that mix's source frame.
        at = mix_src_ + (mixer_.FrameAtMs(clock_ms) - mix_first_) * hz / kMixRate;
        // Held between 0 and the furthest frame mixed, so a clock running ahead never reports past
        // what has been produced.
        at = std::clamp<int64_t>(at, 0, std::max(pos_, mix_src_));
    }
    return static_cast<int32_t>(std::min<int64_t>(at * 1000 / rate_, INT32_MAX));
}

void TMixerChannel::SetPosition(int32_t ms) {
    std::lock_guard g(mixer_.Lock());
    // A seek past the end lands on total_frames_, and the next mix ends the channel at once.
    Restart(std::clamp<int64_t>(MsToFrame(std::max(ms, 0)), 0, total_frames_));
}

int32_t TMixerChannel::GetLength() {
    std::lock_guard g(mixer_.Lock());
    return rate_ > 0 ? static_cast<int32_t>(std::min<int64_t>(total_frames_ * 1000 / rate_, INT32_MAX)) : 0;
}

void TMixerChannel::SetLineGain(int32_t gain) {
    std::lock_guard g(mixer_.Lock());
    // 65536 is unity, so the line gain never boosts.
    line_ = std::clamp(gain, 0, 65536);
}

void TMixerChannel::Restart(int64_t frame) {
    if (dec_) dec_->Seek(frame * frame_bytes_);
    read_pos_ = pos_ = frame;
    chunk_at_ = chunk_frames_ = 0;
    // Dropping the chunk and both frames makes the next MixInto fetch anew from the sought frame.
    have_cur_ = have_nxt_ = false;
    frac_ = 0;
    ended_ = false;
    // Until the next mix, HeardPosition reports pos_.
    mixed_ = false;
}

// The next chunk of source frames, as stereo 16-bit; at the end a repeating
// channel goes on from its loop start.
bool TMixerChannel::Fetch() {
    if (!dec_) return false;
    raw_.resize(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(frame_bytes_));
    // Counts whole frames only; a trailing partial frame is dropped by the division.
    int64_t got = dec_->Read(raw_.data(), kChunkFrames * frame_bytes_) / frame_bytes_;
    if (got <= 0) {
        if (!repeat_ || total_frames_ <= 0) return false;
        int64_t loop = MsToFrame(repeat_pos_);
        // A loop start at or past the end loops to the beginning instead.
        if (loop >= total_frames_) loop = 0;
        // read_pos_ follows the decoder's aligned answer, so chunk positions stay true after the
        // jump.
        read_pos_ = dec_->Seek(loop * frame_bytes_) / frame_bytes_;
        got = dec_->Read(raw_.data(), kChunkFrames * frame_bytes_) / frame_bytes_;
        // A second empty read ends the channel instead of looping forever.
        if (got <= 0) return false;
    }
    chunk_.resize(static_cast<size_t>(got) * 2);
    const uint8_t* p = raw_.data();
    for (int64_t i = 0; i < got; ++i) {
        int16_t s[2] = {0, 0};
        for (int c = 0; c < channels_; ++c) {
            const size_t k = static_cast<size_t>(i * channels_ + c);
            // 8-bit samples are centred and scaled by 256 (128 becomes 0, 255 becomes 32512);
            // 16-bit samples are assembled little-endian.
            s[c] = bits_ == 8 ? static_cast<int16_t>((p[k] - 128) * 256) : static_cast<int16_t>(p[2 * k] | p[2 * k + 1] << 8);
        }
        chunk_[static_cast<size_t>(2 * i)] = s[0];
        chunk_[static_cast<size_t>(2 * i + 1)] = channels_ == 2 ? s[1] : s[0];
    }
    // chunk_pos_ is the source frame of chunk_[0]; NextFrame adds chunk_at_ to it.
    chunk_pos_ = read_pos_;
    read_pos_ += got;
    chunk_at_ = 0;
    chunk_frames_ = static_cast<size_t>(got);
    return true;
}

bool TMixerChannel::NextFrame(int16_t& l, int16_t& r, int64_t& at) {
    if (chunk_at_ >= chunk_frames_ && !Fetch()) return false;
    l = chunk_[2 * chunk_at_];
    r = chunk_[2 * chunk_at_ + 1];
    at = chunk_pos_ + static_cast<int64_t>(chunk_at_);
    ++chunk_at_;
    return true;
}

void TMixerChannel::MixInto(int32_t* acc, int frames, int64_t first) {
    if (!playing_ || paused_ || ended_) return;
    if (!have_cur_) {
        // No first frame after play or a restart means the source is empty, so the channel ends.
        if (!NextFrame(cur_[0], cur_[1], pos_)) {
            Ended();
            return;
        }
        have_cur_ = true;
        frac_ = 0;
        have_nxt_ = NextFrame(nxt_[0], nxt_[1], nxt_pos_);
    }
    mix_first_ = first;
    // Recorded for HeardPosition: output frame first carries source frame pos_.
    mix_src_ = pos_;
    mixed_ = true;
    const int32_t hz = frequency_ > 0 ? frequency_ : rate_;
    // The 16.16 step per output frame, rounded: at 44100, a 22050 Hz source gives 32768, half a
    // source frame per output frame.
    const auto step = static_cast<uint32_t>((static_cast<int64_t>(hz) * 65536 + kMixRate / 2) / kMixRate);
    StereoGain g = PanGain(volume_, pan_);
    if (line_ != 65536) {
        g.left = static_cast<int32_t>(int64_t(g.left) * line_ >> 16);
        g.right = static_cast<int32_t>(int64_t(g.right) * line_ >> 16);
    }
    // The fast path needs an exact unity step and no leftover fraction, so output lines up with
    // whole source frames.
    if (step == 65536 && frac_ == 0) {
        MixSameRate(acc, frames, g);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        int32_t l = cur_[0], r = cur_[1];
        if (frac_ != 0 && have_nxt_) {
            // Linear interpolation: at frac_ 32768, halfway between 1000 and 2000, this gives
            // 1500.
            l += static_cast<int32_t>((static_cast<int64_t>(nxt_[0] - cur_[0]) * frac_) >> 16);
            r += static_cast<int32_t>((static_cast<int64_t>(nxt_[1] - cur_[1]) * frac_) >> 16);
        }
        acc[2 * i] += ScaleSample(l, g.left);
        acc[2 * i + 1] += ScaleSample(r, g.right);
        frac_ += step;
        // A step above 65536 can pass several source frames per output frame, hence the loop.
        while (frac_ >= 65536) {
            frac_ -= 65536;
            // Frames already added to acc stay in the mix when the source runs out mid-block.
            if (!have_nxt_) {
                Ended();
                return;
            }
            cur_[0] = nxt_[0], cur_[1] = nxt_[1];
            pos_ = nxt_pos_;
            have_nxt_ = NextFrame(nxt_[0], nxt_[1], nxt_pos_);
        }
    }
}

void TMixerChannel::Ended() {
    ended_ = true;
    have_cur_ = false;
    // After an end, GetPosition reports the full length.
    pos_ = total_frames_;
}

// The source at the output's own rate: frames go straight from the decoded
// chunk into the mix, with no interpolation.
void TMixerChannel::MixSameRate(int32_t* acc, int frames, const StereoGain& g) {
    int i = 0;
    acc[0] += ScaleSample(cur_[0], g.left);
    acc[1] += ScaleSample(cur_[1], g.right);
    ++i;
    if (!have_nxt_) {
        Ended();
        return;
    }
    // The frame after cur_ is the one read last from the chunk.
    size_t k = chunk_at_ - 1;
    for (;;) {
        // Copy as far as both the chunk and the block allow.
        const size_t run = std::min(chunk_frames_ - k, static_cast<size_t>(frames - i));
        const int16_t* src = chunk_.data() + 2 * k;
        int32_t* dst = acc + 2 * i;
        for (size_t n = 0; n < run; ++n) {
            dst[2 * n] += ScaleSample(src[2 * n], g.left);
            dst[2 * n + 1] += ScaleSample(src[2 * n + 1], g.right);
        }
        k += run;
        i += static_cast<int>(run);
        if (i >= frames) break;
        // Marks the chunk used up before Fetch replaces it.
        chunk_at_ = chunk_frames_;
        if (!Fetch()) {
            Ended();
            return;
        }
        k = 0;
    }
    // Where the next mix goes on: the frame at k, and the one after it.
    chunk_at_ = k;
    // If k is at the chunk's end, NextFrame fetches the next chunk first.
    if (!NextFrame(cur_[0], cur_[1], pos_)) {
        Ended();  // the last frame was the last of this mix
        return;
    }
    have_nxt_ = NextFrame(nxt_[0], nxt_[1], nxt_pos_);
}

}  // namespace mivo
