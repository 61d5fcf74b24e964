/*
 * Plays a movie through the video manager. SetPlayState borrows a TVideoItem on play and gives it
 * back on stop, while a fade-out moves it into fading_ until the TMivoMixer fade ends. Update
 * pulls new frames into either OwnPicture, drawn like any picture, or frame_, painted over the
 * screen. It reports the end through OnPlayEnd once, and returns true on AutoScrap or a finished
 * fade-out. In overlay mode, changes of place, zoom or visibility call PlaceWindow. Running
 * combines Paused and AniPaused, and RunningChanged turns its changes into pause, play or fade-in.
 */
#include "components/media/video.hpp"

#include <algorithm>
#include <cstring>

#include "components/media/sound.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "media/media_system.hpp"
#include "media/video_items.hpp"

namespace mivo {

TMivoVideo::~TMivoVideo() {
    GiveBack(Item);
    GiveBack(fading_);
}

TVideoManager* TMivoVideo::Manager() const {
    TMediaSystem* m = Owner ? Owner->Host().Media() : nullptr;
    return m ? m->Video() : nullptr;
}

bool TMivoVideo::SourceFound() const {
    TMediaSystem* m = Owner ? Owner->Host().Media() : nullptr;
    return m && !Source.empty() && m->SourceExists(Source);
}

int32_t TMivoVideo::ItemVolume() const {
    return TMivoSound::ItemVolume(Volume, false);
}

// Takes the pointer by reference so the caller's field is cleared even when no manager is
// reachable; a null item is left alone.
void TMivoVideo::GiveBack(TVideoItem*& item) {
    if (!item) return;
    if (TVideoManager* m = Manager()) m->Remove(item);
    item = nullptr;
}

// Drops the fade before giving back the items it was built on, then the pictures, and leaves the
// owner's overlay list.
void TMivoVideo::Destroying() {
    Fade.reset();
    GiveBack(Item);
    GiveBack(fading_);
    OwnPicture.reset();
    frame_.reset();
    if (Owner) Owner->RemoveOverlay(this);
}

void TMivoVideo::FadeIn() {
    Fade = std::make_unique<TMivoMixerFadein>(Item, ItemVolume(), Delay);
}

// ---- the picture ------------------------------------------------------------------------------

void TMivoVideo::MakeSurface() {
    if (!Item) return;
    const int bits = Owner ? Owner->SurfaceBitCount() : 32;
    OwnPicture = std::make_unique<TDIBX>(std::max(1, Item->GetSourceWidth()),
                                         std::max(1, Item->GetSourceHeight()), bits);
}

void TMivoVideo::SizeFromMovie() {
    if (!Item) {
        SetBounds(Left, Top, 0, 0);
        return;
    }
    // Zoom is in 256ths: a 640-wide movie at ZoomX 384 gives Width 960; the 64-bit product keeps
    // large sizes from overflowing.
    SetBounds(Left, Top, int32_t(int64_t(Item->GetSourceWidth()) * ZoomX / 256),
              int32_t(int64_t(Item->GetSourceHeight()) * ZoomY / 256));
}

namespace {

// A movie picture onto a surface of its size.
void CopyPicture(const TVideoFrame& f, int32_t width, int32_t height, TDIBX& into) {
    // Copies only the part both frame and surface cover; a frame holding fewer than width × height
    // pixels is ignored.
    const int32_t w = std::min(width, into.GetWidth()), h = std::min(height, into.GetHeight());
    if (w <= 0 || h <= 0 || f.pixels.size() < size_t(width) * size_t(height)) return;
    if (into.GetBitCount() == 32) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(into.Bitmap().Row(y), f.pixels.data() + size_t(y) * size_t(width),
                        size_t(w) * 4);
        return;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = f.pixels[size_t(y) * size_t(width) + size_t(x)];
            // Other depths swap the lowest and third bytes of each frame pixel into a colour, then
            // convert it through the surface.
            const int32_t colour = int32_t(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            into.SetPixel(x, y, uint32_t(into.ColorToPixel(colour)));
        }
}

}  // namespace

// A new picture: into the surface, or (overlay) into the picture the world
// paints over the screen.
void TMivoVideo::TakePicture(TVideoItem& item) {
    const TVideoFrame* f = item.GetFrame();
    if (!f) return;
    const int32_t w = item.GetSourceWidth(), h = item.GetSourceHeight();
    if (Overlay) {
        // The overlay picture is remade at 32 bits whenever the movie size changes, and
        // new_picture_ lets TakeNewPicture report it.
        if (!frame_ || frame_->GetWidth() != w || frame_->GetHeight() != h)
            frame_ = std::make_unique<TDIBX>(w, h, 32);
        CopyPicture(*f, w, h, *frame_);
        new_picture_ = true;
    } else if (OwnPicture) {
        CopyPicture(*f, w, h, *OwnPicture);
        Invalidate();
    }
}

void TMivoVideo::ReleaseSurfaces() {
    Invalidate();
    OwnPicture.reset();
    TMivoCustomImage::ReleaseSurfaces();
}

void TMivoVideo::RestoreSurfaces() {
    if (Item) MakeSurface();
    TMivoCustomImage::RestoreSurfaces();
    Invalidate();
}

// ---- the overlay ------------------------------------------------------------------------------

void TMivoVideo::SyncOverlay() {
    // The owner lists this control as an overlay only while Overlay is set and an item, playing or
    // fading, exists.
    if (!Owner) return;
    if (Overlay && Shown())
        Owner->AddOverlay(this);
    else
        Owner->RemoveOverlay(this);
}

// The part of the movie that shows and where: the zoomed movie at the
// control's place, cut by the parent and the clip rectangle.
void TMivoVideo::PlaceWindow() {
    if (!Item) return;
    const int32_t w = Item->GetSourceWidth(), h = Item->GetSourceHeight();
    const TRect r = MakeRect(GetScreenLeft(), GetScreenTop(), int32_t(int64_t(w) * ZoomX / 256),
                             int32_t(int64_t(h) * ZoomY / 256));
    TRect d = Parent ? Intersect(r, Parent->GetScreenRect()) : r;
    if (TRect clip; GetClipRect(clip)) d = Intersect(d, clip);
    VideoRect src;
    if (!d.IsEmpty()) {
        // d is the screen part left after clipping; src maps its cut edges back to movie pixels
        // through the zoom. A movie 320 wide at ZoomX 512 (r 640 wide at x 0) clipped to 100…600
        // gives src.left 100×256/512 = 50 and src.right 320 − 40×256/512 = 300.
        src.left = int32_t((int64_t(d.left) - r.left) * 256 / ZoomX);
        src.top = int32_t((int64_t(d.top) - r.top) * 256 / ZoomY);
        src.right = int32_t(w - (int64_t(r.right) - d.right) * 256 / ZoomX);
        src.bottom = int32_t(h - (int64_t(r.bottom) - d.bottom) * 256 / ZoomY);
    }
    // Nothing to show, or a hidden control, hides the movie window instead of placing it.
    if (d.IsEmpty() || src.right <= src.left || src.bottom <= src.top || !IsShown()) {
        Item->SetVisible(false);
        return;
    }
    const int32_t scale = Owner ? Owner->ScreenScale : 100;
    auto scaled = [&](int32_t v) { return int32_t(int64_t(v) * scale / 100); };
    Item->SetRect(src, VideoRect{scaled(d.left), scaled(d.top), scaled(d.right), scaled(d.bottom)});
    Item->SetVisible(true);
}

// Reverses PlaceWindow's scaling; a ScreenScale of zero or below counts as 100 here, so there is
// no division by zero. Without a visible item and a frame the area is empty.
TRect TMivoVideo::OverlayArea() const {
    TVideoItem* item = Shown();
    if (!item || !item->GetVisible() || !frame_ || !IsShown()) return {};
    const VideoRect d = item->Destination();
    const int32_t scale = Owner && Owner->ScreenScale > 0 ? Owner->ScreenScale : 100;
    auto unscaled = [&](int32_t v) { return int32_t(int64_t(v) * 100 / scale); };
    return TRect{unscaled(d.left), unscaled(d.top), unscaled(d.right), unscaled(d.bottom)};
}

bool TMivoVideo::TakeNewPicture() {
    const bool fresh = new_picture_;
    new_picture_ = false;
    return fresh;
}

void TMivoVideo::PaintOverlay(TCustomDIBX& screen) {
    TVideoItem* item = Shown();
    if (!item || !frame_) return;
    const VideoRect s = item->Source();
    const TRect src{s.left, s.top, s.right, s.bottom};
    const TRect dest = OverlayArea();
    // Equal sizes draw 1:1; any zoom or screen scale stretches the source part onto the area.
    if (dest.Width() == src.Width() && dest.Height() == src.Height())
        screen.Draw(dest.left, dest.top, false, false, false, src, *frame_);
    else
        screen.StretchDraw(dest, *frame_, 255, false, false, false, src);
}

// ---- playing ----------------------------------------------------------------------------------

void TMivoVideo::SetPlayState(int32_t s) {
    // Every state change cancels a running fade and re-arms the end event.
    Fade.reset();
    PlayState = static_cast<uint8_t>(s);
    end_told_ = false;
    switch (PlayState) {
        case LP_PLAY:
        case LP_PLAYFADE: {
            if (Item) return;  // playing already: only the state changes
            TVideoManager* m = Manager();
            if (!m) return;
            if (SourceFound()) Item = m->Add(Source, !Overlay);
            // A missing or undecodable source sets unplayable_, and Update then reports the end at
            // once.
            if (!Item) {
                unplayable_ = true;
                return;
            }
            unplayable_ = false;
            Item->SetRepeat(Repeat);
            MakeSurface();
            SizeFromMovie();
            if (Overlay && Visible) PlaceWindow();
            SyncOverlay();
            Invalidate();
            Item->SetPan(Balance);
            break;
        }
        // Stopping gives the item back and forgets the start position; a stop without an item
        // changes only PlayState.
        case LP_STOP:
            if (!Item) return;
            Invalidate();
            GiveBack(Item);
            OwnPicture.reset();
            SyncOverlay();
            StartPos = 0;
            return;
        case LP_STOPFADE:
            break;
        default:
            return;
    }
    // Acts on the item now held: plain play sets the item volume, starts, pauses at once when not
    // running, and seeks to StartPos after starting.
    switch (PlayState) {
        case LP_PLAY:
            Item->SetVolume(ItemVolume());
            Item->Play();
            if (!Running()) Item->Pause();
            if (StartPos > 0) Item->SetPosition(StartPos);
            return;
        case LP_PLAYFADE:
            // Only while running; otherwise RunningChanged starts the fade-in later.
            if (Running()) FadeIn();
            return;
        case LP_STOPFADE:
            if (!Item) {
                ScheduleDestroy();
                return;
            }
            // The movie holds no item from now on; the one fading goes back
            // to the manager when the fade-out ends.
            GiveBack(fading_);
            fading_ = Item;
            Item = nullptr;
            StartPos = 0;
            Fade = std::make_unique<TMivoMixerFadeout>(fading_, Delay);
            return;
        default:
            return;
    }
}

// Goes through LP_PLAYFADE so an item is opened if needed, then restarts from 0: with Delay > 0 it
// pauses, silences to -10000 and fades in again; otherwise it plays at the item volume.
void TMivoVideo::Replay() {
    StartPos = 0;
    Paused = false;
    SetPlayState(LP_PLAYFADE);
    if (!Item) return;
    Fade.reset();
    if (Delay > 0) {
        Item->Pause();
        Item->SetVolume(-10000);
        Item->SetPosition(0);
        FadeIn();
    } else {
        Item->SetVolume(ItemVolume());
        Item->SetPosition(0);
        if (!Item->IsPlaying()) Item->Play();
    }
}

// Returns true when the base class does, at the end with AutoScrap, or when a fade-out has
// finished.
bool TMivoVideo::Update() {
    if (TMivoCustomImage::Update()) return true;
    if (Item) {
        if (Overlay && Item->GetVisible() != IsShown()) PlaceWindow();
        if (Item->NeedPaint()) TakePicture(*Item);
        // With Repeat the end is never reported and end_told_ is re-armed, so reaching the end
        // again reports it again.
        if (!Repeat && Item->IsEnd()) {
            // The end is told once each time it is reached.
            if (!end_told_) {
                end_told_ = true;
                if (AutoScrap) return true;
                QueueEvent(PR_ONPLAYEND, OnPlayEnd);
            }
        } else {
            end_told_ = false;
        }
    } else if (fading_) {
        if (fading_->NeedPaint()) TakePicture(*fading_);
    } else if (unplayable_ && !end_told_ && (PlayState == LP_PLAY || PlayState == LP_PLAYFADE)) {
        end_told_ = true;
        if (AutoScrap) return true;
        QueueEvent(PR_ONPLAYEND, OnPlayEnd);
    }
    // The fade steps on the game clock; a finished fade-in just goes, a finished fade-out
    // invalidates and returns true.
    if (Fade && Owner && Fade->Step(Owner->Host().GameClock())) {
        const bool out = Fade->IsFadeOut();
        Fade.reset();
        if (out) {
            Invalidate();
            return true;
        }
    }
    return false;
}

// Keeps updates coming while an item, a fading item, a fade or an unreported unplayable end
// remains.
bool TMivoVideo::Animating() const {
    return Item || fading_ || Fade || (unplayable_ && !end_told_) || TMivoCustomImage::Animating();
}

// ---- properties -------------------------------------------------------------------------------

void TMivoVideo::SetSource(const std::string& v) {
    // A new source stops everything without fades or events: both items go back and the state is
    // LP_STOP without replaying.
    if (v == Source) return;
    Source = v;
    Fade.reset();
    Invalidate();
    GiveBack(Item);
    GiveBack(fading_);
    OwnPicture.reset();
    SyncOverlay();
    PlayState = LP_STOP;
    unplayable_ = end_told_ = false;
}

void TMivoVideo::SetRepeat(bool v) {
    Repeat = v;
    if (!Item) return;
    Item->SetRepeat(v);
    if (v && Running() && Item->GetPosition() >= Item->GetLength() - 1) Item->SetPosition(0);
}

// Acts only on a real change: pausing pauses the item; resuming restarts the fade-in under
// LP_PLAYFADE, or plays otherwise.
void TMivoVideo::RunningChanged(bool was_running) {
    if (!Item || Running() == was_running) return;
    if (!Running())
        Item->Pause();
    else if (PlayState == LP_PLAYFADE)
        FadeIn();
    else
        Item->Play();
}

void TMivoVideo::SetPaused(bool v) {
    if (v == Paused) return;
    const bool was = Running();
    Paused = v;
    RunningChanged(was);
}

void TMivoVideo::SetAniPaused(bool v) {
    if (v == AniPaused) return;
    const bool was = Running();
    AniPaused = v;
    RunningChanged(was);
}

void TMivoVideo::SetVolume(int32_t v) {
    if (v == Volume) return;
    Volume = v;
    if (!Item) return;
    Item->SetVolume(ItemVolume());
    // A running fade-in is retargeted to the new volume; a fade-out is left as it is.
    if (Fade && !Fade->IsFadeOut()) Fade->To = ItemVolume();
}

void TMivoVideo::SetBalance(int32_t v) {
    const int32_t b = std::clamp(v, -10000, 10000);
    if (b == Balance) return;
    Balance = b;
    if (Item) Item->SetPan(Balance);
}

int32_t TMivoVideo::GetIndex() const {
    return Item ? Item->GetPosition() : 0;
}

void TMivoVideo::SetIndex(int32_t v) {
    StartPos = v;
    if (Item) Item->SetPosition(v);
}

int32_t TMivoVideo::GetCount() const {
    if (Item) return Item->GetLength();
    TVideoManager* m = Manager();
    if (!m || !SourceFound()) return 0;
    // Opened only to read the length.
    TVideoItem* probe = m->Add(Source, true);
    if (!probe) return 0;
    const int32_t length = probe->GetLength();
    m->Remove(probe);
    return length;
}

// Repeat counts as playing even with no item; otherwise the position must be before the last
// millisecond: 9998 of 10000 plays, 9999 does not.
bool TMivoVideo::GetPlaying() const {
    if (Paused || AniPaused) return false;
    if (Repeat) return true;
    return Item && Item->GetPosition() < Item->GetLength() - 1;
}

void TMivoVideo::SetOverlay(bool v) {
    if (v == Overlay) return;
    Overlay = v;
    frame_.reset();
    if (Item) {
        // Playing goes on in the new mode from where it stood (paused if
        // it was).
        const int32_t at = Item->GetPosition();
        // The item is reopened because the mode is passed to the manager when an item is added.
        SetPlayState(LP_STOP);
        StartPos = at;
        SetPlayState(LP_PLAY);
    }
    SyncOverlay();
}

// Zoom is at least 1, which also keeps PlaceWindow's divisions off zero; invalidating before the
// change covers the old area.
void TMivoVideo::SetMovieZoom(int32_t& field, int32_t v) {
    v = std::max(v, 1);
    if (v == field) return;
    Invalidate();
    field = v;
    SizeFromMovie();
    if (Overlay)
        PlaceWindow();
    else
        Invalidate();
}

#define MIVO_PLACED_SETTER(Name)            \
    void TMivoVideo::Set##Name(int32_t v) { \
        TMivoCustomImage::Set##Name(v);     \
        if (Overlay) PlaceWindow();         \
    }
