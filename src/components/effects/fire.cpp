/*
 * Runs a flame effect on a grid of 8-bit heat values in Heat. Update calls Step once per 40 ms of
 * gathered frame time, and DrawSelf adds the grid to the surface through a 256-entry flame palette
 * built for the surface's bit depth. Each step makes heat rise: a cell takes its neighbours' sum
 * through the Cooling table, less a drifting noise value, and is floored at 16, the grid's
 * transparent colour. A change to OrigWidth or OrigHeight clears Initialised, so the next Update
 * rebuilds the grid, noise and cycle tables. SetPower rebuilds Cooling through DivisorOf.
 */
#include "components/effects/fire.hpp"

#include <algorithm>
#include <cmath>

#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

namespace {

// The flame colours (0x00RRGGBB) at their telling rows; between them each
// channel moves in a straight line.
struct Knot {
    int index;
    uint32_t rgb;
};
// The indices must rise strictly, because MakeFlameRgb divides by the gap between neighbouring
// knots. They run from 0 to 255, so every palette row lies between two knots.
constexpr Knot kFlame[] = {{0, 0x000000},   {1, 0x030100},   {10, 0x1F0C00}, {40, 0x702600},
                           {100, 0xC45806}, {170, 0xF09A28}, {255, 0xFFE6AF}};

// Each 8-bit channel is interpolated between neighbouring knots with truncating integer division,
// and rows shared by two spans get the same value twice. For example, row 5 lies between knots 1
// (0x030100) and 10 (0x1F0C00), so red is 3 + 28*4/9 = 15 and green is 1 + 11*4/9 = 5.
std::array<uint32_t, 256> MakeFlameRgb() {
    std::array<uint32_t, 256> t{};
    for (size_t k = 0; k + 1 < std::size(kFlame); ++k) {
        const Knot a = kFlame[k], b = kFlame[k + 1];
        for (int i = a.index; i <= b.index; ++i) {
            uint32_t c = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int ca = int(a.rgb >> shift) & 255, cb = int(b.rgb >> shift) & 255;
                const int v = ca + (cb - ca) * (i - a.index) / (b.index - a.index);
                c |= uint32_t(v) << shift;
            }
            t[size_t(i)] = c;
        }
    }
    return t;
}

}  // namespace

const uint32_t* FlamePalette(const TCustomDIBX& target) {
    static const std::array<uint32_t, 256> rgb = MakeFlameRgb();
    // Other formats: the same colours as that format's pixels, made once.
    static std::array<uint32_t, 256> bits15{}, bits16{};
    // A function-local static, so the lambda runs only on the first call. It converts every colour
    // to the native pixel value of a 1x1 surface of format 15 and of format 16.
    static const bool made = [] {
        for (int fmt = 15; fmt <= 16; ++fmt) {
            TDIBX probe(1, 1, fmt);
            for (size_t i = 0; i < 256; ++i) {
                const uint32_t c = rgb[i];
                // 0x00RRGGBB to the 0x00BBGGRR of colour values.
                const int32_t colour =
                    int32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
                (fmt == 15 ? bits15 : bits16)[i] = uint32_t(probe.ColorToPixel(colour));
            }
        }
        return true;
    }();
    (void)made;
    // Any other bit count gets the 0x00RRGGBB table; DrawSelf only calls this for 15, 16 and 32
    // bits.
    switch (target.GetBitCount()) {
        case 15:
            return bits15.data();
        case 16:
            return bits16.data();
        default:
            return rgb.data();
    }
}

// Cooling is built from 4.5, not from the default Power of 1, so the table does not follow Power
// until SetPower is called. Clamp lifts 0..15 to 16 and leaves 16..255 as they are.
TMivoFire::TMivoFire(TMivoBaseList* owner) : TMivoControl(owner) {
    MakeCooling(4.5L);
    for (size_t i = 0; i < 256; ++i) Clamp[i] = uint8_t(i < 16 ? 16 : i);
    // Cool cells (16 and below) add nothing.
    Heat.TransparentColor = 16;
}

