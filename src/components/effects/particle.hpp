#pragma once
// The particle emitter: it lets small pictures go (snow, petals, sparks),
// each moving by one of four rules until it leaves the emitter's area or its
// rule ends it. Where and how often they appear comes from three
// expressions, or from a film's track. A particle shows the frames of the
// emitter's picture, or plays the emitter's film as its motion.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "components/pictures/custom_images.hpp"
#include "components/pictures/image_list.hpp"
#include "script/mivo_parser.hpp"

namespace mivo {

class TMivoParticle;

// One particle, a child of its emitter that only the emitter makes.
class TMivoParticleImages : public TMivoCustomImages {
  public:
    TMivoParticleImages(TMivoBaseList* owner, TMivoParticle& emitter);

    TMivoParticle* Emitter;  // null once the emitter let it go
    uint8_t PartMotion = 0;
    std::array<long double, 3> Params{};
    int32_t X0 = 0, Y0 = 0;
    long double A = 0, S = 0, R = 0, V = 0, Q = 0, W = 0;
    long double MaxDistance = 0;
    int32_t Age = 0;  // ms
    bool Finished = false;

    TMivoImageList& FrameList() override;
    bool WantsAutoName() const override { return false; }
    bool SavedInRecord() const override { return false; }
    bool GetRepeat() const override { return true; }

    // The rule's first placement.
    void Initialise();
    // n units of 16 ms of the rule.
    void StepBy(int32_t n);

    bool Update() override;
    void Destroying() override;

  protected:
    std::vector<TMivoImageList*> AllLists() override { return {}; }

  private:
    // Whether the particle has left its emitter's area as its rule sees it.
    bool Gone() const;
    TMivoImageList none_;
};

class TMivoParticle : public TMivoControl {
  public:
    // Live particles an emitter keeps at the most; emissions beyond it are
    // passed over (their time still counts).
    static constexpr size_t kMaxParticles = 10000;
    // The time an emitter simulates at once when it starts (Index) is held
    // to a minute.
    static constexpr int32_t kMaxIndex = 60000;

    explicit TMivoParticle(TMivoBaseList* owner);
    ~TMivoParticle() override;

    int32_t GetCompoType() const override { return LT_PARTICLE; }

    // ---- fields, in the order of the saved record
    std::unique_ptr<script::TMivoParser> XExpr, YExpr, IntervalExpr;
    std::string Source;
    uint8_t PartMotion = 0;
    std::array<long double, 3> Params{};
    int32_t Alpha = 255;
    int32_t Index = 0;
    std::string OnIdle;
    bool Paused = false;
    int32_t Duration = 0;

    int32_t State = 0;  // 0 start, 1 emitting, 2 draining
    int32_t TimeAcc = 0, EmitCountdown = 0;
    std::vector<TMivoParticleImages*> Particles;  // components of the world
    std::optional<TParticleEmission> Emission;    // set by a film's track

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    int32_t GetPartMotion() const override { return PartMotion; }
    void SetPartMotion(int32_t v) override;
    long double GetParam(int i) const override { return i >= 0 && i < 3 ? Params[size_t(i)] : 0; }
    void SetParam(int i, long double v) override {
        if (i >= 0 && i < 3) Params[size_t(i)] = v;
    }
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override { Alpha = v; }
    int32_t GetIndex() const override { return Index; }
    void SetIndex(int32_t v) override { Index = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    int32_t GetDuration() const override { return Duration; }
    void SetDuration(int32_t v) override { Duration = v; }
    void SetEmission(const TParticleEmission& e) override { Emission = e; }

    // The emitter's frames, which every particle shows.
    TMivoImageList& Frames() { return frames_; }
    // The film every particle plays (empty without one).
    const std::string& FilmBytes() const { return film_bytes_; }

    // n units of 16 ms: every particle moves, then new ones appear.
    void Simulate(int32_t n, bool emit);
    void Forget(TMivoParticleImages* p);

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    void Emit(int32_t remaining_ms, int32_t x, int32_t y);
    int32_t Evaluate(script::TMivoParser* e, int32_t otherwise);
    void DestroyParticles();
    TMivoImageList frames_;
    std::string film_bytes_;
    bool order_changed_ = false;
    uint64_t made_ = 0;
    friend class TMivoParticleImages;
};

}  // namespace mivo
