/*
 * Implements the base object's naming and saved record, and how a component schedules its own
 * destruction and queues events. The record holds the name, priority, motion priority and tag, in
 * that order; loading reads them back in the same order. An event is queued on the owner only when
 * there is a page reference and an owner, and events are not suppressed. QueueEventOnce first
 * checks whether this sender already has an event of that kind waiting.
 */
#include "components/world/mivo_object.hpp"

#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

void TMivoObject::SetName(const std::string& name) {
    // Without this early return, the lookup below would find this object itself and schedule it
    // for destruction.
    if (name == Name) return;
    if (Owner) {
        int i = Owner->IndexOfName(name);
        if (i >= 0) {
            // A component that is not a control gives way: the older one of
            // that name loses it and goes at the end of the frame.
            TMivoComponent* other = Owner->Registry()[static_cast<size_t>(i)].get();
            other->Name.clear();
            Owner->ScheduleDestroy(other);
        }
    }
    Name = name;
}

bool TMivoObject::GetEventsSuppressed() const {
    return false;
}

void TMivoObject::SaveToStream(TStream& s) const {
    WriteStr(s, Name);
    WriteInt32(s, Priority);
    WriteInt32(s, MotionPriority);
    WriteStr(s, Tag);
}

void TMivoObject::LoadFromStream(TStream& s, int32_t version) {
    Name = ReadStr(s);
    Priority = ReadInt32(s);
    // Records of version 103 or below have no motion priority, and those below 120 have no tag, so
    // both default.
    MotionPriority = version > 103 ? ReadInt32(s) : 0;
    Tag = version >= 120 ? ReadStr(s) : std::string();
}

// ---- TMivoComponent --------------------------------------------------------------------

bool TMivoComponent::IsScheduledForDestroy() const {
    return scheduled_for_destroy_;
}

void TMivoComponent::ScheduleDestroy() {
    if (Owner) Owner->ScheduleDestroy(this);
}

void TMivoComponent::QueueEvent(uint8_t kind, const std::string& page_ref,
                                std::vector<std::string> params) {
    // An empty page reference means no handler is set, so nothing is queued.
    if (page_ref.empty() || !Owner || GetEventsSuppressed()) return;
    TTimerData e;
    e.PageRef = page_ref;
    e.Sender = this;
    e.Kind = kind;
    e.Params = std::move(params);
    Owner->EventQueue.Add(std::move(e));
}

void TMivoComponent::QueueEventOnce(uint8_t kind, const std::string& page_ref,
                                    std::vector<std::string> params) {
    if (EventWaits(kind)) return;
    QueueEvent(kind, page_ref, std::move(params));
}

bool TMivoComponent::EventWaits(uint8_t kind) const {
    return Owner && Owner->EventQueue.HasWaiting(this, kind);
}

}  // namespace mivo
