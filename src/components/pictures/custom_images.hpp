#pragma once
// Pictures with frames: which frame shows, how long it stays, brightness,
// pausing, and the frame animation with its end (repeat, destroy, or an
// end event).
#include <memory>

#include "components/pictures/custom_image.hpp"
#include "components/pictures/image_list.hpp"
#include "script/mivo_parser.hpp"

namespace mivo {

class TMivoCustomImages : public TMivoCustomImage {
  public:
    explicit TMivoCustomImages(TMivoBaseList* owner);
    ~TMivoCustomImages() override;

    int32_t FrameCountdown = 0;  // ms until the next frame
    int32_t Index = -1;          // the frame shown, −1 for none
    int32_t Brightness = 0;      // > 0 brighter, < 0 darker
    bool Paused = false;
    // When set, its value in ms lengthens the last frame of an animation of
    // more than one frame.
    std::unique_ptr<script::TMivoParser> LastFrameWait;

    // The frames of what the component shows now.
    virtual TMivoImageList& FrameList() = 0;

    int32_t GetIndex() const override { return Index; }
    // Under a motion the index is a film frame: the motion's clock goes there.
    void SetIndex(int32_t i) override;
    int32_t GetCount() const override;
    int32_t GetBrightness() const override { return Brightness; }
    void SetBrightness(int32_t b) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    bool GetPlaying() const override;
    void SetCaptureMask(bool v) override;

    // Shows frame i (−1 or beyond the list: none).
    void ShowFrame(int32_t i);
    // Starts the frames over.
    void RestartFrames();
    bool Update() override;
    // Frames that still change count as motion (the player keeps its frames
    // coming for them).
    bool Animating() const override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void Destroying() override;

  protected:
    // Whether the frames start over after the last one.
    virtual bool Repeats() const { return GetRepeat(); }
    // The frames come to their last one and do not repeat: true to destroy
    // the component; otherwise the end event goes out once.
    virtual bool FramesEnded();

  public:
    // Takes the frames of `file` into `list` (they come from the image cache).
    void LoadFramesInto(TMivoImageList& list, const std::string& file);

  protected:
    // The lists the kind keeps; all of them go through surface changes.
    virtual std::vector<TMivoImageList*> AllLists() { return {&FrameList()}; }
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;
    bool end_reported_ = false;

  private:
    int32_t LastFrameWaitMs();
};

}  // namespace mivo
