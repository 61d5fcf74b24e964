// Kinds that move or scale the pictures: the scrolls, the blinds that pull
// one column (row) over the picture, the rubber bands, the zoom into a point,
// and the shrinking and growing pictures.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

int32_t To32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Kinds that work along one axis: x for the horizontal ones, y for the
// vertical ones.
class TWipeAxis : public TCustomWipe {
  public:
    TWipeAxis(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical)
        : TCustomWipe(t, a, b), vertical_(vertical) {}

  protected:
    int64_t Length() const { return vertical_ ? H() : W(); }
    // The band from a0 to a1 along the axis, across the whole target.
    TRect Band(int64_t a0, int64_t a1) const {
        return vertical_ ? TRect{0, To32(a0), W(), To32(a1)} : TRect{To32(a0), 0, To32(a1), H()};
    }
    void DrawAt(int64_t offset, TCustomDIBX& pic, const TRect& src) {
        const int64_t x = vertical_ ? 0 : offset, y = vertical_ ? offset : 0;
        target_.Draw(To32(x), To32(y), false, false, false, src, pic);
    }

    bool vertical_;
};

// A moves out and B moves in, side by side.
class TWipeScroll : public TWipeAxis {
  public:
    using TWipeAxis::TWipeAxis;

  protected:
    void DoRender() override {
        const int64_t n = Length(), s = Scaled(n);
        DrawAt(reverse_ ? s : -s, a_, Bounds(a_));
        DrawAt(reverse_ ? s - n : n - s, b_, Bounds(b_));
    }
};

// One column (row) of the picture is pulled across it like a blind, A
// first, then B pulled back the other way. The rubber kind pulls a strip
// that narrows towards the middle of the duration instead.
class TWipeSudare : public TWipeAxis {
  public:
    TWipeSudare(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical, bool rubber)
        : TWipeAxis(t, a, b, vertical), rubber_(rubber) {}

  protected:
    void DoRender() override {
        const int64_t n = Length();
        int64_t e = Scaled(2 * n - 1);
        TCustomDIBX* pic = &a_;
        if (e >= n) {
            pic = &b_;
            e = 2 * n - e - 1;
        }
        const int64_t g = rubber_ ? StripWidth(reverse_ ? (e + 1) / 2 : e / 2) : 1;
        if (!reverse_) {
            const int64_t from = rubber_ ? std::max<int64_t>(0, e - g) : e;
            Stretch(*pic, Band(from, from + g), Band(0, e + 1));
            DrawAt(e + 1, *pic, Band(e + 1, n));
        } else {
            const int64_t from = n - e - 1;
            Stretch(*pic, Band(from, from + g), Band(from, n));
            DrawAt(0, *pic, Band(0, from));
        }
    }

  private:
    // max(1, Round(|p − T/2| × half / (T/2))).
    int64_t StripWidth(int64_t half) const {
        const int64_t mid = T() / 2;
        if (mid == 0) return std::max<int64_t>(1, half);
        return std::max<int64_t>(
            1, RoundEven(double(std::llabs(P() - mid)) * double(half) / double(mid)));
    }
    void Stretch(TCustomDIBX& pic, const TRect& src, const TRect& dest) {
        target_.StretchDraw(dest, pic, 255, false, false, false, src);
    }

    bool rubber_;
};

// The view closes in on the point (P0, P1) of A until one pixel fills the
// screen, then opens out from the same point of B.
class TWipeZoomin : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void DoRender() override {
        const double d = 2.0 * Fraction();
        const bool first = d <= 1;
        const double s = first ? 1 - d : d - 1, k = first ? d : 2 - d;
        const int64_t w = std::max<int64_t>(1, RoundEven(W() * s)),
                      h = std::max<int64_t>(1, RoundEven(H() * s));
        const int64_t left = std::clamp<int64_t>(
            RoundEven((double(p0_) - W() / 2) * k) + W() / 2 - w / 2, 0, W() - w);
        const int64_t top = std::clamp<int64_t>(
            RoundEven((double(p1_) - H() / 2) * k) + H() / 2 - h / 2, 0, H() - h);
        TCustomDIBX& pic = first ? a_ : b_;
        target_.StretchDraw(
            TRect{0, 0, W(), H()}, pic, 255, false, false, false,
            TRect{int32_t(left), int32_t(top), int32_t(left + w), int32_t(top + h)});
    }
};

// A shrinks (and fades, turning by P0) into the middle of B; or B grows out
// of the middle of A.
class TWipeScale : public TCustomWipe {
  public:
    TWipeScale(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool grow)
        : TCustomWipe(t, a, b), grow_(grow) {}

  protected:
    void DoRender() override {
        const int64_t turn = reverse_ ? -int64_t(p0_) : p0_;
        const double k = grow_ ? Fraction() : double(T() - P() - 1) / double(T());
        const int64_t angle = grow_ ? RoundEven(double(turn) * double(T() - 1 - P()) / double(T()))
                                    : RoundEven(double(turn) * Fraction());
        TCustomDIBX& under = grow_ ? a_ : b_;
        TCustomDIBX& over = grow_ ? b_ : a_;
        const int v = int(RoundEven(255 * k));
        target_.DrawRotateOver(under, W() / 2, H() / 2, v, false, false, false, int(angle & 255),
                               over.GetHeight() / 2, over.GetWidth() / 2, Bounds(over), over, v, v);
    }

  private:
    bool grow_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeMoveWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    switch (id) {
        case 6:
            return std::make_unique<TWipeScroll>(t, a, b, false);
        case 7:
            return std::make_unique<TWipeScroll>(t, a, b, true);
        case 16:
            return std::make_unique<TWipeSudare>(t, a, b, false, false);
        case 17:
            return std::make_unique<TWipeSudare>(t, a, b, true, false);
        case 22:
            return std::make_unique<TWipeScale>(t, a, b, false);
        case 23:
            return std::make_unique<TWipeScale>(t, a, b, true);
        case 30:
            return std::make_unique<TWipeZoomin>(t, a, b);
        case 32:
            return std::make_unique<TWipeSudare>(t, a, b, false, true);
        case 33:
            return std::make_unique<TWipeSudare>(t, a, b, true, true);
        default:
            return nullptr;
    }
}

}  // namespace mivo
