/*
 * Queue operations over a deque of entries, where an entry with RunLevel 0 is waiting and any
 * other value means it has started. Every removal goes through RemoveIf, which erases matches in
 * place and keeps the survivors in order.
 */
#include "components/world/timer_list.hpp"

#include "components/world/mivo_component.hpp"

namespace mivo {

std::string TTimerData::SenderName() const {
    return Sender ? Sender->Name : std::string();
}

// Each added entry is stamped with this queue.
void TTimerList::Add(TTimerData entry) {
    entry.Queue = this;
    items_.push_back(std::move(entry));
}

// Entries are searched in insertion order, so waiting entries start first-in, first-out.
TTimerData* TTimerList::FirstWaiting() {
    for (auto& e : items_)
        if (e.RunLevel == 0) return &e;
    return nullptr;
}

bool TTimerList::HasWaiting(const TMivoComponent* sender, uint8_t kind) const {
    for (const auto& e : items_)
        if (e.RunLevel == 0 && e.Sender == sender && e.Kind == kind) return true;
    return false;
}

bool TTimerList::HasAny(const TMivoComponent* sender, uint8_t kind) const {
    for (const auto& e : items_)
        if (e.Sender == sender && e.Kind == kind) return true;
    return false;
}

void TTimerList::RemoveWaiting(const TMivoComponent* sender) {
    RemoveIf([&](const TTimerData& e) { return e.Sender == sender && e.RunLevel == 0; });
}

void TTimerList::RemoveLevel(int32_t level) {
    RemoveIf([&](const TTimerData& e) { return e.RunLevel == level; });
}

void TTimerList::RemoveStarted() {
    RemoveIf([](const TTimerData& e) { return e.RunLevel != 0; });
}

// Both ends are inclusive: 2..4 removes levels 2, 3 and 4, and a from of 0 also removes waiting
// entries.
void TTimerList::RemoveLevels(int32_t from, int32_t to) {
    RemoveIf([&](const TTimerData& e) { return e.RunLevel >= from && e.RunLevel <= to; });
}

// Waiting entries are removed first. The started entries that remain then drop the pointer, so
// none keeps the departing sender.
void TTimerList::ForgetSender(const TMivoComponent* sender) {
    RemoveWaiting(sender);
    for (auto& e : items_)
        if (e.Sender == sender) e.Sender = nullptr;
}

}  // namespace mivo
