/*
 * Drives a menu of picture buttons read from a preview-menu file. SetSource reads the file, and
 * Build makes one child picture per button, preloads every picture name it may show and lets each
 * button rest; ClearList undoes all of that. Mouse and key input go through SetHover and Click,
 * which swap each button's picture and its effect picture and count in Busy the one-shot pictures
 * still playing. AnimationEnded, called by the child pictures, counts Busy down and calls Finish
 * when it reaches zero. The enabled, visible and selected flags are kept in step with List.Items,
 * and they are saved and reloaded after the source.
 */
#include "components/choices/prev_menu.hpp"

#include <algorithm>

#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"
#include "graphics/film_file.hpp"

namespace mivo {

// ---- a button's picture -------------------------------------------------------------------------

void TMivoPrevImages::SetSource(const std::string& v) {
    // Only a different picture resets the transform, and it does so before the base switches
    // pictures; setting the same name again keeps what scripts set on it.
    if (v != Source) {
        SetAlpha(255);
        SetAngle(0);
        SetZoomX(256);
        SetZoomY(256);
        SetFlipH(false);
        SetFlipV(false);
        SetClipWidth(0);
        SetClipHeight(0);
    }
    TMivoImages::SetSource(v);
}

// Null when the parent is not a preview menu, and then the end of the picture is reported to no
// one.
TMivoPrevMenu* TMivoPrevImages::Menu() const {
    return dynamic_cast<TMivoPrevMenu*>(Parent);
}

// A repeating picture never ends here. A one-shot picture tells its menu, which drops it as an
// effect or lets its button rest. The result is false in every case.
bool TMivoPrevImages::FramesEnded() {
    if (Repeat) return false;
    if (TMivoPrevMenu* m = Menu()) m->AnimationEnded(this);
    return false;
}

// The same report as FramesEnded, for the end of a motion.
bool TMivoPrevImages::MotionEnded() {
    if (!Repeat)
        if (TMivoPrevMenu* m = Menu()) m->AnimationEnded(this);
    return false;
}

// ---- the menu -----------------------------------------------------------------------------------

TMivoPrevMenu::TMivoPrevMenu(TMivoBaseList* owner) : TMivoControl(owner) {
    if (owner) owner->AddRightClickControl(this);
}

TMivoPrevMenu::~TMivoPrevMenu() = default;

// Called as the menu goes, so its buttons, effects and cached pictures go with it.
void TMivoPrevMenu::Destroying() {
    ClearList();
}

void TMivoPrevMenu::ClearList() {
    // Without an owner there is nothing registered to destroy or release, so only the lists are
    // reset.
    if (Owner) {
        // Pictures the owner no longer holds are skipped, so a button destroyed elsewhere is not
        // destroyed twice.
        for (TMivoPrevImages* p : List.Images)
            if (Owner->IsRegistered(p)) Owner->Destroy(p);
        for (TMivoPrevImages* p : List.Effects)
            if (p && Owner->IsRegistered(p)) Owner->Destroy(p);
        // Each preloaded item is released with this menu as holder, matching the Acquire in
        // Preload; null items, stored when there was no cache, are skipped.
        if (TVuskCollection* cache = Owner->Host().Images())
            for (TVuskItem* item : List.PreloadedItems)
                if (item) cache->Release(item, this);
    }
    // All five lists reset together, so Images, Items and Effects stay index-aligned; the emptied
    // flag arrays agree with Valid.
    List = TPrevMenuList{};
    EnabledFlags.clear(), VisibleFlags.clear(), SelectedFlags.clear();
}

void TMivoPrevMenu::Preload(const std::string& name, bool masks) {
    // Names are compared in upper case, so a picture named in two cases is preloaded once.
    if (name.empty() || !Owner) return;
    const std::string upper = sjis::UpperCase(name);
    if (std::find(List.Preloaded.begin(), List.Preloaded.end(), upper) != List.Preloaded.end())
        return;
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".ZMT") == 0) {
        // A film: the pictures of its picture tracks, not the film itself.
        std::optional<std::string> bytes = Owner->Host().ReadGameFile(name);
        // Films are never added to Preloaded, so each mention reads the film again; only its
        // pictures are recorded.
        if (!bytes) return;
        try {
            const TFilmFile film = ReadFilm(*bytes, SjisToUtf8(name));
            for (const TFilmTrack& t : film.Tracks)
                if (t.Kind() == FK_IMAGE) Preload(FilmRelativeName(name, t.Source), masks);
        } catch (const Error&) {
            // The button that plays it says what is wrong when it shows it.
        }
        return;
    }
    TVuskCollection* cache = Owner->Host().Images();
    // The name is recorded even without a cache, with a null item, so PreloadedItems stays in step
    // with Preloaded.
    List.Preloaded.push_back(upper);
    List.PreloadedItems.push_back(cache ? cache->Acquire(this, name, masks) : nullptr);
}

