// The demo's pictures, drawn from shapes: the title screen's sky and the
// buttons of its menu, the save screen's slot frames, two backgrounds, a
// character, the buttons in their states, the settings screen's slider, gauge
// and buttons, a leaf, a star pattern, a three-frame pinwheel, a
// four-frame sparkle for the opening film, the garden's pond, gate, path,
// lantern and falling petals, the grey picture of a transition and the
// opening movie (opening_movie.cpp). Run by the build: make_art
// OUTDIR writes PNG files (and layered images for the animations) that the game build packs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>

#include "data/atomic_file.hpp"
#include "data/picture_codecs.hpp"
#include "data/vuskframes.hpp"
#include "opening_movie.hpp"

namespace {

using namespace mivo;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // 0..1, not premultiplied
};

Rgba Mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Hex(uint32_t rgb, double alpha = 1) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha};
}

// A picture being drawn: colour and coverage per pixel, composed "over".
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h) {}
    int W() const { return w_; }
    int H() const { return h_; }

    // Paints where `inside` holds, with 4 × 4 samples a pixel for smooth
    // edges; the colour may depend on the point.
    void Fill(const std::function<bool(double, double)>& inside, const std::function<Rgba(double, double)>& paint) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                if (!hits) continue;
                Rgba c = paint(x + 0.5, y + 0.5);
                c.a *= hits / 16.0;
                Over(px_[size_t(y) * w_ + x], c);
            }
    }
    void Fill(const std::function<bool(double, double)>& inside, Rgba colour) {
        Fill(inside, [&](double, double) { return colour; });
    }

    // The picture as a 24-bit bitmap and an alpha plane.
    void Encode(TDIBSurface& rgb, TDIBSurface& alpha) const {
        rgb.SetSize(w_, h_, 24);
        alpha.SetSize(w_, h_, 8);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Rgba& p = px_[size_t(y) * w_ + x];
                auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
                rgb.SetPixel(x, y, byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b));
                alpha.SetPixel(x, y, byte(p.a));
            }
    }
    void SavePng(const std::string& path, bool with_alpha) const {
        TDIBSurface rgb, alpha;
        Encode(rgb, alpha);
        WriteFileAtomically(path, EncodePng(rgb, with_alpha ? &alpha : nullptr));
    }

private:
    static void Over(Rgba& d, const Rgba& s) {
        const double a = s.a + d.a * (1 - s.a);
        if (a <= 0) return;
        d.r = (s.r * s.a + d.r * d.a * (1 - s.a)) / a;
        d.g = (s.g * s.a + d.g * d.a * (1 - s.a)) / a;
        d.b = (s.b * s.a + d.b * d.a * (1 - s.a)) / a;
        d.a = a;
    }
    int w_, h_;
    std::vector<Rgba> px_;
};

