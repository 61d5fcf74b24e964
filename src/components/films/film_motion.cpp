/*
 * Plays a film as the motion of one control, through a manager in motion mode whose tracks drive
 * the target instead of making components. Step advances a millisecond clock and turns it into a
 * film frame at 60 per second. It seeks the manager only when the frame, the base or a fresh start
 * calls for it, and ShowAt sets the clock directly. Restart arms a two-step countdown that fixes
 * the base and holds frame 0 before the clock runs.
 */
#include "components/films/film_motion.hpp"

#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

namespace {

// One film frame lasts about 16.67 ms, so 50 ms of clock is frame 3.
constexpr long double kFrameMs = 1000.0L / 60;

}  // namespace

std::unique_ptr<TMivoMotion> LoadFilmMotion(TMivoControl& target, const std::string& file) {
    auto motion = std::make_unique<TMivoFilmMotion>(target);
    std::string error;
    if (motion->Load(file, &error)) return motion;
    if (target.Owner) target.Owner->Host().Warn(SjisToUtf8(target.Name) + ": " + error);
    return nullptr;
}

// The owner world becomes the manager's main world, where sound tracks make their sounds; motion
// mode and target are set before anything is loaded.
TMivoFilmMotion::TMivoFilmMotion(TMivoControl& target) : Manager(target.Owner), target_(target) {
    Manager.MotionMode = true;
    Manager.Target = &target;
}

bool TMivoFilmMotion::Load(const std::string& file, std::string* error) {
    const bool ok = Manager.LoadFromFile(file, error);
    // The name is kept even when loading fails, when the manager is empty and has no frames.
    Manager.FileName = file;
    Restart();
    return ok;
}

void TMivoFilmMotion::LoadRelative(std::string_view bytes, const std::string& name) {
    try {
        Manager.LoadFromStream(bytes, name);
    } catch (const Error&) {
        Manager.Clear();
    }
    Manager.Relative = true;
    Restart();
}

bool TMivoFilmMotion::ShowAt(int32_t elapsed_ms) {
    Elapsed = elapsed_ms;
    Frame = FilmRound(Elapsed / kFrameMs);
    if (Frame >= Manager.FrameCount) {
        Finished_ = true;
        return true;
    }
    const bool moved = Manager.BaseX != target_.Left || Manager.BaseY != target_.Top;
    Manager.BaseX = target_.Left;
    Manager.BaseY = target_.Top;
    // Unlike Step, no countdown holds the clock here; a pending countdown only forces one seek and
    // is then cleared.
    if (moved || Countdown > 0 || Manager.CurrentFrame != Frame) Manager.Seek(Frame);
    Countdown = 0;
    return false;
}

void TMivoFilmMotion::Restart() {
    Elapsed = 0;
    Countdown = 2;
    Finished_ = false;
}

void TMivoFilmMotion::SetFrameIndex(int32_t index) {
    Elapsed = FilmRound(index * kFrameMs);
}

void TMivoFilmMotion::Reshow() {
    if (Frame >= 0 && Frame < Manager.FrameCount) Manager.Seek(Frame);
}

bool TMivoFilmMotion::Step(int32_t ms) {
    bool force = false;
    // 1. A relative motion whose control was moved plays on from there.
    if (Countdown <= 0 && Manager.Relative &&
        (target_.Left != LastLeft || target_.Top != LastTop)) {
        Manager.BaseX = target_.Left;
        Manager.BaseY = target_.Top;
        Finished_ = false;
        force = true;
    }
    // 2.
    if (Finished_) return false;
    // 3. Where the motion starts from.
    if (Countdown == 2) {
        Manager.BaseX = Manager.Relative ? target_.Left : 0;
        Manager.BaseY = Manager.Relative ? target_.Top : 0;
        Manager.TargetPriority = target_.Priority;
        LastLeft = target_.Left;
        LastTop = target_.Top;
    }
    // 4. The first two frames show frame 0 and keep the clock still.
    if (Countdown < 1 && !target_.GetAniPaused())
        Elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t(Elapsed) + ms, INT32_MAX));
    // 5.
    Frame = FilmRound(Elapsed / kFrameMs);
    // 6.
    bool ended = false;
    const int32_t count = Manager.FrameCount;
    if (Frame >= count) {
        if (target_.GetRepeat()) {
            // Wraps past the end into the loop: with 100 frames, LoopStart 20 and frame 130, 130 %
            // 100 + 20 gives 50, and the clock is set back to that frame's time.
            Frame = count > 0 ? std::min(Frame % count + Manager.LoopStart, count - 1) : 0;
            Elapsed = FilmRound(Frame * kFrameMs);
        } else {
            Frame = count - 1;
            Finished_ = true;
            ended = true;
        }
    }
    // 7.
    if (Countdown == 2 || Manager.CurrentFrame != Frame || force) Manager.Seek(Frame);
    // 8.
    if (Countdown > 0) --Countdown;
    // Recorded after this step's seek, so the next step's first check sees only moves made between
    // steps.
    LastLeft = target_.Left;
    LastTop = target_.Top;
    return ended;
}

}  // namespace mivo
