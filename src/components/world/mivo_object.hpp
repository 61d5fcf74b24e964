#pragma once
// The root of every component. Each property that any kind has gets one
// getter and one setter here, answering the value a kind without that
// property reads and ignoring writes; a kind overrides exactly the accessors
// of the properties it has. Scripts never call them directly: they name a
// property by id and go through GetProp / SetProp (property_dispatch.hpp),
// which pick the accessor and convert the value.
#include <cstdint>
#include <string>
#include <vector>

#include "components/world/kinds.hpp"
#include "script/property_table.hpp"

namespace mivo {

class TStream;
class TMivoBaseList;
class TMivoControl;

// Where and how often a particle emitter lets its particles go, when a film
// drives it instead of its own expressions: each emission waits IntervalBase
// plus a random value below IntervalRange and places its particle at the
// base plus a random value below the range.
struct TParticleEmission {
    int32_t IntervalBase = 0, IntervalRange = 0;
    int32_t XBase = 0, YBase = 0, XRange = 0, YRange = 0;
};

class TMivoObject {
  public:
    explicit TMivoObject(TMivoBaseList* owner) : Owner(owner) {}
    virtual ~TMivoObject() = default;
    TMivoObject(const TMivoObject&) = delete;
    TMivoObject& operator=(const TMivoObject&) = delete;

    // ---- fields, in declared order
    TMivoBaseList* Owner;        // not owned; null for free-standing helpers
    std::string Name;            // unique within the owner; 0x01 first means internal
    std::string Tag;             // free for the scenario (PR_TAG)
    int32_t Priority = 0;        // drawing and hit order among siblings
    int32_t MotionPriority = 0;  // what a running keyframe motion adds to Priority

    // ---- what it is
    virtual TMivoControl* AsControl() { return nullptr; }
    const TMivoControl* AsControl() const { return const_cast<TMivoObject*>(this)->AsControl(); }
    virtual bool IsBase() const { return false; }
    virtual bool IsCabinet() const { return false; }
    bool HasInternalName() const { return !Name.empty() && Name[0] == '\x01'; }

    // ---- naming, parent, priority
    // Takes the name; an object of the world that has it already is renamed
    // (a control) or loses it and goes at the end of the frame (any other).
    virtual void SetName(const std::string& name);
    virtual bool WantsAutoName() const { return true; }
    virtual TMivoControl* GetParent() const { return nullptr; }
    virtual void SetParent(TMivoControl* parent) { (void)parent; }
    virtual void SetPriority(int32_t priority) { Priority = priority; }
    virtual void SetMotionPriority(int32_t priority) { MotionPriority = priority; }

    // ---- property accessors
#define MIVO_TYPE_Int int32_t
#define MIVO_TYPE_Bool bool
#define MIVO_TYPE_Str std::string
#define MIVO_TYPE_Float long double
#define MIVO_ARG_Int int32_t
#define MIVO_ARG_Bool bool
#define MIVO_ARG_Str const std::string&
#define MIVO_ARG_Float long double
#define MIVO_PROP_RO(ID, Name, Type, absent)     \
    virtual MIVO_TYPE_##Type Get##Name() const { \
        return absent;                           \
    }
#define MIVO_PROP(ID, Name, Type, absent)           \
    MIVO_PROP_RO(ID, Name, Type, absent)            \
    virtual void Set##Name(MIVO_ARG_##Type value) { \
        (void)value;                                \
    }
#include "components/world/properties.def"
#undef MIVO_PROP
#undef MIVO_PROP_RO

    // The grouped ids: the nine frame pictures (index 0..8), the frame
    // alignments (horizontal 0..2, vertical 3..5), the particle parameters
    // (0..2).
    virtual std::string GetBorderSource(int index) const {
        (void)index;
        return {};
    }
    virtual void SetBorderSource(int index, const std::string& value) {
        (void)index, (void)value;
    }
    virtual int32_t GetBorderHAlign(int index) const {
        (void)index;
        return 0;
    }
    virtual void SetBorderHAlign(int index, int32_t value) {
        (void)index, (void)value;
    }
    virtual int32_t GetBorderVAlign(int index) const {
        (void)index;
        return 0;
    }
    virtual void SetBorderVAlign(int index, int32_t value) {
        (void)index, (void)value;
    }
    virtual long double GetParam(int index) const {
        (void)index;
        return 0;
    }
    virtual void SetParam(int index, long double value) {
        (void)index, (void)value;
    }
    // The items of the kinds that list them (menus): their count, the text
    // of one ("" beyond the list) and its check mark.
    virtual int32_t GetItemCount() const { return 0; }
    virtual std::string GetItemText(int32_t index) const {
        (void)index;
        return {};
    }
    virtual bool GetItemChecked(int32_t index) const {
        (void)index;
        return false;
    }
    virtual void SetItemChecked(int32_t index, bool value) { (void)index, (void)value; }
    // The buttons of a preview menu: enabled, shown, selected, their group,
    // and the index of the first of a name (-1 for none).
    virtual bool GetItemEnabled(int32_t index) const {
        (void)index;
        return false;
    }
    virtual void SetItemEnabled(int32_t index, bool value) {
        (void)index, (void)value;
    }
    virtual bool GetItemVisible(int32_t index) const {
        (void)index;
        return false;
    }
    virtual void SetItemVisible(int32_t index, bool value) {
        (void)index, (void)value;
    }
    virtual bool GetItemSelected(int32_t index) const {
        (void)index;
        return false;
    }
    virtual void SetItemSelected(int32_t index, bool value) {
        (void)index, (void)value;
    }
    virtual int32_t GetItemGroup(int32_t index) const {
        (void)index;
        return 0;
    }
    virtual int32_t IndexOfItemName(const std::string& name) const {
        (void)name;
        return -1;
    }
    // The caret of a message box (PR_CARETX, PR_CARETY; read only).
    virtual void GetCaretPos(int32_t& x, int32_t& y) const {
        x = y = 0;
    }
    // PR_TEXT written by a script (a message box first changes its history
    // mode).
    virtual void SetTextProperty(const std::string& text) {
        SetText(text);
    }

    // ---- media hooks (sounds and movies): the play state behind the sound
    // and movie commands, and playing again from the start (MediaPlay).
    // Other kinds have no play state (-1) and ignore both.
    virtual int32_t GetPlayState() const { return -1; }
    virtual void SetPlayState(int32_t state) { (void)state; }
    virtual void Replay() {}
    // The emission of a particle emitter a film drives; other kinds ignore it.
    virtual void SetEmission(const TParticleEmission& emission) {
        (void)emission;
    }

    // ---- life in the world
    // Once per frame; true when the object has finished and must go.
    virtual bool Update() {
        return false;
    }
    // True while the object may not raise events.
    virtual bool GetEventsSuppressed() const;
    // True while the object changes by itself from frame to frame (a motion
    // plays, idle events fire); a world where nothing animates only changes
    // through input.
    virtual bool Animating() const {
        return !GetOnIdle().empty() && !IsInCabinet();
    }
    // True when some ancestor is a cabinet: frozen, no events, no updates.
    virtual bool IsInCabinet() const {
        return false;
    }
    // Called by the world just before the object is freed, while the world
    // is whole; kinds let go of what they hold outside themselves.
    virtual void Destroying() {}

    // Whether the object goes into saved games (passing things made again by
    // whoever owns them, such as motion trails, do not).
    virtual bool SavedInRecord() const { return true; }

    // ---- saved record
    virtual void SaveToStream(TStream& s) const;
    virtual void LoadFromStream(TStream& s, int32_t version);
};

}  // namespace mivo
