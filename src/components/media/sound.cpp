/*
 * Plays one sound source through a media item opened by the media system's manager for that
 * source. SetPlayState opens, fades or releases the item, and Mixer holds a running fade, which
 * Update steps on the game clock while also watching for the item's end. Property setters called
 * while there is no item only store their values, and SetPlayState hands those values to the item
 * when it opens it. SaveToStream and LoadFromStream keep this state so that a loaded game opens
 * the item again.
 */
#include "components/media/sound.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "media/media_manager.hpp"
#include "media/media_system.hpp"

namespace mivo {

namespace {
// Sources starting with "CD_" count as found without asking the media system.
bool IsCdTrack(const std::string& s) { return s.rfind("CD_", 0) == 0; }
// One-shot sounds this short are not played again when a game is loaded.
constexpr int32_t kShortSound = 2999;
}  // namespace

TMivoSound::~TMivoSound() { ReleaseItem(); }

TMediaSystem* TMivoSound::Media() const { return Owner ? Owner->Host().Media() : nullptr; }

bool TMivoSound::SourceFound() const {
    TMediaSystem* m = Media();
    return IsCdTrack(Source) || (m && m->SourceExists(Source));
}

// Maps the volume to hundredths of a decibel: for MIDI, 50 gives -9500; for other items, 50 gives
// -4750, 1000 or more gives 0, and 0 or less gives -10000.
int32_t TMivoSound::ItemVolume(int32_t volume, bool midi) {
    if (midi) return volume * 10 - 10000;
    if (volume <= 0) return -10000;
    return std::min(0, volume * 5 - 5000);
}

int32_t TMivoSound::ItemVolume() const { return ItemVolume(Volume, Item && Item->IsMidi()); }

void TMivoSound::ReleaseItem() {
    // The mixer holds the item, so it goes first; the item is handed back to the manager that made
    // it.
    Mixer.reset();
    if (Item && manager_) manager_->Remove(Item);
    Item = nullptr;
    manager_ = nullptr;
}

void TMivoSound::Destroying() { ReleaseItem(); }

void TMivoSound::FadeIn() { Mixer = std::make_unique<TMivoMixerFadein>(Item, ItemVolume(), Delay); }

// ---- properties --------------------------------------------------------------------------------

void TMivoSound::SetSource(const std::string& v) {
    // Writing the same source changes nothing; a new source drops the item and stops, without
    // starting to play.
    if (v == Source) return;
    ReleaseItem();
    Source = v;
    PlayState = LP_STOP;
    Paused = false;
    StartPos = 0;
    Finished = false;
}

void TMivoSound::SetRepeat(bool v) {
    // turned_on is true only for an off-to-on change.
    const bool turned_on = v && !Repeat;
    Repeat = v;
    if (!Item) return;
    Item->SetRepeat(v);
    // A sound that has run out plays again when it starts to repeat.
    if (turned_on && !Paused && Item->GetPosition() >= Item->GetLength()) {
        Item->SetPosition(0);
        Finished = false;
    }
}

void TMivoSound::SetRepeatPos(int32_t v) {
    RepeatPos = v;
    if (Item) Item->SetRepeatPos(v);
}

void TMivoSound::ApplyPause() {
    if (!Item) return;
    // Either pause silences and pauses the item; unpausing a fading start begins its fade-in over
    // again.
    if (Paused || AniPaused) {
        Item->Pause();
        Item->SetVolume(-10000);
    } else if (PlayState == LP_PLAYFADE) {
        FadeIn();
    } else {
        Item->SetVolume(ItemVolume());
        Item->Play();
    }
}

void TMivoSound::SetPaused(bool v) {
    if (v == Paused) return;
    Paused = v;
    ApplyPause();
}

void TMivoSound::SetAniPaused(bool v) {
    if (v == AniPaused) return;
    AniPaused = v;
    ApplyPause();
}

void TMivoSound::SetVolume(int32_t v) {
    if (v == Volume) return;
    Volume = v;
    if (Item) Item->SetVolume(ItemVolume());
}

void TMivoSound::SetBalance(int32_t v) {
    Balance = std::clamp(v, -10000, 10000);
    if (Item) Item->SetPan(Balance);
}

int32_t TMivoSound::GetIndex() const { return Item ? Item->GetPosition() : 0; }

void TMivoSound::SetIndex(int32_t v) {
    // StartPos is kept for when the item is opened later.
    StartPos = v;
    if (!Item) return;
    Item->SetPosition(v);
    Finished = false;
    if (!Paused && !Item->IsPlaying()) Item->Play();
}

int32_t TMivoSound::GetCount() const {
    if (Item) return Item->GetLength();
    TMediaSystem* m = Media();
    if (!m || !SourceFound()) return 0;
    // Opened only to read the length.
    TMediaManager* mgr = m->ManagerFor(Source);
    TDMediaItem* probe = mgr ? mgr->Add(Source) : nullptr;
    if (!probe) return 0;
    const int32_t length = probe->GetLength();
    mgr->Remove(probe);
    return length;
}

bool TMivoSound::GetPlaying() const { return Item && Item->IsPlaying(); }

// ---- playing ----------------------------------------------------------------------------------

void TMivoSound::SetPlayState(int32_t s) {
    Mixer.reset();
    Finished = false;
    PlayState = static_cast<uint8_t>(s);
    // A fade with no delay is a plain play.
    if (PlayState == LP_PLAYFADE && Delay <= 0) PlayState = LP_PLAY;
    switch (PlayState) {
        case LP_PLAY:
        case LP_PLAYFADE: {
            if (Item) return;  // playing already: only the state changes
            TMediaSystem* m = Media();
            if (!m) return;
            if (!SourceFound()) {
                // A missing source with AutoScrap removes the component.
                if (AutoScrap) ScheduleDestroy();
                return;
            }
            TMediaManager* mgr = m->ManagerFor(Source);
            TDMediaItem* item = mgr ? mgr->Add(Source) : nullptr;
            if (!item) return;
            Item = item;
            manager_ = mgr;
            Item->SetPan(Balance);
            if (StartPos > 0) Item->SetPosition(StartPos);
            Item->SetRepeat(Repeat);
            Item->SetRepeatPos(RepeatPos);
            if (PlayState == LP_PLAY) {
                Item->SetVolume(ItemVolume());
                if (Paused)
                    Item->Pause();
                else
                    Item->Play();
                if (StartPos > 0) Item->SetPosition(StartPos);
            } else if (!Paused) {
                FadeIn();
            }
            return;
        }
        case LP_STOP:
            if (Item) {
                ReleaseItem();
                StartPos = 0;
            }
            // Stopping schedules the component's destruction whether or not there is an item.
            ScheduleDestroy();
            return;
        case LP_STOPFADE:
            if (!Item) {
                ScheduleDestroy();
                return;
            }
            // The fade-out starts from the item's current volume, and Update returns true when it
            // completes.
            Mixer = std::make_unique<TMivoMixerFadeout>(Item, Delay);
            StartPos = 0;
            // The name is free at once for a new sound; this one goes when
            // its fade-out ends.
            Name = "\x01SCRAP_" + Name;
            return;
        default: return;
    }
}

void TMivoSound::Replay() {
    Paused = false;
    StartPos = 0;
    Finished = false;
    // SetPlayState returns early when an item is already open, so the rewind and volume below are
    // done here in both cases, replacing any mixer it made.
    SetPlayState(LP_PLAYFADE);
    if (!Item) return;
    Mixer.reset();
    if (Delay <= 0) {
        Item->SetVolume(ItemVolume());
        Item->SetPosition(0);
        if (!Item->IsPlaying()) Item->Play();
    } else {
        Item->Pause();
        Item->SetVolume(-10000);
        Item->SetPosition(0);
        FadeIn();
    }
}

bool TMivoSound::Update() {
    if (Item && Item->IsEnd()) {
        if (Repeat) {
            Item->SetPosition(0);
        } else if (!Finished) {
            // The end is told once, however long the item stays there.
            Finished = true;
            // With AutoScrap the component ends instead of raising its end event.
            if (AutoScrap) return true;
            QueueEvent(PR_ONPLAYEND, OnPlayEnd);
        }
    }
    // A completed fade-in only drops its mixer; a completed fade-out returns true.
    if (Mixer && Owner && Mixer->Step(Owner->Host().GameClock())) {
        const bool out = Mixer->IsFadeOut();
        Mixer.reset();
        if (out) return true;
    }
    return false;
}

// ---- the saved record ------------------------------------------------------------------------

void TMivoSound::SaveToStream(TStream& s) const {
    TMivoObject::SaveToStream(s);
    WriteStr(s, Source);
    for (bool b : {Repeat, AutoScrap, Paused, AniPaused, Finished}) WriteBool(s, b);
    WriteInt32(s, Volume);
    WriteInt32(s, Balance);
    WriteInt32(s, Delay);
    WriteInt32(s, GetIndex());
    uint8_t state = PlayState;
    // A playing one-shot sound of 2999 ms or less is saved as stopped, so loading it schedules its
    // destruction instead of playing it again.
    if ((state == LP_PLAY || state == LP_PLAYFADE) && !Repeat && GetCount() <= kShortSound) state = LP_STOP;
    WriteByte(s, state);
    WriteStr(s, OnPlayEnd);
    WriteBool(s, RewindOnLoad);
    WriteBool(s, MuteOnLoad);
    WriteInt32(s, RepeatPos);
}

void TMivoSound::LoadFromStream(TStream& s, int32_t version) {
    TMivoObject::LoadFromStream(s, version);
    const std::string source = ReadStr(s);
    Repeat = ReadBool(s);
    AutoScrap = ReadBool(s);
    const bool paused = ReadBool(s), ani_paused = ReadBool(s), finished = ReadBool(s);
    Volume = ReadInt32(s);
    Balance = std::clamp(ReadInt32(s), -10000, 10000);
    const int32_t delay = ReadInt32(s);
    const int32_t position = ReadInt32(s);
    const uint8_t state = ReadByte(s);
    OnPlayEnd = ReadStr(s);
    // Fields that came later are read only from records with a version high enough to hold them.
    RewindOnLoad = version > 107 && ReadBool(s);
    MuteOnLoad = version > 128 && ReadBool(s);
    RepeatPos = version > 137 ? ReadInt32(s) : 0;
    if (MuteOnLoad) Volume = 0;
    // SetSource resets StartPos, pause and Finished when the source changes, so the saved values
    // are set after it.
    SetSource(source);
    StartPos = RewindOnLoad ? 0 : position;
    Paused = paused;
    AniPaused = ani_paused;
    Finished = finished;
    // A sound saved while fading out opens as playing while Delay still holds its value from
    // before loading; the loaded state then starts a new fade-out with the saved delay.
    if (state == LP_STOPFADE) SetPlayState(LP_PLAY);  // with Delay still as it was
    Delay = delay;
    // A finished sound keeps its state without opening an item.
    if (Finished)
        PlayState = state;
    else
        SetPlayState(state);
    // Restores the pause on an item opened above.
    if (Paused || AniPaused) ApplyPause();
}

}  // namespace mivo
