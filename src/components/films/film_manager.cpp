/*
 * Reads a film into one frame list per track and links each continuing track to its predecessor
 * following the film's timeline. Seek then applies every track at a frame. When the manager drives
 * a world of its own rather than a cinema's children, Seek also picks that world's current base
 * and any wipe between its two bases. LoadFromFile gets the bytes from the host's game files, and
 * LoadFromStream builds the tracks. ApplyHeader is meant to follow a load: it sizes and colours
 * the world and makes the sounds. Clear removes every component the tracks made.
 */
#include "components/films/film_manager.hpp"

#include "components/films/film_tracks.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "graphics/film_interp.hpp"
#include "graphics/wipes.hpp"

namespace mivo {

// ---- tracks -------------------------------------------------------------------------------------

TCustomFrameList& TCustomFrameList::ChainHead() {
    TCustomFrameList* t = this;
    // Chains were checked to end when the film was read.
    while (t->PrevTrack) t = t->PrevTrack;
    return *t;
}

int32_t TCustomFrameList::Interp(int type, int32_t f, int32_t start, int32_t end) const {
    // A continued track counts one extra frame. For example, a track starting at 10 with length 20
    // that is continued interpolates f = 15 as step 5 of 21.
    return FilmInterp(type, f - EffectiveStart, Data.Length + (Continued ? 1 : 0), start, end);
}

long double TCustomFrameList::InterpFloat(int type, int32_t f, long double start,
                                          long double end) const {
    return FilmInterpFloat(type, f - EffectiveStart, Data.Length + (Continued ? 1 : 0), start, end);
}

// ---- the manager --------------------------------------------------------------------------------

TFilmManager::TFilmManager(TMivoBaseList* main_world) : main_world_(main_world) {}

TFilmManager::~TFilmManager() {
    Clear();
}

TVuskCollection* TFilmManager::Images() const {
    // The main world's host is preferred, and the manager's own world is the fallback.
    TMivoBaseList* w = main_world_ ? main_world_ : World;
    return w ? w->Host().Images() : nullptr;
}

std::string TFilmManager::NamePrefix() const {
    return Cinema ? "\x01" + Cinema->Name + "\x01" : "\x01";
}

bool TFilmManager::Alive(const TMivoComponent* c) const {
    if (!c) return false;
    // A null component is never alive; any other is alive while registered in either world.
    return (World && World->IsRegistered(c)) || (main_world_ && main_world_->IsRegistered(c));
}

std::string TFilmManager::ResolveName(const std::string& name) const {
    return FilmRelativeName(FileName, name);
}

bool TFilmManager::LoadFromFile(const std::string& name, std::string* error) {
    Clear();
    TMivoBaseList* w = main_world_ ? main_world_ : World;
    // With no world there are no bytes, so the film is reported missing.
    std::optional<std::string> bytes = w ? w->Host().ReadGameFile(name) : std::nullopt;
    if (!bytes) {
        if (error) *error = "the film " + SjisToUtf8(name) + " is not among the game's files";
        return false;
    }
    try {
        LoadFromStream(*bytes, name);
    } catch (const Error& e) {
        // A failed parse leaves no tracks, and the error text gets a note that nothing plays.
        Clear();
        if (error) *error = std::string(e.what()) + "; the film plays nothing";
        return false;
    }
    return true;
}

void TFilmManager::LoadFromStream(std::string_view bytes, const std::string& name) {
    Clear();
    FileName = name;
    bool is_film = false;
    const TFilmFile raw = ReadFilm(bytes, SjisToUtf8(name), &is_film);
    // Bytes that are not a film leave the manager empty, with FrameCount 0 and no error.
    if (!is_film) return;
    const TFilmFile film = PlayedFilm(raw);
    const TFilmTimeline timeline = FilmTimeline(film);
    Width = film.Width;
    Height = film.Height;
    BackColor = film.BackColor;
    Relative = film.Relative != 0;
    OriginX = film.Origin.X;
    OriginY = film.Origin.Y;
    LoopStart = film.LoopStart;
    Tracks.reserve(film.Tracks.size());
    for (const TFilmTrack& t : film.Tracks) Tracks.push_back(MakeFrameList(*this, t));
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TCustomFrameList& t = *Tracks[i];
        // A negative predecessor means the track starts its own chain.
        if (timeline.Predecessor[i] >= 0)
            t.PrevTrack = Tracks[static_cast<size_t>(timeline.Predecessor[i])].get();
        t.Continued = timeline.Continued[i];
        t.EffectiveStart = timeline.Starts[i];
        t.CycleLength = t.Data.Cycle;
    }
    // Every track is prepared before any of them inherits start values from its predecessor.
    for (auto& t : Tracks) t->Prepare();
    // A continuing track starts from where its predecessor ends.
    for (auto& t : Tracks)
        if (t->PrevTrack) InheritStartValues(t->Data, t->PrevTrack->Data);
    FrameCount = timeline.FrameCount;
}

