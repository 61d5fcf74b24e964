/*
 * The world owns every component in registry_, in creation order, and keeps their addresses in
 * live_ so that IsRegistered can check a pointer before any call into it. A frame runs
 * ProcessInput (focus search, key latches, mouse, typing, keys, repeat timers), then Update (both
 * bases, then each component, then what was scheduled for destruction), then Draw (both bases'
 * dirty areas, the transition, the overlays); ClearDirty empties the dirty lists once the screen
 * has been presented. Destroy detaches a component from focus, hover, the right-click list, the
 * event queue and its parent, and then Unregister frees it.
 */
#include "components/world/base_list.hpp"

#include <algorithm>
#include <unordered_set>

#include "graphics/dibx.hpp"
#include "graphics/wipes.hpp"

namespace mivo {

const char* TMivoBaseList::BaseName(int i) {
    return i == 0 ? "\x01"
                    "BASE0"
                  : "\x01"
                    "BASE1";
}

TMivoBaseList::TMivoBaseList(TWorldHost* host, TCustomDIBX* screen, int32_t width, int32_t height)
    : TMivoComponent(nullptr),
      Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      screen_(screen) {
    // With no host the world makes a default one and owns it, so host_ is never null after this.
    if (!host) own_host_ = std::make_unique<TWorldHost>();
    host_ = host ? host : own_host_.get();
    // With no external screen the world keeps a surface of its own size for the current base to
    // draw onto.
    if (!screen_) world_surface_ = std::make_unique<TDIBX>(Width, Height, host_->SurfaceBitCount());
    CreateBases();
}

TMivoBaseList::~TMivoBaseList() {
    transition_.reset();  // it draws from the bases' surfaces
    FreeAll();
}

TCustomDIBX& TMivoBaseList::Screen() const {
    return screen_ ? *screen_ : *world_surface_;
}

void TMivoBaseList::SetScreen(TCustomDIBX* screen) {
    screen_ = screen;
    if (screen_)
        world_surface_.reset();
    else if (!world_surface_)
        world_surface_ = std::make_unique<TDIBX>(Width, Height, host_->SurfaceBitCount());
    // The new screen does not hold what the current base drew, so the whole base is redrawn.
    CurrentBase()->InvalidateAll();
}

void TMivoBaseList::CreateBases() {
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<TMivoBase>(this);
        b->Name = BaseName(i);
        b->Width = Width;
        b->Height = Height;
        // Each base gets its own surface at the world's size; a base draws onto it when it is not
        // current or while a transition runs.
        b->Surface = std::make_unique<TDIBX>(Width, Height, host_->SurfaceBitCount());
        bases_[static_cast<size_t>(i)] = b.get();
        live_.insert(b.get());
        registry_.push_back(std::move(b));
    }
    // Both bases start fully dirty, so the first Draw paints all of each.
    bases_[0]->InvalidateAll();
    bases_[1]->InvalidateAll();
}

void TMivoBaseList::SetSize(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    // Only the world's own surface is resized here; an external screen is left alone.
    if (world_surface_) world_surface_->SetSize(Width, Height, host_->SurfaceBitCount());
    for (TMivoBase* b : bases_) b->Resize(Width, Height);
}

// ---- registry ------------------------------------------------------------------------------

void TMivoBaseList::Adopt(std::unique_ptr<TMivoComponent> obj) {
    if (obj->WantsAutoName()) obj->Name = UniqueName("object");
    // A new control may be the first that takes keys.
    if (obj->AsControl() && !focus_) FocusSearchRequested = true;
    live_.insert(obj.get());
    registry_.push_back(std::move(obj));
}

int TMivoBaseList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < registry_.size(); ++i)
        if (registry_[i]->Name == name) return static_cast<int>(i);
    return -1;
}

// Only names that begin with prefix are collected. With "object0" and "object2" registered, n=0 is
// taken and n=1 is free, so the result is "object1".
std::string TMivoBaseList::UniqueName(const std::string& prefix) const {
    std::unordered_set<std::string> used;
    used.reserve(registry_.size());
    for (const auto& o : registry_)
        if (o->Name.compare(0, prefix.size(), prefix) == 0) used.insert(o->Name);
    for (int64_t n = 0;; ++n) {
        std::string candidate = prefix + std::to_string(n);
        if (!used.count(candidate)) return candidate;
    }
}