// The divisor is linear in the clamped power: 255 gives about 2.945, 128 gives 4.2175 and 0 gives
// 5.5. A smaller divisor yields larger heat values.
long double TMivoFire::DivisorOf(int32_t power) {
    const long double x = (128 - std::clamp(power, 0, 255)) / 128.0L * 1.2825L + 4.2175L;
    return x <= 0 ? 0.0001L : x;
}

// The index c is a sum of four cells of 0..255, so at most 1020, which fits the table's 1024
// entries. Each entry is c over the divisor less 0.05*t³; t is 1 at c=0 and 0 at c=1023. The
// result is rounded, floored at 0 and capped at 254. With x=4.5, c=1020 gives about 226.7, so 227.
void TMivoFire::MakeCooling(long double x) {
    for (int c = 0; c < 1024; ++c) {
        const long double t = (1023 - c) / 1023.0L;
        const int32_t v = FilmRound(c / (x - t * t * t * 0.05L));
        Cooling[size_t(c)] = uint8_t(v >= 255 ? 254 : std::max(v, 0));
    }
}

void TMivoFire::SetPower(int32_t v) {
    Power = std::clamp(v, 0, 255);
    MakeCooling(DivisorOf(Power));
}

// The zoom is in 256ths (256 means 1:1, 512 doubles), and the product is taken in 64 bits. The
// size only changes through here, since SetWidth and SetHeight do nothing.
void TMivoFire::Resize() {
    SetBounds(Left, Top, int32_t(int64_t(OrigWidth) * ZoomX / 256),
              int32_t(int64_t(OrigHeight) * ZoomY / 256));
}

// The value is clamped to 0..4096. A real change forces Initialise on the next Update.
void TMivoFire::SetOrigWidth(int32_t v) {
    v = std::clamp(v, 0, 4096);
    if (v == OrigWidth) return;
    OrigWidth = v;
    Initialised = false;
    Resize();
}

void TMivoFire::SetOrigHeight(int32_t v) {
    v = std::clamp(v, 0, 4096);
    if (v == OrigHeight) return;
    OrigHeight = v;
    Initialised = false;
    Resize();
}

void TMivoFire::SetZoomX(int32_t v) {
    ZoomX = std::max(v, 1);
    Resize();
}

void TMivoFire::SetZoomY(int32_t v) {
    ZoomY = std::max(v, 1);
    Resize();
}

// Noise gets values below 9 from the host, or 0 without an owner. RowCycle and ColCycle repeat
// 0..h-1 and 0..w-1 twice, so Step can index phase plus offset without wrapping. The max(...,1)
// avoids a modulo by zero when a side is 0. Every cell starts at 16.
void TMivoFire::Initialise() {
    Heat.SetSize(OrigWidth, OrigHeight, 8);
    Heat.TransparentColor = 16;
    Noise.resize(size_t(OrigWidth) * size_t(OrigHeight));
    for (uint8_t& n : Noise) n = uint8_t(Owner ? RandomBelow(Owner->Host(), 9) : 0);
    RowCycle.resize(size_t(2 * OrigHeight));
    for (size_t i = 0; i < RowCycle.size(); ++i)
        RowCycle[i] = int32_t(i % size_t(std::max(OrigHeight, 1)));
    ColCycle.resize(size_t(2 * OrigWidth));
    for (size_t i = 0; i < ColCycle.size(); ++i)
        ColCycle[i] = int32_t(i % size_t(std::max(OrigWidth, 1)));
    RowPhase = ColPhase = 0;
    for (int32_t y = 0; y < OrigHeight; ++y) std::fill_n(Heat.Lock(0, y), OrigWidth, uint8_t(16));
    Initialised = true;
}

