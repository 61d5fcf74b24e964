#pragma once
// The movie: a movie file played through the video manager, with the play
// states, fades, volume and balance of the sound. It shows itself over the
// finished screen at its place, clipped by its parent (Overlay, the
// default), or its pictures are copied into its surface and drawn like any
// picture, with zoom, alpha, turning and flips.
#include <memory>
#include <string>

#include "components/media/media_fades.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/world/screen_overlay.hpp"

namespace mivo {

class TVideoItem;
class TVideoManager;
struct TVideoFrame;

class TMivoVideo : public TMivoCustomImage, public IScreenOverlay {
  public:
    explicit TMivoVideo(TMivoBaseList* owner) : TMivoCustomImage(owner) {}
    ~TMivoVideo() override;

    int32_t GetCompoType() const override { return LT_VIDEO; }

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    void SetAniPaused(bool v) override;
    int32_t GetVolume() const override { return Volume; }
    void SetVolume(int32_t v) override;
    int32_t GetBalance() const override { return Balance; }
    void SetBalance(int32_t v) override;
    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override { Delay = v; }
    // The position (ms); writing sets the start and moves there.
    int32_t GetIndex() const override;
    void SetIndex(int32_t v) override;
    // The length (ms).
    int32_t GetCount() const override;
    bool GetPlaying() const override;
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
    bool GetOverlay() const override { return Overlay; }
    void SetOverlay(bool v) override;
    void SetZoomX(int32_t v) override { SetMovieZoom(ZoomX, v); }
    void SetZoomY(int32_t v) override { SetMovieZoom(ZoomY, v); }
    // The overlay follows its place.
    void SetLeft(int32_t v) override;
    void SetTop(int32_t v) override;
    void SetOffsetX(int32_t v) override;
    void SetOffsetY(int32_t v) override;
    void SetPlusX(int32_t v) override;
    void SetPlusY(int32_t v) override;
    void SetVisible(bool v) override;

    int32_t GetPlayState() const override { return PlayState; }
    void SetPlayState(int32_t s) override;
    void Replay() override;

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    void CabinetAttached() override;
    void CabinetDetached() override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;

    // IScreenOverlay
    TRect OverlayArea() const override;
    bool TakeNewPicture() override;
    void PaintOverlay(TCustomDIBX& screen) override;

    std::string Source;
    uint8_t PlayState = LP_STOP;
    TVideoItem* Item = nullptr;  // owned by the video manager
    bool Repeat = false, Paused = false;
    int32_t Volume = 1000;
    int32_t Balance = 0;
    std::unique_ptr<TMivoMixer> Fade;
    int32_t Delay = 0;
    int32_t StartPos = 0;
    bool AutoScrap = false;
    std::string OnPlayEnd, OnIdle;
    bool RewindOnLoad = false, MuteOnLoad = false;
    bool Overlay = true;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    TVideoManager* Manager() const;
    bool SourceFound() const;
    int32_t ItemVolume() const;
    bool Running() const { return !Paused && !AniPaused; }
    void RunningChanged(bool was_running);
    void FadeIn();
    void GiveBack(TVideoItem*& item);
    void MakeSurface();
    void SizeFromMovie();
    void PlaceWindow();
    void SyncOverlay();
    void SetMovieZoom(int32_t& field, int32_t v);
    void TakePicture(TVideoItem& item);
    // The item whose pictures show: the movie's, or the one fading out.
    TVideoItem* Shown() const { return Item ? Item : fading_; }

    TVideoItem* fading_ = nullptr;  // given back when its fade-out ends
    std::unique_ptr<TDIBX> frame_;  // the overlay's picture
    bool new_picture_ = false;
    // Could not be played (no such file, or one that cannot be decoded): the
    // end comes at once, so that a game waiting for it goes on.
    bool unplayable_ = false;
    bool end_told_ = false;
};

}  // namespace mivo
