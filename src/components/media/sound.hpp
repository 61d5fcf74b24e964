#pragma once
// The sound: one piece of music or one sound effect played through the
// media managers, with volume, balance, loop, fades, and an event at its
// end. Invisible; it lives in the world, not on a base.
#include <memory>
#include <string>

#include "components/media/media_fades.hpp"
#include "components/world/mivo_component.hpp"

namespace mivo {

class TDMediaItem;
class TMediaManager;
class TMediaSystem;

class TMivoSound : public TMivoComponent {
public:
    explicit TMivoSound(TMivoBaseList* owner) : TMivoComponent(owner) {}
    ~TMivoSound() override;

    int32_t GetCompoType() const override { return LT_SOUND; }

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override;
    int32_t GetRepeatPos() const override { return RepeatPos; }
    void SetRepeatPos(int32_t v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    void SetAniPaused(bool v) override;
    int32_t GetVolume() const override { return Volume; }
    void SetVolume(int32_t v) override;
    int32_t GetBalance() const override { return Balance; }
    void SetBalance(int32_t v) override;
    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override { Delay = v; }
    int32_t GetIndex() const override;
    void SetIndex(int32_t v) override;
    int32_t GetCount() const override;
    bool GetPlaying() const override;
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    bool GetRewindOnLoad() const override { return RewindOnLoad; }
    void SetRewindOnLoad(bool v) override { RewindOnLoad = v; }
    bool GetMuteOnLoad() const override { return MuteOnLoad; }
    void SetMuteOnLoad(bool v) override { MuteOnLoad = v; }

    int32_t GetPlayState() const override { return PlayState; }
    void SetPlayState(int32_t s) override;
    void Replay() override;

    bool Update() override;
    bool Animating() const override { return Item != nullptr || Mixer != nullptr; }
    void Destroying() override;
    void SaveToStream(TStream& s) const override;
    void LoadFromStream(TStream& s, int32_t version) override;

    // The item's volume for the Volume property (0 … 1000): for MIDI music
    // Volume × 10 - 10000; otherwise -10000 at 0 and below, else
    // Volume × 5 - 5000, at most 0.
    static int32_t ItemVolume(int32_t volume, bool midi);
    int32_t ItemVolume() const;

    std::string Source;
    uint8_t PlayState = LP_STOP;
    TDMediaItem* Item = nullptr;  // owned by its manager
    bool Repeat = false;
    int32_t RepeatPos = 0;
    bool Paused = false;
    int32_t Volume = 1000;
    int32_t Balance = 0;
    int32_t Delay = 0;
    int32_t StartPos = 0;
    std::unique_ptr<TMivoMixer> Mixer;
    bool AutoScrap = false;
    std::string OnPlayEnd;
    bool AniPaused = false;
    bool Finished = false;
    bool RewindOnLoad = false, MuteOnLoad = false;

private:
    TMediaSystem* Media() const;
    bool SourceFound() const;
    void ReleaseItem();
    void FadeIn();
    void ApplyPause();

    TMediaManager* manager_ = nullptr;  // the manager of Item
};

}  // namespace mivo
