/*
 * Shows a base picture with named regions read from a region file. The region under the pointer,
 * or the one chosen with the keys, becomes Current; it raises map-in and map-out events and is
 * drawn as the hover picture masked to that region, over a base picture masked without it. Each
 * Picture pairs an image list and frame player with per-frame cut masks. The masks are cached by
 * the region they were cut for, so they are recut only when Current changes or surfaces are
 * rebuilt. Select and Cancel report the choice to the host, and closing moves CloseState from 100
 * to 101; after that Update keeps returning true.
 */
#include "components/effects/map_image.hpp"

#include <algorithm>

#include "components/pictures/custom_image.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

// Marks a mask as never cut; region indices are -1 or above, so this value matches none of them.
constexpr int32_t kNoCut = -2;

}  // namespace

TMivoMapImage::TMivoMapImage(TMivoBaseList* owner) : TMivoControl(owner) {
    // Registering here lets right clicks reach RightClickClose.
    if (owner) owner->AddRightClickControl(this);
}

TMivoMapImage::~TMivoMapImage() = default;

void TMivoMapImage::Destroying() {
    base_.list.Clear();
    hover_.list.Clear();
}

// ---- pictures and regions -----------------------------------------------------------------------

void TMivoMapImage::Load(Picture& p, const std::string& file) {
    // Old frames and masks go first. Without an owner, an image cache or a file name, the picture
    // stays empty. cut and cut_for are sized to the frame count, every frame takes the current
    // Brightness, and the player starts again.
    p.list.Clear();
    p.cut.clear();
    p.cut_for.clear();
    if (Owner && !file.empty())
        if (TVuskCollection* cache = Owner->Host().Images()) p.list.Load(*cache, this, file, true);
    p.cut.resize(size_t(p.list.Count()));
    p.cut_for.assign(size_t(p.list.Count()), kNoCut);
    for (int i = 0; i < p.list.Count(); ++i) p.list.At(i).SetBrightness(Brightness);
    p.player.Restart(p.list);
}

// The component takes the size of the current base frame, or 0 by 0 without one. Invalidating
// before and after redraws both the old area and the new one.
void TMivoMapImage::SetSource(const std::string& v) {
    if (v == Source) return;
    Source = v;
    Invalidate();
    Load(base_, v);
    TMivoImageData* f = base_.player.Current(base_.list);
    TCustomDIBX* pic = f ? f->Picture() : nullptr;
    SetBounds(Left, Top, pic ? pic->GetWidth() : 0, pic ? pic->GetHeight() : 0);
    Invalidate();
}

void TMivoMapImage::SetHoverSource(const std::string& v) {
    if (v == HoverSource) return;
    HoverSource = v;
    Load(hover_, v);
    Invalidate();
}

// Current is reset directly, so no map-out event is raised. A file the host cannot read leaves no
// regions without a warning, while a read Error only warns and leaves Regions empty.
void TMivoMapImage::SetMapSource(const std::string& v) {
    if (v == MapSource) return;
    MapSource = v;
    Invalidate();
    Current = -1;
    Regions.clear();
    if (!Owner || v.empty()) return;
    std::optional<std::string> bytes = Owner->Host().ReadGameFile(v);
    if (!bytes) return;
    try {
        Regions = ReadMapRegions(*bytes, SjisToUtf8(v));
    } catch (const Error& e) {
        Owner->Host().Warn(SjisToUtf8(Name) + ": " + e.what() + "; the picture has no regions");
    }
}

void TMivoMapImage::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
}

void TMivoMapImage::SetBrightness(int32_t v) {
    if (v == Brightness) return;
    Brightness = v;
    for (Picture* p : {&base_, &hover_})
        for (int i = 0; i < p->list.Count(); ++i) p->list.At(i).SetBrightness(v);
    Invalidate();
}

int32_t TMivoMapImage::RegionAt(int32_t x, int32_t y) const {
    for (size_t i = 0; i < Regions.size(); ++i)
        if (Regions[i].Contains(x, y)) return int32_t(i);
    return -1;
}