TMivoControl* TMivoBaseList::FindParent(const std::string& name) const {
    // The special names are checked before the registry, so a registered control that has a base's
    // name is never returned for that name.
    if (name.empty()) return CurrentBase();
    if (name == "\x01") return OtherBase();
    if (name == BaseName(0)) return bases_[0];
    if (name == BaseName(1)) return bases_[1];
    for (const auto& o : registry_) {
        // A component of the name that is not a control, or that is scheduled, is passed over, and
        // a later one of the same name can still match.
        if (o->Name != name || o->scheduled_for_destroy_) continue;
        if (TMivoControl* c = o->AsControl()) return c;
    }
    return nullptr;
}

TMivoComponent* TMivoBaseList::FindObject(const std::string& name) const {
    if (name.empty() || name == BaseName(0)) return CurrentBase();
    if (name == "\x01" || name == BaseName(1)) return OtherBase();
    for (const auto& o : registry_)
        if (o->Name == name && !o->scheduled_for_destroy_) return o.get();
    return nullptr;
}

int TMivoBaseList::ListNames(std::vector<std::string>& out, int kind,
                             const TMivoControl* parent) const {
    // out is appended to and never cleared; the count covers only what this call added.
    int n = 0;
    for (const auto& o : registry_) {
        if (kind != 0 && o->GetCompoType() != kind) continue;
        if (parent && o->GetParent() != parent) continue;
        out.push_back(o->Name);
        ++n;
    }
    return n;
}

void TMivoBaseList::ScheduleDestroy(TMivoComponent* obj) {
    // The flag keeps an object from entering scheduled_ twice.
    if (!obj || obj->scheduled_for_destroy_) return;
    obj->scheduled_for_destroy_ = true;
    scheduled_.push_back(obj);
}

void TMivoBaseList::UnscheduleDestroy(TMivoComponent* obj) {
    if (!obj || !obj->scheduled_for_destroy_) return;
    obj->scheduled_for_destroy_ = false;
    scheduled_.erase(std::remove(scheduled_.begin(), scheduled_.end(), obj), scheduled_.end());
}

void TMivoBaseList::Destroy(TMivoComponent* obj) {
    // Null or already freed objects return here, so a second Destroy of the same pointer does
    // nothing.
    if (!IsRegistered(obj)) return;
    if (TMivoControl* c = obj->AsControl()) {
        c->Invalidate();
        // Children go from the back. Each Destroy removes its child from Children through
        // RemoveChild, so the loop ends; an unregistered child is popped instead of destroyed, or
        // the loop would never end.
        while (!c->Children.empty()) {
            TMivoControl* child = c->Children.back();
            if (IsRegistered(child))
                Destroy(child);
            else
                c->Children.pop_back();
        }
    }
    // Destroying runs after the children are gone but while the control still has its parent,
    // focus and hover.
    obj->Destroying();
    if (TMivoControl* c = obj->AsControl()) {
        c->AttachMotion(nullptr);
        if (focus_ == c) {
            focus_ = nullptr;
            FocusSearchRequested = true;
        }
        for (TMivoBase* b : bases_) {
            if (b && b->Hovered == c) {
                // Capture is cleared along with hover, so ProcessMouse sends no release to a freed
                // control.
                b->Hovered = nullptr;
                b->CaptureFlags = 0;
            }
        }
        RemoveRightClickControl(c);
        if (c->Parent) c->Parent->RemoveChild(c);
        c->Parent = nullptr;
    }
    // Events already queued by this sender are dropped.
    EventQueue.ForgetSender(obj);
    UnscheduleDestroy(obj);
    // A base goes only with the world (Clear): its slot empties with it.
    for (TMivoBase*& b : bases_)
        if (b == obj) b = nullptr;
    // obj is freed here and must not be used after this call.
    Unregister(obj);
}

void TMivoBaseList::Unregister(TMivoComponent* obj) {
    for (size_t i = 0; i < registry_.size(); ++i) {
        if (registry_[i].get() != obj) continue;
        // The update walk keeps its place when something before it goes.
        if (static_cast<int32_t>(i) < update_index_) --update_index_;
        // The component's destructor runs only at the end of this block, after it has left
        // registry_ and live_.
        std::unique_ptr<TMivoComponent> dying = std::move(registry_[i]);
        registry_.erase(registry_.begin() + static_cast<ptrdiff_t>(i));
        live_.erase(obj);
        return;
    }
}

