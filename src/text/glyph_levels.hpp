#pragma once
// The four antialias levels: which picture format each asks the font
// service for, and how that picture becomes an 8-bit coverage picture.
// Grey steps do not map linearly onto coverage: every step is spread out
// with a jump after a few steps, so faint edges stay visible on the
// coloured borders the glyphs are drawn with.
#include <cstdint>

#include "graphics/dibx.hpp"
#include "text/font_service.hpp"

namespace mivo {

inline constexpr int kMaxAntialiasLevel = 3;

GlyphFormat FormatOfLevel(int level);
// The highest grey value of a level's pictures (1 for level 0).
int GreyStepsOfLevel(int level);
// Coverage of grey value v at level 1..3 (values above the level's top count as the top).
uint8_t CoverageOfGrey(int level, int v);

// Fills `coverage` (8 bits, picture width × height, cleared first) from a
// picture of the level's format. A buffer holding more rows than the
// picture reports adds those rows; rows the buffer lacks stay 0.
void PictureToCoverage(const GlyphPicture& picture, int level, TDIBX& coverage);

}  // namespace mivo
