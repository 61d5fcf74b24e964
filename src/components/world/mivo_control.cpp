/*
 * Keeps a visible component's place in a tree of controls rooted at a base, works out its screen
 * coordinates, marks areas for redraw, draws its children, turns mouse and key input into queued
 * events, and steps its motion each frame. Each child list is kept ordered back to front by
 * CompareSiblings; changes to name, priority or motion priority sort the parent's list again.
 * Drawing walks that list forward, while hit testing and focus search walk it backward so the
 * frontmost control answers first. Geometry setters invalidate before and after a change, so both
 * the old and the new area reach the base's dirty list through InvalidatePart. Coordinates are
 * worked out in 64-bit and saturated to the 32-bit range.
 */
#include "components/world/mivo_control.hpp"

#include <algorithm>
#include <cmath>

#include "components/world/base_list.hpp"
#include "core/sjis.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Rounds to the nearest integer, ties to even, as the coordinate rules ask.
int64_t RoundEven(double v) {
    return static_cast<int64_t>(std::nearbyint(v));
}

int32_t Clamp32(int64_t v) {
    // Saturates instead of wrapping: a 64-bit sum above INT32_MAX gives INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TMivoControl::TMivoControl(TMivoBaseList* owner) : TMivoComponent(owner) {}
TMivoControl::~TMivoControl() = default;

// ---- tree ----------------------------------------------------------------------------------

TMivoBase* TMivoControl::GetBase() const {
    // Walks up to the root; a tree whose root is not a base gives null, so detached controls have
    // no surface and cannot invalidate.
    const TMivoControl* c = this;
    while (c->Parent) c = c->Parent;
    return c->IsBase() ? const_cast<TMivoBase*>(static_cast<const TMivoBase*>(c)) : nullptr;
}

TCustomDIBX* TMivoControl::GetSurface() const {
    TMivoBase* b = GetBase();
    return b ? b->GetSurface() : nullptr;
}

bool TMivoControl::IsAncestorOf(const TMivoControl* control) const {
    // Starts at the control's parent, so a control is not its own ancestor, and a null control
    // gives false.
    for (const TMivoControl* c = control ? control->Parent : nullptr; c; c = c->Parent)
        if (c == this) return true;
    return false;
}

bool TMivoControl::IsInCabinet() const {
    for (const TMivoControl* c = Parent; c; c = c->Parent)
        if (c->IsCabinet()) return true;
    return false;
}

bool TMivoControl::IsShown() const {
    TMivoBase* b = GetBase();
    // Shown means on the current base with every control up the chain visible, the base included.
    if (!b || !b->IsCurrent()) return false;
    for (const TMivoControl* c = this; c; c = c->Parent)
        if (!c->GetVisible()) return false;
    return true;
}

void TMivoControl::AddChild(TMivoControl* child) {
    // Insertion after every sibling that does not sort behind it: the same
    // place a stable sort of the list with the child appended would give.
    auto at = std::upper_bound(
        Children.begin(), Children.end(), child,
        [](const TMivoControl* a, const TMivoControl* b) { return CompareSiblings(a, b) < 0; });
    // upper_bound places the child after siblings that compare equal, so it lands last among
    // equals.
    Children.insert(at, child);
}

void TMivoControl::RemoveChild(TMivoControl* child) {
    auto it = std::find(Children.begin(), Children.end(), child);
    // Removing a control that is not a child does nothing.
    if (it != Children.end()) Children.erase(it);
}

void TMivoControl::SortChildren() {
    // A stable sort keeps siblings that compare equal in their present order.
    std::stable_sort(
        Children.begin(), Children.end(),
        [](const TMivoControl* a, const TMivoControl* b) { return CompareSiblings(a, b) < 0; });
}

int CompareSiblings(const TMivoControl* a, const TMivoControl* b) {
    if (a == b) return 0;
    const TMivoControl* sa = a->AfterimageSource();
    const TMivoControl* sb = b->AfterimageSource();
    // Afterimages lie directly behind their picture, the faintest furthest back.
    if (sa && sb) {
        // Example: alphas 64 and 192 give -1, so the afterimage with alpha 64 is drawn first,
        // behind the one with alpha 192.
        int32_t x = a->GetAlpha() % 256, y = b->GetAlpha() % 256;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // An afterimage sorts just behind its own source picture; an afterimage and some other sibling
    // fall through to the rules below.
    if (sa == b) return -1;
    if (sb == a) return 1;
    // The flip snapshot ("\001\001") lies in front of everything, the other
    // internal components behind everything the scenario made.
    static const std::string kFront("\x01\x01");
    if (a->Name == kFront) return 1;
    if (b->Name == kFront) return -1;
    bool ia = a->HasInternalName(), ib = b->HasInternalName();
    // Internal components sort before, so behind, the scenario's own components.
    if (ia != ib) return ia ? -1 : 1;
    // Priorities are summed in 64 bits so that two large values cannot overflow; a higher sum lies
    // further in front.
    int64_t pa = int64_t(a->Priority) + a->MotionPriority,
            pb = int64_t(b->Priority) + b->MotionPriority;
    if (pa != pb) return pa < pb ? -1 : 1;
    // Equal priorities fall back to name order, which keeps the order stable between loads.
    int c = a->Name.compare(b->Name);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void TMivoControl::SetParent(TMivoControl* parent) {
    // A move under itself or under one of its own descendants is ignored, since it would make a
    // cycle.
    if (parent == Parent || parent == this || IsAncestorOf(parent)) return;
    // Invalidating before and after the move sends both the old and the new screen area to the
    // dirty list.
    Invalidate();
    if (Parent) {
        TMivoControl* old = Parent;
        old->RemoveChild(this);
        // The cabinet hooks run after the list is updated, so they see the control already out of
        // or inside the cabinet.
        if (old->IsCabinet()) CabinetDetached();
    }
    Parent = parent;
    if (parent) {
        parent->AddChild(this);
        if (parent->IsCabinet()) CabinetAttached();
    }
    Invalidate();
    if (!Owner) return;
    // The focus moves only when it was in the moved subtree, or when nothing
    // had it and this control now lies on the current base.
    TMivoControl* f = Owner->Focus();
    bool focus_inside = f && (f == this || IsAncestorOf(f));
    if (focus_inside || (!f && GetBase() == Owner->CurrentBase())) {
        // The focus is cleared and a new target searched for later, not chosen here.
        Owner->SetFocus(nullptr);
        Owner->RequestFocusSearch();
    }
}

void TMivoControl::SetPriority(int32_t priority) {
    if (priority == Priority) return;
    Priority = priority;
    // The parent's list is sorted again because priority decides drawing order.
    if (Parent) Parent->SortChildren();
    Invalidate();
}

void TMivoControl::SetMotionPriority(int32_t priority) {
    if (priority == MotionPriority) return;
    MotionPriority = priority;
    if (Parent) Parent->SortChildren();
    Invalidate();
}

void TMivoControl::AttachMotion(std::unique_ptr<TMivoMotion> motion) {
    // When a motion is replaced, the position and priority the old one set are dropped before the
    // new one is attached.
    if (Motion) {
        // The position and order the motion imposed go with it.
        MotionX = MotionY = 0;
        SetMotionPriority(0);
    }
    Motion = std::move(motion);
    Invalidate();
}

void TMivoControl::RestartMotion() {
    if (TMivoMotion* m = GetMotion()) m->Restart();
}

void TMivoControl::LoadMotion(const std::string& file) {
    AttachMotion(LoadFilmMotion(*this, file));
}

// ---- naming -----------------------------------------------------------------------------

namespace {

// "stem_N" with N > 1 (the "_" not first) gives the stem and N; any other
// name is the stem itself and counting starts at 2.
void SplitNumberedName(const std::string& name, std::string& stem, int64_t& first) {
    // Defaults for a name with no usable numbered suffix, so "btn" gives stem "btn" and counting
    // from 2.
    stem = name;
    first = 2;
    std::vector<size_t> underscores;
    // Steps a whole character at a time with sjis::CharLen, so an underscore byte inside a
    // double-byte character is not taken for a separator.
    for (size_t i = 0; i < name.size(); i += sjis::CharLen(name, i))
        if (name[i] == '_' && i >= 1) underscores.push_back(i);
    for (auto it = underscores.rbegin(); it != underscores.rend(); ++it) {
        const std::string digits = name.substr(*it + 1);
        // At most nine digits keeps stoll within range; digits that run into another underscore
        // fail the test.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int64_t n = std::stoll(digits);
        // A suffix of 0 or 1 is not treated as a number, so "a_1" counts from "a_1_2".
        if (n <= 1) continue;
        stem = name.substr(0, *it);
        first = n;
        return;
    }
}

}  // namespace

void TMivoControl::SetName(const std::string& name) {
    if (name == Name) return;
    if (Owner) {
        // When another component already has the new name, that other component is renamed, not
        // this one.
        int i = Owner->IndexOfName(name);
        if (i >= 0) {
            TMivoComponent* other = Owner->Registry()[static_cast<size_t>(i)].get();
            std::string stem;
            int64_t n = 0;
            SplitNumberedName(other->Name, stem, n);
            std::string candidate;
            // Example: the other is "btn_3", so stem "btn" and n 3; "btn_3" is still its own name
            // and taken, so "btn_4" is tried next and kept if free.
            do candidate = stem + "_" + std::to_string(n++);
            while (Owner->IndexOfName(candidate) >= 0);
            other->Name = candidate;
            // A renamed control may now sort elsewhere among its siblings.
            if (TMivoControl* c = other->AsControl(); c && c->Parent) c->Parent->SortChildren();
        }
    }
    Name = name;
    if (Parent) Parent->SortChildren();
}

// ---- property setters --------------------------------------------------------------------

void TMivoControl::ChangeGeometry(int32_t& field, int32_t value, bool bounds) {
    // Unchanged values return early, so no redraw or bounds notice is raised.
    if (field == value) return;
    Invalidate();
    field = value;
    Invalidate();
    // bounds selects whether BoundsChanged runs after the change.
    if (bounds) BoundsChanged();
}

void TMivoControl::ChangeClip(int32_t& field, int32_t value) {
    if (field == value) return;
    Invalidate();
    field = value;
    Invalidate();
    // Clip changes notify through ClipChanged rather than BoundsChanged.
    ClipChanged();
}

void TMivoControl::SetLeft(int32_t v) {
    ChangeGeometry(Left, v, true);
}
void TMivoControl::SetTop(int32_t v) {
    ChangeGeometry(Top, v, true);
}
void TMivoControl::SetWidth(int32_t v) {
    ChangeGeometry(Width, v, true);
}
void TMivoControl::SetHeight(int32_t v) {
    ChangeGeometry(Height, v, true);
}
void TMivoControl::SetOffsetX(int32_t v) {
    ChangeGeometry(OffsetX, v, true);
}
void TMivoControl::SetOffsetY(int32_t v) {
    ChangeGeometry(OffsetY, v, true);
}
void TMivoControl::SetPlusX(int32_t v) {
    ChangeGeometry(PlusX, v, true);
}
void TMivoControl::SetPlusY(int32_t v) {
    ChangeGeometry(PlusY, v, true);
}
void TMivoControl::SetMotionX(int32_t v) {
    ChangeGeometry(MotionX, v, true);
}
void TMivoControl::SetMotionY(int32_t v) {
    ChangeGeometry(MotionY, v, true);
}
void TMivoControl::SetClipLeft(int32_t v) {
    ChangeClip(ClipLeft, v);
}
void TMivoControl::SetClipTop(int32_t v) {
    ChangeClip(ClipTop, v);
}
void TMivoControl::SetClipWidth(int32_t v) {
    ChangeClip(ClipWidth, v);
}
void TMivoControl::SetClipHeight(int32_t v) {
    ChangeClip(ClipHeight, v);
}

void TMivoControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // All four are set between one pair of invalidations, so a move and resize redraw once.
    if (left == Left && top == Top && width == Width && height == Height) return;
    Invalidate();
    Left = left, Top = top, Width = width, Height = height;
    Invalidate();
    BoundsChanged();
}

void TMivoControl::SetPosZoomed(bool v) {
    if (v == PosZoomed) return;
    Invalidate();
    PosZoomed = v;
    Invalidate();
    BoundsChanged();
}

void TMivoControl::SetVisible(bool v) {
    if (v == Visible) return;
    Invalidate();
    Visible = v;
    Invalidate();
    // The world is told of every visibility change, so it can react to a control being hidden.
    if (Owner) Owner->ControlHidden(this);
}

void TMivoControl::SetColor(int32_t v) {
    if (v == Color) return;
    // Colour does not change the area, so one invalidation after the change covers it.
    Color = v;
    Invalidate();
}

bool TMivoControl::GetAniPaused() const {
    // The components a control makes for itself follow its motion state.
    if (HasInternalName() && Parent && !Parent->IsBase()) return Parent->GetAniPaused();
    return AniPaused;
}

void TMivoControl::SetHandleKey(int32_t value) {
    // Any nonzero value turns key handling on.
    bool v = value != 0;
    if (v == HandleKey) return;
    HandleKey = v;
    if (!Owner) return;
    // Turning it on starts a focus search only when nothing has focus; turning it off on the
    // focused control clears the focus first.
    if (v && !Owner->Focus())
        Owner->RequestFocusSearch();
    else if (!v && Owner->Focus() == this) {
        Owner->SetFocus(nullptr);
        Owner->RequestFocusSearch();
    }
}

bool TMivoControl::GetPlaying() const {
    TMivoMotion* m = GetMotion();
    return m && !m->Finished() && !GetAniPaused();
}

void TMivoControl::BoundsChanged() {
    // Each notice reaches the whole subtree; kinds that override these need to pass them on to
    // their children the same way.
    for (TMivoControl* c : Children) c->BoundsChanged();
}

void TMivoControl::ClipChanged() {
    for (TMivoControl* c : Children) c->ClipChanged();
}

void TMivoControl::ReleaseSurfaces() {
    for (TMivoControl* c : Children) c->ReleaseSurfaces();
}

void TMivoControl::RestoreSurfaces() {
    for (TMivoControl* c : Children) c->RestoreSurfaces();
    // Children are restored first; the motion then shows its current state again.
    if (TMivoMotion* m = GetMotion()) m->Reshow();
}

// ---- coordinates ---------------------------------------------------------------------------

int32_t TMivoControl::ReferenceOffset(Axis a) const {
    if (!PlacedByReferencePoint()) return 0;
    const bool h = a == kHorizontal;
    const int64_t z = h ? GetZoomX() : GetZoomY();
    const int64_t off = h ? OffsetX : OffsetY;
    const int64_t size = h ? Width : Height;
    const bool flip = h ? GetFlipH() : GetFlipV();
    // Zoom 256 is 1:1. Example: zoom 512, OffsetX 10 gives 20; with a horizontal flip and Width
    // 100 the result is 100 - 20 - 1 = 79.
    int64_t r = z == 256 ? off : z * off / 256;
    if (flip) r = size - r - 1;
    return Clamp32(r);
}

int32_t TMivoControl::Position(Axis a) const {
    const bool h = a == kHorizontal;
    // While a motion is attached, MotionX and MotionY replace Left and Top.
    if (GetMotion()) return h ? MotionX : MotionY;
    const int64_t p = h ? Left : Top;
    // Example: PosZoomed with zoom 512 and Left 30 gives 60.
    return PosZoomed && PlacedByReferencePoint() ? Clamp32((h ? GetZoomX() : GetZoomY()) * p / 256) : static_cast<int32_t>(p);
}

int32_t TMivoControl::ScreenCoord(Axis a) const {
    const bool h = a == kHorizontal;
    const int64_t plus = h ? PlusX : PlusY;
    // A zoomed child placed on a picture of the same zoom is measured in the
    // picture's own pixels.
    if (PosZoomed && PlacedByReferencePoint() && !GetMotion() && Parent && !Parent->IsBase()) {
        TCustomDIBX* own = GetImage();
        TCustomDIBX* parent_image = Parent->GetImage();
        if (own && parent_image &&
            (h ? Parent->GetZoomX() == GetZoomX() : Parent->GetZoomY() == GetZoomY())) {
            const int64_t image = h ? parent_image->GetWidth() : parent_image->GetHeight();
            if (image > 0) {
                const int64_t pos = h ? Left : Top, off = h ? OffsetX : OffsetY;
                // The distance from the parent picture's reference point; with a flip it is
                // measured from the far edge, less this picture's own size.
                int64_t d = pos - off;
                if (h ? GetFlipH() : GetFlipV())
                    d = image + off - pos - (h ? own->GetWidth() : own->GetHeight());
                const int64_t shown = h ? Parent->Width : Parent->Height;
                // Scale of the shown parent against its picture in 16.16 fixed point. Example:
                // Width 200 over an image 100 wide gives 131072, so d = 10 becomes 20 screen
                // pixels.
                const int64_t ratio = RoundEven(double(shown) * 65536.0 / double(image));
                const int64_t px = RoundEven(double(d) * double(ratio) / 65536.0);
                const int64_t scroll = h ? Parent->GetScrollX() : Parent->GetScrollY();
                return Clamp32(px + (h ? Parent->GetScreenLeft() : Parent->GetScreenTop()) + plus -
                               scroll);
            }
        }
    }
    // Otherwise the position is taken relative to the parent's screen corner, less the parent's
    // scroll, less the reference offset, plus the shift.
    int64_t p = Position(a);
    if (Parent) {
        p += h ? Parent->GetScreenLeft() : Parent->GetScreenTop();
        p -= h ? Parent->GetScrollX() : Parent->GetScrollY();
    }
    return Clamp32(p - ReferenceOffset(a) + plus);
}

int32_t TMivoControl::LocalCoord(Axis a) const {
    const bool h = a == kHorizontal;
    // The same sum as ScreenCoord without the parent's screen corner and scroll.
    return Clamp32(int64_t(Position(a)) + (h ? PlusX : PlusY) - ReferenceOffset(a));
}

TPoint TMivoControl::GetScreenPos() const {
    // Unlike ScreenCoord, no reference offset is subtracted and the parent-picture path is not
    // used.
    TPoint p{Position(kHorizontal), Position(kVertical)};
    if (Parent) {
        p.x = Clamp32(int64_t(p.x) + Parent->GetScreenLeft() - Parent->GetScrollX());
        p.y = Clamp32(int64_t(p.y) + Parent->GetScreenTop() - Parent->GetScrollY());
    }
    p.x = Clamp32(int64_t(p.x) + PlusX);
    p.y = Clamp32(int64_t(p.y) + PlusY);
    return p;
}

TRect TMivoControl::GetScreenRect() const {
    return MakeRect(GetScreenLeft(), GetScreenTop(), Width, Height);
}

bool TMivoControl::GetClipRect(TRect& out) const {
    // A clip width or height below 1 means no clip.
    if (ClipWidth < 1 || ClipHeight < 1) return false;
    out = MakeRect(Clamp32(int64_t(GetScreenLeft()) + ClipLeft),
                   Clamp32(int64_t(GetScreenTop()) + ClipTop), ClipWidth, ClipHeight);
    return true;
}

// ---- drawing -------------------------------------------------------------------------------

void TMivoControl::Invalidate() {
    InvalidatePart(GetScreenRect());
}

void TMivoControl::InvalidatePart(const TRect& part) {
    // Only this control's own Visible flag is checked here.
    if (!Visible) return;
    TMivoBase* base = GetBase();
    if (!base) return;
    // The part is cut down to this control, then to its parent, then to its clip; an empty result
    // at any step adds nothing.
    TRect r = Intersect(part, GetScreenRect());
    if (r.IsEmpty()) return;
    if (Parent) {
        r = Intersect(r, Parent->GetScreenRect());
        if (r.IsEmpty()) return;
    }
    TRect clip;
    if (GetClipRect(clip)) {
        r = Intersect(r, clip);
        if (r.IsEmpty()) return;
    }
    // Kinds spread the area: a wave moves its children's pixels sideways.
    for (TMivoControl* c = this; c && !c->IsBase(); c = c->Parent) c->InvalidateRect(r);
    base->AddDirtyRect(r);
}

void TMivoControl::Draw(TCustomDIBX& surface) {
    DrawSelf(surface);
    DrawChildren(surface);
}

void TMivoControl::DrawChildren(TCustomDIBX& surface) {
    if (Children.empty()) return;
    // Each child gets its own ClipRect, so the caller's clip is saved here and put back after the
    // loop.
    const TRect saved = surface.ClipRect;
    const TRect area = Intersect(surface.DrawingArea(), GetScreenRect());
    if (area.IsEmpty()) return;
    for (TMivoControl* child : Children) {
        // Unnamed and hidden children are not drawn.
        if (child->Name.empty() || !child->Visible) continue;
        TRect a = area;
        TRect clip;
        if (child->GetClipRect(clip)) {
            a = Intersect(a, clip);
            if (a.IsEmpty()) continue;
        }
        surface.ClipRect = a;
        child->Draw(surface);
    }
    surface.ClipRect = saved;
}

// ---- input ---------------------------------------------------------------------------------

TMivoControl* TMivoControl::HitTest(int32_t x, int32_t y, uint32_t mask) {
    if (!Visible) return nullptr;
    const TRect r = GetScreenRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
    // IgnoreMouse values of 8 and above are never accepted. Example: kHitLeftPress 0x11 accepts
    // IM_NONE and IM_RCLICK.
    TMivoControl* candidate = IgnoreMouse < 8 && ((mask >> IgnoreMouse) & 1) ? this : nullptr;
    // Children are tried front to back; a child hit wins over this control, which answers only
    // when no child does.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (HitsChild(**it))
            if (TMivoControl* hit = (*it)->HitTest(x, y, mask)) return hit;
    return candidate;
}

std::vector<std::string> TMivoControl::PointerParams() const {
    TMivoBase* b = GetBase();
    // Without a base the event still gets two parameters, both "0".
    if (!b) return {"0", "0"};
    // The pointer relative to the control's screen corner, worked out in 64 bits.
    return {std::to_string(int64_t(b->MouseX) - GetScreenLeft()),
            std::to_string(int64_t(b->MouseY) - GetScreenTop())};
}

void TMivoControl::ButtonDown(bool left) {
    TMivoBase* b = GetBase();
    if (!b || IsBase()) return;
    // Left presses pass through IM_LCLICK controls, right ones through IM_RCLICK.
    if (IgnoreMouse != IM_NONE && IgnoreMouse != (left ? IM_RCLICK : IM_LCLICK)) return;
    // A press on a control is used up by it, whether or not it has a handler.
    const uint8_t kind = left ? PR_ONLBTNDOWN : PR_ONRBTNDOWN;
    // A press whose event is still waiting is not queued again and does not capture.
    if (!Paused() && !EventWaits(kind)) {
        QueueEvent(kind, left ? OnLBtnDown : OnRBtnDown, PointerParams());
        b->CaptureFlags |= left ? TMivoBase::kCaptureLeft : TMivoBase::kCaptureRight;
    }
    (left ? b->LeftPress : b->RightPress) = false;
}

void TMivoControl::ButtonUp(bool left) {
    TMivoBase* b = GetBase();
    // The release event is queued whatever IgnoreMouse is, and the capture bit is cleared.
    QueueEvent(left ? PR_ONLBTNUP : PR_ONRBTNUP, left ? OnLBtnUp : OnRBtnUp, PointerParams());
    if (b)
        b->CaptureFlags &=
            static_cast<uint8_t>(~(left ? TMivoBase::kCaptureLeft : TMivoBase::kCaptureRight));
}

void TMivoControl::MouseMove() {
    // QueueEventOnce keeps one waiting move event, so fast movement does not flood the queue.
    QueueEventOnce(PR_ONMOUSEMOVE, OnMouseMove, PointerParams());
}
void TMivoControl::WheelTurned(bool down) {
    QueueEventOnce(down ? PR_ONWHEELDOWN : PR_ONWHEELUP, down ? OnWheelDown : OnWheelUp);
}

void TMivoControl::MouseEnter() {
    QueueEvent(PR_ONMOUSEIN, OnMouseIn);
}
void TMivoControl::MouseLeave() {
    QueueEvent(PR_ONMOUSEOUT, OnMouseOut);
}

namespace {

std::vector<std::string> KeyParams(const std::vector<int32_t>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (int32_t k : keys) out.push_back(std::to_string(k));
    return out;
}

}  // namespace

void TMivoControl::KeyDown() {
    if (!Owner || IsBase() || Paused()) return;
    // The parameters are the world's current lists of key codes, one string each.
    QueueEventOnce(PR_ONKEYDOWN, OnKeyDown, KeyParams(Owner->KeysDown));
}

void TMivoControl::KeyUp() {
    if (!Owner || IsBase() || Paused()) return;
    QueueEventOnce(PR_ONKEYUP, OnKeyUp, KeyParams(Owner->KeysUp));
}

void TMivoControl::KeyRepeat() {
    if (!Owner || IsBase() || Paused()) return;
    QueueEventOnce(PR_ONKEYREPEAT, OnKeyRepeat, KeyParams(Owner->KeysRepeat));
}

TMivoControl* TMivoControl::FindFocusTarget() {
    // Depth first from the frontmost visible child; this control is chosen only when no descendant
    // handles keys.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        if (!(*it)->GetVisible()) continue;
        if (TMivoControl* t = (*it)->FindFocusTarget()) return t;
    }
    return HandleKey && !Paused() ? this : nullptr;
}

// ---- frame life ----------------------------------------------------------------------------

bool TMivoControl::GetEventsSuppressed() const {
    // A control in a cabinet raises no events, on top of the rule for components on their way out.
    return TMivoComponent::GetEventsSuppressed() || IsInCabinet();
}

bool TMivoControl::Animating() const {
    if (TMivoComponent::Animating()) return true;
    TMivoMotion* m = GetMotion();
    // A motion counts only while unfinished, not paused either way, and not in a cabinet.
    return m && !m->Finished() && !GetAniPaused() && !GetPaused() && !IsInCabinet();
}

bool TMivoControl::Update() {
    TMivoMotion* m = GetMotion();
    // The step uses the host's last frame time, or 16 without a world; nothing more happens unless
    // Step returns true.
    if (!m || !m->Step(Owner ? Owner->Host().LastFrame() : 16)) return false;
    return MotionEnded();
}

bool TMivoControl::MotionEnded() {
    // Returns true only with GetAutoScrap set; otherwise a play-end event is queued and false is
    // returned.
    if (GetAutoScrap()) return true;
    QueueEvent(PR_ONPLAYEND, GetOnPlayEnd());
    return false;
}

}  // namespace mivo
