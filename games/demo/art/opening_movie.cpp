// The opening movie, 320 × 240 at 15 pictures a second for three seconds:
// a night sky turning to dawn over two rows of hills while the sun rises
// and four coloured kites (the pinwheel's colours) climb across it; under
// it three notes of a chime, one a second. The game shows it zoomed to the
// whole screen.
#include "opening_movie.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/atomic_file.hpp"
#include "platform/av_backend.hpp"

namespace {

constexpr int kW = 320, kH = 240, kFps = 15, kPictures = 45, kRate = 22050;

uint32_t Blend(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8) {
        const double ca = (a >> s) & 255, cb = (b >> s) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << s;
    }
    return out;
}

void Picture(int i, uint32_t* pixels, ptrdiff_t pitch) {
    const double t = double(i) / (kPictures - 1);  // 0 … 1 over the movie
    const uint32_t sky_top = Blend(0x0A0A30, 0x3A70C0, t), sky_low = Blend(0x202050, 0xF0A060, t);
    const double sun_y = 230 - 120 * t, sun_r = 26;
    const uint32_t kites[] = {0xE04A4A, 0xF0C040, 0x4AA0E0, 0x5AC05A};
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < kW; ++x) {
            uint32_t c = Blend(sky_top, sky_low, y / double(kH));
            const double d = std::hypot(x - 160.0, y - sun_y);
            if (d < sun_r)
                c = Blend(0xFFF0C0, 0xFFC040, d / sun_r);
            else if (d < sun_r + 18)
                c = Blend(c, 0xFFE0A0, (sun_r + 18 - d) / 40);
            for (int k = 0; k < 4; ++k) {
                const double kx = 40 + k * 80 + 20 * std::sin(t * 6 + k),
                             ky = 200 - 150 * t - k * 12;
                if (std::abs(x - kx) + std::abs(y - ky) < 9) c = kites[k];
            }
            const double far_hill = 170 + 14 * std::sin(x / 37.0 + 1),
                         near_hill = 195 + 18 * std::sin(x / 53.0 + 4);
            if (y > near_hill)
                c = Blend(0x102010, 0x2E6A2E, t);
            else if (y > far_hill)
                c = Blend(0x182818, 0x4A8A4A, t);
            row[x] = c;
        }
    }
}

std::vector<int16_t> Chime() {
    std::vector<int16_t> s;
    const double notes[] = {523.25, 659.25, 783.99};  // C, E, G
    for (int i = 0; i < kRate * kPictures / kFps; ++i) {
        const int note = std::min(i / kRate, 2);
        const double at = double(i - note * kRate) / kRate;
        const double v =
            7000 * std::exp(-3 * at) * std::sin(2 * std::numbers::pi * notes[note] * at);
        s.push_back(int16_t(std::lround(v)));
        s.push_back(int16_t(std::lround(v)));
    }
    return s;
}

}  // namespace

void OpeningMovie(const std::string& path) {
    mivo::MovieRecipe recipe;
    recipe.width = kW;
    recipe.height = kH;
    recipe.fps = kFps;
    recipe.frames = kPictures;
    recipe.bit_rate = 600000;
    recipe.key_interval = kFps;
    recipe.draw = Picture;
    recipe.samples = Chime();
    recipe.rate = kRate;
    mivo::WriteFileAtomically(path, mivo::EncodeMovie(recipe));
}
