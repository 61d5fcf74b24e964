/*
 * Plays a keyframe film through a TFilmManager, keeping Time in ms and turning it into a frame
 * number on each Update before seeking the manager to that frame. When the film plays in the
 * cinema's own world, the cinema adds that world's dirty areas to the game's base and copies its
 * picture into the cinema's area. SetSource and SetIndex reset Time, EndFired and Countdown, so
 * the next updates restart playback cleanly. SaveOwnFields and LoadOwnFields must keep the same
 * field order, with later fields read only from newer record versions.
 */
#include "components/films/cinema.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

TMivoCinema::TMivoCinema(TMivoBaseList* owner)
    : TMivoControl(owner),
      World(std::make_unique<TMivoBaseList>(owner ? &owner->Host() : nullptr, nullptr, 0, 0)) {}

TMivoCinema::~TMivoCinema() {
    // The film's components go before the world they live in.
    Manager.reset();
}

void TMivoCinema::FreeManager() {
    if (!Manager) return;
    Manager->Clear();
    Manager.reset();
}

void TMivoCinema::Destroying() {
    FreeManager();
}

// ---- the film -----------------------------------------------------------------------------------

void TMivoCinema::SetSource(const std::string& v) {
    // The invalidation comes before the equality check, so the area is redrawn even when the
    // source is unchanged; an equal source keeps the current film and its time.
    Invalidate();
    if (v == Source) return;
    Source = v;
    // The old film's components go before a new one is read, and a failed load leaves Manager
    // null.
    FreeManager();
    if (Owner && !v.empty() && Owner->Host().GameFileExists(v)) {
        auto m = std::make_unique<TFilmManager>(Owner);
        // The volume is set before ApplyHeader, because that is where the sound tracks make their
        // sounds.
        m->Volume = Volume;
        std::string error;
        if (m->LoadFromFile(v, &error)) {
            if (m->NeedsOwnWorld() || m->BackColor >= 0) {
                // Scenes, a second screen or a background: the film plays in
                // the cinema's own world.
                m->World = World.get();
            } else {
                // When the film plays as children in the game's world, the own world only takes
                // the film's size, so the cinema's bounds match the film.
                m->World = Owner;
                m->Cinema = this;
                World->SetSize(m->Width, m->Height);
            }
            Manager = std::move(m);
            // ApplyHeader sizes an own world to the film, so it must run before SetBounds, which
            // reads World's size.
            Manager->ApplyHeader();
            // The cinema's area is its world's.
            SetBounds(Left, Top, World->Width, World->Height);
        } else {
            Owner->Host().Warn(SjisToUtf8(Name) + ": " + error);
        }
    }
    World->Update();
    Invalidate();
    Time = 0;
    EndFired = false;
    // With Countdown 2, the next two updates leave Time where it is, and the first of them seeks
    // even if the frame number is unchanged.
    Countdown = 2;
}

void TMivoCinema::SetIndex(int32_t v) {
    // For example, frame 30 at 60 frames per second gives trunc(30000 / 60) = 500 ms, which Update
    // rounds back to frame 30.
    Time = FilmTrunc(static_cast<long double>(v) * 1000 / FramesPerSecond);
    EndFired = false;
    Countdown = 2;
}

int32_t TMivoCinema::GetWidth() const {
    return World->Width;
}
int32_t TMivoCinema::GetHeight() const {
    return World->Height;
}

void TMivoCinema::SetWidth(int32_t v) {
    World->SetSize(v, World->Height);
    TMivoControl::SetWidth(v);
}

void TMivoCinema::SetHeight(int32_t v) {
    World->SetSize(World->Width, v);
    TMivoControl::SetHeight(v);
}

bool TMivoCinema::GetPlaying() const {
    // The film counts as playing only while it is before its last frame.
    return Manager && Manager->CurrentFrame < Manager->FrameCount - 1 && !Paused && !GetAniPaused();
}

void TMivoCinema::SetRepeat(bool v) {
    Repeat = v;
    if (v) EndFired = false;
}

void TMivoCinema::SetPaused(bool v) {
    if (v == Paused) return;
    Paused = v;
    // The film stays paused while either the cinema or its animation is paused.
    if (Manager) Manager->SetPaused(Paused || GetAniPaused());
}

void TMivoCinema::SetAniPaused(bool v) {
    if (v == AniPaused) return;
    TMivoControl::SetAniPaused(v);
    if (Manager) Manager->SetPaused(Paused || GetAniPaused());
}

void TMivoCinema::SetVolume(int32_t v) {
    Volume = std::max(0, v);
    if (Manager) Manager->Volume = Volume;
}

// ---- the frame ----------------------------------------------------------------------------------

bool TMivoCinema::Animating() const {
    return TMivoControl::Animating() || (GetPlaying() && !IsInCabinet());
}

