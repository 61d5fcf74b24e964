/*
 * Runs the button's state machine. The hover, pressed and clicked states may each have their own
 * frame list or film, and FrameList and GetMotion switch to the current state's, falling back to
 * the image's own list and motion otherwise. Pointer and key input move the button between states
 * and call Click. Click either plays the clicked state or toggles selection among sibling buttons
 * sharing a GroupIndex. SettleGroup leaves at most one member selected, and exactly one when
 * AllowAllUp is off. The caption is drawn centred over the picture and clipped to the button. The
 * record stores the state sources, group fields and caption after the image's own fields.
 */
#include "components/pictures/button.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

// ---- states ----------------------------------------------------------------------------------

TMivoButton::TMivoButton(TMivoBaseList* owner)
    : TMivoImages(owner), Caption(owner ? owner->Host().FontManager() : nullptr) {
    Caption.SetFontName("\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    // One empty label is added so entry 0 always exists, which every caption call in this file
    // addresses.
    Caption.Add("");
}

TMivoImageList& TMivoButton::FrameList() {
    // States 1..3 map to state_lists_ indices 0..2; any other state, including 0 and the -1 set
    // briefly in FramesEnded, uses the image's own list.
    if (State >= kHover && State <= kClicked) return state_lists_[static_cast<size_t>(State - 1)];
    return TMivoImages::FrameList();
}

std::vector<TMivoImageList*> TMivoButton::AllLists() {
    // The normal list comes first, then hover, pressed and clicked, so callers reach every state's
    // frames whichever state is current.
    return {&TMivoImages::FrameList(), &state_lists_[0], &state_lists_[1], &state_lists_[2]};
}

// An unchanged source does nothing. Otherwise the state's frames and film are cleared, and the new
// source is loaded as pictures or as a film according to its kind.
void TMivoButton::SetStateSource(int state, std::string& field, const std::string& v) {
    if (v == field) return;
    field = v;
    TMivoImageList& list = state_lists_[static_cast<size_t>(state - 1)];
    list.Clear();
    std::unique_ptr<TMivoMotion>& motion = state_motions_[static_cast<size_t>(state - 1)];
    // The position and priority are undone only when the replaced film belonged to the state now
    // showing.
    if (State == state && motion) {
        // The position and order the motion imposed go with it.
        MotionX = MotionY = 0;
        SetMotionPriority(0);
    }
    motion.reset();
    if (KindOfSource(v) == SourceKind::Picture) LoadFramesInto(list, v);
    if (KindOfSource(v) == SourceKind::Film) motion = LoadFilmMotion(*this, v);
    // When the changed state is the current one, frames and motion restart so the new source shows
    // at once.
    if (State == state) {
        RestartFrames();
        RestartMotion();
    }
}

TMivoMotion* TMivoButton::GetMotion() const {
    if (State >= kHover && State <= kClicked)
        return state_motions_[static_cast<size_t>(State - 1)].get();
    return TMivoImages::GetMotion();
}

bool TMivoButton::MotionEnded() {
    // The clicked state's film ends as its pictures would.
    if (State == kClicked) return FramesEnded();
    return TMivoImages::MotionEnded();
}

// While clicked, a request is only stored and applied once the clicked pictures end. States above
// 0 are entered only if they have frames or a film, while 0 and negative states always go through.
void TMivoButton::SetState(int32_t s) {
    // While the clicked pictures play, the state after them is what changes.
    if (State == kClicked) {
        StateAfterClick = s;
        return;
    }
    if (s == State) return;
    const bool has_pictures = s >= kHover && s <= kClicked &&
                              (!state_lists_[static_cast<size_t>(s - 1)].Empty() ||
                               state_motions_[static_cast<size_t>(s - 1)]);
    // Example: SetState(kHover) on a button with neither a hover source nor a hover film changes
    // nothing, so the normal picture stays.
    if (!(s <= 0 || has_pictures)) return;
    Invalidate();
    State = s;
    // Entering clicked resets the follow-up to normal; any SetState call during the clicked play
    // then overrides it.
    if (s == kClicked) StateAfterClick = kNormal;
    RestartFrames();
    RestartMotion();
}

void TMivoButton::Click() {
    // The notify event is queued for grouped and ungrouped buttons alike. A selected grouped
    // button can be turned off by a click only when AllowAllUp is set.
    QueueEvent(PR_ONNOTIFY, OnNotify);
    if (GroupIndex == 0) {
        SetState(kClicked);
        // Without a clicked picture, a button that goes by itself goes now.
        if (State != kClicked && AutoScrap) Pressing = -1;
    } else if (AllowAllUp || !Selected) {
        SetSelected(!Selected);
    }
}

// Only the clicked state reacts when frames run out. With AutoScrap it returns true; otherwise it
// queues the play-end event and leaves the clicked state.
bool TMivoButton::FramesEnded() {
    if (State != kClicked) return false;
    if (AutoScrap) return true;
    QueueEvent(PR_ONPLAYEND, OnPlayEnd);
    const int32_t next = StateAfterClick;
    // State is set to -1 first so that SetState neither stores next again as StateAfterClick nor
    // returns early when next equals the old state.
    State = -1;
    SetState(next);
    return false;
}

bool TMivoButton::Update() {
    // Pressing is -1 only after a click on an AutoScrap button with no clicked picture; Update
    // then returns true at once, skipping the image's update.
    if (Pressing == -1) return true;
    return TMivoImages::Update();
}

void TMivoButton::SetPaused(bool v) {
    TMivoImages::SetPaused(v);
    // Unpausing requests the normal state; pausing keeps whatever state is current.
    if (!v) SetState(kNormal);
}

// ---- groups ----------------------------------------------------------------------------------

std::vector<TMivoButton*> TMivoButton::Group() const {
    std::vector<TMivoButton*> out;
    // Ungrouped buttons and buttons without a parent have no group. Otherwise the result includes
    // this button whenever it is among its parent's children.
    if (!Parent || GroupIndex == 0) return out;
    for (TMivoControl* c : Parent->Children)
        if (auto* b = dynamic_cast<TMivoButton*>(c); b && b->GroupIndex == GroupIndex)
            out.push_back(b);
    return out;
}

void TMivoButton::SelectDirectly(bool v) {
    // Selection and state are set without settling the group, so SettleGroup can call this on each
    // member without re-entering itself.
    Selected = v;
    SetState(v ? kPressed : kNormal);
}

void TMivoButton::SettleGroup() {
    std::vector<TMivoButton*> group = Group();
    if (group.empty()) return;
    // This button wins when it is selected; otherwise the first selected member in sibling order
    // wins. Example: in a group A, B, C with B and C selected, settling from A keeps B and
    // deselects C.
    TMivoButton* chosen = Selected ? this : nullptr;
    for (TMivoButton* b : group)
        if (!chosen && b->Selected) chosen = b;
    // With nobody selected and AllowAllUp off, the first member is selected. Only members whose
    // selection differs from the choice are changed.
    if (!chosen && !AllowAllUp) chosen = group.front();
    for (TMivoButton* b : group)
        if (b->Selected != (b == chosen)) b->SelectDirectly(b == chosen);
}

void TMivoButton::SetSelected(bool v) {
    // An ungrouped button can never become selected, though it can be deselected.
    if (v && GroupIndex == 0) return;
    Selected = v;
    SetState(v ? kPressed : kNormal);
    SettleGroup();
}

void TMivoButton::SetGroupIndex(int32_t v) {
    GroupIndex = v;
    SettleGroup();
}

void TMivoButton::SetAllowAllUp(bool v) {
    AllowAllUp = v;
    // The flag is copied to every member so the whole group shares one value.
    for (TMivoButton* b : Group()) b->AllowAllUp = v;
    SettleGroup();
}

// ---- input -----------------------------------------------------------------------------------

bool TMivoButton::PointerOver() const {
    TMivoBase* b = GetBase();
    // The pointer counts as over only when the base's left-press hit test at the mouse position
    // lands on this button, so a control covering it makes the pointer count as off it.
    return b && b->HitTest(b->MouseX, b->MouseY, kHitLeftPress) == this;
}

void TMivoButton::LButtonDown() {
    // IgnoreMouse modes other than IM_NONE and IM_RCLICK fall back to the image's press handling.
    if (IgnoreMouse != IM_NONE && IgnoreMouse != IM_RCLICK) return TMivoImages::LButtonDown();
    TMivoBase* b = GetBase();
    if (!b) return;
    // A paused button, or one playing its clicked pictures, does not go pressed; LeftPress on the
    // base is cleared in either case.
    if (!Paused && State != kClicked) {
        b->CaptureFlags |= TMivoBase::kCaptureLeft;
        SetState(kPressed);
        Pressing = 1;
    }
    b->LeftPress = false;
}

void TMivoButton::LButtonUp() {
    // A click needs a press that began on this button and a release over it. If the click marked
    // the button to go, nothing further is changed.
    if (Pressing == 1 && PointerOver()) {
        Click();
        if (Pressing == -1) return;
    }
    Pressing = 0;
    // Grouped buttons keep the state their selection gave them.
    if (GroupIndex == 0 && State != kClicked) SetState(kNormal);
}

void TMivoButton::MouseMove() {
    if (Pressing == 1) {
        // While held, the button shows pressed only when selected or under the pointer, so
        // dragging off shows it released and dragging back shows it pressed again.
        SetState(Selected || PointerOver() ? kPressed : kNormal);
        return;
    }
    // With no press under way, hover shows unless the button is selected or paused; Pressing -1
    // changes no state here.
    if (Pressing == 0) SetState(Selected ? kPressed : Paused ? kNormal : kHover);
    TMivoImages::MouseMove();
}

void TMivoButton::MouseLeave() {
    if (State != kClicked) SetState(Selected ? kPressed : kNormal);
    TMivoImages::MouseLeave();
}

void TMivoButton::KeyRepeat() {
    // Enter or Space, down or repeating, click the focused button.
    if (Owner) {
        const auto& keys = Owner->KeysRepeat;
        if (std::find(keys.begin(), keys.end(), 13) != keys.end() ||
            std::find(keys.begin(), keys.end(), 32) != keys.end())
            Click();
    }
    TMivoImages::KeyRepeat();
}

// ---- caption ---------------------------------------------------------------------------------

void TMivoButton::SetText(const std::string& v) {
    // The new text is compared with label 0, so an unchanged text causes no redraw.
    if (v == Caption.Text(0)) return;
    Caption.SetText(0, v);
    Invalidate();
}

void TMivoButton::SetFontName(const std::string& v) {
    Caption.SetFontName(v);
    Invalidate();
}

void TMivoButton::SetFontHeight(int32_t v) {
    Caption.SetFontSize(v);
    Invalidate();
}

void TMivoButton::SetFontStyle(int32_t v) {
    Caption.SetStyle(static_cast<uint8_t>(v & kFontStyleMask));
    Invalidate();
}

void TMivoButton::SetFontColor(int32_t v) {
    Caption.SetTextColor(v);
    Invalidate();
}

void TMivoButton::SetAntiAlias(bool v) {
    // Anti-aliasing is stored as level 3 or 0, and any nonzero level reads back as on.
    Caption.SetAntialiasLevel(v ? 3 : 0);
    Invalidate();
}

void TMivoButton::DrawOver(TCustomDIBX& surface) {
    if (Caption.Text(0).empty()) return;
    // Centred on the button, a pixel down and right while it is held or
    // clicked, so the caption sinks with the picture.
    const int32_t sink = State == kPressed || State == kClicked ? 1 : 0;
    // Example: a pressed button 100 wide with a caption 40 wide draws it at left + 30 + 1.
    const int32_t x = GetScreenLeft() + (Width - Caption.Width(0)) / 2 + sink;
    const int32_t y = GetScreenTop() + (Height - Caption.Height(0)) / 2 + sink;
    // A caption wider than the button is cut at its edges: only the
    // button's rectangle is redrawn when it changes, so ink outside it would
    // linger or be missing depending on what else was drawn.
    const TRect saved = surface.ClipRect;
    const TRect area = Intersect(surface.DrawingArea(), GetScreenRect());
    // When the button lies wholly outside the drawing area the caption is skipped, and the saved
    // clip is put back after painting.
    if (area.IsEmpty()) return;
    surface.ClipRect = area;
    Caption.Paint(0, surface, x, y);
    surface.ClipRect = saved;
}

// ---- record ----------------------------------------------------------------------------------

void TMivoButton::SaveOwnFields(TStream& s) const {
    TMivoImages::SaveOwnFields(s);
    WriteStr(s, HoverSource);
    WriteStr(s, PressedSource);
    WriteInt32(s, GroupIndex);
    WriteBool(s, Selected);
    WriteBool(s, AllowAllUp);
    WriteStr(s, OnNotify);
    WriteStr(s, OnIdle);
    WriteStr(s, ClickedSource);
    Caption.SaveToStream(s);
}

void TMivoButton::LoadOwnFields(TStream& s, int32_t version) {
    TMivoImages::LoadOwnFields(s, version);
    // Index, countdown and size from the base load are kept here, because setting the state
    // sources and selection below can restart frames or resize the button; they are restored at
    // the end.
    const int32_t index = Index, countdown = FrameCountdown, width = Width, height = Height;
    std::string hover = ReadStr(s), pressed = ReadStr(s);
    GroupIndex = ReadInt32(s);
    const bool selected = ReadBool(s);
    AllowAllUp = ReadBool(s);
    OnNotify = ReadStr(s);
    std::string clicked;
    if (version > 103) {
        OnIdle = ReadStr(s);
        clicked = ReadStr(s);
    }
    // Caption look is read only from records newer than version 136.
    if (version > 136) Caption.LoadFromStream(s, version);
    SetHoverSource(hover);
    SetPressedSource(pressed);
    SetClickedSource(clicked);
    // Selected is cleared and then set through SetSelected, so the pressed state and the group are
    // settled as they would be for a live selection.
    Selected = false;
    if (selected) SetSelected(true);
    Pressing = 0;
    Index = -1;
    ShowFrame(index);
    FrameCountdown = countdown;
    Width = width, Height = height;
}

}  // namespace mivo