void TMivoBaseList::FreeAll() {
    focus_ = nullptr;
    EventQueue.Clear();
    right_click_list_.clear();
    while (!registry_.empty()) Destroy(registry_.back().get());
    overlays_.clear();
    scheduled_.clear();
    live_.clear();
    // The second Clear drops anything queued while the components were being destroyed.
    EventQueue.Clear();
    // The base slots stay empty until CreateBases fills them again.
    bases_ = {};
}

void TMivoBaseList::Clear() {
    // The pointer stays where it is; the new bases know where.
    TMivoBase* old = bases_[0];
    // The pointer position and held buttons are read from base 0, whichever base is current.
    int32_t mx = old ? old->MouseX : 0, my = old ? old->MouseY : 0;
    bool lh = old && old->LeftHeld, rh = old && old->RightHeld;
    // The transition goes first because it draws from the bases' surfaces, which FreeAll destroys.
    transition_.reset();
    TransitionKind = 0;
    TransitionRect = {};
    FreeAll();
    typing_.clear();
    Current = 0;
    FocusSearchRequested = false;
    update_index_ = 0;
    CreateBases();
    for (TMivoBase* b : bases_) {
        b->MouseX = mx, b->MouseY = my;
        b->LeftHeld = lh, b->RightHeld = rh;
    }
}

// ---- focus and the right-click list -----------------------------------------------------------

void TMivoBaseList::SetFocus(TMivoControl* control) {
    if (control == focus_) return;
    TMivoControl* old = focus_;
    // The old focus may have been destroyed already; only a registered one is told, and only a
    // named one queues its focus-out event.
    if (old && IsRegistered(old)) old->FocusLeft();
    if (old && IsRegistered(old) && !old->Name.empty())
        old->QueueEvent(PR_ONFOCUSOUT, old->OnFocusOut);
    focus_ = control;
    if (control) control->QueueEvent(PR_ONFOCUSIN, control->OnFocusIn);
    // Setting the focus, even to null, cancels any pending search.
    FocusSearchRequested = false;
    if (control) control->FocusEntered();
}

void TMivoBaseList::ControlHidden(TMivoControl* control) {
    if (!control->Visible) {
        // Hiding the focused control, or one of its ancestors, drops the focus and asks for a new
        // search; showing a control while nothing has focus also asks for one.
        if (focus_ && (focus_ == control || control->IsAncestorOf(focus_))) {
            SetFocus(nullptr);
            FocusSearchRequested = true;
        }
    } else if (!focus_) {
        FocusSearchRequested = true;
    }
}

void TMivoBaseList::AddRightClickControl(TMivoControl* control) {
    if (std::find(right_click_list_.begin(), right_click_list_.end(), control) ==
        right_click_list_.end())
        right_click_list_.push_back(control);
}

void TMivoBaseList::RemoveRightClickControl(TMivoControl* control) {
    right_click_list_.erase(
        std::remove(right_click_list_.begin(), right_click_list_.end(), control),
        right_click_list_.end());
}

// ---- keyboard ------------------------------------------------------------------------------

void TMivoBaseList::SetKey(int code, bool down) {
    if (code < 0 || code >= 256) return;
    auto k = static_cast<size_t>(code);
    // A down for a key already held, or an up for one not held, changes nothing: repeats come only
    // from RepeatKeys' timer.
    if ((KeyHeld[k] != 0) == down) return;
    if (down) {
        KeyHeld[k] = 1;
        // The press frame also counts as a repeat; the first timed repeat follows after
        // kKeyRepeatDelay, then one every kKeyRepeatInterval.
        KeyRepeatEdge[k] = 1;
        KeyRepeatCountdown[k] = kKeyRepeatDelay;
        AnyKeyDown = AnyKeyRepeat = true;
        KeysDown.push_back(code);
        KeysRepeat.push_back(code);
    } else {
        KeyHeld[k] = 0;
        KeyRepeatEdge[k] = 0;
        AnyKeyUp = true;
        KeysUp.push_back(code);
    }
}

void TMivoBaseList::SetKeyTyped(int code, bool down) {
    if (code >= 0 && code < 256) KeyTyped[static_cast<size_t>(code)] = down ? 1 : 0;
}

void TMivoBaseList::ClearKeys() {
    KeyHeld = {}, KeyTyped = {}, KeyTypedSeen = {}, KeyRepeatEdge = {}, KeyRepeatSeen = {};
    KeyRepeatCountdown = {};
    AnyKeyDown = AnyKeyUp = AnyKeyRepeat = false;
    KeysDown.clear(), KeysUp.clear(), KeysRepeat.clear();
}