bool TMivoCinema::Update() {
    // The cinema's own motion first.
    if (TMivoControl::Update()) return true;
    if (Manager) Manager->SetSoundOn(!GetAniPaused() && !Paused);
    if (Paused) return false;
    if (!EndFired && !GetAniPaused() && Countdown < 1) {
        const int32_t ms = Owner ? Owner->Host().LastFrame() : 16;
        // Time grows by the last frame's ms and is held at INT32_MAX instead of wrapping.
        Time = static_cast<int32_t>(std::min<int64_t>(int64_t(Time) + ms, INT32_MAX));
    }
    const long double d = 1000.0L / std::max(1, FramesPerSecond);
    int32_t c = FilmRound(Time / d);
    bool destroy = false;
    if (Manager) {
        const int32_t count = Manager->FrameCount;
        if (c >= count) {
            if (!Repeat) {
                // Without repeat, an auto-scrapped cinema returns true so it is destroyed.
                // Otherwise OnPlayEnd is queued once, and EndFired stops Time from growing while
                // the last frame stays shown.
                if (AutoScrap)
                    destroy = true;
                else if (!EndFired)
                    QueueEvent(PR_ONPLAYEND, OnPlayEnd);
                EndFired = true;
                c = count - 1;
            } else {
                // Repeat wraps into the loop: with 100 frames and LoopStart 20, frame 105 becomes
                // 5 + 20 = 25 and Time goes back to round(25 × 16.67) = 417 ms. A film with no
                // frames gives 0.
                c = count > 0 ? std::min(c % count + Manager->LoopStart, count - 1) : 0;
                Time = FilmRound(c * d);
            }
        }
        // Seeking happens only on a new frame or on the first update of a countdown.
        if (Countdown == 2 || c != Manager->CurrentFrame) Manager->Seek(c);
    }
    if (Countdown > 0) --Countdown;
    // The own world moves on; what changed there changes on the screen.
    World->Update();
    if (PlaysInOwnWorld()) {
        // During a transition the whole cinema is redrawn; otherwise only the own world's dirty
        // rectangles, shifted by the cinema's screen position, are added to the base.
        if (World->TransitionKind != 0) {
            Invalidate();
        } else if (TMivoBase* base = GetBase()) {
            const int32_t x = GetScreenLeft(), y = GetScreenTop();
            for (const TRect& r : World->CurrentBase()->DirtyList.Rects())
                base->AddDirtyRect(TRect{r.left + x, r.top + y, r.right + x, r.bottom + y});
        }
        // Clearing the flag makes DrawSelf redraw the own world on its next call.
        own_world_drawn_ = false;
    }
    return destroy;
}

void TMivoCinema::DrawSelf(TCustomDIBX& surface) {
    if (!PlaysInOwnWorld()) {
        // Nothing is copied from the cinema's world in this case, but its dirty list is still
        // emptied.
        World->ClearDirty();
        return;
    }
    // The own world draws once a frame onto its own screen, which always
    // holds its whole picture; every area of the cinema redrawn on the
    // game's screen is copied from there.
    if (!own_world_drawn_) {
        World->Draw();
        World->ClearDirty();
        own_world_drawn_ = true;
    }
    TCustomDIBX& picture = World->Screen();
    const int32_t x = GetScreenLeft(), y = GetScreenTop();
    const TRect area =
        Intersect(surface.DrawingArea(), MakeRect(x, y, picture.GetWidth(), picture.GetHeight()));
    if (area.IsEmpty()) return;
    // The source rectangle is in the picture's coordinates: a cinema at x 100 with an area
    // starting at 120 gives a source left of 20.
    const TRect src{area.left - x, area.top - y, area.right - x, area.bottom - y};
    surface.Draw(area.left, area.top, false, false, false, src, picture);
}

void TMivoCinema::ReleaseSurfaces() {
    World->ReleaseSurfaces();
    TMivoControl::ReleaseSurfaces();
}

void TMivoCinema::RestoreSurfaces() {
    World->RestoreSurfaces();
    TMivoControl::RestoreSurfaces();
    own_world_drawn_ = false;
    // Seeking the current frame again rebuilds what the film shows once the surfaces are back.
    if (Manager && !Paused && Manager->CurrentFrame >= 0) Manager->Seek(Manager->CurrentFrame);
}

// ---- record -------------------------------------------------------------------------------------

void TMivoCinema::SaveOwnFields(TStream& s) const {
    WriteStr(s, Source);
    WriteBool(s, Repeat);
    WriteBool(s, Paused);
    WriteBool(s, AutoScrap);
    WriteStr(s, OnPlayEnd);
    WriteStr(s, OnIdle);
    // The frame is saved rather than Time; LoadOwnFields turns it back into Time through SetIndex.
    WriteInt32(s, GetIndex());
    WriteBool(s, RewindOnLoad);
    WriteInt32(s, Volume);
    WriteBool(s, MuteOnLoad);
    WriteBool(s, EndFired);
}

void TMivoCinema::LoadOwnFields(TStream& s, int32_t version) {
    std::string source = ReadStr(s);
    // Clearing Source first keeps SetSource from returning early, so the film is always read
    // again.
    Source.clear();
    SetSource(source);
    Repeat = ReadBool(s);
    SetPaused(ReadBool(s));
    AutoScrap = ReadBool(s);
    OnPlayEnd = ReadStr(s);
    if (version > 103) OnIdle = ReadStr(s);
    if (version > 116) {
        const int32_t frame = ReadInt32(s);
        RewindOnLoad = ReadBool(s);
        // A saved frame is restored only when RewindOnLoad is off; frame 0 leaves the film at its
        // start.
        if (frame > 0 && !RewindOnLoad) SetIndex(frame);
    }
    int32_t volume = Volume;
    if (version > 128) {
        volume = ReadInt32(s);
        MuteOnLoad = ReadBool(s);
    } else {
        MuteOnLoad = false;
    }
    // MuteOnLoad loads with volume 0, while the flag itself stays set and is saved again.
    if (MuteOnLoad) volume = 0;
    SetVolume(volume);
    // Older records leave EndFired false, as SetSource set it.
    if (version > 132) EndFired = ReadBool(s);
}

}  // namespace mivo
