#include "components/effects/wave.hpp"

#include <algorithm>
#include <cmath>

#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

TMivoWave::TMivoWave(TMivoBaseList* owner) : TMivoControl(owner) {}

void TMivoWave::SetAmp(int32_t v) {
    if (v == Amp) return;
    Invalidate();
    Amp = v;
    ComputeOffsets();
    Invalidate();
}

void TMivoWave::SetWaveLen(int32_t v) {
    WaveLen = std::max(v, 1);
    if (ComputeOffsets()) Invalidate();
}

TCustomDIBX* TMivoWave::GetSurface() const {
    TCustomDIBX* base = TMivoControl::GetSurface();
    if (Amp == 0 || !base) return base;
    wave_.SetTarget(*base);
    return &wave_;
}

size_t TMivoWave::WaveRows() const {
    // The rows a surface can have (TDIBXWave keeps no more).
    return size_t(std::clamp(Height, 0, kMaxSurfaceSide));
}

bool TMivoWave::ComputeOffsets() {
    if (wave_.RowOffsets.size() != WaveRows()) wave_.SetSize(Width, Height, 32);
    constexpr double kTurn = 6.283185307179586476925286766559;
    // The rows repeat every WaveLen rows: each offset of a wave is worked out
    // once and copied down.
    bool changed = false;
    const size_t rows = wave_.RowOffsets.size();
    const size_t period = std::min(rows, size_t(WaveLen));
    for (size_t i = 0; i < rows; ++i) {
        int32_t o;
        if (i < period) {
            // Whole turns taken off first: the sine of a small angle is quick.
            double turns = Phase / 256.0 + double(i) / WaveLen;
            turns -= std::floor(turns);
            o = FilmRound(Amp * std::sin(kTurn * turns));
        } else {
            o = wave_.RowOffsets[i - period];
        }
        changed |= o != wave_.RowOffsets[i];
        wave_.RowOffsets[i] = o;
    }
    return changed;
}

bool TMivoWave::Update() {
    if (TCustomDIBX* base = TMivoControl::GetSurface()) wave_.SetTarget(*base);
    if (TMivoControl::Update()) return true;
    bool moved = wave_.RowOffsets.size() != WaveRows();
    if (!GetAniPaused()) {
        // 256 steps of the phase to a wave, counted down (255 make a turn).
        const int64_t t = int64_t(Owner ? Owner->Host().LastFrame() : 16) * 256 + PhaseRemainder;
        PhaseRemainder = int32_t(t % Delay);
        const int64_t k = t / Delay;
        if (k > 0) {
            int64_t p = Phase - k;
            if (p < 0) p += (-p + 254) / 255 * 255;
            Phase = int32_t(p);
            moved = true;
        }
    }
    if (moved && ComputeOffsets()) Invalidate();
    return false;
}

bool TMivoWave::Animating() const {
    return TMivoControl::Animating() || (Visible && Amp != 0 && !GetAniPaused() && !IsInCabinet());
}

void TMivoWave::InvalidateRect(TRect& r) {
    const int32_t a = Amp < 0 ? -Amp : Amp;
    r.left = int32_t(std::max<int64_t>(INT32_MIN, int64_t(r.left) - a));
    r.right = int32_t(std::min<int64_t>(INT32_MAX, int64_t(r.right) + a));
}

void TMivoWave::Draw(TCustomDIBX& surface) {
    DrawSelf(surface);
    if (Amp == 0) {
        DrawChildren(surface);
        return;
    }
    // The children draw onto the wave surface, which moves each of their
    // rows onto the base's surface.
    wave_.SetTarget(surface);
    wave_.OriginColumn = GetScreenLeft();
    wave_.OriginRow = GetScreenTop();
    wave_.ClipRect = surface.DrawingArea();
    DrawChildren(wave_);
    wave_.ClipRect = TRect{};
}

// ---- record -------------------------------------------------------------------------------------

void TMivoWave::SaveOwnFields(TStream& s) const {
    WriteInt32(s, Amp);
    WriteInt32(s, WaveLen);
    WriteInt32(s, Delay);
    WriteStr(s, OnIdle);
    WriteBool(s, Paused);
}

void TMivoWave::LoadOwnFields(TStream& s, int32_t version) {
    Amp = ReadInt32(s);
    WaveLen = std::max(ReadInt32(s), 1);
    Delay = std::max(ReadInt32(s), 1);
    if (version > 103) {
        OnIdle = ReadStr(s);
        Paused = ReadBool(s);
    }
    ComputeOffsets();
}

}  // namespace mivo
