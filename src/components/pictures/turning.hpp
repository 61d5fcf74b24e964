#pragma once
// The geometry of a picture turned about a pivot, shared by the kinds that
// turn (pictures, captions): the box around the turned picture, as the
// turning draws it, and a base point turned back into the unturned picture.
#include <cstdint>

#include "components/world/mivo_control.hpp"
#include "graphics/rect.hpp"

namespace mivo {

struct TTurn {
    TPoint ref;                        // where the pivot lands on the base
    int32_t width = 0, height = 0;     // the picture, unzoomed
    int32_t pivot_x = 0, pivot_y = 0;  // in the picture's pixels, flips applied
    int32_t zoom_x = 256, zoom_y = 256;
    int32_t angle = 0;  // 1/256 of a turn
};

TRect TurnedBox(const TTurn& t);
// The point (x, y) turned back by the angle about ref, rounded ties to even.
TPoint TurnBack(TPoint ref, int32_t angle, int32_t x, int32_t y);

}  // namespace mivo