auto Everywhere() {
    return [](double, double) { return true; };
}
auto Rect(double l, double t, double r, double b) {
    return [=](double x, double y) { return x >= l && x < r && y >= t && y < b; };
}
auto Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1; };
}
auto RoundRect(double l, double t, double r, double b, double rad) {
    return [=](double x, double y) {
        if (x < l || x >= r || y < t || y >= b) return false;
        const double cx = std::clamp(x, l + rad, r - rad), cy = std::clamp(y, t + rad, b - rad);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad;
    };
}
// A convex polygon given by its corners in order.
auto Polygon(std::vector<std::pair<double, double>> p) {
    return [p](double x, double y) {
        bool pos = false, neg = false;
        for (size_t i = 0; i < p.size(); ++i) {
            const auto& [ax, ay] = p[i];
            const auto& [bx, by] = p[(i + 1) % p.size()];
            const double c = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            pos |= c > 0, neg |= c < 0;
        }
        return !(pos && neg);
    };
}
auto VerticalGradient(Rgba top, Rgba bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

void Room(const std::string& path) {
    Canvas c(800, 600);
    c.Fill(Everywhere(), VerticalGradient(Hex(0xF2E6D0), Hex(0xD8C3A0), 0, 420));
    c.Fill(Rect(0, 420, 800, 600), VerticalGradient(Hex(0x9A6B45), Hex(0x6E4A2E), 420, 600));
    for (int i = 0; i < 9; ++i) {  // floor boards running to the back
        const double x = 100.0 * i - 20;
        c.Fill(Polygon({{x, 420}, {x + 3, 420}, {(x - 400) * 1.6 + 403, 600}, {(x - 400) * 1.6 + 400, 600}}),
               Hex(0x5A3A22, 0.6));
    }
    c.Fill(Rect(0, 414, 800, 424), Hex(0x7A5536));  // skirting
    // The window: sky, sun, frame and bars.
    c.Fill(RoundRect(470, 80, 730, 330, 10), Hex(0x8A6A48));
    c.Fill(Rect(482, 92, 718, 318), VerticalGradient(Hex(0x6FB6F0), Hex(0xCDE8F8), 92, 318));
    c.Fill(Ellipse(640, 150, 30, 30), Hex(0xFFF2B0));
    c.Fill(Ellipse(560, 250, 70, 22), Hex(0xFFFFFF, 0.85));
    c.Fill(Rect(596, 92, 604, 318), Hex(0x8A6A48));
    c.Fill(Rect(482, 200, 718, 208), Hex(0x8A6A48));
    // A shelf with books.
    c.Fill(Rect(80, 200, 300, 212), Hex(0x7A5536));
    const uint32_t books[] = {0xB03A2E, 0x2E6FB0, 0x3E9E4A, 0xD4A23A, 0x7A3EA0};
    for (int i = 0; i < 5; ++i) c.Fill(Rect(96 + i * 30, 140 + (i % 2) * 10, 120 + i * 30, 200), Hex(books[i]));
    c.SavePng(path, false);
}

void Garden(const std::string& path) {
    Canvas c(800, 600);
    c.Fill(Everywhere(), VerticalGradient(Hex(0x4A90D8), Hex(0xBFE0F4), 0, 380));
    c.Fill(Ellipse(150, 110, 46, 46), Hex(0xFFF6C8));
    auto hill = [](double base, double amp, double len, double phase) {
        return [=](double x, double y) { return y >= base + amp * std::sin(x / len + phase); };
    };
    c.Fill(hill(360, 28, 90, 0.5), Hex(0x6FB04A));
    c.Fill(hill(430, 22, 70, 2.0), VerticalGradient(Hex(0x5A9A3A), Hex(0x3E7A2A), 400, 600));
    for (int i = 0; i < 4; ++i) {  // trees
        const double x = 120 + i * 190, y = 330 + (i % 2) * 25;
        c.Fill(Rect(x - 8, y, x + 8, y + 80), Hex(0x6A4A2A));
        c.Fill(Ellipse(x, y - 10, 48, 56), Hex(0x2F7A34));
        c.Fill(Ellipse(x - 18, y - 24, 22, 20), Hex(0x4A9A48, 0.8));
    }
    for (int i = 0; i < 40; ++i) {  // flowers
        const double x = 17 + (i * 131) % 780, y = 470 + (i * 53) % 120;
        const uint32_t petals[] = {0xF06A8A, 0xFFFFFF, 0xF4D03A};
        c.Fill(Ellipse(x, y, 6, 6), Hex(petals[i % 3]));
        c.Fill(Ellipse(x, y, 2.2, 2.2), Hex(0xE08A1A));
    }
    c.SavePng(path, false);
}

// What the garden's map image shows over the garden: a pond and a gate
// (the tree is the garden's own); lit, the same brighter, with the water
// glinting and a glow about the tree, for the region under the pointer.
void GardenMap(const std::string& path, bool lit) {
    Canvas c(800, 600);
    const double glow = lit ? 0.25 : 0;
    auto light = [glow](uint32_t rgb, double a = 1) {
        return Mix(Hex(rgb, a), Hex(0xFFFFFF, a), glow);
    };
    // The pond, in a rim of stones.
    c.Fill(Ellipse(700, 525, 92, 32), light(0x8A8A80));
    c.Fill(Ellipse(700, 525, 85, 26), VerticalGradient(light(0x2E6A9A), light(0x5AA0D0), 499, 551));
    c.Fill(Ellipse(676, 518, 34, 5), light(0xCFE8F8, 0.6));
    if (lit)
        for (int i = 0; i < 6; ++i)
            c.Fill(Ellipse(640 + i * 24, 520 + (i % 2) * 12, 4, 1.5), Hex(0xFFFFFF, 0.9));
    // The gate: two posts, a roof and two bars.
    c.Fill(Rect(30, 400, 42, 482), light(0x7A4A2A));
    c.Fill(Rect(88, 400, 100, 482), light(0x7A4A2A));
    c.Fill(Polygon({{18, 404}, {112, 404}, {100, 388}, {30, 388}}), light(0x4A3A3A));
    c.Fill(Rect(42, 426, 88, 432), light(0x9A6A3A));
    c.Fill(Rect(42, 452, 88, 458), light(0x9A6A3A));
    if (lit) c.Fill(Ellipse(500, 320, 54, 62), Hex(0xFFF4B0, 0.35));
    c.SavePng(path, true);
}

// A sandy path winding to the front, under the heat haze of the garden.
void Path(const std::string& path) {
    Canvas c(160, 170);
    c.Fill(
        [](double x, double y) {
            const double mid = 80 + 26 * std::sin(y / 30);
            const double half = 16 + y * 0.22;
            return std::abs(x - mid) < half;
        },
        VerticalGradient(Hex(0xD8C08A), Hex(0xC09A5A), 0, 170));
    for (int i = 0; i < 9; ++i) {
        const double y = 12 + i * 18, x = 80 + 26 * std::sin(y / 30) + ((i % 3) - 1) * 10;
        c.Fill(Ellipse(x, y, 6 + i * 0.6, 3 + i * 0.3), Hex(0xA8926A));
    }
    c.SavePng(path, true);
}

// A stone lantern whose light box holds the garden's little fire.
void Lantern(const std::string& path) {
    Canvas c(56, 96);
    const Rgba stone = Hex(0x9A968A), dark = Hex(0x6A665C);
    c.Fill(Polygon({{4, 22}, {52, 22}, {40, 8}, {16, 8}}), stone);  // roof
    c.Fill(Rect(10, 22, 46, 48), dark);                             // light box
    c.Fill(Rect(16, 26, 40, 44), Hex(0x201810));                    // its opening
    c.Fill(Rect(8, 48, 48, 54), stone);
    c.Fill(Rect(22, 54, 34, 84), stone);  // post
    c.Fill(Rect(10, 84, 46, 96), dark);   // foot
    c.SavePng(path, true);
}

// Three frames of a cherry petal turning as it falls, as one layered image.
void Petal(const std::string& path) {
    TVuskFrameList list;
    const double widths[] = {7, 4, 1.5};
    for (double w : widths) {
        Canvas c(16, 16);
        c.Fill(Ellipse(8, 8, w, 6), Hex(0xF8B8C8));
        c.Fill(Ellipse(8, 6, w * 0.5, 2.5), Hex(0xFFE0E8, 0.8));
        TVuskFrame& frame = list.AddFrame();
        frame.display_time = 150;
        TDIBSurface rgb, alpha;
        c.Encode(rgb, alpha);
        frame.picture = rgb;
        frame.alpha = alpha;
    }
    WriteFileAtomically(path, list.SaveToBytes());
}

void Character(const std::string& path) {
    Canvas c(260, 420);
    const Rgba hair = Hex(0x3A2A4A), skin = Hex(0xF6D7C0), dress = Hex(0x3A6ED0);
    c.Fill(Ellipse(130, 110, 78, 92), hair);                                              // hair behind
    c.Fill(Polygon({{70, 230}, {190, 230}, {235, 420}, {25, 420}}), dress);               // dress
    c.Fill(Polygon({{112, 196}, {148, 196}, {146, 236}, {114, 236}}), skin);              // neck
    c.Fill(Polygon({{70, 240}, {96, 236}, {70, 350}, {50, 346}}), skin);                  // arms
    c.Fill(Polygon({{190, 240}, {164, 236}, {190, 350}, {210, 346}}), skin);
    c.Fill(Ellipse(130, 120, 58, 70), skin);                                             // face
    c.Fill([](double x, double y) { return y < 96 + 6 * std::sin(x / 9) && (x - 130) * (x - 130) / 3600 + (y - 92) * (y - 92) / 2500 <= 1; },
           hair);                                                                       // fringe
    c.Fill(Ellipse(106, 128, 8, 11), Hex(0x3A2A20));                                     // eyes
    c.Fill(Ellipse(154, 128, 8, 11), Hex(0x3A2A20));
    c.Fill(Ellipse(108, 124, 2.5, 3), Hex(0xFFFFFF));
    c.Fill(Ellipse(156, 124, 2.5, 3), Hex(0xFFFFFF));
    c.Fill(Ellipse(96, 150, 10, 5), Hex(0xF09090, 0.5));                                 // cheeks
    c.Fill(Ellipse(164, 150, 10, 5), Hex(0xF09090, 0.5));
    c.Fill([](double x, double y) { return std::abs(158 - (x - 130) * (x - 130) / 50 - y) < 1.8 && x > 116 && x < 144; },
           Hex(0xB0505A));                                                              // smile
    c.Fill(Polygon({{96, 232}, {164, 232}, {130, 262}}), Hex(0xFFFFFF));                  // collar
    c.SavePng(path, true);
}

// A button picture: a rounded body, lighter at the top, with a symbol.
void Button(const std::string& path, uint32_t colour, double light, double dy,
            const std::function<bool(double, double)>& symbol) {
    Canvas c(180, 64);
    const Rgba body = Hex(colour);
    const Rgba top = Mix(body, Hex(0xFFFFFF), 0.35 + light), bottom = Mix(body, Hex(0x000000), 0.25 - light * 0.5);
    c.Fill(RoundRect(4, 6, 176, 62, 16), Hex(0x000000, 0.35));  // shadow
    c.Fill(RoundRect(2, 2 + dy, 178, 58 + dy, 16), VerticalGradient(top, bottom, 2 + dy, 58 + dy));
    c.Fill(RoundRect(8, 6 + dy, 172, 26 + dy, 10), Hex(0xFFFFFF, 0.18 + light * 0.3));  // shine
    c.Fill([&](double x, double y) { return symbol(x, y - dy); }, Hex(0xFFFFFF));
    c.SavePng(path, true);
}

// A round button of 56 × 56 with a symbol: the room's settings (a gear) and
// name (a name tag) buttons.
void RoundButton(const std::string& path, uint32_t colour, double light, double dy,
                 const std::function<bool(double, double)>& symbol) {
    Canvas c(56, 56);
    const Rgba body = Hex(colour);
    const Rgba top = Mix(body, Hex(0xFFFFFF), 0.35 + light), bottom = Mix(body, Hex(0x000000), 0.25 - light * 0.5);
    c.Fill(Ellipse(28, 30, 26, 25), Hex(0x000000, 0.35));  // shadow
    c.Fill(Ellipse(28, 27 + dy, 25, 25), VerticalGradient(top, bottom, 2 + dy, 52 + dy));
    c.Fill(Ellipse(28, 16 + dy, 16, 9), Hex(0xFFFFFF, 0.18 + light * 0.3));  // shine
    c.Fill([&](double x, double y) { return symbol(x, y - dy); }, Hex(0xFFFFFF));
    c.SavePng(path, true);
}

// A plain button of 132 × 36 for a caption: the settings screen's close, the
// round of luck and the name entry's OK.
void PlainButton(const std::string& path, double light, double dy) {
    Canvas c(132, 36);
    const Rgba body = Hex(0x6A4A2A);
    const Rgba top = Mix(body, Hex(0xFFFFFF), 0.3 + light), bottom = Mix(body, Hex(0x000000), 0.2 - light * 0.5);
    c.Fill(RoundRect(2, 4, 132, 36, 10), Hex(0x000000, 0.35));
    c.Fill(RoundRect(0, 1 + dy, 130, 33 + dy, 10), Hex(0xE8C890));
    c.Fill(RoundRect(2, 3 + dy, 128, 31 + dy, 8), VerticalGradient(top, bottom, 3 + dy, 31 + dy));
    c.SavePng(path, true);
}

// The settings screen's slider: a bar of two 16 × 14 cells (a dark groove,
// and the groove filled with light), a thumb of three 20 × 28 cells (normal,
// under the pointer, held) and end buttons of six 24 × 24 cells (a minus
// and a plus, in the same three looks); and the gauge of the round of luck:
// two 12 × 16 cells, the hearts' red and the pink of a loss still shown.
void SliderParts(const std::function<std::string(const std::string&)>& at) {
    Canvas bar(32, 14);
    bar.Fill(Rect(0, 3, 16, 11), Hex(0x2A1C10));
    bar.Fill(Rect(0, 3, 16, 4), Hex(0x140C06));
    bar.Fill(Rect(16, 3, 32, 11), VerticalGradient(Hex(0xFFE8A0), Hex(0xE08A20), 3, 11));
    bar.Fill(Rect(16, 4, 32, 5), Hex(0xFFFFFF, 0.5));
    bar.SavePng(at("slider_bar.png"), true);

    const uint32_t looks[3] = {0xE8DCC8, 0xFFF2B0, 0xD8A050};
    Canvas thumb(60, 28);
    for (int i = 0; i < 3; ++i) {
        const double l = i * 20.0;
        thumb.Fill(RoundRect(l + 2, 2, l + 18, 27, 6), Hex(0x000000, 0.3));
        thumb.Fill(RoundRect(l + 1, 0, l + 17, 25, 6), Hex(0x5A3A22));
        thumb.Fill(RoundRect(l + 2.5, 1.5, l + 15.5, 23.5, 5),
                   VerticalGradient(Mix(Hex(looks[i]), Hex(0xFFFFFF), 0.4), Hex(looks[i]), 1.5, 23.5));
        for (int g = 0; g < 3; ++g) thumb.Fill(Rect(l + 5, 8 + g * 4, l + 13, 9.5 + g * 4), Hex(0x5A3A22, 0.6));
    }
    thumb.SavePng(at("slider_thumb.png"), true);

    Canvas buttons(144, 24);
    for (int i = 0; i < 6; ++i) {
        const double l = i * 24.0, dy = i % 3 == 2 ? 1 : 0;
        const Rgba body = Hex(i % 3 == 1 ? 0x9A6A3A : 0x7A5230);
        buttons.Fill(Ellipse(l + 12, 12.5 + dy, 11, 11), Hex(0x3A2414));
        buttons.Fill(Ellipse(l + 12, 12 + dy, 10, 10), VerticalGradient(Mix(body, Hex(0xFFFFFF), 0.3), body, 2, 22));
        buttons.Fill(Rect(l + 7, 11 + dy, l + 17, 13 + dy), Hex(0xFFFFFF));
        if (i >= 3) buttons.Fill(Rect(l + 11, 7 + dy, l + 13, 17 + dy), Hex(0xFFFFFF));
    }
    buttons.SavePng(at("slider_buttons.png"), true);

    Canvas gauge(24, 16);
    gauge.Fill(Rect(0, 0, 12, 16), VerticalGradient(Hex(0xFF7090), Hex(0xB01838), 0, 16));
    gauge.Fill(Rect(0, 2, 12, 4), Hex(0xFFFFFF, 0.35));
    gauge.Fill(Rect(12, 0, 24, 16), VerticalGradient(Hex(0xFFE0E8), Hex(0xF0A0B0), 0, 16));
    gauge.Fill(Rect(11, 0, 12, 16), Hex(0x800820, 0.5));  // a notch between hearts' units
    gauge.SavePng(at("gauge.png"), true);
}

void Leaf(const std::string& path) {
    Canvas c(120, 60);
    c.Fill(Ellipse(60, 30, 56, 24), VerticalGradient(Hex(0x7ACB4A), Hex(0x3E8A2A), 6, 54));
    c.Fill(Rect(8, 29, 112, 31), Hex(0x2E6A1E));
    for (int i = 0; i < 5; ++i) {
        const double x = 24 + i * 18;
        c.Fill(Polygon({{x, 30}, {x + 2, 30}, {x + 14, 14}, {x + 12, 13}}), Hex(0x2E6A1E, 0.8));
        c.Fill(Polygon({{x, 30}, {x + 2, 30}, {x + 14, 46}, {x + 12, 47}}), Hex(0x2E6A1E, 0.8));
    }
    c.SavePng(path, true);
}

void StarTile(const std::string& path) {
    Canvas c(32, 32);
    c.Fill(Everywhere(), Hex(0x1A2250));
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2, r = i % 2 ? 4.5 : 11;
        star.push_back({16 + r * std::cos(a), 16 + r * std::sin(a)});
    }
    // A star is not convex: its five points and its middle.
    for (int i = 0; i < 5; ++i)
        c.Fill(Polygon({star[(2 * i + 9) % 10], star[2 * i], star[2 * i + 1], {16, 16}}), Hex(0xFFE070));
    c.SavePng(path, false);
}