void TMivoPrevMenu::Build(const TContSelList& file) {
    // Only the size comes from the file; the menu keeps its position.
    SetBounds(Left, Top, file.Width, file.Height);
    // Names in the file are relative to the menu's file. An empty name stays empty, so it still
    // means no picture.
    auto rel = [this](const std::string& n) { return n.empty() ? n : FilmRelativeName(Source, n); };
    for (size_t i = 0; i < file.Buttons.size(); ++i) {
        const TContSelButton& b = file.Buttons[i];
        TMivoPrevMenuData d;
        d.Normal = rel(b.Normal), d.Hover = rel(b.Hover), d.Leave = rel(b.Leave),
        d.Click = rel(b.Click);
        d.Disabled = rel(b.Disabled), d.DisabledHover = rel(b.DisabledHover),
        d.DisabledLeave = rel(b.DisabledLeave);
        d.HoverEffect = rel(b.HoverEffect), d.LeaveEffect = rel(b.LeaveEffect),
        d.ClickEffect = rel(b.ClickEffect);
        d.DisabledHoverEffect = rel(b.DisabledHoverEffect),
        d.DisabledLeaveEffect = rel(b.DisabledLeaveEffect);
        d.Selected = rel(b.Selected), d.SelectedHover = rel(b.SelectedHover),
        d.SelectedLeave = rel(b.SelectedLeave);
        d.SelectedClickEffect = rel(b.SelectedClickEffect),
        d.DeselectedClickEffect = rel(b.DeselectedClickEffect);
        d.SelectedHoverEffect = rel(b.SelectedHoverEffect),
        d.SelectedLeaveEffect = rel(b.SelectedLeaveEffect);
        d.EffectX = b.EffectX, d.EffectY = b.EffectY;
        d.Name = b.Name;
        d.Index = int32_t(i);
        d.Group = b.Group;
        // The button picture is owned by the world list, not by the menu; the menu keeps a raw
        // pointer, and ClearList destroys the picture through the owner.
        auto item = std::make_unique<TMivoPrevImages>(Owner);
        TMivoPrevImages* p = item.get();
        Owner->Adopt(std::move(item));
        p->Name = Owner->UniqueName("\x01" + Name + "\x01");
        p->SetParent(this);
        // The button keeps its own size; only its position comes from the file.
        p->SetBounds(b.X, b.Y, p->Width, p->Height);
        p->SetCaptureMask(b.CaptureMask != 0);
        p->SetCursor(b.Cursor.empty() ? b.Cursor : FilmRelativeName(Source, b.Cursor));
        List.Images.push_back(p);
        // A null slot for the effect keeps Effects in step with Images until an effect is shown.
        List.Effects.push_back(nullptr);
        List.Items.push_back(d);
        // Every state picture and effect is preloaded here, so each one stays held in the cache
        // for the menu's life; the capture-mask flag decides the masks argument.
        for (const std::string* n :
             {&d.Normal, &d.Hover, &d.Leave, &d.Click, &d.Disabled, &d.DisabledHover,
              &d.DisabledLeave, &d.HoverEffect, &d.LeaveEffect, &d.ClickEffect,
              &d.DisabledHoverEffect, &d.DisabledLeaveEffect, &d.Selected, &d.SelectedHover,
              &d.SelectedLeave, &d.SelectedClickEffect, &d.DeselectedClickEffect,
              &d.SelectedHoverEffect, &d.SelectedLeaveEffect})
            Preload(*n, b.CaptureMask != 0);
    }
    const size_t n = List.Items.size();
    // All buttons start enabled, visible and unflagged. A positive group's default selection comes
    // from GetItemSelected, not from these flags.
    EnabledFlags.assign(n, 1), VisibleFlags.assign(n, 1), SelectedFlags.assign(n, 0);
    // Every button rests: a positive group's first visible button shows its
    // selected picture from the start, as GetSelected counts it selected.
    for (size_t i = 0; i < n; ++i) ShowResting(int32_t(i));
}

