/*
 * Sizes the state the band turning keeps and marks which rows of the copies on their sides must be
 * made again. Ready runs before a frame's bands are turned. PicturesChanged widens the stale rows
 * of every block that a drawn rectangle touches, on both sides.
 */
#include "graphics/wipe_twist_cards.hpp"

namespace mivo {

bool TwistCards::Ready(int32_t w, int32_t h, int32_t bands) {
    // The height is rounded up to whole blocks of sixteen rows: h = 600 gives 608.
    const int64_t rows = (int64_t(h) + 15) & ~int64_t(15);
    if (int64_t(w) * rows * 4 > (int64_t(64) << 20)) return false;
    if (along != rows || on_side[0].size() != size_t(w) * size_t(rows)) {
        along = int32_t(rows);
        for (int side = 0; side < 2; ++side) {
            on_side[side].resize(size_t(w) * size_t(rows));
            // A new size marks every block of both sides stale over all h rows. Blocks are (w +
            // 15) / 16, so w = 40 gives three blocks, starting at columns 0, 16 and 24.
            stale[side].assign(size_t((w + 15) / 16), TwistRows{0, h});
        }
    }
    // Sixteen more rows than the height in blocks: a stretch's last store
    // may write past its card's end.
    card_along = size_t(rows) + 16;
    cards.resize(card_along * 16);
    band_blocks.resize(size_t(bands));
    clear_runs.resize(size_t(bands));  // never more runs than bands
    return true;
}

void TwistCards::PicturesChanged(const TRect& where, int32_t w, int32_t h) {
    const int32_t top = std::max(where.top, 0), bottom = std::min(where.bottom, h);
    if (top >= bottom) return;
    for (int side = 0; side < 2; ++side)
        for (size_t block = 0; block < stale[side].size(); ++block) {
            const int32_t from = BlockStart(int32_t(block), w);
            if (from >= where.right || where.left >= from + 16) continue;
            TwistRows& rows = stale[side][block];
            // A block with an empty range takes the new rows as they are. Otherwise the two ranges
            // are joined, including any gap: rows 10…20 and then 50…60 give 10…60.
            rows = rows.top < rows.bottom
                       ? TwistRows{std::min(rows.top, top), std::max(rows.bottom, bottom)}
                       : TwistRows{top, bottom};
        }
}

}  // namespace mivo