// The grey picture of the swirl transition: light parts change first, so
// the next scene opens from the middle along three curling arms.
void Swirl(const std::string& path) {
    Canvas c(800, 600);
    c.Fill(Everywhere(), [](double x, double y) {
        const double dx = x - 400, dy = y - 300, r = std::sqrt(dx * dx + dy * dy);
        const double arms = 0.5 + 0.5 * std::cos(3 * std::atan2(dy, dx) + r / 45);
        const double v = std::clamp(0.7 * (1 - r / 500) + 0.3 * arms, 0.0, 1.0);
        return Rgba{v, v, v, 1};
    });
    c.SavePng(path, false);
}

// Three frames of a pinwheel turning, as one layered image.
void Pinwheel(const std::string& path) {
    TVuskFrameList list;
    for (int f = 0; f < 3; ++f) {
        Canvas c(64, 64);
        for (int blade = 0; blade < 4; ++blade) {
            const double a = (blade * 90 + f * 30) * std::numbers::pi / 180;
            auto at = [&](double r, double d) {
                return std::pair{32 + r * std::cos(a + d), 32 + r * std::sin(a + d)};
            };
            const uint32_t colours[] = {0xE04A4A, 0xF0C040, 0x4AA0E0, 0x5AC05A};
            c.Fill(Polygon({{32, 32}, at(30, 0), at(22, 0.55)}), Hex(colours[blade]));
        }
        c.Fill(Ellipse(32, 32, 4, 4), Hex(0xFFFFFF));
        TVuskFrame& frame = list.AddFrame();
        frame.display_time = 120;
        TDIBSurface rgb, alpha;
        c.Encode(rgb, alpha);
        frame.picture = rgb;
        frame.alpha = alpha;
    }
    WriteFileAtomically(path, list.SaveToBytes());
}