void TMivoPrevMenu::SetSource(const std::string& v) {
    // Setting the same source again does nothing and keeps the buttons' current state.
    if (v == Source) return;
    Source = v;
    ClearList();
    // Hover, press and busy count refer to the old buttons, so they are reset with them.
    Hover = -1;
    Pressed = -1;
    Busy = 0;
    std::optional<std::string> bytes = Owner ? Owner->Host().ReadGameFile(v) : std::nullopt;
    // A missing file, or no owner, leaves an empty zero-size menu and raises no error.
    if (!bytes) {
        SetBounds(Left, Top, 0, 0);
        return;
    }
    TContSelList file;
    try {
        file = ReadPrevMenu(*bytes, SjisToUtf8(v));
    } catch (const Error& e) {
        SetBounds(Left, Top, 0, 0);
        Owner->Host().Warn(SjisToUtf8(Name) + ": " + e.what() + "; the menu has no buttons");
        throw;
    }
    Build(file);
}

std::string TMivoPrevMenu::GetText() const {
    std::string out;
    // Names are joined by CR LF with none after the last; buttons A and B give "A\r\nB".
    for (size_t i = 0; i < List.Items.size(); ++i) out += (i ? "\r\n" : "") + List.Items[i].Name;
    return out;
}

// ---- the buttons --------------------------------------------------------------------------------

std::string TMivoPrevMenu::GetItemText(int32_t i) const {
    return Valid(i) ? List.Items[size_t(i)].Name : "";
}
bool TMivoPrevMenu::GetItemEnabled(int32_t i) const {
    return Valid(i) && EnabledFlags[size_t(i)];
}
bool TMivoPrevMenu::GetItemVisible(int32_t i) const {
    return Valid(i) && VisibleFlags[size_t(i)];
}
int32_t TMivoPrevMenu::GetItemGroup(int32_t i) const {
    return Valid(i) ? List.Items[size_t(i)].Group : 0;
}

int32_t TMivoPrevMenu::IndexOfItemName(const std::string& name) const {
    for (size_t i = 0; i < List.Items.size(); ++i)
        if (List.Items[i].Name == name) return int32_t(i);
    return -1;
}

bool TMivoPrevMenu::GetItemSelected(int32_t i) const {
    if (!Valid(i)) return false;
    // Ungrouped and hidden buttons are never selected.
    const int32_t g = List.Items[size_t(i)].Group;
    if (g == 0 || !VisibleFlags[size_t(i)]) return false;
    if (SelectedFlags[size_t(i)]) {
        // An earlier button of the group that counts as selected wins.
        for (int32_t j = 0; j < i; ++j)
            if (List.Items[size_t(j)].Group == g && GetItemSelected(j)) return false;
        return true;
    }
    // The first visible button of a positive group counts as selected while
    // no button of the group has been chosen.
    if (g < 0) return false;
    // Example: group 1 holds buttons 0, 1 and 2, none flagged, and 0 is hidden. Button 1 counts as
    // selected. If 2 is then flagged, this loop takes the default from 1 and 2 wins.
    for (size_t j = 0; j < List.Items.size(); ++j)
        if (int32_t(j) != i && List.Items[j].Group == g && SelectedFlags[j] && VisibleFlags[j])
            return false;
    for (int32_t j = 0; j < i; ++j)
        if (List.Items[size_t(j)].Group == g && VisibleFlags[size_t(j)]) return false;
    return true;
}

void TMivoPrevMenu::Show(int32_t i, const std::string& picture, bool loop) {
    TMivoPrevImages* p = List.Images[size_t(i)];
    p->SetSource(picture);
    p->SetRepeat(loop);
}

