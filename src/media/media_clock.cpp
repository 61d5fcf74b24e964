/*
 * Runs TMMTimer in two ways. Without a driver, each timer owns a thread that sleeps on a condition
 * variable for its interval and then ticks. With a TTimerDriver, the timer only registers itself,
 * and the driver's owner calls NextDue and RunDue with its own clock time. lock_ guards the flags,
 * interval and due time; tick_lock_ is held for the length of each tick, which is how Hold waits
 * out a tick already running.
 */
#include "media/media_clock.hpp"

#include <algorithm>
#include <climits>

namespace mivo {

// ---- the driver of a virtual device ------------------------------------------------------

void TTimerDriver::Add(TMMTimer* t) { timers_.push_back(t); }

void TTimerDriver::Remove(TMMTimer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

int64_t TTimerDriver::NextDue() const {
    int64_t due = INT64_MAX;
    for (TMMTimer* t : timers_) {
        std::lock_guard g(t->lock_);
        if (t->enabled_) due = std::min(due, t->due_ms_);
    }
    return due;
}

void TTimerDriver::RunDue(int64_t now_ms) {
    // A tick may enable, disable or even remove timers: walk a copy, and
    // tick only those still registered.
    std::vector<TMMTimer*> list = timers_;
    for (TMMTimer* t : list)
        if (std::find(timers_.begin(), timers_.end(), t) != timers_.end()) t->TickIfDue(now_ms);
}

// ---- the timer ---------------------------------------------------------------------------

TMMTimer::TMMTimer(Callback tick, int32_t interval_ms, IMediaClock& clock, TTimerDriver* driver)
    : tick_(std::move(tick)), clock_(clock), driver_(driver), interval_(std::max(interval_ms, 1)) {
    if (driver_)
        driver_->Add(this);
    else
        thread_ = std::thread([this] { Run(); });
}

// A driven timer has no thread, so unregistering is enough. Otherwise stop_ is set under the lock
// before the notify, so Run cannot miss it between its check and its wait; then the thread is
// joined.
TMMTimer::~TMMTimer() {
    if (driver_) {
        driver_->Remove(this);
        return;
    }
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TMMTimer::Enable(bool on) {
    {
        std::lock_guard g(lock_);
        // The first tick is due one interval after enabling; enabling an already enabled timer
        // keeps its schedule.
        if (on && !enabled_) due_ms_ = clock_.NowMs() + interval_;
        enabled_ = on;
    }
    wake_.notify_all();
}

bool TMMTimer::Enabled() const {
    std::lock_guard g(lock_);
    return enabled_;
}

void TMMTimer::SetInterval(int32_t ms) {
    std::lock_guard g(lock_);
    interval_ = std::max(ms, 1);
}

int32_t TMMTimer::Interval() const {
    std::lock_guard g(lock_);
    return interval_;
}

void TMMTimer::Hold() {
    {
        std::lock_guard g(lock_);
        hold_ = true;
    }
    // A tick in progress finishes first.
    std::lock_guard wait(tick_lock_);
}

void TMMTimer::Release() {
    std::lock_guard g(lock_);
    hold_ = false;
}

bool TMMTimer::TickIfDue(int64_t now_ms) {
    {
        std::lock_guard g(lock_);
        if (!enabled_ || now_ms < due_ms_) return false;
        due_ms_ += interval_;
        // Example: interval 100, due 1000. At now 1050 the next due time is 1100. If the driver
        // next calls at 1350, 1100 has already passed, so due jumps to 1450 and only one tick runs
        // for the whole gap.
        if (due_ms_ <= now_ms) due_ms_ = now_ms + interval_;  // never a burst of late ticks
        // A held timer still advances its due time, so ticks that fall while it is held are
        // dropped rather than run on Release.
        if (hold_) return false;
    }
    std::lock_guard t(tick_lock_);
    tick_();
    return true;
}

void TMMTimer::Run() {
    std::unique_lock g(lock_);
    while (!stop_) {
        if (!enabled_) {
            wake_.wait(g, [&] { return stop_ || enabled_; });
            continue;
        }
        // Each round waits a full interval from the previous wake, so the period is the interval
        // plus the time the tick took. The wait ends early only for stop_, and a new interval_
        // applies from the next wait.
        if (wake_.wait_for(g, std::chrono::milliseconds(interval_), [&] { return stop_; })) break;
        if (!enabled_ || hold_) continue;
        // lock_ is released while the tick runs, so Enable, Hold and the other calls are not
        // blocked by a long callback.
        g.unlock();
        {
            std::lock_guard t(tick_lock_);
            // Hold may have come in between: it waits for this lock, and the
            // tick looks once more.
            bool run;
            {
                std::lock_guard again(lock_);
                run = enabled_ && !hold_ && !stop_;
            }
            if (run) tick_();
        }
        g.lock();
    }
}

}  // namespace mivo
