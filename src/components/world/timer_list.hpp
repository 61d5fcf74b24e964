#pragma once
// The world's event queue. Components never call the interpreter: when an
// event property fires they append an entry naming the handler page, and the
// interpreter starts the first waiting entry when the running command lets
// it. An entry waits with run level 0; once started it carries the call
// level it runs at, and goes when the handler at that level returns.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace mivo {

class TMivoComponent;
class TTimerList;

struct TTimerData {
    TTimerList* Queue = nullptr;
    std::string PageRef;               // "page" or "page:label", copied from the event property
    TMivoComponent* Sender = nullptr;  // not owned; cleared when the sender goes
    uint8_t Kind = 0;                  // the event property's id
    int32_t RunLevel = 0;
    std::vector<std::string> Params;

    // The sender's name, empty without one.
    std::string SenderName() const;
};

class TTimerList {
  public:
    void Add(TTimerData entry);
    // The first entry that has not started; null when none waits.
    TTimerData* FirstWaiting();
    // Whether an entry of that kind from that sender waits (the rule that
    // keeps one waiting click, move, key or idle event per component).
    bool HasWaiting(const TMivoComponent* sender, uint8_t kind) const;

    // Whether an entry of that kind from that sender is in the queue at all,
    // waiting or running.
    bool HasAny(const TMivoComponent* sender, uint8_t kind) const;
    // The sender's entries that have not started go.
    void RemoveWaiting(const TMivoComponent* sender);

    void RemoveLevel(int32_t level);
    void RemoveStarted();
    void RemoveLevels(int32_t from, int32_t to);
    // A component goes: its waiting entries go with it; entries already
    // running keep going without a sender.
    void ForgetSender(const TMivoComponent* sender);
    void Clear() { items_.clear(); }

    size_t Size() const { return items_.size(); }
    std::deque<TTimerData>& Items() { return items_; }
    const std::deque<TTimerData>& Items() const { return items_; }

  private:
    template <class Pred>
    void RemoveIf(Pred p) {
        for (auto it = items_.begin(); it != items_.end();) it = p(*it) ? items_.erase(it) : it + 1;
    }
    std::deque<TTimerData> items_;
};

}  // namespace mivo