// Four frames of a sparkle, a star of four points that grows, flares and
// shrinks, as one layered image; the opening film adds it over the title.
void Sparkle(const std::string& path) {
    TVuskFrameList list;
    const double sizes[] = {5, 10, 15, 9};
    for (double size : sizes) {
        Canvas c(32, 32);
        auto star = [size](double x, double y) {
            const double dx = std::abs(x - 16), dy = std::abs(y - 16);
            // Two thin diamonds across each other.
            return dx / size + dy / (size * 0.18) < 1 || dy / size + dx / (size * 0.18) < 1;
        };
        c.Fill(Ellipse(16, 16, size * 0.45, size * 0.45), Hex(0xFFF4C0, 0.7));
        c.Fill(star, Hex(0xFFFFFF));
        TVuskFrame& frame = list.AddFrame();
        frame.display_time = 90;
        TDIBSurface rgb, alpha;
        c.Encode(rgb, alpha);
        frame.picture = rgb;
        frame.alpha = alpha;
    }
    WriteFileAtomically(path, list.SaveToBytes());
}

// The closing question's menu: a frame of nine pictures (corners, edges and
// a middle that repeat), a scroll bar in seven parts (up, up pressed, down,
// down pressed, track, track pressed, thumb) and check marks (normal, under
// the cursor). The corners are 16 × 16, the edges 16 thick.
void MenuFrame(const std::function<std::string(const std::string&)>& at) {
    const Rgba gold = Hex(0xE0B040), deep = Hex(0x1A1E3A, 0.92), line = Hex(0xFFE8A0);
    const char* corners[4] = {"menu_tl", "menu_tr", "menu_bl", "menu_br"};
    for (int i = 0; i < 4; ++i) {
        Canvas c(16, 16);
        const double cx = i % 2 ? 0 : 16, cy = i / 2 ? 0 : 16;  // the corner's inner point
        c.Fill(Ellipse(cx, cy, 15.5, 15.5), gold);
        c.Fill(Ellipse(cx, cy, 12, 12), deep);
        c.Fill([=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - 13.8) < 0.7; }, line);
        c.SavePng(at(std::string(corners[i]) + ".png"), true);
    }
    const char* edges[4] = {"menu_t", "menu_b", "menu_l", "menu_r"};
    for (int i = 0; i < 4; ++i) {
        const bool horizontal = i < 2, outer_low = i == 0 || i == 2;  // the outside at 0
        Canvas c(horizontal ? 8 : 16, horizontal ? 16 : 8);
        auto across = [=](double x, double y) {
            const double a = horizontal ? y : x;
            return outer_low ? a : 16 - a;
        };
        c.Fill([=](double x, double y) { return across(x, y) < 4; }, gold);
        c.Fill([=](double x, double y) { return across(x, y) >= 4; }, deep);
        c.Fill([=](double x, double y) { return std::abs(across(x, y) - 2.2) < 0.7; }, line);
        c.SavePng(at(std::string(edges[i]) + ".png"), true);
    }
    Canvas middle(24, 24);
    middle.Fill(Everywhere(), deep);
    middle.Fill(Ellipse(12, 12, 1.2, 1.2), Hex(0x4A5290, 0.9));
    middle.SavePng(at("menu_c.png"), true);

    Canvas bar(7 * 14, 14);
    for (int part = 0; part < 7; ++part) {
        const double l = part * 14.0;
        const bool pressed = part == 1 || part == 3 || part == 5;
        const Rgba face = pressed ? Hex(0xFFF0B0) : gold;
        if (part < 4) {
            const bool up = part < 2;
            bar.Fill(RoundRect(l + 1, 1, l + 13, 13, 3), Hex(pressed ? 0x3A3A70 : 0x2A2E58));
            bar.Fill(up ? Polygon({{l + 7, 3.5}, {l + 11.5, 10}, {l + 2.5, 10}})
                        : Polygon({{l + 2.5, 4}, {l + 11.5, 4}, {l + 7, 10.5}}),
                     face);
        } else if (part < 6) {
            bar.Fill(Rect(l + 2, 0, l + 12, 14), Hex(0x10122A, 0.9));
            bar.Fill(Rect(l + 6, 0, l + 8, 14), pressed ? Hex(0x8A7A40) : Hex(0x3A3E70));
        } else {
            bar.Fill(RoundRect(l + 2, 1, l + 12, 13, 4), VerticalGradient(Hex(0xFFE8A0), gold, 1, 13));
        }
    }
    bar.SavePng(at("menu_scroll.png"), true);

    Canvas check(2 * 16, 16);
    for (int part = 0; part < 2; ++part) {
        const double l = part * 16.0;
        const auto tick = [=](double x, double y) {
            const double px = x - l;
            return (px > 2 && px < 7 && std::abs(y - (px + 4)) < 1.6) ||
                   (px >= 6 && px < 14 && std::abs(y - (17 - px)) < 1.6);
        };
        check.Fill(tick, part ? Hex(0x80FFFF) : Hex(0xF0E0C0));
    }
    check.SavePng(at("menu_check.png"), true);
}

