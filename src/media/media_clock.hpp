#pragma once
// The time the media threads run on, and the timers they tick with. A live
// player uses the system's steady clock and a thread per timer; a headless
// run uses the time of its virtual sound device, which is pulled by the game
// clock, and runs the timers itself in time order, so that every run hears
// and reports the same things on the same frames.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mivo {

class IMediaClock {
public:
    virtual ~IMediaClock() = default;
    virtual int64_t NowUs() const = 0;
    int64_t NowMs() const { return NowUs() / 1000; }
};

class TSteadyClock : public IMediaClock {
public:
    int64_t NowUs() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class TMMTimer;

// Runs the timers of a virtual device: each when its time has come.
class TTimerDriver {
public:
    void Add(TMMTimer* t);
    void Remove(TMMTimer* t);
    // The earliest time (ms) at which an enabled timer is due; INT64_MAX when none is.
    int64_t NextDue() const;
    // Runs, in time order, every tick due at or before now (ms).
    void RunDue(int64_t now_ms);

private:
    std::vector<TMMTimer*> timers_;
};

// A periodic tick: a thread of its own that wakes every interval, or, with a
// driver, ticks when the driver's time reaches it. While disabled or held
// no tick runs; Hold returns only once no tick is in progress.
class TMMTimer {
public:
    using Callback = std::function<void()>;
    TMMTimer(Callback tick, int32_t interval_ms, IMediaClock& clock, TTimerDriver* driver);
    ~TMMTimer();
    TMMTimer(const TMMTimer&) = delete;
    TMMTimer& operator=(const TMMTimer&) = delete;

    void Enable(bool on);
    bool Enabled() const;
    void SetInterval(int32_t ms);
    int32_t Interval() const;
    void Hold();
    void Release();

private:
    friend class TTimerDriver;
    void Run();
    bool TickIfDue(int64_t now_ms);

    Callback tick_;
    IMediaClock& clock_;
    TTimerDriver* driver_;
    mutable std::mutex lock_;       // the fields below
    std::mutex tick_lock_;          // held while a tick runs
    std::condition_variable wake_;
    bool enabled_ = false, hold_ = false, stop_ = false;
    int32_t interval_;
    int64_t due_ms_ = 0;            // driven timers: the next tick
    std::thread thread_;
};

}  // namespace mivo