// The bounds are moved to screen coordinates in 64 bits and clamped to int32, so large offsets do
// not wrap. An index out of range gives a default TRect.
TRect TMivoMapImage::RegionBox(int32_t i) const {
    if (i < 0 || size_t(i) >= Regions.size()) return TRect{};
    const TRect b = Regions[size_t(i)].Bounds();
    const int64_t x = GetScreenLeft(), y = GetScreenTop();
    auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return TRect{c(b.left + x), c(b.top + y), c(b.right + x), c(b.bottom + y)};
}

// i must be a valid index of Regions. The event receives the region's name and its index as text.
std::vector<std::string> TMivoMapImage::RegionParams(int32_t i) const {
    return {Regions[size_t(i)].Name, std::to_string(i)};
}

// The old region's out event and dirty rect use the old index before Current changes. The hover
// animation then restarts from its start, and the new region is dirtied and gets the in event.
// Passing the current index does nothing.
void TMivoMapImage::SetCurrent(int32_t i) {
    if (i == Current) return;
    TMivoBase* base = GetBase();
    if (Current >= 0) {
        if (!OnMapOut.empty()) QueueEvent(PR_ONMAPOUT, OnMapOut, RegionParams(Current));
        if (base) base->AddDirtyRect(RegionBox(Current));
    }
    Current = i;
    hover_.player.Restart(hover_.list);
    if (Current >= 0) {
        if (base) base->AddDirtyRect(RegionBox(Current));
        if (!OnMapIn.empty()) QueueEvent(PR_ONMAPIN, OnMapIn, RegionParams(Current));
    }
}

// The host always receives the name and index. The select event is queued only when not closing
// and no select event is already waiting. AutoScrap requests a close through CloseState 100.
void TMivoMapImage::Select() {
    if (Current < 0 || size_t(Current) >= Regions.size() || !Owner) return;
    Owner->Host().SelectionMade(Regions[size_t(Current)].Name, Current);
    if (!OnSelect.empty() && !Closing && !EventWaits(PR_ONSELECT))
        QueueEvent(PR_ONSELECT, OnSelect, RegionParams(Current));
    if (AutoScrap) {
        CloseState = 100;
        Closing = true;
    }
}

// The choice is reported as empty with -1, and CloseState 100 lets Update finish the close.
void TMivoMapImage::Cancel() {
    if (Owner) Owner->Host().SelectionMade("", -1);
    CloseState = 100;
}

// ---- input --------------------------------------------------------------------------------------

void TMivoMapImage::LButtonDown() {
    // The click belongs to the base control when IgnoreMouse blocks left clicks, when closing or
    // paused, or when no region is current. Otherwise LeftPress on the base is cleared before
    // selecting.
    const bool takes = IgnoreMouse == IM_NONE || IgnoreMouse == IM_RCLICK;
    if (!takes || Closing || Paused || Current < 0) return TMivoControl::LButtonDown();
    if (TMivoBase* b = GetBase()) b->LeftPress = false;
    Select();
}

// The pointer is converted to component coordinates before the lookup.
void TMivoMapImage::MouseMove() {
    if (!Closing)
        if (TMivoBase* b = GetBase())
            SetCurrent(RegionAt(b->MouseX - GetScreenLeft(), b->MouseY - GetScreenTop()));
    TMivoControl::MouseMove();
}

void TMivoMapImage::MouseLeave() {
    SetCurrent(-1);
    TMivoControl::MouseLeave();
}

// Keys wrap around the regions. With 3 regions and nothing current, key 37 gives 2; from 2, key 39
// gives 0. Key 13 or 32 selects when a region is current. With RClickScrap, key 27 cancels and
// returns without calling the base handler.
void TMivoMapImage::KeyRepeat() {
    if (!Owner || Closing || Paused) return TMivoControl::KeyRepeat();
    const int32_t count = int32_t(Regions.size());
    // The loop iterates over a copy, so it walks a fixed list of keys.
    for (int32_t key : std::vector<int32_t>(Owner->KeysRepeat)) {
        if (count == 0) break;
        if (key == 37 || key == 38)  // left, up: the previous, from none or the first to the last
            SetCurrent(Current <= 0 ? count - 1 : Current - 1);
        else if (key == 39 ||
                 key == 40)  // right, down: the next, from none or the last to the first
            SetCurrent(Current < 0 || Current >= count - 1 ? 0 : Current + 1);
    }
    if ((Owner->WasKeyTyped(13) || Owner->WasKeyTyped(32)) && Current >= 0) {
        Select();
    } else if (RClickScrap && Owner->WasKeyTyped(27)) {
        Cancel();
        return;
    }
    TMivoControl::KeyRepeat();
}

