#pragma once
// The property motion: one numeric property of another component moved from
// its value at the start to an end value over a duration, linearly,
// accelerating or decelerating. It goes when the end value is written, when
// its target goes, or (with loop) starts over.
#include <string>

#include "components/world/mivo_component.hpp"

namespace mivo {

class TMivoPropMotion : public TMivoComponent {
public:
    using TMivoComponent::TMivoComponent;

    int32_t GetCompoType() const override { return LT_PROPMOTION; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    bool GetPlaying() const override { return !Paused; }

    bool Update() override;
    bool Animating() const override { return !Paused; }
    void SaveToStream(TStream& s) const override;
    void LoadFromStream(TStream& s, int32_t version) override;

    // The value `elapsed` ms into a motion of `duration` ms.
    static long double ValueAt(uint8_t mode, long double start, long double end, int32_t elapsed, int32_t duration,
                               bool& finished);

    std::string TargetName;
    TMivoComponent* Target = nullptr;  // looked up at the first update; not owned
    uint8_t PropId = 255;
    uint8_t Mode = MT_NORMAL;
    int32_t Elapsed = 0;
    int32_t Duration = 0;
    long double EndValue = 0, StartValue = 0;
    bool Paused = false;
    // Starts over from the start value instead of ending.
    bool Loop = false;

private:
    // A motion loaded half-way keeps the start value it had.
    bool start_known_ = false;
};

}  // namespace mivo