// The score's digits, 0 to 9 and a star, each a cell of 16 × 24 in one row:
// seven bars a digit.
void Digits(const std::string& path) {
    static const uint8_t kBars[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    Canvas c(11 * 16, 24);
    for (int d = 0; d < 10; ++d) {
        const double l = d * 16.0;
        const auto on = [&](int bar) { return (kBars[d] >> bar) & 1; };
        auto paint = [&](double x0, double y0, double x1, double y1) {
            c.Fill(RoundRect(l + x0, y0, l + x1, y1, 1.5), VerticalGradient(Hex(0xFFF0A0), Hex(0xF09030), 2, 22));
        };
        if (on(0)) paint(4, 2, 12, 5);
        if (on(1)) paint(11, 3, 14, 12);
        if (on(2)) paint(11, 12, 14, 21);
        if (on(3)) paint(4, 19, 12, 22);
        if (on(4)) paint(2, 12, 5, 21);
        if (on(5)) paint(2, 3, 5, 12);
        if (on(6)) paint(4, 10.5, 12, 13.5);
    }
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2, r = i % 2 ? 3.2 : 7.5;
        star.push_back({160 + 8 + r * std::cos(a), 12 + r * std::sin(a)});
    }
    for (int i = 0; i < 5; ++i)
        c.Fill(Polygon({star[(2 * i + 9) % 10], star[2 * i], star[2 * i + 1], {168, 12}}), Hex(0xFFE070));
    c.SavePng(path, true);
}