MIVO_PLACED_SETTER(Left)
MIVO_PLACED_SETTER(Top)
MIVO_PLACED_SETTER(OffsetX)
MIVO_PLACED_SETTER(OffsetY)
MIVO_PLACED_SETTER(PlusX)
MIVO_PLACED_SETTER(PlusY)
#undef MIVO_PLACED_SETTER

void TMivoVideo::SetVisible(bool v) {
    TMivoCustomImage::SetVisible(v);
    if (Overlay) PlaceWindow();
}

// ---- cabinets: a parked movie holds still --------------------------------------------------

void TMivoVideo::CabinetAttached() {
    // A parked movie pauses without touching Paused, so Running still holds and CabinetDetached
    // can resume it.
    if (Item && Running() && (PlayState == LP_PLAY || PlayState == LP_PLAYFADE)) Item->Pause();
    if (Overlay) PlaceWindow();
}

void TMivoVideo::CabinetDetached() {
    if (Item && Running() && (PlayState == LP_PLAY || PlayState == LP_PLAYFADE)) Item->Play();
    if (Overlay) PlaceWindow();
}

// ---- the saved record ------------------------------------------------------------------------

void TMivoVideo::SaveOwnFields(TStream& s) const {
    TMivoCustomImage::SaveOwnFields(s);
    WriteStr(s, Source);
    WriteBool(s, Repeat);
    WriteBool(s, AutoScrap);
    WriteBool(s, Paused);
    WriteInt32(s, Volume);
    WriteInt32(s, Balance);
    WriteInt32(s, Delay);
    WriteInt32(s, GetIndex());
    WriteByte(s, PlayState);
    WriteStr(s, OnPlayEnd);
    WriteStr(s, OnIdle);
    WriteBool(s, RewindOnLoad);
    WriteBool(s, Overlay);
    WriteBool(s, MuteOnLoad);
}

