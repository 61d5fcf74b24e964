#pragma once
// A component of a world: it can be scheduled for destruction and raise
// events into the world's queue. Invisible kinds (sounds, timers, motions,
// HTTP requests) derive from it directly, visible ones through TMivoControl.
#include <string>
#include <vector>

#include "components/world/mivo_object.hpp"

namespace mivo {

class TMivoComponent : public TMivoObject {
  public:
    using TMivoObject::TMivoObject;

    bool IsScheduledForDestroy() const;
    // A component on its way out raises no more events.
    bool GetEventsSuppressed() const override { return scheduled_for_destroy_; }
    // Asks the world to free the component at the end of the frame.
    void ScheduleDestroy();

    // Appends an event entry with this component as sender; nothing happens
    // when the handler reference is empty or the component's events are
    // suppressed.
    void QueueEvent(uint8_t kind, const std::string& page_ref,
                    std::vector<std::string> params = {});
    // The same, unless an entry of that kind from this component still
    // waits (clicks, moves, keys and idle events keep one waiting entry).
    void QueueEventOnce(uint8_t kind, const std::string& page_ref,
                        std::vector<std::string> params = {});
    bool EventWaits(uint8_t kind) const;

    // For the world's bookkeeping.
    bool scheduled_for_destroy_ = false;
};

}  // namespace mivo