// The close happens only when nothing is closing yet and IgnoreMouse lets right clicks through. It
// cancels, sets Closing and reports the click as used.
bool TMivoMapImage::RightClickClose() {
    if (Closing || CloseState != 0 || (IgnoreMouse != IM_NONE && IgnoreMouse != IM_LCLICK))
        return false;
    Cancel();
    Closing = true;
    return true;
}

// ---- frame life ---------------------------------------------------------------------------------

bool TMivoMapImage::Update() {
    if (TMivoControl::Update()) return true;
    if (CloseState == 101) return true;
    if (CloseState == 100) {
        Closing = true;
        CloseState = 101;
        return false;
    }
    if (GetAniPaused()) return false;
    const int32_t ms = Owner ? Owner->Host().LastFrame() : 16;
    if (base_.player.Step(base_.list, ms)) Invalidate();
    // The hover picture animates only while a region is current, and then only that region's box
    // is redrawn.
    if (Current >= 0 && hover_.player.Step(hover_.list, ms))
        if (TMivoBase* b = GetBase()) b->AddDirtyRect(RegionBox(Current));
    return false;
}

bool TMivoMapImage::Animating() const {
    // A requested or finished close keeps the component animating so Update keeps running.
    if (TMivoControl::Animating() || CloseState != 0) return true;
    if (!Visible || GetAniPaused() || IsInCabinet()) return false;
    return base_.list.Count() > 1 || (Current >= 0 && hover_.list.Count() > 1);
}

// Dropping frames makes the cut masks stale, so cut_for goes back to kNoCut and every mask is
// recut after the rebuild.
void TMivoMapImage::ReleaseSurfaces() {
    for (Picture* p : {&base_, &hover_}) {
        p->list.DropFrames();
        std::fill(p->cut_for.begin(), p->cut_for.end(), kNoCut);
    }
    TMivoControl::ReleaseSurfaces();
}

// Rebuilt frames take the current Brightness again.
void TMivoMapImage::RestoreSurfaces() {
    for (Picture* p : {&base_, &hover_}) {
        p->list.Rebuild();
        for (int i = 0; i < p->list.Count(); ++i) p->list.At(i).SetBrightness(Brightness);
    }
    TMivoControl::RestoreSurfaces();
}

// ---- drawing ------------------------------------------------------------------------------------

TCustomDIBX* TMivoMapImage::CutMask(Picture& p, bool inside) {
    // Masks are cached per frame index of the player.
    const size_t i = size_t(p.player.Index);
    TMivoImageData* f = p.player.Current(p.list);
    if (!f || i >= p.cut.size()) return nullptr;
    TCustomDIBX* saved = f->Mask();
    if (!saved) return nullptr;
    // The hover picture is cut for the region under the pointer; the base
    // picture for the same region, which it leaves to the hover picture.
    if (p.cut_for[i] == Current && p.cut[i]) return p.cut[i].get();
    const int32_t w = saved->GetWidth(), h = saved->GetHeight();
    // The mask is allocated as 8 bits on first use and resized if the saved mask's size has
    // changed.
    if (!p.cut[i]) p.cut[i] = std::make_unique<TDIBX>(w, h, 8);
    TDIBX& cut = *p.cut[i];
    if (cut.GetWidth() != w || cut.GetHeight() != h) cut.SetSize(w, h, 8);
    // For inside, the mask starts at all 0 and only the region's spans are copied from the saved
    // mask. Otherwise the whole saved mask is copied and the region's spans are zeroed. Each span
    // covers columns x0 to x1-1 of row y. With no region, inside gives an empty mask and outside a
    // plain copy.
    if (inside) {
        for (int32_t y = 0; y < h; ++y) std::fill_n(cut.Lock(0, y), w, uint8_t(0));
        if (Current >= 0)
            Regions[size_t(Current)].ForEachSpan(w, h, [&](int32_t y, int32_t x0, int32_t x1) {
                std::copy(saved->Lock(x0, y), saved->Lock(x0, y) + (x1 - x0), cut.Lock(x0, y));
            });
    } else {
        for (int32_t y = 0; y < h; ++y) std::copy_n(saved->Lock(0, y), w, cut.Lock(0, y));
        if (Current >= 0)
            Regions[size_t(Current)].ForEachSpan(w, h, [&](int32_t y, int32_t x0, int32_t x1) {
                std::fill_n(cut.Lock(x0, y), x1 - x0, uint8_t(0));
            });
    }
    p.cut_for[i] = Current;
    return &cut;
}