// Fields go into locals first, because SetSource resets the play state and the setters act on the
// item. Newer flags are read only past their version, so before 112 Overlay loads as false.
void TMivoVideo::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomImage::LoadOwnFields(s, version);
    const std::string source = ReadStr(s);
    Repeat = ReadBool(s);
    AutoScrap = ReadBool(s);
    const bool paused = ReadBool(s);
    Volume = ReadInt32(s);
    Balance = std::clamp(ReadInt32(s), -10000, 10000);
    const int32_t delay = ReadInt32(s);
    const int32_t position = ReadInt32(s);
    const uint8_t state = ReadByte(s);
    OnPlayEnd = ReadStr(s);
    OnIdle = ReadStr(s);
    RewindOnLoad = version > 107 && ReadBool(s);
    Overlay = version >= 112 && ReadBool(s);
    MuteOnLoad = version > 128 && ReadBool(s);
    if (MuteOnLoad) Volume = 0;
    SetSource(source);
    StartPos = RewindOnLoad ? 0 : position;
    Paused = paused;
    // A saved fade-out first reopens the item under plain play, so the fade-out that follows has
    // an item; Delay is restored only afterwards.
    if (state == LP_STOPFADE) SetPlayState(LP_PLAY);  // with Delay still as it was
    Delay = delay;
    SetPlayState(state);
}

}  // namespace mivo
