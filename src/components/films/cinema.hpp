#pragma once
// The cinema: a component that plays a keyframe film. Every visible track
// makes a component of its own, either in a small world of the cinema's
// (when the film changes its scenes with transitions, puts things on its
// other screen or has a background) whose picture is copied into the
// cinema's area, or directly as children of the cinema in the game's world.
#include <memory>

#include "components/films/film_manager.hpp"
#include "components/world/mivo_control.hpp"

namespace mivo {

class TMivoCinema : public TMivoControl {
  public:
    explicit TMivoCinema(TMivoBaseList* owner);
    ~TMivoCinema() override;

    int32_t GetCompoType() const override { return LT_CINEMA; }

    // ---- fields, in the order of the saved record where they are saved
    std::unique_ptr<TMivoBaseList> World;   // the cinema's own world
    std::unique_ptr<TFilmManager> Manager;  // null while no film plays
    std::string Source;
    int32_t Time = 0;  // ms into the film
    bool Repeat = false, Paused = false, AutoScrap = false;
    std::string OnPlayEnd, OnIdle;
    bool EndFired = false;
    int32_t Countdown = 2;
    int32_t Volume = 1000;
    bool RewindOnLoad = true, MuteOnLoad = false;
    int32_t FramesPerSecond = 60;

    // Whether the film plays in the cinema's own world (else as children).
    bool PlaysInOwnWorld() const { return Manager && Manager->World == World.get(); }

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    int32_t GetIndex() const override { return Manager ? Manager->CurrentFrame : 0; }
    void SetIndex(int32_t v) override;
    int32_t GetCount() const override { return Manager ? Manager->FrameCount : 0; }
    int32_t GetWidth() const override;
    void SetWidth(int32_t v) override;
    int32_t GetHeight() const override;
    void SetHeight(int32_t v) override;
    bool GetPlaying() const override;
    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    void SetAniPaused(bool v) override;
    int32_t GetVolume() const override { return Volume; }
    void SetVolume(int32_t v) override;
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    bool GetRewindOnLoad() const override { return RewindOnLoad; }
    void SetRewindOnLoad(bool v) override { RewindOnLoad = v; }
    bool GetMuteOnLoad() const override { return MuteOnLoad; }
    void SetMuteOnLoad(bool v) override { MuteOnLoad = v; }

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;

  protected:
    // The components the film made are not hit; others are.
    bool HitsChild(const TMivoControl& child) const override { return !child.HasInternalName(); }
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    // Lets the film go, with the components it made.
    void FreeManager();
    bool own_world_drawn_ = false;
};

}  // namespace mivo
