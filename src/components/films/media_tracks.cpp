// Tracks that play a sound or mark a screen transition.
#include "components/films/film_tracks.hpp"
#include "components/media/sound.hpp"
#include "components/world/base_list.hpp"

namespace mivo {

void TWipeFrameList::CollectFiles(std::vector<std::string>& files) const {
    if (!Data.WipePicture.empty())
        files.push_back(FilmWipePictureName(Manager.FileName, Data.WipePicture));
}

// ---- sounds -------------------------------------------------------------------------------------

namespace {

TSoundFrameList* HeadOf(TSoundFrameList& t) {
    auto* head = dynamic_cast<TSoundFrameList*>(&t.ChainHead());
    return head ? head : &t;
}

}  // namespace

void TSoundFrameList::Prepare() {
    // A continuing track plays its chain's file.
    const TCustomFrameList& head = ChainHead();
    file_ = Manager.ResolveName(head.Kind() == FK_SOUND ? head.Data.Source : Data.Source);
    RemoveComponent();
}

void TSoundFrameList::CollectFiles(std::vector<std::string>& files) const {
    if (!PrevTrack && !Data.Source.empty()) files.push_back(Manager.ResolveName(Data.Source));
}

TMivoSound* TSoundFrameList::Sound() const {
    TSoundFrameList* head = HeadOf(const_cast<TSoundFrameList&>(*this));
    return Manager.Alive(head->sound_) ? head->sound_ : nullptr;
}

TMivoSound* TSoundFrameList::MakeSound() {
    TSoundFrameList* head = HeadOf(*this);
    if (TMivoSound* s = Sound()) return s;
    head->sound_ = nullptr;
    TMivoBaseList* world = Manager.MainWorld();
    if (!world || head->file_.empty()) return nullptr;
    auto* s = dynamic_cast<TMivoSound*>(world->CreateByKind(LT_SOUND));
    if (!s) return nullptr;
    s->SetName(world->UniqueName(Manager.NamePrefix()));
    const TFilmTrack& d = head->Data;
    s->SetSource(head->file_);
    s->SetVolume(static_cast<int32_t>(int64_t(d.StartVolume) * Manager.Volume / 1000));
    // A sound shorter than its track plays round, and so does one that runs
    // to the end of a film that loops back into it.
    const int64_t track_ms = int64_t(d.Length) * 1000 / 60;
    const int32_t start = head->EffectiveStart, end = head->EffectiveEnd();
    const int32_t frames = Manager.FrameCount, loop = Manager.LoopStart;
    const bool loops_into =
        end >= frames && loop > 0 && loop < frames - 1 && start <= loop && loop < end;
    s->SetRepeat(s->GetCount() < track_ms || loops_into);
    s->SetBalance(d.StartBalance);
    s->SetPaused(true);
    s->SetPlayState(LP_PLAY);
    head->sound_ = s;
    return s;
}

void TSoundFrameList::PauseSound() {
    if (TMivoSound* s = Sound()) s->SetPaused(true);
}

void TSoundFrameList::SetPaused(bool paused) {
    if (TMivoSound* s = Sound()) s->SetPaused(paused);
}

void TSoundFrameList::RemoveComponent() {
    if (PrevTrack) return;  // the chain's first track owns the sound
    TMivoSound* s = Sound();
    sound_ = nullptr;
    if (s) s->ScheduleDestroy();
}

bool TSoundFrameList::Apply(int32_t f) {
    TMivoSound* s = MakeSound();
    // Going back in the film: what plays stops before it is placed again.
    if (f < last_frame_ && Manager.SoundOn && s) s->SetPaused(true);
    last_frame_ = f;
    if (f >= EffectiveStart && f < std::min(EffectiveEnd(), Manager.FrameCount - 1)) {
        if (!s) return true;
        const int32_t volume = Interp(Data.VolumeType, f, Data.StartVolume, Data.EndVolume);
        s->SetVolume(static_cast<int32_t>(int64_t(volume) * Manager.Volume / 1000));
        s->SetBalance(Interp(Data.BalanceType, f, Data.StartBalance, Data.EndBalance));
        if (!Manager.SoundOn) {
            s->SetPaused(true);
        } else if (!s->GetPaused() && s->GetPlayState() != LP_STOP) {
            // Far from the film's time: the sound follows the film.
            const int64_t p = (int64_t(f) - ChainHead().EffectiveStart) * 1000 / 60;
            if (std::llabs(int64_t(s->GetIndex()) - p) >= 3000)
                s->SetIndex(static_cast<int32_t>(p));
        } else {
            s->Replay();
        }
        return true;
    }
    const bool chain_runs = Continued || (f >= ChainHead().EffectiveStart && f < EffectiveEnd());
    if (!chain_runs && s) s->SetPaused(true);
    return false;
}

}  // namespace mivo
