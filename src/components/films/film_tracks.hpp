#pragma once
// The track kinds of a film. Each visible kind makes one component of its
// own (or, in a motion, drives the target control) and sets its values for
// the frame shown; the sound track plays a sound in the game's world; the
// transition track only marks where the film's bases change.
#include <memory>

#include "components/films/film_manager.hpp"

namespace mivo {

class TMivoObject;

// Makes the track of the stored kind.
std::unique_ptr<TCustomFrameList> MakeFrameList(TFilmManager& manager, const TFilmTrack& data);
// A continuing track starts from its predecessor's end values.
void InheritStartValues(TFilmTrack& track, const TFilmTrack& predecessor);

// A clip rectangle of a frame: (left, top, width, height), all 0 for none.
struct TFilmClipValue {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
// A rectangle of a frame: where it is and how big.
struct TFilmRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// A track that shows something through a component of its own.
class TVisualFrameList : public TCustomFrameList {
  public:
    using TCustomFrameList::TCustomFrameList;
    bool Apply(int32_t f) override;
    void RemoveComponent() override;
    // The component it drives now (null in a motion, or while inactive).
    TMivoControl* Component() const;

  protected:
    // The component kind made; null when the world has no class for it.
    virtual TMivoControl* MakeComponent(TMivoBaseList& world) = 0;
    virtual void ApplyToComponent(TMivoControl& c, int32_t f) = 0;
    virtual void ApplyToTarget(TMivoControl& target, int32_t f) = 0;
    // Whether the whole chain of continuing tracks shares one component
    // (particles and fire, which must not start afresh at every keyframe).
    virtual bool SharesChainComponent() const { return false; }
    // Whether there is anything to show (a picture track needs cells).
    virtual bool HasSomethingToShow() const { return true; }

    // ---- the values of a frame
    // Where the film's positions are moved to: a relative motion's base.
    int32_t ShiftX() const;
    int32_t ShiftY() const;
    int32_t X(int32_t f) const;
    int32_t Y(int32_t f) const;
    // From the start and end rectangles: x and the right edge interpolated.
    TFilmRect RectAt(int32_t f) const;
    TFilmClipValue ClipAt(int32_t f) const;
    int32_t AlphaAt(int32_t f) const;
    int32_t ZoomXAt(int32_t f) const;
    int32_t ZoomYAt(int32_t f) const;
    int32_t BlurSpanAt(int32_t f) const;
    int32_t BlurDelayAt(int32_t f) const;
    int32_t AngleAt(int32_t f) const;

    static void SetClip(TMivoControl& c, const TFilmClipValue& clip);
    // A motion's target takes the rectangle's place (MotionX, MotionY) and size.
    static void PlaceTarget(TMivoControl& target, const TFilmRect& r);
    // Priority as a film sets it: the motion's part of the order ends.
    static void SetFilmPriority(TMivoControl& c, int32_t priority);

  private:
    TMivoControl* EnsureComponent();
    TVisualFrameList& Owner();
    TMivoControl* component_ = nullptr;
};

// A picture and its cells (kind 0), and the base of the tiled picture.
class TImageFrameList : public TVisualFrameList {
  public:
    using TVisualFrameList::TVisualFrameList;
    ~TImageFrameList() override;
    void Prepare() override;
    void CollectFiles(std::vector<std::string>& files) const override;
    // The cell shown at frame f (null without cells).
    const TImageFrame* CellAt(int32_t f) const;
    const std::vector<TImageFrame>& Cells() const { return cells_; }
    // The cached frame behind a cell.
    TVuskItemFrame* FrameOf(const TImageFrame& cell) const;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;
    bool HasSomethingToShow() const override { return !cells_.empty(); }
    // Lends the cell's picture to a picture component.
    void LendCell(TMivoControl& c, const TImageFrame& cell) const;

  private:
    TVuskItem* item_ = nullptr;
    TVuskCollection* cache_ = nullptr;
    std::vector<TImageFrame> cells_;
};

class TTileFrameList : public TImageFrameList {
  public:
    using TImageFrameList::TImageFrameList;
    void Prepare() override;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;

  private:
    void ApplyScroll(TMivoControl& c, int32_t f) const;
};

class TLabelFrameList : public TVisualFrameList {
  public:
    using TVisualFrameList::TVisualFrameList;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;

  private:
    void ApplyFont(TMivoControl& c) const;
    // The place of the text, its turn, zoom, alpha and clip.
    void ApplyLook(TMivoControl& c, int32_t f) const;
};

class TBoxFrameList : public TVisualFrameList {
  public:
    using TVisualFrameList::TVisualFrameList;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;

  private:
    void ApplyLook(TMivoControl& c, int32_t f) const;
};

class TParticleFrameList : public TVisualFrameList {
  public:
    using TVisualFrameList::TVisualFrameList;
    void CollectFiles(std::vector<std::string>& files) const override;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;
    bool SharesChainComponent() const override { return true; }
};

class TFireFrameList : public TVisualFrameList {
  public:
    using TVisualFrameList::TVisualFrameList;

  protected:
    TMivoControl* MakeComponent(TMivoBaseList& world) override;
    void ApplyToComponent(TMivoControl& c, int32_t f) override;
    void ApplyToTarget(TMivoControl& target, int32_t f) override;
    bool SharesChainComponent() const override { return true; }

  private:
    void ApplySize(TMivoControl& c, int32_t f) const;
};

// A screen transition between the film's bases (kind 3).
class TWipeFrameList : public TCustomFrameList {
  public:
    using TCustomFrameList::TCustomFrameList;
    bool Apply(int32_t f) override { return ActiveAt(f); }
    void CollectFiles(std::vector<std::string>& files) const override;
};

// A sound that plays while the track runs (kind 4). A chain of continuing
// tracks plays one sound, made by its first track.
class TSoundFrameList : public TCustomFrameList {
  public:
    using TCustomFrameList::TCustomFrameList;
    void Prepare() override;
    bool Apply(int32_t f) override;
    void RemoveComponent() override;
    void SetPaused(bool paused) override;
    void CollectFiles(std::vector<std::string>& files) const override;
    // The chain's sound, made paused when it is not there yet.
    TMivoSound* MakeSound();
    void PauseSound();
    TMivoSound* Sound() const;

  private:
    TMivoSound* sound_ = nullptr;  // of the chain's first track
    std::string file_;
    int32_t last_frame_ = -1;
};

}  // namespace mivo
