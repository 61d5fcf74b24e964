#pragma once
// A film played as the motion of one control: the tracks drive the control's
// own properties and make nothing. Its clock counts the milliseconds the
// control runs and shows the film frame they reach; a relative motion plays
// from wherever the control stands and follows it when a command moves it.
#include "components/films/film_manager.hpp"
#include "components/world/motion.hpp"

namespace mivo {

class TMivoFilmMotion final : public TMivoMotion {
  public:
    explicit TMivoFilmMotion(TMivoControl& target);

    // Reads the film and starts at its beginning; false when it cannot be
    // played (`error` says why).
    bool Load(const std::string& file, std::string* error = nullptr);
    // Reads a film from bytes the caller holds (the particles of an emitter
    // share one film); it plays from wherever the control stands.
    void LoadRelative(std::string_view bytes, const std::string& name);
    // Shows the frame `elapsed_ms` into the film, from where the control
    // stands now; true once the film has ended (a particle's clock is its
    // age).
    bool ShowAt(int32_t elapsed_ms);

    bool Step(int32_t ms) override;
    bool Finished() const override { return Finished_; }
    void Restart() override;
    void SetFrameIndex(int32_t index) override;
    int32_t FrameCount() const override { return Manager.FrameCount; }
    void Reshow() override;
    const std::string& FileName() const override { return Manager.FileName; }

    TFilmManager Manager;
    int32_t Elapsed = 0;
    int32_t Countdown = 2;
    int32_t Frame = 0;
    int32_t LastLeft = 0, LastTop = 0;
    bool Finished_ = false;

  private:
    TMivoControl& target_;
};

}  // namespace mivo