// Hidden buttons are left alone. Pictures are tried in this order: selected and hovered, selected,
// hovered, then normal or disabled. An empty name at a step falls through to the next step. A
// disabled button shows Disabled whatever its selection or hover.
void TMivoPrevMenu::ShowResting(int32_t i) {
    if (!Valid(i) || !VisibleFlags[size_t(i)]) return;
    const TMivoPrevMenuData& d = List.Items[size_t(i)];
    const bool en = EnabledFlags[size_t(i)], sel = GetItemSelected(i), hovered = i == Hover;
    std::string pic;
    if (en && sel && hovered && !d.SelectedHover.empty())
        pic = d.SelectedHover;
    else if (en && sel && !d.Selected.empty())
        pic = d.Selected;
    else if (en && hovered && !d.Hover.empty())
        pic = d.Hover;
    else
        pic = en ? d.Normal : d.Disabled;
    Show(i, pic, true);
}

void TMivoPrevMenu::SetItemEnabled(int32_t i, bool v) {
    // No change means no work. Enabling shows Normal and disabling shows Disabled, without
    // checking selection or hover.
    if (!Valid(i) || bool(EnabledFlags[size_t(i)]) == v) return;
    EnabledFlags[size_t(i)] = v;
    const TMivoPrevMenuData& d = List.Items[size_t(i)];
    Show(i, v ? d.Normal : d.Disabled, true);
}

// Unlike the other setters, this one shows its picture even when the flag is unchanged; it drops
// the button's effect only on a real change.
void TMivoPrevMenu::SetItemSelected(int32_t i, bool v) {
    if (!Valid(i)) return;
    const bool changed = bool(SelectedFlags[size_t(i)]) != v;
    SelectedFlags[size_t(i)] = v;
    const TMivoPrevMenuData& d = List.Items[size_t(i)];
    // The selected picture shows even when it is empty.
    Show(i, v ? d.Selected : EnabledFlags[size_t(i)] ? d.Normal : d.Disabled, true);
    if (changed) DropEffect(i);
}

void TMivoPrevMenu::SetItemVisible(int32_t i, bool v) {
    if (!Valid(i) || bool(VisibleFlags[size_t(i)]) == v) return;
    VisibleFlags[size_t(i)] = v;
    const TMivoPrevMenuData& d = List.Items[size_t(i)];
    TMivoPrevImages* p = List.Images[size_t(i)];
    p->SetVisible(v);
    // A hidden button shows no picture; showing it again starts from Normal or Disabled.
    p->SetSource(!v ? std::string() : EnabledFlags[size_t(i)] ? d.Normal : d.Disabled);
    // Ungrouped buttons affect no other button.
    if (d.Group == 0) return;
    // A group's default selection may move with what is shown.
    for (size_t j = 0; j < List.Items.size(); ++j) {
        if (int32_t(j) == i || List.Items[j].Group != d.Group || !VisibleFlags[j]) continue;
        const TMivoPrevMenuData& o = List.Items[j];
        // Example: group 1 holds buttons 0 and 1, none flagged. Hiding 0 makes 1 the first visible
        // button, so 1 now shows Selected.
        List.Images[j]->SetSource(GetItemSelected(int32_t(j)) ? o.Selected
                                  : EnabledFlags[j]           ? o.Normal
                                                              : o.Disabled);
    }
}

// ---- effects ------------------------------------------------------------------------------------

void TMivoPrevMenu::DropEffect(int32_t i) {
    // This is a reference into Effects, so clearing it empties the slot itself.
    TMivoPrevImages*& e = List.Effects[size_t(i)];
    // Only an effect still held by the owner is scheduled for destruction; one already gone is
    // just forgotten.
    if (e && Owner && Owner->IsRegistered(e)) e->ScheduleDestroy();
    e = nullptr;
}