// The title screen's night sky: a deep gradient, a moon, scattered stars
// (placed by a fixed sequence, so every build draws the same sky) and the
// outline of hills.
void TitleSky(const std::string& path) {
    Canvas c(800, 600);
    c.Fill(Everywhere(), VerticalGradient(Hex(0x0B1030), Hex(0x3A3A78), 0, 600));
    uint32_t seed = 12345;
    auto next = [&seed](double range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 65536 / 65536.0 * range;
    };
    for (int i = 0; i < 90; ++i) {
        const double x = next(800), y = next(430);
        const double r = 0.8 + (i % 4) * 0.45;
        c.Fill(Ellipse(x, y, r, r), Hex(0xFFF6D8, 0.45 + (i % 3) * 0.2));
    }
    c.Fill(Ellipse(650, 110, 46, 46), Hex(0xFFF2C0));
    c.Fill(Ellipse(668, 98, 40, 40),
           VerticalGradient(Hex(0x0B1030), Hex(0x3A3A78), 0, 600));  // the crescent's shadow
    c.Fill(
        [](double x, double y) { return y > 470 + 40 * std::sin(x / 130) + 18 * std::sin(x / 47); },
        VerticalGradient(Hex(0x1E2448), Hex(0x10142C), 430, 600));
    c.SavePng(path, false);
}

