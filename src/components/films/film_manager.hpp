#pragma once
// A keyframe film as it plays: its tracks, each driving a component of its
// own in a world (a cinema's) or the properties of one control (a motion).
// `Seek` shows one frame: every track computes its values for the frame and
// applies them; a film that runs in a world of its own also brings its bases
// forward through its transition tracks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/film_file.hpp"

namespace mivo {

class TFilmManager;
class TMivoBaseList;
class TMivoComponent;
class TMivoControl;
class TMivoSound;
class TVuskCollection;
struct TVuskItem;
struct TVuskItemFrame;

// One cell of a picture track: a frame of a cached picture and how many
// film frames it shows.
struct TImageFrame {
    TVuskItemFrame* Frame = nullptr;
    int32_t Width = 0, Height = 0;
    int32_t OffsetX = 0, OffsetY = 0;
    int32_t Duration = 1;
};

// A track: what all kinds share.
class TCustomFrameList {
  public:
    TCustomFrameList(TFilmManager& manager, const TFilmTrack& data)
        : Manager(manager), Data(data) {}
    virtual ~TCustomFrameList() = default;
    TCustomFrameList(const TCustomFrameList&) = delete;
    TCustomFrameList& operator=(const TCustomFrameList&) = delete;

    TFilmManager& Manager;
    TFilmTrack
        Data;  // as played; a continuing track's start values are its predecessor's end values
    TCustomFrameList* PrevTrack = nullptr;
    bool Continued = false;  // another track continues this one
    int32_t EffectiveStart = 0;
    int32_t CycleLength = 0;

    int Kind() const { return Data.Kind(); }
    int32_t Length() const { return Data.Length; }
    int32_t EffectiveEnd() const { return EffectiveStart + Data.Length; }
    bool ActiveAt(int32_t f) const { return f >= EffectiveStart && f < EffectiveEnd(); }
    // The first track of this one's chain.
    TCustomFrameList& ChainHead();

    // After the whole film is read.
    virtual void Prepare() {}
    // Shows frame f; true when the track is active there.
    virtual bool Apply(int32_t f) = 0;
    virtual void RemoveComponent() {}
    virtual void SetPaused(bool paused) { (void)paused; }
    // Adds the names of the files the track needs.
    virtual void CollectFiles(std::vector<std::string>& files) const { (void)files; }

    // Interpolation at frame f (the track is active there).
    int32_t Interp(int type, int32_t f, int32_t start, int32_t end) const;
    long double InterpFloat(int type, int32_t f, long double start, long double end) const;
};

class TFilmManager {
  public:
    // `main_world` is where sound tracks make their sounds (the game's
    // world); null for a film without sound.
    explicit TFilmManager(TMivoBaseList* main_world);
    ~TFilmManager();
    TFilmManager(const TFilmManager&) = delete;
    TFilmManager& operator=(const TFilmManager&) = delete;

    std::vector<std::unique_ptr<TCustomFrameList>> Tracks;
    int32_t Width = 0, Height = 0;
    int32_t BackColor = -1;
    int32_t CurrentFrame = -1;
    TCustomFrameList* LastWipeTrack = nullptr;
    bool SoundOn = true;
    bool Relative = false;
    int32_t OriginX = 0, OriginY = 0;
    int32_t LoopStart = 0;
    bool Paused = false;
    int32_t Volume = 1000;
    int32_t FrameCount = 0;
    TMivoControl* Cinema = nullptr;  // plays as the children of this control
    TMivoBaseList* World = nullptr;  // where the tracks make their components
    bool MotionMode = false;
    TMivoControl* Target = nullptr;  // the control a motion drives
    int32_t BaseX = 0, BaseY = 0;
    int32_t TargetPriority = 0;
    std::string FileName;

    // Reads a film from the game's files. False when it cannot be played (no
    // such file, or damaged: `error` says what, naming the file); the
    // manager is empty then.
    bool LoadFromFile(const std::string& name, std::string* error = nullptr);
    // Reads a film from its bytes (a file that is no film loads empty).
    void LoadFromStream(std::string_view bytes, const std::string& name);
    void Clear();
    void Seek(int32_t f);
    void ApplyHeader();
    void SetSoundOn(bool on);
    void SetPaused(bool paused);
    bool NeedsOwnWorld() const;
    TCustomFrameList* FirstTrack() const;
    int32_t GetFrameCount() const { return FrameCount; }
    void CollectFiles(std::vector<std::string>& files) const;

    // ---- for the tracks
    TMivoBaseList* MainWorld() const { return main_world_; }
    TVuskCollection* Images() const;
    // The name prefix of the components the film makes.
    std::string NamePrefix() const;
    // The number of transition tracks that have run to their last frame by
    // frame f, modulo 2: the base the film's scene is on.
    int Parity(int32_t f) const;
    // Whether a component the film made is still there to drive.
    bool Alive(const TMivoComponent* c) const;
    // A name of the film's files as the game knows it: relative to the
    // film's folder.
    std::string ResolveName(const std::string& name) const;

  private:
    TMivoBaseList* main_world_;
};

}  // namespace mivo