void TMivoPrevMenu::ShowEffect(int32_t i, const std::string& picture, bool loop, int32_t priority) {
    // An empty picture means no effect, so the old one goes.
    if (picture.empty()) return DropEffect(i);
    TMivoPrevImages*& e = List.Effects[size_t(i)];
    // An effect the owner no longer holds is forgotten, and a new one is made in its slot.
    if (e && Owner && !Owner->IsRegistered(e)) e = nullptr;
    if (!e) {
        // An ordinary name: effects lie in front of every button.
        e = Owner->Create<TMivoPrevImages>();
        e->SetParent(this);
        const TMivoPrevMenuData& d = List.Items[size_t(i)];
        // The effect is placed at the button's effect offset, and that position is kept when the
        // effect is reused.
        e->SetBounds(d.EffectX, d.EffectY, e->Width, e->Height);
    }
    // Callers pass 0 for leave effects, 1 for hover effects and 2 for click effects.
    e->SetPriority(priority);
    e->SetSource(picture);
    e->SetRepeat(loop);
}

std::vector<std::string> TMivoPrevMenu::Params(int32_t i) const {
    // Events get the button's name and its index in the file, as text.
    return {List.Items[size_t(i)].Name, std::to_string(List.Items[size_t(i)].Index)};
}

// ---- hover, click, end --------------------------------------------------------------------------

void TMivoPrevMenu::SetHover(int32_t a) {
    // While a click's pictures play (Busy > 0), the hover is frozen, so the clicked button keeps
    // its pictures.
    if (a == Hover || Busy > 0) return;
    if (Valid(Hover)) {
        const int32_t h = Hover;
        const TMivoPrevMenuData& d = List.Items[size_t(h)];
        const bool en = EnabledFlags[size_t(h)];
        std::string effect;
        // A leave picture plays once; the fallbacks loop. A selected button with no SelectedLeave
        // falls back to Selected, then to Normal, or to DisabledLeave when it is disabled and has
        // one.
        if (GetItemSelected(h)) {
            if (!d.SelectedLeave.empty())
                Show(h, d.SelectedLeave, false);
            else if (!d.Selected.empty())
                Show(h, d.Selected, true);
            else if (en || d.DisabledLeave.empty())
                Show(h, d.Normal, true);
            else
                Show(h, d.DisabledLeave, false);
            // A selected button without its own leave effect uses the plain leave effect.
            effect = d.SelectedLeaveEffect.empty() ? d.LeaveEffect : d.SelectedLeaveEffect;
        } else if (en) {
            if (!d.Leave.empty())
                Show(h, d.Leave, false);
            else
                Show(h, d.Normal, true);
            effect = d.LeaveEffect;
        } else {
            if (!d.DisabledLeave.empty())
                Show(h, d.DisabledLeave, false);
            else
                Show(h, d.Disabled, true);
            effect = d.DisabledLeaveEffect;
        }
        ShowEffect(h, effect, false, 0);
        // Map-out for the button left is queued before map-in for the new one.
        if (!OnMapOut.empty()) QueueEvent(PR_ONMAPOUT, OnMapOut, Params(h));
    }
    Hover = a;
    // A hover of -1, or any index outside the list, ends here with no button hovered.
    if (!Valid(a)) return;
    const TMivoPrevMenuData& d = List.Items[size_t(a)];
    const bool en = EnabledFlags[size_t(a)];
    std::string effect;
    if (GetItemSelected(a)) {
        Show(a,
             !d.SelectedHover.empty()        ? d.SelectedHover
             : !d.Selected.empty()           ? d.Selected
             : en || d.DisabledHover.empty() ? d.Normal
                                             : d.DisabledHover,
             true);
        effect = d.SelectedHoverEffect.empty() ? d.HoverEffect : d.SelectedHoverEffect;
    } else if (en) {
        Show(a, d.Hover.empty() ? d.Normal : d.Hover, true);
        effect = d.HoverEffect;
    } else {
        Show(a, d.DisabledHover.empty() ? d.Disabled : d.DisabledHover, true);
        effect = d.DisabledHoverEffect;
    }
    // Hover effects loop until the pointer leaves.
    ShowEffect(a, effect, true, 1);
    if (!OnMapIn.empty()) QueueEvent(PR_ONMAPIN, OnMapIn, Params(a));
}

// With AutoScrap, the menu goes instead of reporting the end of play.
void TMivoPrevMenu::Finish() {
    if (AutoScrap) {
        ScheduleDestroy();
        return;
    }
    // The end of play names the hovered button, which is the clicked one, since SetHover is frozen
    // while Busy.
    if (!OnPlayEnd.empty() && Valid(Hover)) QueueEvent(PR_ONPLAYEND, OnPlayEnd, Params(Hover));
}