// ---- the frame: input ----------------------------------------------------------------------

void TMivoBaseList::ProcessInput() {
    if (FocusSearchRequested) {
        SetFocus(CurrentBase()->FindFocusTarget());
        FocusSearchRequested = false;
    }
    // Typed and repeat marks gathered since the last frame become what WasKeyTyped and IsKeyRepeat
    // report for this whole frame; KeyTyped starts empty again to collect the next ones.
    KeyTypedSeen = KeyTyped;
    KeyTyped = {};
    KeyRepeatSeen = KeyRepeatEdge;
    ProcessMouse(*CurrentBase());
    // After the mouse: a click on a field makes it take what was typed in
    // the same frame.
    DeliverTyping();
    ProcessKeys();
    RepeatKeys();
}

TTypingTarget* TMivoBaseList::TypingTarget() const {
    TTypingTarget* t = focus_ ? focus_->AsTypingTarget() : nullptr;
    return t && t->TakesTyping() ? t : nullptr;
}

void TMivoBaseList::DeliverTyping() {
    std::vector<TTypedInput> typed;
    // Swapped out first, so typing queued while it is being delivered waits for the next frame.
    typed.swap(typing_);
    // What no field takes is dropped: it was never the game's.
    for (const TTypedInput& in : typed)
        if (TTypingTarget* t = TypingTarget()) t->Typed(in);
}

void TMivoBaseList::ProcessMouse(TMivoBase& base) {
    // 1. This frame's presses and wheel turns.
    base.LeftPress = base.LeftPressPending;
    base.RightPress = base.RightPressPending;
    base.WheelDown = base.WheelDownPending;
    base.WheelUp = base.WheelUpPending;
    base.LeftPressPending = base.RightPressPending = base.WheelDownPending = base.WheelUpPending =
        false;

    // 2. A right press first closes the first menu that closes on one.
    if (base.RightPress) {
        // The list is copied because RightClickClose can change it. Only the first control that
        // closes takes the press; the others stay open.
        for (TMivoControl* c : std::vector<TMivoControl*>(right_click_list_)) {
            if (!IsRegistered(c) || !c->GetRClickScrap() || !c->GetVisible() ||
                c->GetBase() != &base || c->GetPaused() || c->IsInCabinet() ||
                (c->IgnoreMouse != IM_NONE && c->IgnoreMouse != IM_LCLICK))
                continue;
            if (c->RightClickClose()) {
                base.RightPress = false;
                break;
            }
        }
    }

    // 3. While a button is held after a press on a control, that control
    // gets every move and the release, wherever the pointer is.
    if (base.CaptureFlags != 0 && IsRegistered(base.Hovered)) {
        TMivoControl* h = base.Hovered;
        // Only one release is handled per frame: when both buttons are let go, the left goes now
        // and the right on the next frame.
        if ((base.CaptureFlags & TMivoBase::kCaptureLeft) && !base.LeftHeld) {
            h->LButtonUp();
            base.CaptureFlags &= static_cast<uint8_t>(~TMivoBase::kCaptureLeft);
        } else if ((base.CaptureFlags & TMivoBase::kCaptureRight) && !base.RightHeld) {
            h->RButtonUp();
            base.CaptureFlags &= static_cast<uint8_t>(~TMivoBase::kCaptureRight);
        }
        if (base.Moved && IsRegistered(h)) h->MouseMove();
        if (IsRegistered(h)) h->CapturedMove();
        base.Moved = false;
        // While captured, no hit test runs and Hovered does not change, so the control gets no
        // enter or leave events.
        return;
    }

    // 4. What the pointer is over.
    uint32_t mask = base.LeftPress ? kHitLeftPress : base.RightPress ? kHitRightPress : kHitAny;
    TMivoControl* target = base.HitTest(base.MouseX, base.MouseY, mask);
    // Any capture ends here; after this step there is one only if something sets it again during
    // the step.
    base.CaptureFlags = 0;

    // 5. Presses and wheel turns go to it.
    if (target) {
        ShowCursorFor(base, target);
        if (base.LeftPress) {
            target->LButtonDown();
            // Focus follows a left press only to a control that is still registered, not paused,
            // and takes keys.
            if (IsRegistered(target) && !target->GetPaused() && target->HandleKey) SetFocus(target);
        } else if (base.RightPress) {
            target->RButtonDown();
        } else if (base.WheelDown || base.WheelUp) {
            target->WheelTurned(base.WheelDown);
        }
        // A press handler may have destroyed the target; it is dropped so that no further call
        // reaches it.
        if (!IsRegistered(target)) target = nullptr;
    }

    // 6.-8. Leaving, entering and moving.
    if (base.Hovered && base.Hovered != target && IsRegistered(base.Hovered))
        base.Hovered->MouseLeave();
    if (target && (base.Moved || base.Hovered != target)) {
        if (base.Hovered != target) target->MouseEnter();
        if (IsRegistered(target)) target->MouseMove();
    }
    base.Hovered = target;
    base.Moved = false;
}

