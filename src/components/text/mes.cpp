/*
 * Shows scenario text page by page and reveals each page over time. SetText lays plain text out
 * through Engine into Pages, Rebuild builds the pages from MessageData through the world host, and
 * SetIndex moves between pages. Each frame, Update waits out StartWait and any queued start
 * handler, starts a pending page, steps its reveal by the last frame's time, and queues playing
 * and end events. Before pages change, CommitHistory hands the pending history entry to the host;
 * RegisterPage begins a new entry, and a pending read mark, for the page being entered.
 */
#include "components/text/mes.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/text/histories.hpp"
#include "components/text/read_list.hpp"
#include "core/error.hpp"
#include "core/text_lines.hpp"

namespace mivo {

// The word host exists only with an owner, so an ownerless box gives the engine a null host; the
// engine's event marks are forwarded to Notify.
TMivoMes::TMivoMes(TMivoBaseList* owner) : TMivoControl(owner) {
    if (owner) Words = std::make_unique<TWorldWordHost>(owner->Host());
    Engine.SetHost(Words.get());
    Engine.Antialias = 3;
    Engine.OnEvent = [this](const std::string& value) { Notify(value); };
}

TMivoMes::~TMivoMes() {
    FreePages();
}

// Pages are also freed here, so they are gone before destruction.
void TMivoMes::Destroying() {
    FreePages();
}

TWorldHost* TMivoMes::WorldHost() const {
    return Owner ? &Owner->Host() : nullptr;
}

TWdPage* TMivoMes::CurrentPage() const {
    // Index is −1 after Rebuild, which leaves no current page until SetIndex picks one.
    return Index >= 0 && size_t(Index) < Pages.size() ? Pages[size_t(Index)].get() : nullptr;
}

void TMivoMes::FreePages() {
    Pages.clear();
}

// ---- text ----------------------------------------------------------------------------------

void TMivoMes::SetText(const std::string& text) {
    // Invalidated before the pages are dropped, so the old page's area is redrawn.
    Invalidate();
    MessageData.ClearChunks();
    MessageData.ClearEntries();
    Text = text;
    // The pending entry of the page being replaced is committed before the new text takes its
    // place.
    CommitHistory();
    AppendOffset = 0;
    FreePages();
    Index = 0;
    ScrollY = 0;
    Engine.SetText(text);
    // The whole text (0 to −1) is prepared and laid out into Pages.
    Engine.Prepare(0, -1, false);
    Engine.Layout(0, -1, Pages);
    if (Pages.empty()) return;
    // Page 0 starts afresh at the next Update; FirePageStart may hold that start back for a frame.
    StartPending = RestartPage = true;
    FirePageStart();
}

void TMivoMes::SetTextProperty(const std::string& text) {
    // Text set as a property turns off history, so SetIndex never registers these pages.
    HistoryMode = 0;
    SetText(text);
}

std::string TMivoMes::GetText() const {
    const TWdPage* p = CurrentPage();
    return p ? p->PlainText() : std::string();
}

void TMivoMes::Rebuild(bool fire_start, bool history_vars) {
    Invalidate();
    Text.clear();
    CommitHistory();
    FreePages();
    // Because −1 never equals a valid index, a later SetIndex(0) is not skipped by its same-page
    // check.
    Index = -1;
    if (TWorldHost* host = WorldHost())
        MessageData.BuildPages(*host, Engine, Pages, history_vars, AppendMode != 0, AppendOffset);
    if (Pages.empty()) return;
    if (fire_start) FirePageStart();
    StartPending = RestartPage = true;
}

void TMivoMes::SetIndex(int32_t i) {
    // An out-of-range index or the current page is ignored, so no history is committed or
    // registered.
    if (i < 0 || size_t(i) >= Pages.size() || i == Index) return;
    if (CurrentPage()) CommitHistory();
    Index = i;
    ScrollY = 0;
    TWdPage& page = *Pages[size_t(i)];
    page.SetScroll(0);
    FirePageStart();
    // Registers only in history mode 1 with a key, after the start event is queued and before the
    // page starts.
    if (HistoryMode == 1 && !HistoryKey.empty()) RegisterPage();
    page.Start(true);
    StartPending = RestartPage = true;
    Invalidate();
}

bool TMivoMes::GetPlaying() const {
    const TWdPage* p = CurrentPage();
    // The box is still playing while a later page exists or the current page has not finished.
    return p && (size_t(Index) + 1 < Pages.size() || !p->Finished());
}

int32_t TMivoMes::PlayState() const {
    const TWdPage* p = CurrentPage();
    // Returns 2 when there is no page or the page has finished, and 0 while it is still revealing.
    return !p || p->Finished() ? 2 : 0;
}

void TMivoMes::FirePageStart() {
    if (OnPlayStart.empty()) return;
    TWorldHost* host = WorldHost();
    TMivoReadList* marks = host ? host->ReadMarks() : nullptr;
    // Reports the page as already read only in history mode 1 with a key and a read list.
    const bool read = HistoryMode == 1 && !HistoryKey.empty() && marks &&
                      marks->IsRead(HistoryKey, HistoryLine, Index);
    QueueEvent(PR_ONPLAYSTART, OnPlayStart, {read ? "1" : "0"});
    // Makes Update skip one frame, so the page does not begin before its queued handler has had a
    // chance to run.
    StartWait = 1;
}

void TMivoMes::RegisterPage() {
    TWdPage* p = CurrentPage();
    TWorldHost* host = WorldHost();
    if (!p || !host) return;
    if (TMivoHistoryFormatManager* h = host->Histories())
        h->BeginEntry(Name, {Width, Height}, HistoryKey, Engine.CollectValues(*p), Index,
                      p->last_pos, p->first_pos, HistoryLine);
    if (TMivoReadList* marks = host->ReadMarks())
        marks->SetPending(Name, HistoryKey, Index, HistoryLine);
}

void TMivoMes::CommitHistory() {
    TWorldHost* host = WorldHost();
    if (!host) return;
    if (TMivoHistoryFormatManager* h = host->Histories()) h->CommitEntry(*host, Name);
}

void TMivoMes::Notify(const std::string& value) {
    if (OnNotify.empty()) return;
    // Each line of the value becomes a separate parameter of the handler.
    QueueEvent(PR_ONNOTIFY, OnNotify, SplitLines(value));
}

// ---- properties ----------------------------------------------------------------------------

void TMivoMes::Restyle(int32_t& field, int32_t v) {
    if (field == v) return;
    field = v;
    // The page is drawn again as it stands.
    StartPending = true;
    Invalidate();
}

void TMivoMes::BoundsChanged() {
    // The engine lays out to the control's current size.
    Engine.BoxWidth = Width;
    Engine.BoxHeight = Height;
    TMivoControl::BoundsChanged();
}

void TMivoMes::SetFontName(const std::string& v) {
    // Ignored when the engine does not allow font changes.
    if (!Engine.FontChangeable || Engine.FontName == v) return;
    Engine.FontName = v;
    StartPending = true;
    Invalidate();
}

void TMivoMes::SetFontHeight(int32_t v) {
    Restyle(Engine.FontSize, v);
}

void TMivoMes::SetLineSpace(int32_t v) {
    // Unlike Restyle, this only redraws and does not set StartPending.
    Engine.LineSpace = v;
    Invalidate();
}

void TMivoMes::SetAntiAlias(bool v) {
    Restyle(Engine.Antialias, v ? 3 : 0);
}

void TMivoMes::SetAlpha(int32_t v) {
    Engine.GlobalAlpha = v;
    Invalidate();
}

void TMivoMes::SetTextDelay(int32_t v) {
    TextDelay = v;
    // Kept on the box and also passed to the engine as its reveal speed.
    Engine.TextSpeed = v;
}

void TMivoMes::GetCaretPos(int32_t& x, int32_t& y) const {
    x = Engine.CaretX;
    y = Engine.CaretY;
}

void TMivoMes::SetScrollY(int32_t v) {
    ScrollY = v;
    if (TWdPage* p = CurrentPage()) p->SetScroll(v);
    Invalidate();
}

void TMivoMes::UpdatePaused() {
    // The engine pauses while either flag is set.
    Engine.Paused = Paused || TextPaused;
}

void TMivoMes::SetPaused(bool v) {
    Paused = v;
    UpdatePaused();
}

void TMivoMes::SetTextPaused(bool v) {
    TextPaused = v;
    UpdatePaused();
}

void TMivoMes::SetOnNotify(const std::string& v) {
    OnNotify = v;
    // The engine reports event marks only while somebody listens.
    Engine.EventFlag = !v.empty();
}

// ---- the frame -----------------------------------------------------------------------------

bool TMivoMes::Update() {
    // One frame is spent per count while StartWait is above zero.
    if (StartWait >= 1) {
        --StartWait;
        return false;
    }
    // The page begins once the handler of its start has finished.
    if (Owner)
        for (const TTimerData& e : Owner->EventQueue.Items())
            if (e.Sender == this && e.Kind == PR_ONPLAYSTART) return false;
    TWdPage* page = CurrentPage();
    if (StartPending) {
        // RestartPage is set by new text or a page change; a restyle starts the page again as it
        // stands.
        if (page) page->Start(RestartPage);
        StartPending = RestartPage = false;
    }
    if (page) {
        // Advances by the owner's last frame time, or 16 without an owner.
        const TWordStep step = page->Step(Owner ? Owner->Host().LastFrame() : 16);
        if (!step.text.empty()) QueueEvent(PR_ONPLAYING, OnPlaying, {step.text});
        if (step.finished) {
            // Read marks are committed when the page finishes, before its end event.
            if (TWorldHost* host = WorldHost())
                if (TMivoReadList* marks = host->ReadMarks()) marks->Commit(Name);
            QueueEvent(PR_ONPLAYEND, OnPlayEnd);
        }
    }
    Hover();
    return TMivoControl::Update();
}

bool TMivoMes::Animating() const {
    if (TMivoControl::Animating()) return true;
    const TWdPage* p = CurrentPage();
    // A box in the cabinet never counts as animating for its page.
    return !IsInCabinet() && p &&
           (StartPending || StartWait > 0 || p->Revealing() || !p->Finished());
}

void TMivoMes::Hover() {
    TWdPage* p = CurrentPage();
    TMivoBase* base = GetBase();
    if (!p || !base) return;
    if (Visible && base->Hovered == this) {
        // Hover is cleared while the box is paused or the page is revealing, so links do not
        // highlight mid-reveal.
        if (Paused || TextPaused || p->Revealing())
            p->SetHover(-1, -1);
        else
            p->SetHover(base->MouseX - GetScreenLeft(), base->MouseY - GetScreenTop());
    }
    // What the page redrew goes to the base's list.
    const TRect box = GetScreenRect();
    for (const TRect& r : Engine.TakeChanged()) {
        // Engine rects are relative to the box: a rect at 5,5 in a box at 100,40 becomes 105,45 on
        // screen, clipped to the box.
        const TRect on =
            Intersect(MakeRect(r.left + box.left, r.top + box.top, r.Width(), r.Height()), box);
        if (Visible && !on.IsEmpty()) base->AddDirtyRect(on);
    }
}

void TMivoMes::MouseMove() {
    Hover();
    TMivoControl::MouseMove();
}

void TMivoMes::MouseLeave() {
    if (TWdPage* p = CurrentPage()) {
        p->SetHover(-1, -1);
        Hover();
    }
    TMivoControl::MouseLeave();
}

void TMivoMes::LButtonDown() {
    TMivoBase* base = GetBase();
    TWdPage* p = CurrentPage();
    std::string target, text;
    // A click takes a link only when there is a handler, a link lies under the pointer, and no
    // link event is already waiting; clearing LeftPress keeps the base from handling the press
    // further.
    if (base && p && !OnLink.empty() &&
        p->LinkAt(base->MouseX - GetScreenLeft(), base->MouseY - GetScreenTop(), &target, &text) &&
        !EventWaits(PR_ONLINK)) {
        std::vector<std::string> params{target};
        for (std::string& l : SplitLines(text)) params.push_back(std::move(l));
        QueueEvent(PR_ONLINK, OnLink, std::move(params));
        base->LeftPress = false;
        return;
    }
    TMivoControl::LButtonDown();
}

TMivoControl* TMivoMes::HitTest(int32_t x, int32_t y, uint32_t mask) {
    if (!Visible) return nullptr;
    const TRect r = GetScreenRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (TMivoControl* hit = (*it)->HitTest(x, y, mask)) return hit;
    // IgnoreMouse picks a bit of mask; a value of 8 or more makes the box itself never hit.
    if (IgnoreMouse >= 8 || !((mask >> IgnoreMouse) & 1)) return nullptr;
    if (!CaptureLink) return this;
    // Only link text takes the pointer; elsewhere it falls through.
    const TWdPage* p = CurrentPage();
    std::string text;
    // Only non-empty link text holds the pointer.
    return p && p->LinkAt(x - r.left, y - r.top, nullptr, &text) && !text.empty() ? this : nullptr;
}

void TMivoMes::DrawSelf(TCustomDIBX& surface) {
    TWdPage* p = CurrentPage();
    if (!Visible || !p || !GetBase()) return;
    const TRect area = Intersect(GetScreenRect(), surface.DrawingArea());
    if (area.IsEmpty()) return;
    // Paints only the part that lies within the surface's drawing area, with the engine's origin
    // set to the box's screen position.
    Engine.DrawX = GetScreenLeft();
    Engine.DrawY = GetScreenTop();
    p->Paint(surface, area);
}

}  // namespace mivo
