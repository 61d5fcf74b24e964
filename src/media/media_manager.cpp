/*
 * Owns a family's items and applies the sound switch and the background pause to them. The held
 * flag on each item links PauseAll to ResumeAll, and PlayWhileOff sets it so that switching sound
 * back on starts the items asked to play while it was off.
 */
#include "media/media_manager.hpp"

#include <algorithm>

namespace mivo {

TDMediaItem* TMediaManager::Append(std::unique_ptr<TDMediaItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TMediaManager::Remove(TDMediaItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
    if (it == items_.end()) return;
    // The item may still call its manager while it goes.
    std::unique_ptr<TDMediaItem> dying = std::move(*it);
    items_.erase(it);
}

void TMediaManager::Clear() {
    while (!items_.empty()) Remove(items_.back().get());
}

bool TMediaManager::PlayWhileOff(TDMediaItem& item) {
    if (sound_on_) return false;
    item.held = true;
    return true;
}

void TMediaManager::PauseAll() {
    if (!sound_on_ || suspended_) return;
    suspended_ = true;
    for (auto& item : items_) {
        if (item->IsPlaying() && !item->IsPaused() && !item->IsEnd()) {
            item->Pause();
            item->held = true;
        } else {
            item->held = false;
        }
    }
}

void TMediaManager::ResumeAll() {
    if (!sound_on_ || !suspended_) return;
    suspended_ = false;
    for (auto& item : items_) {
        if (!item->held) continue;
        item->Play();
        item->held = false;
    }
}

void TMediaManager::SetSoundOn(bool on) {
    if (on == sound_on_) return;
    if (!on) {
        PauseAll();
        // PauseAll runs while sound_on_ is still true, because it does nothing once sound is off.
        sound_on_ = false;
    } else {
        sound_on_ = true;
        ResumeAll();
    }
}

}  // namespace mivo
