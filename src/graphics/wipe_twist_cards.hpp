#pragma once
// The vertical twist's turning columns for 32-bit pictures, a band of
// sixteen at a time: a column turns as a row would once the band is turned
// on its side. A and B are kept on their sides from frame to frame, each
// card is stretched from its column as a row is, and the band's cards are
// turned back into the target sixteen by sixteen pixels at a time. One
// form per vector set (AVX-512, AVX2, SSE2), from one template.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/dibsurface.hpp"
#include "graphics/rect.hpp"

namespace mivo {

// Where line i stands: not reached yet, turned over (B in place), or
// turning with the card `len` pixels long from `start`, showing A or B; its
// k-th pixel is the picture's pixel (k × step) >> 16 along the line, as a
// stretch of the line would take it (step = Trunc(across / len × 65536)).
struct LineState {
    enum Kind : uint8_t { kWaiting, kTurned, kTurning } kind = kWaiting;
    int64_t start = 0, len = 0, step = 0;
    bool shows_a = true;
};

// Rows top … bottom − 1.
struct TwistRows {
    int32_t top = 0, bottom = 0;
};

// The pictures of one frame: rows `pitch` pixels apart (negative for
// pictures stored bottom up), w × h, and each column's state.
struct TwistFrame {
    int32_t* target;
    const int32_t* a;
    const int32_t* b;
    ptrdiff_t target_pitch, a_pitch, b_pitch;
    int32_t w, h;
    const LineState* states;
};

// What the band turning keeps: A and B on their sides, row c holding column
// c (rows `along` apart), made a block of sixteen columns at a time and
// again where the owner draws on the pictures, and the room a frame's
// bands work in. Sized here, so that the vector-set files only fill it.
class TwistCards {
  public:
    // Makes room for the frame's bands begin … begin + 16 × bands − 1; false
    // when the pictures are too large to keep twice (over 64 MB), and none
    // are turned this way.
    bool Ready(int32_t w, int32_t h, int32_t bands);
    // The rows of `where` in the blocks that hold a column of it are made
    // again when next needed.
    void PicturesChanged(const TRect& where, int32_t w, int32_t h);

    // The first column of block k of the copies on their sides: blocks of
    // sixteen columns from column 0, the last one ending at the picture's
    // edge, so that the bands, which begin wherever the turning columns do,
    // find the blocks made in the frames before.
    static int32_t BlockStart(int32_t block, int32_t w) { return std::min(block * 16, w - 16); }

    std::vector<int32_t, AlignedAllocator<int32_t>> on_side[2];
    std::vector<TwistRows> stale[2];     // per block of sixteen columns: the rows not made yet
    int32_t along = 0;                   // rows of the copies: the height in whole blocks
    std::vector<int32_t> cards;          // a band's cards, turned on their side
    size_t card_along = 0;               // their rows: the height padded, and sixteen more
    std::vector<TwistRows> band_blocks;  // per band: the blocks of rows its cards cross
    // Per block of rows: the columns of the runs of bands cleared.
    std::vector<std::pair<int32_t, int32_t>> clear_runs;
};

// Whole bands of sixteen turning columns from begin on, into the target;
// returns where they end. Call only after Ready for their number.
int32_t TurnBlocksAvx512(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end);
int32_t TurnBlocksAvx2(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end);
int32_t TurnBlocksSse2(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end);

}  // namespace mivo
