/*
 * Moves one numeric property of a named component over time. Update finds the target by name on
 * its first run and reads the property's start value, unless a load already supplied one. It then
 * writes ValueAt's value and advances Elapsed by the host's last frame time. It asks to end when
 * the motion finishes without loop, when the target can't be found, or when the target is no
 * longer registered. Saving and loading keep the motion's progress so that it resumes where it
 * stopped.
 */
#include "components/media/prop_motion.hpp"

#include <cmath>
#include <numbers>

#include "components/world/base_list.hpp"
#include "components/world/property_dispatch.hpp"
#include "data/streams.hpp"
#include "script/params.hpp"

namespace mivo {

namespace {
// Saved records keep the loop flag above the mode's byte, where records
// without it have nothing.
constexpr int32_t kLoopBit = 0x100;
}  // namespace

long double TMivoPropMotion::ValueAt(uint8_t mode, long double start, long double end, int32_t elapsed,
                                     int32_t duration, bool& finished) {
    finished = false;
    if (elapsed == 0) return start;
    // The end value is reached one ms before the duration: with a linear mode, start 0, end 100
    // and duration 10, elapsed 5 gives 50, and elapsed 9 gives 100 and finishes.
    if (elapsed < duration - 1) {
        const long double d = duration, t = elapsed / d;
        const long double half_pi = std::numbers::pi_v<long double> / 2;
        switch (mode) {
            // Starts slowly and speeds up; MT_DEC does the reverse.
            case MT_INC: return end - std::sin((d - elapsed - 1) / d * half_pi) * (end - start);
            case MT_DEC: return start + std::sin(t * half_pi) * (end - start);
            default: return start + (end - start) * t;
        }
    }
    finished = true;
    return end;
}

bool TMivoPropMotion::Update() {
    if (Paused || !Owner) return false;
    if (Target) {
        if (!Owner->IsRegistered(Target)) return true;
    } else {
        Target = Owner->FindObject(TargetName);
        if (!Target || PropId >= kPropertyIds) return true;
        if (!start_known_) {
            script::TParamFloat v;
            GetProp(v, *Target, PropId);
            StartValue = v.AsFloat();
        }
        start_known_ = true;
    }
    bool finished = false;
    script::TParamFloat value;
    value.SetFloat(ValueAt(Mode, StartValue, EndValue, Elapsed, Duration, finished));
    SetProp(*Target, PropId, value);
    Elapsed += Owner->Host().LastFrame();
    if (finished && Loop) {
        Elapsed = 0;
        return false;
    }
    return finished;
}

void TMivoPropMotion::SaveToStream(TStream& s) const {
    TMivoObject::SaveToStream(s);
    std::string target = TargetName;
    // A target that is gone is saved as an empty name.
    if (Target) target = Owner && Owner->IsRegistered(Target) ? Target->Name : std::string();
    WriteStr(s, target);
    WriteInt32(s, PropId);
    WriteExtendedValue(s, EndValue);
    WriteInt32(s, Duration);
    WriteInt32(s, Mode | (Loop ? kLoopBit : 0));
    WriteExtendedValue(s, StartValue);
    WriteInt32(s, Elapsed);
    WriteBool(s, Paused);
}

void TMivoPropMotion::LoadFromStream(TStream& s, int32_t version) {
    TMivoObject::LoadFromStream(s, version);
    TargetName = ReadStr(s);
    Target = nullptr;
    const int32_t id = ReadInt32(s);
    // An id outside 0 to 255 loads as 255.
    PropId = static_cast<uint8_t>(id >= 0 && id < 256 ? id : 255);
    EndValue = ReadExtendedValue(s);
    Duration = ReadInt32(s);
    const int32_t mode = ReadInt32(s);
    Mode = static_cast<uint8_t>(mode & 0xFF);
    Loop = (mode & kLoopBit) != 0;
    StartValue = ReadExtendedValue(s);
    Elapsed = ReadInt32(s);
    Paused = version > 125 && ReadBool(s);
    // A motion saved before its first step reads the start value again from its target; one saved
    // later keeps the stored value.
    start_known_ = Elapsed > 0;
}

}  // namespace mivo
