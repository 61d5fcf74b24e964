// The saved record of a control: the object fields, the common control
// fields (each present from the data version that introduced it), the
// kind's own fields, then the children with their kind bytes.
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

// Writes the strings in the order they are listed; ReadStrings must be given the same fields in
// the same order.
void WriteStrings(TStream& s, std::initializer_list<const std::string*> list) {
    for (const std::string* v : list) WriteStr(s, *v);
}

void ReadStrings(TStream& s, std::initializer_list<std::string*> list) {
    for (std::string* v : list) *v = ReadStr(s);
}

}  // namespace

// The write order here is the layout LoadFromStream reads back; a field added or moved here must
// be added at the same place there, with a version test.
void TMivoControl::SaveToStream(TStream& s) const {
    TMivoObject::SaveToStream(s);
    // Left, Top, Width, Height, OffsetX, OffsetY, each as a 32-bit value.
    for (int32_t v : {Left, Top, Width, Height, OffsetX, OffsetY}) WriteInt32(s, v);
    WriteBool(s, PosZoomed);
    for (int32_t v : {MotionX, MotionY, PlusX, PlusY}) WriteInt32(s, v);
    for (int32_t v : {ClipLeft, ClipTop, ClipWidth, ClipHeight}) WriteInt32(s, v);
    WriteBool(s, AniPaused);
    WriteBool(s, Visible);
    WriteInt32(s, Color);
    for (int32_t v : {ReservedRect.left, ReservedRect.top, ReservedRect.right, ReservedRect.bottom})
        WriteInt32(s, v);
    WriteByte(s, IgnoreMouse);
    WriteStr(s, Cursor);
    WriteStr(s, OnMouseMove);
    WriteStr(s, OnMouseIn);
    WriteStrings(
        s, {&OnMouseOut, &OnLBtnDown, &OnLBtnUp, &OnRBtnDown, &OnRBtnUp, &OnWheelDown, &OnWheelUp});
    WriteBool(s, HandleKey);
    WriteStrings(s, {&OnKeyDown, &OnKeyUp, &OnKeyRepeat, &OnFocusIn, &OnFocusOut});
    SaveOwnFields(s);
    SaveChildren(s);
}

void TMivoControl::LoadFromStream(TStream& s, int32_t version) {
    TMivoObject::LoadFromStream(s, version);
    // These six fields and PosZoomed are present in every version, so no version test guards them.
    for (int32_t* v : {&Left, &Top, &Width, &Height, &OffsetX, &OffsetY}) *v = ReadInt32(s);
    PosZoomed = ReadBool(s);
    // Records older than version 130 hold no motion position or shift, so these four fields keep
    // the values the new control already had.
    if (version >= 130)
        for (int32_t* v : {&MotionX, &MotionY, &PlusX, &PlusY}) *v = ReadInt32(s);
    // The clip rectangle and the paused flag were added together, after version 103.
    if (version > 103) {
        for (int32_t* v : {&ClipLeft, &ClipTop, &ClipWidth, &ClipHeight}) *v = ReadInt32(s);
        AniPaused = ReadBool(s);
    }
    Visible = ReadBool(s);
    Color = ReadInt32(s);
    for (int32_t* v :
         {&ReservedRect.left, &ReservedRect.top, &ReservedRect.right, &ReservedRect.bottom})
        *v = ReadInt32(s);
    IgnoreMouse = ReadByte(s);
    Cursor = ReadStr(s);
    OnMouseMove = ReadStr(s);
    // Only records after version 101 hold the mouse-in handler; the other mouse handlers are read
    // in every version.
    if (version > 101) OnMouseIn = ReadStr(s);
    ReadStrings(
        s, {&OnMouseOut, &OnLBtnDown, &OnLBtnUp, &OnRBtnDown, &OnRBtnUp, &OnWheelDown, &OnWheelUp});
    // Key handling and focus handlers exist only after version 117; an older record leaves them as
    // the control was made.
    if (version > 117) {
        HandleKey = ReadBool(s);
        ReadStrings(s, {&OnKeyDown, &OnKeyUp, &OnKeyRepeat, &OnFocusIn, &OnFocusOut});
    }
    // The kind's own fields come after the common ones and before the children, matching
    // SaveToStream.
    LoadOwnFields(s, version);
    LoadChildren(s, version);
}

void TMivoControl::SaveChildren(TStream& s) const {
    // Components on their way out, internal ones and those without a kind
    // are made again by whoever owns them, so they are not written.
    auto saved = [](const TMivoControl* c) {
        return !c->IsScheduledForDestroy() && c->GetCompoType() != LT_NONE && !c->HasInternalName() &&
               c->SavedInRecord();
    };
    // The count is written first because LoadChildren reads it to know how many kind-tagged
    // records follow.
    int32_t n = 0;
    for (const TMivoControl* c : Children) n += saved(c) ? 1 : 0;
    WriteInt32(s, n);
    for (const TMivoControl* c : Children) {
        if (!saved(c)) continue;
        // The kind byte lets the loader make the right class through CreateByKind before reading
        // the child's fields.
        WriteByte(s, static_cast<uint8_t>(c->GetCompoType()));
        c->SaveToStream(s);
    }
}

void TMivoControl::LoadChildren(TStream& s, int32_t version) {
    int32_t n = ReadInt32(s);
    // Each child takes at least a kind byte and its name's length.
    if (n < 0 || n > (s.Size() - s.Position()) / 5)
        throw FormatError("saved component " + Name + ": bad child count");
    // Children are created through the owning world's factory and registry, so a control without a
    // world cannot take any.
    if (!Owner) throw FormatError("saved component " + Name + ": children without a world");
    // load_depth_ counts nesting across the whole load; LoadRecord sets it back to 0 before each
    // load.
    if (++Owner->load_depth_ > TMivoBaseList::kMaxLoadDepth)
        throw FormatError("saved component " + Name + ": components nested too deeply");
    for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = ReadByte(s);
        // CreateByKind masks the byte to 7 bits and adopts the new component into the world's
        // registry.
        TMivoComponent* made = Owner->CreateByKind(kind);
        TMivoControl* child = made ? made->AsControl() : nullptr;
        // A kind that builds a component that is not a control is destroyed again; a kind that
        // builds nothing goes to RefuseKind, which always throws, so the FormatError below is
        // reached only in the first case.
        if (!child) {
            if (made) Owner->Destroy(made);
            if (!made) TMivoBaseList::RefuseKind(kind, "saved component " + Name);
            throw FormatError("saved component " + Name + ": child of unknown kind " +
                              std::to_string(kind));
        }
        // The child is linked directly, not through AddChild, because its name and priority are
        // not known until its record is read.
        child->Parent = this;
        Children.push_back(child);
        child->LoadFromStream(s, version);
    }
    // One stable sort after all children are loaded puts them in drawing order, now that names and
    // priorities are read.
    SortChildren();
    --Owner->load_depth_;
}

}  // namespace mivo