void TMivoBaseList::ShowCursorFor(TMivoBase& base, TMivoControl* target) {
    std::string file = target->GetHoverCursor();
    if (file.empty()) file = host_->DefaultCursor();
    // The host is asked to change the cursor only when the file differs from the last one shown on
    // this base.
    if (file == base.LastCursorFile) return;
    base.LastCursorFile = file;
    host_->ShowCursor(file);
}

void TMivoBaseList::ProcessKeys() {
    if (focus_ && focus_->HandleKey) {
        if (AnyKeyDown) focus_->KeyDown();
        // The focus is checked again before each call, because a handler can change or clear it.
        if (AnyKeyRepeat && focus_) focus_->KeyRepeat();
        if (AnyKeyUp && focus_) focus_->KeyUp();
    }
    // The frame's key lists and flags are cleared even when nothing had the focus.
    AnyKeyDown = AnyKeyUp = AnyKeyRepeat = false;
    KeysDown.clear(), KeysUp.clear(), KeysRepeat.clear();
}

void TMivoBaseList::RepeatKeys() {
    const int32_t ms = host_->LastFrame();
    // With 100 ms frames a key held from a countdown of 300 first repeats on the third frame
    // (300→200→100→0), and its countdown becomes 50. However long a frame is, a key repeats at
    // most once in it.
    for (size_t k = 0; k < 256; ++k) {
        if (!KeyHeld[k]) continue;
        KeyRepeatCountdown[k] -= ms;
        KeyRepeatEdge[k] = KeyRepeatCountdown[k] <= 0 ? 1 : 0;
        if (KeyRepeatCountdown[k] <= 0) {
            KeyRepeatCountdown[k] += kKeyRepeatInterval;
            AnyKeyRepeat = true;
            KeysRepeat.push_back(static_cast<int32_t>(k));
        }
    }
}

// ---- the frame: update and drawing ---------------------------------------------------------

bool TMivoBaseList::Update() {
    // 1. The bases' own motions.
    bases_[0]->Update();
    // The bases are updated here; the walk below skips them.
    bases_[1]->Update();
    // 2. Every component, in creation order; the walk keeps its place when
    // components disappear under it.
    for (update_index_ = 0; update_index_ < static_cast<int32_t>(registry_.size());) {
        TMivoComponent* o = registry_[static_cast<size_t>(update_index_)].get();
        if (o->IsBase()) {
            ++update_index_;
            continue;
        }
        // A component in a cabinet gets no idle event and no update.
        const bool frozen = o->IsInCabinet();
        if (!frozen) {
            std::string idle = o->GetOnIdle();
            if (!idle.empty()) o->QueueEventOnce(PR_ONIDLE, idle);
        }
        // Thanks to short-circuiting, paused, scheduled or frozen components are not updated.
        // Update returning true means the component is destroyed at once.
        if (o->GetPaused() || o->scheduled_for_destroy_ || frozen || !o->Update()) {
            ++update_index_;
            continue;
        }
        // No increment: Unregister leaves the next component at the current index.
        Destroy(o);
    }
    // 3. What was scheduled goes now.
    std::vector<TMivoComponent*> doomed;
    // Swapped out first, so anything scheduled during these destructions waits for the next frame.
    // An object destroyed earlier in the loop, for example as a child, fails IsRegistered and is
    // skipped.
    doomed.swap(scheduled_);
    for (TMivoComponent* o : doomed) {
        if (!IsRegistered(o)) continue;
        o->scheduled_for_destroy_ = false;
        Destroy(o);
    }
    // The world never asks to be destroyed.
    return false;
}

