#pragma once
// A keyframe motion attached to a control: it moves the control (MotionX,
// MotionY, its order among its siblings) and may change its look while it
// plays. The control runs it once a frame from its Update and asks whether
// it has ended; the film player makes them (films/film_motion.hpp).
#include <cstdint>
#include <memory>
#include <string>

namespace mivo {

class TMivoControl;

class TMivoMotion {
  public:
    virtual ~TMivoMotion() = default;
    // One frame of `ms` milliseconds of the control's Update; true when the
    // motion has just come to its end.
    virtual bool Step(int32_t ms) = 0;
    virtual bool Finished() const = 0;
    // Back to the first frame.
    virtual void Restart() = 0;
    // A picture's index set while the motion plays: the motion's clock goes
    // to that film frame.
    virtual void SetFrameIndex(int32_t index) { (void)index; }
    // The film's length in frames.
    virtual int32_t FrameCount() const { return 0; }
    // After the surfaces were made again: show the current frame again.
    virtual void Reshow() {}
    // The film file it plays.
    virtual const std::string& FileName() const = 0;
};

// A motion that plays the film `file` on `target`; null when the film cannot
// be played (not among the game's files, or damaged: one line says why).
std::unique_ptr<TMivoMotion> LoadFilmMotion(TMivoControl& target, const std::string& file);

}  // namespace mivo