// A button of the title menu: a long glassy bar with a symbol at its left;
// the words are the game's captions beside it. Lit when the pointer is over
// it, pressed down when clicked, greyed when it cannot be chosen.
void MenuButton(const std::string& path, double light, double dy, bool disabled,
                const std::function<bool(double, double)>& symbol) {
    Canvas c(260, 56);
    const Rgba body = disabled ? Hex(0x4A4A58) : Hex(0x3A3F9A);
    const Rgba top = Mix(body, Hex(0xFFFFFF), 0.25 + light),
               bottom = Mix(body, Hex(0x000000), 0.35 - light * 0.5);
    c.Fill(RoundRect(3, 5, 259, 55, 24), Hex(0x000000, 0.4));
    c.Fill(RoundRect(1, 1 + dy, 257, 51 + dy, 24), VerticalGradient(top, bottom, 1 + dy, 51 + dy));
    if (light > 0)  // a golden rim under the pointer
        c.Fill(
            [&](double x, double y) {
                return RoundRect(1, 1 + dy, 257, 51 + dy, 24)(x, y) &&
                       !RoundRect(4, 4 + dy, 254, 48 + dy, 21)(x, y);
            },
            Hex(0xF0C860));
    c.Fill(RoundRect(14, 5 + dy, 244, 20 + dy, 8), Hex(0xFFFFFF, 0.15 + light * 0.25));
    c.Fill([&](double x, double y) { return symbol(x, y - dy); },
           Hex(disabled ? 0x9A9AA8 : 0xFFF4D0));
    c.SavePng(path, true);
}

// A save slot's frame: a thumbnail of 160 × 120 shows through its middle.
void SlotFrame(const std::string& path, double light) {
    Canvas c(180, 140);
    const auto hole = Rect(10, 10, 170, 130);
    c.Fill([&](double x, double y) { return RoundRect(0, 0, 180, 140, 12)(x, y) && !hole(x, y); },
           VerticalGradient(Mix(Hex(0x8A6A3A), Hex(0xFFE8A0), light), Hex(0x5A4020), 0, 140));
    c.Fill([&](double x, double y) { return Rect(8, 8, 172, 132)(x, y) && !hole(x, y); },
           Hex(light > 0 ? 0xFFF0B0 : 0x2A1E10));
    c.SavePng(path, true);
}

