/*
 * Plays the events TMidiV parsed to an opened MIDI output from a periodic timer. Tick moves a
 * millisecond position forward by the clock and sends each event whose time has passed, up to a
 * cap per tick, returning to the start when looping is on. PlayFrom finds the target index,
 * replays every non-note event up to it so the device state matches, and starts the timer. Changes
 * of state hold the timer first and then take the recursive lock that Tick also takes. Controller
 * values are kept per channel and sent scaled by a master percentage.
 */
#include "media/midiplayv.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace mivo {

namespace {

constexpr uint8_t kGmSystemOn[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// Changes of the playing state wait until no tick is in progress.
class HeldTimer {
public:
    // Held for the guard's lifetime and released on leaving the scope, exceptions included.
    explicit HeldTimer(TMMTimer& t) : t_(t) { t_.Hold(); }
    ~HeldTimer() { t_.Release(); }
    HeldTimer(const HeldTimer&) = delete;
    HeldTimer& operator=(const HeldTimer&) = delete;

private:
    TMMTimer& t_;
};

}  // namespace

TMidiPlayV::TMidiPlayV(IMidiPorts* ports, IMediaClock& clock, TTimerDriver* driver)
    : ports_(ports), clock_(clock), timer_([this] { Tick(); }, kTickInterval, clock, driver) {
    // Percentages start at 100, so controllers go out unscaled until SetMaster changes them.
    for (auto& ch : master_) ch.fill(100);
}

TMidiPlayV::~TMidiPlayV() {
    // Closing stops playback and resets the output before the timer is disabled.
    CloseDevice();
    timer_.Enable(false);
}

void TMidiPlayV::Load(std::string_view bytes) {
    Stop();
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    Parse(bytes);
    // Every stored controller value is cleared except volume (7), which starts at 127.
    for (auto& ch : value_) {
        ch.fill(0);
        ch[7] = 127;
    }
    play_index_ = position_ = 0;
}

bool TMidiPlayV::OpenDevice(int id) {
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    // An output that is already open is kept, even when another id is asked for, and the call
    // reports success.
    if (out_) return true;
    if (ports_) out_ = ports_->Open(id);
    return out_ != nullptr;
}

void TMidiPlayV::CloseDevice() {
    // Returns at once when nothing is open; otherwise it stops, disables the timer, resets the
    // output and drops it.
    if (!IsOpen()) return;
    Stop();
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    timer_.Enable(false);
    out_->Reset();
    out_.reset();
}

bool TMidiPlayV::IsOpen() {
    std::lock_guard g(lock_);
    return out_ != nullptr;
}

void TMidiPlayV::SendReset() {
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    if (out_) out_->Long(kGmSystemOn, sizeof kGmSystemOn, clock_.NowMs());
}

bool TMidiPlayV::IsAtEnd() {
    std::lock_guard g(lock_);
    // Tick never sends the last event, so reaching the last index counts as the end; with no
    // events the song is always at its end, and with looping on it never is.
    return !loop_ && play_index_ >= static_cast<int32_t>(events_.size()) - 1;
}

int32_t TMidiPlayV::GetPosition() {
    std::lock_guard g(lock_);
    return position_;
}

bool TMidiPlayV::GetLoop() {
    std::lock_guard g(lock_);
    return loop_;
}

void TMidiPlayV::SetLoop(bool on) {
    std::lock_guard g(lock_);
    loop_ = on;
}

int32_t TMidiPlayV::PlayIndex() {
    std::lock_guard g(lock_);
    return play_index_;
}

int32_t TMidiPlayV::Value(int channel, int controller) {
    std::lock_guard g(lock_);
    // Masking keeps any channel and controller inside the 16 × 128 table.
    return value_[static_cast<size_t>(channel & 15)][static_cast<size_t>(controller & 127)];
}

int32_t TMidiPlayV::Master(int channel, int controller) {
    std::lock_guard g(lock_);
    return master_[static_cast<size_t>(channel & 15)][static_cast<size_t>(controller & 127)];
}

void TMidiPlayV::SendControl(int channel, int controller, int64_t at_ms) {
    if (!out_) return;
    const auto c = static_cast<size_t>(channel), n = static_cast<size_t>(controller);
    // The scaled value is value × percent / 100, clamped to 0..127; e.g. 100 at 80% sends 80, and
    // 127 at 150% sends 127.
    const int32_t scaled = std::clamp(value_[c][n] * master_[c][n] / 100, 0, 127);
    out_->Short(static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(scaled), at_ms);
}

void TMidiPlayV::Send(const TMidiMsgEvent& e, int64_t at_ms) {
    switch (e.kind) {
        case MK_CHANNEL:
            if ((e.Status() >> 4) == 0xB) {
                // The value is stored even when no output is open, so SetMaster can resend it
                // scaled later.
                value_[e.Status() & 15][e.Byte(1) & 127] = e.Byte(2);
                SendControl(e.Status() & 15, e.Byte(1) & 127, at_ms);
            } else if (out_) {
                out_->Short(e.Status(), e.Byte(1), e.Byte(2), at_ms);
            }
            break;
        case MK_SYSEX:
            if (out_) out_->Long(reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size(), at_ms);
            break;
        default: break;  // meta events are for the sequencer alone
    }
}

void TMidiPlayV::AllNotesOff(int64_t at_ms) {
    if (!out_) return;
    // Controller 123 (all notes off) on each of the 16 channels.
    for (int c = 0; c < 16; ++c) out_->Short(static_cast<uint8_t>(0xB0 + c), 123, 0, at_ms);
}

void TMidiPlayV::Tick() {
    std::lock_guard g(lock_);
    const auto count = static_cast<int32_t>(events_.size());
    // This also returns when there are no events, because count - 1 is then -1.
    if (play_index_ >= count - 1) return;
    const int64_t now = clock_.NowMs();
    // Capped at one second and floored at zero, so a stalled timer or a clock running backward
    // moves the position by at most a second.
    const int64_t elapsed = std::clamp<int64_t>(now - prev_tick_, 0, 1000);
    position_ += static_cast<int32_t>(elapsed);
    prev_tick_ = now;
    for (int sent = 0; sent < kMaxEventsPerTick;) {
        const TMidiMsgEvent& e = events_[static_cast<size_t>(play_index_)];
        // Events are ordered by time, so the first one still in the future ends this tick.
        if (e.ms >= position_) break;
        if (play_index_ < count - 1) {
            ++sent;
            // Each event is meant for the moment its time came, a little
            // before this tick.
            Send(e, now - (position_ - e.ms));
            ++play_index_;
        } else {
            // Without looping, play stays on the last event. With looping, sounding notes are cut
            // and the position goes back to the first event's time; that event is then sent in a
            // later tick.
            if (!loop_) break;
            AllNotesOff(now);
            play_index_ = 0;
            position_ = events_.front().ms;
        }
    }
}

void TMidiPlayV::PlayFrom(int32_t ms) {
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    timer_.Enable(false);
    const auto count = static_cast<int32_t>(events_.size());
    int32_t target = 0;
    // Target index: the first event exactly at ms; otherwise the last event before ms. When every
    // event lies before ms, or none does, it is 0. For events at 0, 100 and 200, ms 150 gives
    // index 1 and ms 500 gives index 0.
    const auto exact = std::find_if(events_.begin(), events_.end(), [&](const TMidiMsgEvent& e) { return e.ms == ms; });
    if (exact != events_.end()) {
        target = static_cast<int32_t>(exact - events_.begin());
    } else {
        const bool all_before = std::all_of(events_.begin(), events_.end(), [&](const TMidiMsgEvent& e) { return e.ms < ms; });
        if (!all_before)
            for (int32_t i = count - 1; i >= 0; --i)
                if (events_[static_cast<size_t>(i)].ms < ms) {
                    target = i;
                    break;
                }
    }
    const int64_t now = clock_.NowMs();
    // Going back rewinds to the start and chases forward from there. Going forward chases only
    // from the current index. Staying on the same index resumes with no chase.
    if (target != play_index_) {
        AllNotesOff(now);
        if (target < play_index_) play_index_ = position_ = 0;
        // The chase: everything but the notes, so that playing goes on with
        // the programs, controllers and settings of the song up to there.
        for (; play_index_ < target; ++play_index_) {
            const TMidiMsgEvent& e = events_[static_cast<size_t>(play_index_)];
            position_ = e.ms;
            if (e.cls == MC_NOTEON || e.cls == MC_NOTEOFF) continue;
            Send(e, now);
            // After a GS reset sent to an external device, waits 10 ms before sending anything
            // more.
            if (e.cls == MC_GSRESET && out_ && out_->IsExternal()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Resets the tick baseline, so the first tick does not count the time spent stopped.
    prev_tick_ = now;
    timer_.Enable(true);
}

void TMidiPlayV::Stop() {
    // Nothing to do when the timer is already off.
    if (!IsPlaying()) return;
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    timer_.Enable(false);
    AllNotesOff(clock_.NowMs());
}

void TMidiPlayV::SetMaster(int controller, int32_t percent) {
    HeldTimer hold(timer_);
    std::lock_guard g(lock_);
    controller &= 127;
    // Applies to one controller on all 16 channels. While playing, each channel's stored value is
    // resent so the change is heard at once.
    for (auto& ch : master_) ch[static_cast<size_t>(controller)] = percent;
    if (IsPlaying())
        for (int c = 0; c < 16; ++c) SendControl(c, controller, clock_.NowMs());
}

}  // namespace mivo
