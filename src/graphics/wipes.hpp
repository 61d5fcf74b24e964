#pragma once
// Wipe transitions: the animated change of a target surface from picture A
// (what is on screen now) to picture B (what is to be shown).
//
// The owner creates a wipe for a kind id with CreateWipe, sets the duration,
// the direction, the parameters and the name, calls Prepare, then once per
// frame sets the elapsed time and calls Render until it returns true; when
// it has drawn on A or B meanwhile, it says where (PicturesChanged). A, B
// and the target must have the same size and pixel format; the target is
// expected to show A when the wipe starts (as the screen does), since some
// kinds leave the parts they have not reached yet as they are.
//
// Bad requests never crash: a kind id outside the table gives no wipe, and a
// wipe that cannot run (pictures of another size, an empty target) finishes
// at once and says why through the trace callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/dibx.hpp"

namespace mivo {

class TVuskFrameList;

// What a wipe may need from the world around it.
struct WipeContext {
    // Loads the layered image (or picture) a mask-picture kind names; may
    // return null or throw when the game has no such picture.
    std::function<std::unique_ptr<TVuskFrameList>(const std::string& name)> load_picture;
    // The screen size: the zoom-in kind centres on its middle by default.
    // 0 means the target's size.
    int32_t screen_width = 0, screen_height = 0;
    // One line for each wipe that finishes at once, saying why, and for a
    // mask picture that could not be read.
    std::function<void(const std::string& line)> trace;
    // Seed of the kinds that place pieces at random (falling chips, blocks in
    // random order); 0 draws one from the system, so every run differs.
    uint32_t random_seed = 0;
};

class TCustomWipe {
  public:
    TCustomWipe(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b);
    TCustomWipe(const TCustomWipe&) = delete;
    TCustomWipe& operator=(const TCustomWipe&) = delete;
    virtual ~TCustomWipe();

    virtual void SetReverse(bool reverse) { reverse_ = reverse; }
    bool Reverse() const { return reverse_; }
    virtual int32_t GetParam(int index) const;
    virtual void SetParam(int index, int32_t value);
    virtual void SetName(const std::string& name) { name_ = name; }
    // The owner says A or B was drawn on within `where` since the last
    // render: kinds that keep copies of them from frame to frame make those
    // parts again. (What Prepare makes from them, such as the blurred
    // pictures, stays.)
    virtual void PicturesChanged(const TRect& where) { (void)where; }
    const std::string& Name() const { return name_; }

    // In the caller's time unit; the wipe is finished when progress ≥ duration.
    void SetDuration(int32_t t) { duration_ = t; }
    int32_t Duration() const { return duration_; }
    // Progress below 0 counts as 0.
    void SetProgress(int32_t p) { progress_ = p < 0 ? 0 : p; }
    int32_t Progress() const { return progress_; }

    // Sizes work surfaces and tables and reads the mask picture. Render calls
    // it when the owner has not.
    void Prepare();
    // Draws the frame for the current progress onto the target; true once the
    // wipe is finished, and then nothing is drawn.
    bool Render();
    // The part of the target the last render may have changed.
    TRect ChangedRect() const { return changed_; }
    int Kind() const { return kind_; }

  protected:
    // The kind's own preparation; return a reason to finish at once, or "".
    virtual std::string DoPrepare() { return {}; }
    // Called with 0 ≤ p < T, T > 0 and the drawing area the whole target.
    virtual void DoRender() = 0;

    int32_t W() const { return target_.GetWidth(); }
    int32_t H() const { return target_.GetHeight(); }
    int64_t P() const { return progress_; }
    int64_t T() const { return duration_; }
    // v × p / T, exact for any v of 64 bits (truncated like every division here).
    int64_t Scaled(int64_t v) const;
    // p / T as a real number.
    double Fraction() const { return double(progress_) / double(duration_); }
    void Trace(const std::string& line) const;
    // The context's random seed, or one from the system.
    uint32_t RandomSeed() const;

    TCustomDIBX& target_;
    TCustomDIBX& a_;
    TCustomDIBX& b_;
    const WipeContext* ctx_ = nullptr;
    bool reverse_ = false;
    std::string name_;
    int32_t p0_ = 0, p1_ = 0;

  private:
    friend std::unique_ptr<TCustomWipe> CreateWipe(int, TCustomDIBX&, TCustomDIBX&, TCustomDIBX&,
                                                   const WipeContext&);
    int kind_ = 0;
    int32_t duration_ = 0, progress_ = 0;
    TRect changed_;
    bool prepared_ = false;
    bool failed_ = false;
};

// One kind of the table.
struct WipeKindInfo {
    int id;
    const char* name;      // WP_FADE
    const char* japanese;  // the authoring tool's name (UTF-8)
    int32_t p0, p1;        // defaults set at creation
};

// Ids 1 to the last; id 0 (WP_NONE, no wipe) is not listed.
std::span<const WipeKindInfo> WipeKinds();
// By id ("12"), WP_ name (any case) or Japanese name (UTF-8); null if none.
const WipeKindInfo* FindWipeKind(std::string_view name);

// The wipe of a kind id with its default parameters, or null for id 0 and
// ids outside the table. The context must outlive the wipe.
std::unique_ptr<TCustomWipe> CreateWipe(int kind, TCustomDIBX& target, TCustomDIBX& picture_a,
                                        TCustomDIBX& picture_b, const WipeContext& ctx);

// One frame of a wipe, as a tool or a test wants it: the target shows A,
// the wipe is prepared and rendered once at `progress`, and a finished wipe
// (progress ≥ duration) leaves B. Parameters not given keep the defaults.
struct WipeFrameRequest {
    int kind = 0;
    int32_t progress = 0;
    int32_t duration = 1000;
    std::optional<int32_t> p0, p1;
    bool reverse = false;
    std::string name;  // the mask picture
};
// False when the kind has no wipe (the target is left showing A).
bool RenderWipeFrame(const WipeFrameRequest& request, TCustomDIBX& target, TCustomDIBX& picture_a,
                     TCustomDIBX& picture_b, const WipeContext& ctx);

}  // namespace mivo