// What an empty slot shows: a dim panel with a faint star.
void EmptySlot(const std::string& path) {
    Canvas c(160, 120);
    c.Fill(Everywhere(), VerticalGradient(Hex(0x1C2038), Hex(0x2C3050), 0, 120));
    c.Fill(Polygon({{80, 40}, {86, 60}, {80, 80}, {74, 60}}), Hex(0x5A6090));
    c.Fill(Polygon({{60, 60}, {80, 54}, {100, 60}, {80, 66}}), Hex(0x5A6090));
    c.SavePng(path, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    auto at = [&](const char* name) { return (out / name).string(); };
    Room(at("room.png"));
    Garden(at("garden.png"));
    Character(at("girl.png"));
    const auto arrow_right = Polygon({{72, 18}, {112, 30}, {72, 42}});
    const auto arrow_left = Polygon({{108, 18}, {68, 30}, {108, 42}});
    const auto sun = [](double x, double y) {
        const double dx = x - 90, dy = y - 30, d = std::sqrt(dx * dx + dy * dy);
        return d < 9 || (d < 16 && std::fmod(std::atan2(dy, dx) + 4 * std::numbers::pi, std::numbers::pi / 4) < 0.3);
    };
    // Down into the slot, and back up out of it.
    const auto save_arrow = [stem = Rect(84, 12, 96, 30), head = Polygon({{72, 28}, {108, 28}, {90, 46}})](
                                double x, double y) { return stem(x, y) || head(x, y); };
    const auto load_arrow = [stem = Rect(84, 30, 96, 48), head = Polygon({{72, 32}, {90, 14}, {108, 32}})](
                                double x, double y) { return stem(x, y) || head(x, y); };
    struct Look {
        const char* name;
        double light, dy;
    } looks[] = {{"n", 0, 0}, {"h", 0.2, 0}, {"p", -0.15, 3}};
    for (const Look& l : looks) {
        Button(at((std::string("go_") + l.name + ".png").c_str()), 0x2E6FD0, l.light, l.dy, arrow_right);
        Button(at((std::string("back_") + l.name + ".png").c_str()), 0x2E9A4A, l.light, l.dy, arrow_left);
        Button(at((std::string("light_") + l.name + ".png").c_str()), 0xD08A1E, l.light, l.dy, sun);
        Button(at((std::string("save_") + l.name + ".png").c_str()), 0x8A4AC0, l.light, l.dy, save_arrow);
        Button(at((std::string("load_") + l.name + ".png").c_str()), 0x3A9AA0, l.light, l.dy, load_arrow);
    }
    // A gear (the settings) and a name tag (the name entry).
    const auto gear = [](double x, double y) {
        const double dx = x - 28, dy = y - 27, d = std::sqrt(dx * dx + dy * dy);
        const double a = std::fmod(std::atan2(dy, dx) + 4 * std::numbers::pi, std::numbers::pi / 4);
        return (d < 14 && d > 6) || (d < 17 && a < 0.35);
    };
    const auto tag = [](double x, double y) {
        return (RoundRect(12, 16, 44, 38, 4)(x, y) && !Rect(16, 25, 40, 29)(x, y)) || Ellipse(28, 13, 3, 3)(x, y);
    };
    for (const Look& l : looks) {
        RoundButton(at((std::string("gear_") + l.name + ".png").c_str()), 0x6A5A4A, l.light, l.dy, gear);
        RoundButton(at((std::string("tag_") + l.name + ".png").c_str()), 0xC05A6A, l.light, l.dy, tag);
        PlainButton(at((std::string("plain_") + l.name + ".png").c_str()), l.light, l.dy);
    }
    SliderParts([&](const std::string& name) { return (out / name).string(); });
    // The title menu: start, continue, settings, quit; and the save
    // screen's slots and its way back.
    const auto play = Polygon({{26, 12}, {50, 26}, {26, 40}});
    const auto resume = [stem = Rect(32, 22, 42, 40),
                         head = Polygon({{22, 24}, {37, 9}, {52, 24}})](double x, double y) {
        return stem(x, y) || head(x, y);
    };
    const auto menu_gear = [](double x, double y) {
        const double dx = x - 37, dy = y - 26, d = std::hypot(dx, dy);
        const double a = std::fmod(std::atan2(dy, dx) + 4 * std::numbers::pi, std::numbers::pi / 4);
        return d > 5 && (d < 11 || (d < 15 && a < std::numbers::pi / 8));
    };
    const auto cross = [](double x, double y) {
        const double dx = x - 37, dy = y - 26;
        return std::abs(dx) < 12 && std::abs(dy) < 12 &&
               (std::abs(dx - dy) < 3.5 || std::abs(dx + dy) < 3.5);
    };
    const std::pair<const char*, std::function<bool(double, double)>> entries[] = {
        {"start", play},
        {"continue", resume},
        {"settings", menu_gear},
        {"quit", cross},
        {"back", Polygon({{48, 12}, {24, 26}, {48, 40}})}};
    for (const auto& [name, symbol] : entries) {
        for (const Look& l : looks)
            MenuButton(at((std::string("menu_") + name + "_" + l.name + ".png").c_str()), l.light,
                       l.dy, false, symbol);
        MenuButton(at((std::string("menu_") + name + "_d.png").c_str()), 0, 0, true, symbol);
    }
    TitleSky(at("title_sky.png"));
    SlotFrame(at("slot_n.png"), 0);
    SlotFrame(at("slot_h.png"), 0.6);
    EmptySlot(at("slot_empty.png"));
    Leaf(at("leaf.png"));
    StarTile(at("stars.png"));
    Pinwheel(at("pinwheel.vkx"));
    Sparkle(at("sparkle.vkx"));
    GardenMap(at("garden_map.png"), false);
    GardenMap(at("garden_map_lit.png"), true);
    Path(at("path.png"));
    Lantern(at("lantern.png"));
    Petal(at("petal.vkx"));
    MenuFrame([&](const std::string& name) { return (out / name).string(); });
    Digits(at("digits.png"));
    Swirl(at("swirl.png"));
    OpeningMovie(at("opening.wmv"));
    return 0;
}