void TMivoPrevMenu::Click() {
    const int32_t h = Hover;
    if (!Valid(h)) return;
    const TMivoPrevMenuData& d = List.Items[size_t(h)];
    const int32_t g = d.Group;
    TMivoPrevImages* p = List.Images[size_t(h)];
    std::string effect;
    // Grouped buttons toggle their selection; ungrouped ones only play their click picture.
    if (g != 0) {
        if (SelectedFlags[size_t(h)]) {
            // A positive group keeps its choice; a negative one lets it go.
            if (g > 0) return;
            SelectedFlags[size_t(h)] = 0;
        } else {
            // The others of the group let go: those chosen before and the
            // first shown one that counted as chosen by default.
            std::vector<uint8_t> was(List.Items.size(), 0);
            for (size_t j = 0; j < List.Items.size(); ++j)
                was[j] =
                    List.Items[j].Group == g && (SelectedFlags[j] || GetItemSelected(int32_t(j)));
            // The was array is filled before this flag is set, because setting it changes which
            // button counts as selected by default. Example: group 1 holds buttons 0 and 1, none
            // flagged, and the click is on 1. Then was is {1, 0}, 1 is flagged, and 0 is unflagged
            // and shows Normal.
            SelectedFlags[size_t(h)] = 1;
            for (size_t j = 0; j < List.Items.size(); ++j) {
                if (int32_t(j) == h || !was[j]) continue;
                SelectedFlags[j] = 0;
                const TMivoPrevMenuData& o = List.Items[j];
                List.Images[j]->SetSource(EnabledFlags[j] || o.Disabled.empty() ? o.Normal
                                                                                : o.Disabled);
            }
        }
        const bool sel = GetItemSelected(h);
        // Clearing the source first means the next call always sees a changed name, so the
        // transform is reset.
        p->SetSource("");
        p->SetSource(sel && !d.Selected.empty()                      ? d.Selected
                     : EnabledFlags[size_t(h)] || d.Disabled.empty() ? d.Normal
                                                                     : d.Disabled);
        // The picture plays once, so its end reaches AnimationEnded and counts Busy down.
        p->SetRepeat(false);
        ++Busy;
        effect = sel ? d.SelectedClickEffect : d.DeselectedClickEffect;
    } else {
        if (!d.Click.empty()) {
            p->SetSource("");
            p->SetSource(d.Click);
            p->SetRepeat(false);
            ++Busy;
        }
        effect = d.ClickEffect;
    }
    if (!effect.empty()) {
        ShowEffect(h, effect, false, 2);
        // Each one-shot picture adds one to Busy, and Finish waits for all of them.
        ++Busy;
    } else {
        DropEffect(h);
    }
    // The host hears of every click before the script event is queued.
    if (Owner) Owner->Host().SelectionMade(d.Name, d.Index);
    // OnSelect is not queued while EventWaits reports one already pending.
    if (!OnSelect.empty() && !EventWaits(PR_ONSELECT)) QueueEvent(PR_ONSELECT, OnSelect, Params(h));
    // With nothing to play, the click finishes at once.
    if (Busy == 0) Finish();
}

// The child may be an effect, a button's own picture, or neither.
void TMivoPrevMenu::AnimationEnded(TMivoPrevImages* child) {
    int32_t button = -1;
    for (size_t i = 0; i < List.Effects.size(); ++i)
        if (List.Effects[i] == child) {
            // An ended effect is destroyed and its slot cleared.
            child->ScheduleDestroy();
            List.Effects[i] = nullptr;
            button = int32_t(i);
        }
    // A button's own one-shot picture ends by letting the button rest.
    if (button < 0) {
        for (size_t i = 0; i < List.Images.size(); ++i)
            if (List.Images[i] == child) button = int32_t(i);
        if (button < 0) return;
        ShowResting(button);
    }
    // Only ends on the hovered button count. Example: a click with both a Click picture and a
    // ClickEffect makes Busy 2; the first end makes it 1, and the second makes it 0 and finishes.
    if (Busy > 0 && button == Hover && --Busy == 0) {
        Finish();
        TMivoBase* b = GetBase();
        // Hover was frozen during the click, so if the pointer left the menu meanwhile, the hover
        // is cleared now.
        if (b && b->HitTest(b->MouseX, b->MouseY, kHitAny) != this) SetHover(-1);
    }
}

