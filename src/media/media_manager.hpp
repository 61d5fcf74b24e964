#pragma once
// A family's manager: the list that owns its items, the family's sound
// switch and its suspension while the player is inactive.
#include <memory>
#include <string>
#include <vector>

#include "media/media_item.hpp"

namespace mivo {

class TMediaSystem;

class TMediaManager {
public:
    explicit TMediaManager(TMediaSystem& system) : sys_(system) {}
    virtual ~TMediaManager() = default;
    TMediaManager(const TMediaManager&) = delete;
    TMediaManager& operator=(const TMediaManager&) = delete;

    // A new item for a source name, appended to the list; null when the
    // family cannot make one.
    virtual TDMediaItem* Add(const std::string& name) = 0;
    // Frees the item when it is in the list; otherwise nothing.
    void Remove(TDMediaItem* item);
    void Clear();
    size_t Count() const { return items_.size(); }
    TDMediaItem* Item(size_t i) const { return items_[i].get(); }

    // Pauses the items that play (and marks them held): nothing while sound
    // is off or the manager is suspended already.
    void PauseAll();
    // Plays the held items again.
    void ResumeAll();
    void SetSoundOn(bool on);
    bool SoundOn() const { return sound_on_; }
    bool Suspended() const { return suspended_; }

    TMediaSystem& System() const { return sys_; }

protected:
    TDMediaItem* Append(std::unique_ptr<TDMediaItem> item);
    // Play while sound is off only marks the item, so that it starts when
    // sound comes back; true when that was all.
    bool PlayWhileOff(TDMediaItem& item);

    friend class TCddaItem;
    friend class TMidiItem;
    friend class TChannelItem;
    friend class TOggWaveItem;

    TMediaSystem& sys_;
    std::vector<std::unique_ptr<TDMediaItem>> items_;
    bool sound_on_ = true, suspended_ = false;
};

}  // namespace mivo
