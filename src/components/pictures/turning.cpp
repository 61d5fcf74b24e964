/*
 * Gives the geometry of a picture turned about a pivot. TurnedBox turns the four corners of the
 * zoomed picture about the pivot, places the pivot at ref and returns the integer box around them.
 * TurnBack turns a point back by the angle about ref, undoing a turn.
 */
#include "components/pictures/turning.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mivo {

TRect TurnedBox(const TTurn& t) {
    // Only the low 8 bits of the angle count, with 256 steps to a full turn; for example 64 gives
    // a quarter turn, and 320 gives the same quarter turn.
    const double theta = double(t.angle & 255) * 2.0 * std::numbers::pi / 256.0;
    const double c = std::cos(theta), sn = std::sin(theta), zx = t.zoom_x / 256.0,
                 zy = t.zoom_y / 256.0;
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    // Corners sit at 0 and the zoomed size minus 1; a 10-pixel width at zoom 256 spans 0 to 9.
    for (double cx : {0.0, t.width * zx - 1.0})
        for (double cy : {0.0, t.height * zy - 1.0}) {
            const double rx = cx - t.pivot_x * zx, ry = cy - t.pivot_y * zy;
            const double tx = t.ref.x + rx * c - ry * sn, ty = t.ref.y + rx * sn + ry * c;
            min_x = std::min(min_x, tx), max_x = std::max(max_x, tx);
            min_y = std::min(min_y, ty), max_y = std::max(max_y, ty);
        }
    // Flooring and clamping to ±1e9 keep the conversion to int32 in range even for huge zooms.
    auto clamp = [](double v) { return int32_t(std::clamp(std::floor(v), -1e9, 1e9)); };
    // Right and bottom are the floored maxima plus 2; a farthest corner at x 9.0 gives right 11.
    return TRect{clamp(min_x), clamp(min_y), clamp(max_x) + 2, clamp(max_y) + 2};
}

TPoint TurnBack(TPoint ref, int32_t angle, int32_t x, int32_t y) {
    // Unlike TurnedBox, the angle is not masked here.
    const double theta = -double(angle) * 2.0 * std::numbers::pi / 256.0;
    const double dx = x - ref.x, dy = y - ref.y;
    // nearbyint rounds ties to even under the default rounding mode, and the clamp keeps the
    // result within int32.
    auto round = [](double v) { return int32_t(std::clamp(std::nearbyint(v), -2e9, 2e9)); };
    return {round(ref.x + dx * std::cos(theta) - dy * std::sin(theta)),
            round(ref.y + dx * std::sin(theta) + dy * std::cos(theta))};
}

}  // namespace mivo