void TFilmManager::Clear() {
    // Components are removed before the tracks are dropped. Width, Height and BackColor keep their
    // last values.
    for (auto& t : Tracks) t->RemoveComponent();
    Tracks.clear();
    LastWipeTrack = nullptr;
    Relative = false;
    LoopStart = 0;
    OriginX = OriginY = 0;
    FrameCount = 0;
    // A CurrentFrame of -1 marks that no frame has been shown yet.
    CurrentFrame = -1;
}

int TFilmManager::Parity(int32_t f) const {
    int parity = 0;
    for (const auto& t : Tracks)
        if (t->Kind() == FK_WIPE && int64_t(t->EffectiveStart) + t->Length() - 1 <= f) parity ^= 1;
    return parity;
}

void TFilmManager::Seek(int32_t f) {
    // Every track is applied before the base is chosen.
    for (auto& t : Tracks) t->Apply(f);
    if (!MotionMode && !Cinema && World) {
        TCustomFrameList* candidate = nullptr;
        int parity = 0;
        for (const auto& t : Tracks) {
            if (t->Kind() != FK_WIPE) continue;
            // The last wipe in track order that is active at f wins, and it does not count toward
            // the parity; wipes that have already ended do.
            if (t->ActiveAt(f))
                candidate = t.get();
            else if (int64_t(t->EffectiveStart) + t->Length() - 1 <= f)
                parity ^= 1;
        }
        if (candidate) {
            const TFilmTrack& d = candidate->Data;
            // Progress is f minus the wipe's start, for example 60 − 50 = 10. The wipe restarts
            // when the candidate differs from the wipe of the last seek.
            TCustomWipe* wipe = World->SetCurrentBase(
                parity, d.WipeKind, candidate->Length(), f - candidate->EffectiveStart,
                candidate != LastWipeTrack, d.WipeReverse != 0);
            if (wipe) {
                wipe->SetParam(0, d.WipeParam0);
                wipe->SetParam(1, d.WipeParam1);
                wipe->SetName(FilmWipePictureName(FileName, d.WipePicture));
                wipe->Prepare();
            }
        } else {
            // With no wipe active, the world simply shows the parity's base; the flag is true when
            // a wipe was active at the previous seek.
            World->SetCurrentBase(parity, 0, 0, 0, LastWipeTrack != nullptr, false);
        }
        // The base may have just changed, so its children are sorted again.
        World->CurrentBase()->SortChildren();
        LastWipeTrack = candidate;
    }
    CurrentFrame = f;
}

void TFilmManager::ApplyHeader() {
    if (!MotionMode && !Cinema && World) {
        World->SetSize(Width, Height);
        // Both bases get the film's background colour.
        for (int i = 0; i < 2; ++i) World->GetBaseByIndex(i)->SetColor(BackColor);
    }
    for (auto& t : Tracks)
        if (auto* s = dynamic_cast<TSoundFrameList*>(t.get())) s->MakeSound();
}

void TFilmManager::SetSoundOn(bool on) {
    SoundOn = on;
    // Turning sound on only records the flag; paused sounds are not resumed here.
    if (on) return;
    for (auto& t : Tracks)
        if (auto* s = dynamic_cast<TSoundFrameList*>(t.get())) s->PauseSound();
}

void TFilmManager::SetPaused(bool paused) {
    // Repeating the same state is skipped, so tracks are not paused or resumed twice.
    if (paused == Paused) return;
    Paused = paused;
    for (auto& t : Tracks) t->SetPaused(paused);
}

bool TFilmManager::NeedsOwnWorld() const {
    for (const auto& t : Tracks)
        if (t->Kind() == FK_WIPE || t->Data.OtherBase) return true;
    return false;
}

TCustomFrameList* TFilmManager::FirstTrack() const {
    for (const auto& t : Tracks)
        if (t->EffectiveStart == 0) return t.get();
    return nullptr;
}

void TFilmManager::CollectFiles(std::vector<std::string>& files) const {
    for (const auto& t : Tracks) t->CollectFiles(files);
}

}  // namespace mivo
