#include "components/choices/menu.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

// The steps of opening and closing (Phase).
enum MenuPhase : int32_t {
    kStill = 0,         // open, or closed at once
    kCloseAsked = 10,   // a right click or Escape: roll up at the next update
    kOpenStart = 100,   // opening: lay out, from height 0
    kOpenClock = 101,   // the roll's clock starts
    kOpening = 102,     // growing
    kCloseStart = 200,  // closing: the roll's clock starts
    kClosing = 201,     // shrinking
    kChosen = 300,      // a selection closes the menu at once
    kChosenWait = 301,
    kGoing = 302,  // gone once the closing handlers have run
};

}  // namespace

TMivoMenu::TMivoMenu(TMivoBaseList* owner) : TMivoCustomListBox(owner) {
    if (owner) owner->AddRightClickControl(this);
}

TMivoMenu::~TMivoMenu() = default;

void TMivoMenu::SetHoverColor(int32_t v) {
    if (v == HoverColor) return;
    HoverColor = v;
    Invalidate();
}

int32_t TMivoMenu::GetOrigHeight() const {
    const bool rolling =
        (Phase >= kOpenStart && Phase <= kOpening) || Phase == kCloseStart || Phase == kClosing;
    return rolling ? FullHeight : Height;
}

bool TMivoMenu::GetEventsSuppressed() const {
    return TMivoCustomListBox::GetEventsSuppressed() || Closing;
}

void TMivoMenu::QueueOwnEvent(uint8_t kind, const std::string& page_ref) {
    if (page_ref.empty() || !Owner || TMivoCustomListBox::GetEventsSuppressed()) return;
    TTimerData e;
    e.PageRef = page_ref;
    e.Sender = this;
    e.Kind = kind;
    Owner->EventQueue.Add(std::move(e));
}

void TMivoMenu::TakeFocus() {
    if (Owner && Visible && !Paused && HandleKey) Owner->SetFocus(this);
}

void TMivoMenu::GiveUpFocus() {
    if (!Owner || Owner->Focus() != this) return;
    Owner->SetFocus(nullptr);
    Owner->RequestFocusSearch();
}

int32_t TMivoMenu::Elapsed() const {
    const int64_t now = Owner ? Owner->Host().GameClock() : PhaseStart;
    return int32_t(std::clamp<int64_t>(now - PhaseStart, 0, INT32_MAX));
}

// ---- opening and closing -------------------------------------------------------------------

void TMivoMenu::SetPlayState(int32_t s) {
    if (s < LP_PLAY || s > LP_STOPFADE) return;
    const bool open = s == LP_PLAY || s == LP_PLAYFADE;
    if (open == (State == LP_PLAY || State == LP_PLAYFADE)) return;
    State = static_cast<uint8_t>(s);
    switch (s) {
        case LP_PLAY:
            Closing = false;
            Layout();
            Phase = kStill;
            TakeFocus();
            QueueOwnEvent(PR_ONOPENING, OnOpening);
            QueueOwnEvent(PR_ONOPENED, OnOpened);
            break;
        case LP_PLAYFADE:
            Closing = false;
            Phase = kOpenStart;
            TakeFocus();
            break;
        case LP_STOP:
            // Closed at once the menu stays, hidden by its zero height.
            TMivoControl::SetHeight(0);
            Phase = kStill;
            GiveUpFocus();
            QueueOwnEvent(PR_ONCLOSING, OnClosing);
            QueueOwnEvent(PR_ONCLOSED, OnClosed);
            break;
        default:
            Phase = kCloseStart;
            GiveUpFocus();
            break;
    }
}

void TMivoMenu::ApplyLayout(int32_t width, int32_t height) {
    // A menu closed at once keeps its zero height whatever its items become.
    if (State == LP_STOP) {
        FullHeight = height;
        SetBounds(Left, Top, width, 0);
        return;
    }
    TMivoCustomListBox::ApplyLayout(width, height);
}

bool TMivoMenu::Update() {
    if (TMivoControl::Update()) return true;
    StepBorderFrames();
    switch (Phase) {
        case kStill:
            LayoutIfNeeded();
            break;
        case kCloseAsked:
            LayoutIfNeeded();
            SetPlayState(LP_STOPFADE);
            break;
        case kOpenStart:
            Layout();
            QueueOwnEvent(PR_ONOPENING, OnOpening);
            FullHeight = Height;
            TMivoControl::SetHeight(0);
            Phase = kOpenClock;
            break;
        case kOpenClock:
            PhaseStart = Owner ? Owner->Host().GameClock() : 0;
            Phase = kOpening;
            break;
        case kOpening: {
            const int32_t e = Elapsed();
            if (e < Delay) {
                TMivoControl::SetHeight(int32_t(int64_t(e) * FullHeight / Delay));
            } else {
                TMivoControl::SetHeight(FullHeight);
                Phase = kStill;
                QueueOwnEvent(PR_ONOPENED, OnOpened);
            }
            break;
        }
        case kCloseStart:
            Closing = true;
            // The roll starts from the height shown now (a menu opened at
            // once, or grown since, has no other).
            FullHeight = Height;
            PhaseStart = Owner ? Owner->Host().GameClock() : 0;
            Phase = kClosing;
            QueueOwnEvent(PR_ONCLOSING, OnClosing);
            break;
        case kClosing: {
            Closing = true;
            const int32_t e = Elapsed();
            if (e < Delay) {
                TMivoControl::SetHeight(FullHeight - int32_t(int64_t(e) * FullHeight / Delay));
            } else {
                TMivoControl::SetHeight(0);
                QueueOwnEvent(PR_ONCLOSED, OnClosed);
                Phase = kGoing;
            }
            break;
        }
        case kChosen:
            Closing = true;
            QueueOwnEvent(PR_ONCLOSING, OnClosing);
            QueueOwnEvent(PR_ONCLOSED, OnClosed);
            Phase = kChosenWait;
            break;
        case kChosenWait:
            Phase = kGoing;
            break;
        case kGoing:
            return !Owner || (!Owner->EventQueue.HasAny(this, PR_ONCLOSING) &&
                              !Owner->EventQueue.HasAny(this, PR_ONCLOSED));
        default:
            break;
    }
    return false;
}