// ---- input --------------------------------------------------------------------------------------

int32_t TMivoPrevMenu::ButtonAt(int32_t x, int32_t y) const {
    // Earlier buttons win where pictures overlap, whereas HitTest checks from the last button.
    for (size_t i = 0; i < List.Images.size(); ++i)
        if (List.Images[i]->HitTest(x, y, kHitAny)) return int32_t(i);
    return -1;
}

// A hit on any button returns the menu itself, so buttons never take the mouse themselves; other
// children are tried after the buttons.
TMivoControl* TMivoPrevMenu::HitTest(int32_t x, int32_t y, uint32_t mask) {
    if (!Visible) return nullptr;
    const TRect r = GetScreenRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
    // When IgnoreMouse is below 8, buttons are tested only if the mask has the bit at that
    // position set.
    if (IgnoreMouse < 8 && ((mask >> IgnoreMouse) & 1))
        for (auto it = List.Images.rbegin(); it != List.Images.rend(); ++it)
            if ((*it)->HitTest(x, y, mask)) return this;
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        // Buttons were handled above, so they are skipped among the children.
        if (std::find(List.Images.begin(), List.Images.end(), *it) != List.Images.end()) continue;
        if (TMivoControl* hit = (*it)->HitTest(x, y, mask)) return hit;
    }
    return nullptr;
}

void TMivoPrevMenu::MouseMove() {
    if (TMivoBase* b = GetBase()) SetHover(ButtonAt(b->MouseX, b->MouseY));
    TMivoControl::MouseMove();
}

void TMivoPrevMenu::MouseLeave() {
    SetHover(-1);
    TMivoControl::MouseLeave();
}

void TMivoPrevMenu::LButtonDown() {
    if (Busy > 0 && !AutoScrap)
        if (TMivoBase* b = GetBase()) {
            // A click during a click's pictures cuts them short.
            const int32_t at = ButtonAt(b->MouseX, b->MouseY);
            if (Valid(at) && EnabledFlags[size_t(at)]) {
                // Busy is zeroed so that the late ends of the cut pictures no longer count down or
                // finish a second time.
                Busy = 0;
                Finish();
                SetHover(at);
            }
        }
    // The button under the pointer now: a tap whose motion comes in the
    // same frame as the press (a touchpad, a tablet, xdotool) presses the
    // button it lands on, not the one the pointer left.
    if (TMivoBase* b = GetBase()) SetHover(ButtonAt(b->MouseX, b->MouseY));
    // Pressed records the button under the press; LButtonUp clicks only if the release is on the
    // same button.
    Pressed = Hover;
    TMivoControl::LButtonDown();
}

void TMivoPrevMenu::LButtonUp() {
    // Busy <= 0 keeps a click from starting while the last click's pictures play.
    if (Pressed >= 0 && Pressed == Hover && !GetEventsSuppressed() && Valid(Hover) &&
        EnabledFlags[size_t(Hover)] && Busy <= 0)
        Click();
    TMivoControl::LButtonUp();
}

void TMivoPrevMenu::RButtonDown() {
    // With RClickScrap, a right press schedules the menu's destruction before the base handling.
    if (RClickScrap) ScheduleDestroy();
    TMivoControl::RButtonDown();
}

bool TMivoPrevMenu::RightClickClose() {
    // The close is refused while events are held back, or while IgnoreMouse is anything but
    // IM_NONE or IM_LCLICK. Otherwise the host hears of an empty choice with index -1, and the
    // menu goes.
    if (GetEventsSuppressed() || (IgnoreMouse != IM_NONE && IgnoreMouse != IM_LCLICK)) return false;
    if (Owner) Owner->Host().SelectionMade("", -1);
    ScheduleDestroy();
    return true;
}