void TMivoBaseList::Draw() {
    UncoverOverlays();
    const bool bases_drew = !bases_[0]->DirtyList.Empty() || !bases_[1]->DirtyList.Empty();
    // The frame counts as drawn if either base had dirty areas or a transition runs.
    drew_ = bases_drew || transition_;
    // What runs on either base during a transition shows through it.
    TRect drawn;
    if (transition_)
        for (int i = 0; i < 2; ++i)
            for (const TRect& r : bases_[i]->DirtyList.Rects()) drawn = Cover(drawn, r);
    bases_[0]->DrawDirty();
    bases_[1]->DrawDirty();
    if (transition_) {
        // The transition is told where its source pictures changed; its own changed area then
        // becomes the screen change.
        if (!drawn.IsEmpty()) transition_->PicturesChanged(drawn);
        transition_->Render();
        TransitionRect = transition_->ChangedRect();
    }
    PaintOverlays();
    drew_ = drew_ || !overlay_changes_.empty();
}

bool TMivoBaseList::Quiet() const {
    // drew_ comes from the last Draw.
    if (drew_ || !bases_[0]->DirtyList.Empty() || !bases_[1]->DirtyList.Empty()) return false;
    if (EventQueue.Size() != 0 || TransitionKind != 0 || FocusSearchRequested || !typing_.empty())
        return false;
    for (uint8_t held : KeyHeld)
        if (held) return false;
    for (const auto& o : registry_)
        if (o->Animating()) return false;
    return true;
}

void TMivoBaseList::ClearDirty() {
    bases_[0]->DirtyList.Clear();
    bases_[1]->DirtyList.Clear();
}

std::vector<TRect> TMivoBaseList::ScreenChanges() const {
    std::vector<TRect> out =
        transition_ ? std::vector<TRect>{TransitionRect} : CurrentBase()->DirtyList.Rects();
    out.insert(out.end(), overlay_changes_.begin(), overlay_changes_.end());
    return out;
}

TCustomWipe* TMivoBaseList::SetCurrentBase(int index, int kind, int32_t duration, int32_t progress, bool immediate,
                                           bool reverse) {
    // Only the low bit counts: 2 selects base 0 and 3 selects base 1.
    Current = index & 1;
    TCustomWipe* made = nullptr;
    // A new transition starts only with a nonzero kind and none running, or with immediate.
    // immediate with kind 0 drops a running transition and exchanges at once. Any other call while
    // a transition runs changes only Current and the progress.
    if (immediate || (kind != 0 && !transition_)) {
        transition_.reset();
        TransitionRect = {};
        bases_[0]->InvalidateAll();
        bases_[1]->InvalidateAll();
        if (kind != 0) {
            TMivoBase& from = *CurrentBase();
            TMivoBase& to = *OtherBase();
            // The current base drew onto the screen: its own surface takes
            // what the screen shows, the picture the transition starts from.
            if (from.Surface && from.GetSurface() != from.Surface.get())
                from.Surface->Draw(0, 0, false, false, false, TRect{0, 0, Width, Height}, Screen());
            const WipeContext* ctx = host_->Wipes();
            // Without a host context, a default one is made once and kept for later transitions.
            if (!ctx) {
                if (!default_wipes_) default_wipes_ = std::make_unique<WipeContext>();
                ctx = default_wipes_.get();
            }
            if (from.Surface && to.Surface) transition_ = CreateWipe(kind, Screen(), *from.Surface, *to.Surface, *ctx);
            if (transition_) {
                transition_->SetDuration(duration);
                transition_->SetReverse(reverse);
                made = transition_.get();
            }
        }
    }
    // A focus on a control of the base that is not now current is dropped, and a search on the new
    // current base is requested.
    if (!focus_ || focus_->GetBase() != CurrentBase()) {
        SetFocus(nullptr);
        FocusSearchRequested = true;
    }
    // While a transition runs both bases draw onto their own surfaces and
    // the transition composes the screen from them.
    TransitionKind = transition_ ? kind : 0;
    // The progress is set on every call, including for a transition that was already running.
    if (transition_) transition_->SetProgress(progress);
    return made;
}

void TMivoBaseList::SetSoundOn(bool on) {
    // The host hears only of a real change.
    if (on == SoundOn) return;
    SoundOn = on;
    host_->SoundOnChanged(on);
}

void TMivoBaseList::ReleaseSurfaces() {
    for (TMivoBase* b : bases_) b->ReleaseSurfaces();
}

void TMivoBaseList::RestoreSurfaces() {
    for (TMivoBase* b : bases_) b->RestoreSurfaces();
    bases_[0]->InvalidateAll();
    bases_[1]->InvalidateAll();
}

}  // namespace mivo
