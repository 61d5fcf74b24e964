#pragma once
// A keyframe motion attached to a control: it moves the control (MotionX,
// MotionY, MotionPriority) and may change its look while it plays. The
// control only asks it to advance, whether it has ended, and to start over.
#include <cstdint>
#include <string>

namespace mivo {

class TMivoMotion {
  public:
    virtual ~TMivoMotion() = default;
    // Advances by the milliseconds of one frame (not called while paused).
    virtual void Advance(int32_t ms) = 0;
    virtual bool Finished() const = 0;
    virtual void Restart() = 0;
    // The film file it plays.
    virtual const std::string& FileName() const = 0;
};

}  // namespace mivo
