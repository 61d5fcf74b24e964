/*
 * Queues the OnNotify event each time the game clock has moved Delay past LastTime. Restart drops
 * any waiting event and resets LastTime, and every setter goes through it. Update returns true
 * only for a fired AutoScrap timer whose event has left the queue.
 */
#include "components/media/timer.hpp"

#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

TMivoTimer::TMivoTimer(TMivoBaseList* owner) : TMivoComponent(owner), LastTime(Clock()) {}

int32_t TMivoTimer::Clock() const { return Owner ? Owner->Host().GameClock() : 0; }

void TMivoTimer::Restart() {
    if (Owner) Owner->EventQueue.RemoveWaiting(this);
    LastTime = Clock();
}

void TMivoTimer::SetOnNotify(const std::string& v) {
    OnNotify = v;
    Restart();
}

void TMivoTimer::SetDelay(int32_t v) {
    Delay = v;
    Restart();
}

void TMivoTimer::SetPaused(bool v) {
    if (v == Paused) return;
    Paused = v;
    Restart();
}

bool TMivoTimer::Update() {
    const bool queued = Owner && Owner->EventQueue.HasAny(this, PR_ONNOTIFY);
    // A one-shot timer goes once its handler has run.
    if (Fired && AutoScrap) return !queued;
    if (Delay < 0 || Paused) return false;
    if (Delay > 0 && Clock() - LastTime < Delay) return false;
    // Moving by Delay, not to the clock, keeps a fixed grid: LastTime 1000, Delay 100 and clock
    // 1250 give 1100, so the next Update is due at once.
    LastTime += Delay;
    if (!queued) {
        QueueEvent(PR_ONNOTIFY, OnNotify);
        Fired = true;
    }
    return false;
}

void TMivoTimer::SaveToStream(TStream& s) const {
    TMivoObject::SaveToStream(s);
    WriteStr(s, OnNotify);
    WriteInt32(s, Delay);
    WriteBool(s, Paused);
    WriteBool(s, AutoScrap);
    WriteBool(s, Fired);
}

void TMivoTimer::LoadFromStream(TStream& s, int32_t version) {
    TMivoObject::LoadFromStream(s, version);
    OnNotify = ReadStr(s);
    Delay = ReadInt32(s);
    Paused = ReadBool(s);
    if (version > 103) {
        AutoScrap = ReadBool(s);
        Fired = ReadBool(s);
    }
    LastTime = Clock();
}

}  // namespace mivo