bool TMivoMenu::Animating() const {
    return TMivoCustomListBox::Animating() || Phase != kStill;
}

void TMivoMenu::Select() {
    TMivoCustomListBox::Select();
    if (!AutoScrap) return;
    Closing = true;
    Phase = kChosen;
}

// ---- input ---------------------------------------------------------------------------------

void TMivoMenu::LButtonDown() {
    if (!IsClosed()) return TMivoCustomListBox::LButtonDown();
    // A closing menu takes the press and does nothing with it.
    if (TMivoBase* b = GetBase()) b->LeftPress = false;
}

void TMivoMenu::RButtonDown() {
    TMivoBase* b = GetBase();
    if (!RClickScrap || Closing || !b) return TMivoCustomListBox::RButtonDown();
    ReportSelection(std::string(), -1);
    SetPlayState(LP_STOPFADE);
    b->RightPress = false;
}

void TMivoMenu::WheelTurned(bool down) {
    if (!IsClosed()) TMivoCustomListBox::WheelTurned(down);
}

void TMivoMenu::KeyDown() {
    if (!IsClosed()) TMivoCustomListBox::KeyDown();
}

void TMivoMenu::KeyUp() {
    if (!IsClosed()) TMivoCustomListBox::KeyUp();
}

void TMivoMenu::KeyRepeat() {
    if (IsClosed()) return;
    if (Owner && !Paused) {
        if ((Owner->WasKeyTyped(13) || Owner->WasKeyTyped(32)) && Hover >= 0) {
            Select();
            if (Closing) return;
        } else if (RClickScrap && Owner->WasKeyTyped(27)) {
            Phase = kCloseAsked;
            return;
        }
    }
    TMivoCustomListBox::KeyRepeat();
}

bool TMivoMenu::RightClickClose() {
    // Only an open menu closes; a closed one lets the click through.
    if (IsClosed() || GetEventsSuppressed() || (IgnoreMouse != IM_NONE && IgnoreMouse != IM_LCLICK))
        return false;
    Closing = true;
    Phase = kCloseAsked;
    return true;
}

TMivoControl* TMivoMenu::FindFocusTarget() {
    if (!IsClosed()) return TMivoCustomListBox::FindFocusTarget();
    // A closed menu takes no keys; its children still may.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        if (!(*it)->GetVisible()) continue;
        if (TMivoControl* t = (*it)->FindFocusTarget()) return t;
    }
    return nullptr;
}

// ---- record --------------------------------------------------------------------------------

void TMivoMenu::SaveOwnFields(TStream& s) const {
    TMivoCustomListBox::SaveOwnFields(s);
    WriteInt32(s, Delay);
    WriteInt32(s, HoverColor);
    WriteBool(s, AutoScrap);
    WriteBool(s, RClickScrap);
    WriteByte(s, State);
    for (const std::string* v : {&OnOpening, &OnOpened, &OnClosing, &OnClosed}) WriteStr(s, *v);
}

void TMivoMenu::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomListBox::LoadOwnFields(s, version);
    Delay = ReadInt32(s);
    HoverColor = ReadInt32(s);
    AutoScrap = ReadBool(s);
    RClickScrap = ReadBool(s);
    State = ReadByte(s);
    if (State > LP_STOPFADE) State = LP_STOP;
    for (std::string* v : {&OnOpening, &OnOpened, &OnClosing, &OnClosed}) *v = ReadStr(s);
    const int32_t saved_height = Height;
    Layout();
    const int32_t laid_out = State == LP_STOP ? FullHeight : Height;
    FullHeight = Height;
    PhaseStart = Owner ? Owner->Host().GameClock() : 0;
    if (Phase != kStill && Phase != kCloseAsked) {
        // Saved while rolling or on its way out: the menu keeps the height it
        // was shown at, so a load neither shows a closing menu whole again
        // nor changes what the next save writes. Opening rolls to the laid-out
        // height; closing rolls down from the height it has.
        const bool opening = Phase >= kOpenStart && Phase <= kOpening;
        TMivoControl::SetHeight(std::max(saved_height, 0));
        FullHeight = opening ? laid_out : Height;
    }
}

}  // namespace mivo