void TMivoPrevMenu::KeyRepeat() {
    if (!Owner) return;
    std::vector<int32_t> shown;
    // Keys move only among buttons whose pictures are visible, in index order.
    for (size_t i = 0; i < List.Images.size(); ++i)
        if (List.Images[i]->GetVisible()) shown.push_back(int32_t(i));
    if (shown.empty()) return;
    // The keys are iterated over a copy, so changes to the owner's list during the loop do not
    // disturb it.
    for (int32_t key : std::vector<int32_t>(Owner->KeysRepeat)) {
        auto at = std::find(shown.begin(), shown.end(), Hover);
        const int64_t j = at == shown.end() ? -1 : at - shown.begin();
        // One pair of keys moves back and wraps; from no hovered shown button, it goes to the
        // last. The other pair moves forward and wraps; from no hover, it goes to the first.
        // Example: with shown buttons {0, 2, 5} and hover 0, back goes to 5; from 5, forward goes
        // to 0.
        if (key == 37 || key == 38)
            SetHover(j > 0 ? shown[size_t(j - 1)] : shown.back());
        else if (key == 39 || key == 40)
            SetHover(j < 0 ? shown.front() : shown[size_t(j + 1) % shown.size()]);
        else if (Valid(Hover) && EnabledFlags[size_t(Hover)] && (key == 13 || key == 32) &&
                 !GetEventsSuppressed())
            Click();
    }
    TMivoControl::KeyRepeat();
}

std::string TMivoPrevMenu::GetHoverCursor() const {
    // This is the hovered button's cursor as set in Build, or else the menu's own cursor.
    return Valid(Hover) ? List.Images[size_t(Hover)]->Cursor : Cursor;
}

bool TMivoPrevMenu::Animating() const {
    // Busy keeps the menu animating until a click's pictures end.
    return TMivoControl::Animating() || Busy > 0;
}

// ---- record -------------------------------------------------------------------------------------

void TMivoPrevMenu::SaveOwnFields(TStream& s) const {
    // LoadOwnFields reads back in this order. The flag arrays go last, each led by its count.
    WriteStr(s, Source);
    WriteBool(s, AutoScrap);
    WriteBool(s, RClickScrap);
    WriteBool(s, Paused);
    for (const std::string* e : {&OnMapIn, &OnMapOut, &OnIdle, &OnSelect, &OnPlayEnd})
        WriteStr(s, *e);
    for (const std::vector<uint8_t>* a : {&EnabledFlags, &VisibleFlags, &SelectedFlags}) {
        WriteInt32(s, int32_t(a->size()));
        for (uint8_t b : *a) WriteByte(s, b);
    }
}

void TMivoPrevMenu::LoadOwnFields(TStream& s, int32_t version) {
    const std::string source = ReadStr(s);
    // Source is cleared first, so SetSource does not skip an unchanged name and the buttons are
    // rebuilt.
    Source.clear();
    try {
        SetSource(source);
    } catch (const Error&) {
        // Said once; the saved game goes on with a menu of no buttons.
    }
    AutoScrap = ReadBool(s);
    RClickScrap = ReadBool(s);
    Paused = ReadBool(s);
    for (std::string* e : {&OnMapIn, &OnMapOut, &OnIdle, &OnSelect, &OnPlayEnd}) *e = ReadStr(s);
    auto read_flags = [&](void (TMivoPrevMenu::*set)(int32_t, bool)) {
        const int32_t n = ReadInt32(s);
        // The count is checked against the bytes left, so a damaged record cannot ask for more
        // flags than the stream holds.
        if (n < 0 || n > s.Size() - s.Position())
            throw FormatError("saved preview menu " + Name + ": bad flag count");
        for (int32_t i = 0; i < n; ++i) {
            const bool b = ReadBool(s);
            // Flags beyond the rebuilt buttons are read and dropped, which keeps the stream in
            // place when the file now has fewer buttons.
            if (i < GetCount()) (this->*set)(i, b);
        }
    };
    // Records of lower versions hold fewer arrays, so each array is read only above its version,
    // in save order. The setters are used, so the pictures follow the flags.
    if (version > 126) read_flags(&TMivoPrevMenu::SetItemEnabled);
    if (version > 131) read_flags(&TMivoPrevMenu::SetItemVisible);
    if (version > 135) read_flags(&TMivoPrevMenu::SetItemSelected);
}

}  // namespace mivo
