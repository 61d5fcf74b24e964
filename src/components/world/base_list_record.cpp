// The world record of saved games: size, current base, both bases with
// their trees, the invisible components, the event queue and the focus.
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "graphics/dibsurface.hpp"

namespace mivo {

namespace {

// The newest layout, the one SaveToStream writes.
constexpr int32_t kNewestVersion = 141;
// Bounds on the screen size a world takes from a record when it has none.
constexpr int32_t kMaxLoadedSide = 8192;
constexpr int64_t kMaxLoadedPixels = int64_t(4096) * 4096;

bool SavedAlone(const TMivoComponent& o) {
    return !o.AsControl() && !o.IsScheduledForDestroy() && o.GetCompoType() != LT_NONE &&
           !o.HasInternalName() && o.SavedInRecord();
}

}  // namespace

void TMivoBaseList::SaveToStream(TStream& s) const {
    WriteInt32(s, Width);
    WriteInt32(s, Height);
    WriteInt32(s, Current);
    bases_[0]->SaveToStream(s);
    bases_[1]->SaveToStream(s);
    int32_t n = 0;
    for (const auto& o : registry_) n += SavedAlone(*o) ? 1 : 0;
    WriteInt32(s, n);
    for (const auto& o : registry_) {
        if (!SavedAlone(*o)) continue;
        WriteByte(s, static_cast<uint8_t>(o->GetCompoType()));
        o->SaveToStream(s);
    }
    WriteInt32(s, static_cast<int32_t>(EventQueue.Size()));
    for (const TTimerData& e : EventQueue.Items()) {
        WriteStr(s, e.PageRef);
        WriteStr(s, e.SenderName());
        WriteByte(s, e.Kind);
        WriteInt32(s, e.RunLevel);
        WriteInt32(s, static_cast<int32_t>(e.Params.size()));
        for (const std::string& p : e.Params) WriteStr(s, p);
    }
    WriteStr(s, focus_ ? focus_->Name : std::string());
}

void TMivoBaseList::LoadFromStream(TStream& s, int32_t version) {
    // A damaged record must not leave half a world: on failure the world
    // goes back to what it was.
    TMemoryStream backup;
    SaveToStream(backup);
    try {
        LoadRecord(s, version);
    } catch (...) {
        backup.SetPosition(0);
        LoadRecord(backup, kNewestVersion);
        throw;
    }
}

void TMivoBaseList::LoadRecord(TStream& s, int32_t version) {
    // A world keeps the screen size of its game: a record of another size
    // belongs to another game (or is damaged) and would only make pictures
    // of the wrong size. A world without a size yet takes one within bounds.
    int32_t w = ReadInt32(s), h = ReadInt32(s);
    const bool sized = Width > 0 && Height > 0;
    if (sized && (w != Width || h != Height))
        throw FormatError("saved world: screen size " + std::to_string(w) + " x " +
                          std::to_string(h) + " is not this game's " + std::to_string(Width) +
                          " x " + std::to_string(Height));
    if (w < 0 || h < 0 || w > kMaxLoadedSide || h > kMaxLoadedSide ||
        int64_t(w) * h > kMaxLoadedPixels)
        throw FormatError("saved world: bad screen size " + std::to_string(w) + " x " +
                          std::to_string(h));
    Clear();
    load_depth_ = 0;
    SetSize(w, h);
    int32_t current = ReadInt32(s);
    if (current != 0 && current != 1)
        throw FormatError("saved world: bad current base " + std::to_string(current));
    Current = current;
    for (int i = 0; i < 2; ++i) {
        TMivoBase* b = bases_[static_cast<size_t>(i)];
        b->LoadFromStream(s, version);
        // A base keeps its name and the world's size whatever the record says.
        b->Name = BaseName(i);
        b->Parent = nullptr;
        b->Left = b->Top = 0;
        b->Resize(Width, Height);
    }
    int32_t n = ReadInt32(s);
    if (n < 0 || n > (s.Size() - s.Position()) / 5)
        throw FormatError("saved world: bad component count");
    for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = ReadByte(s);
        TMivoComponent* o = CreateByKind(kind);
        if (!o || o->AsControl()) {
            if (o) Destroy(o);
            if (!o) RefuseKind(kind, "saved world");
            throw FormatError("saved world: component of unknown kind " + std::to_string(kind));
        }
        o->LoadFromStream(s, version);
    }
    int32_t events = ReadInt32(s);
    if (events < 0 || events > (s.Size() - s.Position()) / 13)
        throw FormatError("saved world: bad event count");
    for (int32_t i = 0; i < events; ++i) {
        TTimerData e;
        e.PageRef = ReadStr(s);
        std::string sender = ReadStr(s);
        e.Kind = ReadByte(s);
        e.RunLevel = version <= 113 ? (ReadByte(s) != 0 ? 1 : 0) : ReadInt32(s);
        int32_t np = ReadInt32(s);
        if (np < 0 || np > (s.Size() - s.Position()) / 4)
            throw FormatError("saved world: bad event parameter count");
        for (int32_t k = 0; k < np; ++k) e.Params.push_back(ReadStr(s));
        if (!sender.empty()) e.Sender = FindObject(sender);
        EventQueue.Add(std::move(e));
    }
    if (version > 118) {
        std::string focus = ReadStr(s);
        if (!focus.empty()) {
            if (TMivoControl* c = FindParent(focus)) {
                focus_ = c;
                c->FocusEntered();
            }
        }
    }
    FocusSearchRequested = false;
}

}  // namespace mivo