void TMivoMapImage::DrawFrame(TCustomDIBX& s, Picture& p, bool inside, bool cut) {
    TMivoImageData* f = p.player.Current(p.list);
    TCustomDIBX* pic = f ? f->Picture() : nullptr;
    // An Alpha below 1 draws nothing, and the alpha passed on is capped at 511.
    if (!pic || pic->IsEmpty() || Alpha < 1) return;
    TCustomDIBX* mask = cut ? CutMask(p, inside) : f->Mask();
    // A mask whose size differs from the picture is passed as null.
    if (mask && (mask->GetWidth() != pic->GetWidth() || mask->GetHeight() != pic->GetHeight()))
        mask = nullptr;
    DrawBlended(s, GetScreenLeft(), GetScreenTop(), std::min(Alpha, 511), *pic, mask,
                TRect{0, 0, pic->GetWidth(), pic->GetHeight()}, false, false);
}

void TMivoMapImage::DrawSelf(TCustomDIBX& s) {
    // The region under the pointer shows the hover picture instead; without
    // one the base picture stays whole.
    const bool hover = Current >= 0 && !hover_.list.Empty();
    // The base is cut only when a hover picture will fill the gap.
    DrawFrame(s, base_, false, hover);
    if (hover) DrawFrame(s, hover_, true, true);
}

// ---- record -------------------------------------------------------------------------------------

void TMivoMapImage::SaveOwnFields(TStream& s) const {
    WriteStr(s, Source);
    WriteStr(s, HoverSource);
    WriteStr(s, MapSource);
    WriteInt32(s, Alpha);
    WriteInt32(s, Brightness);
    WriteStr(s, OnMapIn);
    WriteStr(s, OnMapOut);
    WriteBool(s, AutoScrap);
    WriteBool(s, RClickScrap);
    WriteStr(s, OnIdle);
    WriteBool(s, Paused);
    WriteStr(s, OnSelect);
    WriteInt32(s, CloseState);
}

// Width and Height are saved and restored because SetSource resizes to the picture, so the
// recorded size wins. The sources are cleared first so each setter sees a change and loads. Alpha
// is set without an Invalidate. CloseState is read only above version 114, and any value other
// than 0, 100 or 101 becomes 0.
void TMivoMapImage::LoadOwnFields(TStream& s, int32_t version) {
    const int32_t width = Width, height = Height;
    std::string source = ReadStr(s), hover = ReadStr(s), map = ReadStr(s);
    Source.clear(), HoverSource.clear(), MapSource.clear();
    SetSource(source);
    SetHoverSource(hover);
    SetMapSource(map);
    Alpha = ReadInt32(s);
    SetBrightness(ReadInt32(s));
    OnMapIn = ReadStr(s);
    OnMapOut = ReadStr(s);
    AutoScrap = ReadBool(s);
    RClickScrap = ReadBool(s);
    if (version > 103) {
        OnIdle = ReadStr(s);
        Paused = ReadBool(s);
        OnSelect = ReadStr(s);
    }
    if (version > 114) CloseState = ReadInt32(s);
    if (CloseState != 0 && CloseState != 100 && CloseState != 101) CloseState = 0;
    Width = width, Height = height;
}

}  // namespace mivo