void TMivoFire::Step() {
    const int32_t w = OrigWidth, h = OrigHeight;
    // An empty grid has empty cycle tables, so stepping would index out of range.
    if (w < 1 || h < 1) return;
    // The noise drifts: a row down every step, a column across every eighth.
    RowPhase = RowCycle[size_t(RowPhase + 1)];
    ColPhase = RowPhase % 8 == 0 ? ColCycle[size_t(ColPhase + 1)] : ColCycle[size_t(ColPhase)];
    // The fire's bed.
    for (int32_t y = std::max(0, h - 4); y < h; ++y) std::fill_n(Heat.Lock(0, y), w, uint8_t(254));
    // Heat rises: each cell takes the cooled mean of its neighbours below,
    // top to bottom in place.
    for (int32_t y = 0; y + 2 < h; ++y) {
        // Rows are processed top down, so each row reads rows below that this step has not yet
        // changed. The last two rows are never recomputed.
        uint8_t* row = Heat.Lock(0, y);
        const uint8_t* below = Heat.Lock(0, y + 1);
        const uint8_t* below2 = Heat.Lock(0, y + 2);
        const uint8_t* noise =
            Noise.data() + size_t(RowCycle[size_t(RowPhase + y + 1)]) * size_t(w);
        const int32_t* cols = ColCycle.data() + ColPhase;
        // The first and last columns have no side neighbours, so they keep their earlier values.
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int s = below[x - 1] + below[x + 1] + row[x] + below2[x];
            // v can fall below 0 by up to 8; the next line floors any value under 16 to 16.
            const int v = Cooling[size_t(s)] - noise[cols[x]];
            row[x] = v < 16 ? 16 : Clamp[size_t(v)];
        }
    }
}

// Elapsed keeps only its remainder modulo 40, so at most one step runs per call even after a long
// frame. For example, 30 + 25 = 55 runs a step and leaves 15.
bool TMivoFire::Update() {
    if (TMivoControl::Update()) return true;
    if (!Initialised) Initialise();
    if (GetAniPaused()) return false;
    Elapsed += Owner ? Owner->Host().LastFrame() : 16;
    if (Elapsed > 39) {
        Elapsed %= 40;
        Step();
        Invalidate();
    }
    return false;
}

bool TMivoFire::Animating() const {
    return TMivoControl::Animating() ||
           (Visible && !GetAniPaused() && !IsInCabinet() && OrigWidth > 0 && OrigHeight > 0);
}

// Only 15, 16 and 32 bits are drawn. At 1:1 zoom the heat is added at alpha 255; at any other zoom
// it is stretched to Width by Height.
void TMivoFire::DrawSelf(TCustomDIBX& s) {
    const int bits = s.GetBitCount();
    if (!Initialised || Heat.IsEmpty() || (bits != 15 && bits != 16 && bits != 32)) return;
    const TRect src{0, 0, OrigWidth, OrigHeight};
    const uint32_t* palette = FlamePalette(s);
    if (ZoomX == 256 && ZoomY == 256)
        s.DrawIndexedAdd(GetScreenLeft(), GetScreenTop(), palette, 255, false, false, src, Heat);
    else
        s.StretchIndexed(MakeRect(GetScreenLeft(), GetScreenTop(), Width, Height), Heat, palette,
                         255, false, false, src);
}

// ---- record -------------------------------------------------------------------------------------

void TMivoFire::SaveOwnFields(TStream& s) const {
    // ZoomY is written last, after OnIdle and Paused, because LoadOwnFields reads those three only
    // from version 104 on.
    WriteInt32(s, Power);
    WriteInt32(s, OrigWidth);
    WriteInt32(s, OrigHeight);
    WriteInt32(s, ZoomX);
    WriteStr(s, OnIdle);
    WriteBool(s, Paused);
    WriteInt32(s, ZoomY);
}

void TMivoFire::LoadOwnFields(TStream& s, int32_t version) {
    // Values go through the setters, so they are clamped and the tables rebuilt. Older records
    // keep the current ZoomY, OnIdle and Paused.
    SetPower(ReadInt32(s));
    SetOrigWidth(ReadInt32(s));
    SetOrigHeight(ReadInt32(s));
    SetZoomX(ReadInt32(s));
    if (version >= 104) {
        OnIdle = ReadStr(s);
        Paused = ReadBool(s);
        SetZoomY(ReadInt32(s));
    }
}

}  // namespace mivo
