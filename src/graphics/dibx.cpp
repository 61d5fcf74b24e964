// Surface basics: the memory surface, the drawing area and the fills.
#include "graphics/dibx.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/blit.hpp"

namespace mivo {

// ---------------------------------------------------------------- TCustomDIBX

PixelFormat TCustomDIBX::Format() const {
    // The format is assembled from the virtual getters, so it reflects whatever the concrete
    // surface reports.
    PixelFormat f;
    f.bit_count = GetBitCount();
    f.stored_bit_count = GetStoredBitCount();
    f.red_mask = GetRedMask();
    f.green_mask = GetGreenMask();
    f.blue_mask = GetBlueMask();
    return f;
}

// Slots outside 0..255, or a missing palette, yield 0.
void TCustomDIBX::GetPaletteEntries(uint32_t* entries, int first, int count) const {
    const uint32_t* pal = GetPalette();
    for (int i = 0; i < count; ++i) {
        const int k = first + i;
        entries[i] = (pal && k >= 0 && k < 256) ? pal[k] : 0;
    }
}

// A rectangle entirely off the surface is ignored. A ClipRect with right 0 means no clip, so the
// first added rectangle replaces it and later ones are merged through Union.
void TCustomDIBX::AddClip(const TRect& r) {
    const TRect c = Intersect(r, Bounds(*this));
    if (c.IsEmpty()) return;
    ClipRect = ClipRect.right == 0 ? c : Union(ClipRect, c);
}

TRect TCustomDIBX::DrawingArea() const {
    const TRect all = Bounds(*this);
    return ClipRect.right != 0 ? Intersect(ClipRect, all) : all;
}

namespace {

// There is no path under 8 bits, so those fills draw nothing. Fill rules take no source or mask,
// hence the two nulls.
void RunFillOp(TCustomDIBX& dst, const TRect& r, const RowOp& op) {
    const TRect c = Intersect(r, dst.DrawingArea());
    if (c.IsEmpty() || dst.GetBitCount() < 8) return;
    SurfaceLock dl(&dst);
    if (!dl.Ok()) return;
    const RowFn fn = PickRowFn(op);
    for (int32_t y = c.top; y < c.bottom; ++y) fn(op, dl.At(c.left, y), nullptr, nullptr, int32_t(c.Width()));
}

// One colour over runs of pixels of 1 to 4 bytes. A block of whole pixels
// (192 bytes hold whole pixels of every size) is made once per fill and
// copied in fixed-size pieces, which the compiler turns into wide vector
// stores: the fill runs at the speed of memset whatever the pixel size,
// instead of one pixel (or one byte) per store.
class SpanFill {
  public:
    // The block is filled with repeated pixels. The 192 bytes are a multiple of 1, 2, 3 and 4, and
    // the 4 spare bytes let a copy start up to 3 bytes into the block without overrunning.
    SpanFill(int bytes, uint32_t v) : bytes_(bytes) {
        static_assert(std::endian::native == std::endian::little,
                      "pixels are stored little-endian");
        // A 32-bit pixel keeps its unused top byte 0.
        const uint32_t value = bytes >= 4 ? v & 0x00FFFFFF : v;
        for (size_t i = 0; i < sizeof(block_); i += size_t(bytes))
            std::memcpy(block_ + i, &value, std::min(size_t(bytes), sizeof(block_) - i));
    }
    void operator()(uint8_t* p, int32_t n) const {
        const size_t total = size_t(n) * size_t(bytes_);
        if (bytes_ == 1) return void(std::memset(p, block_[0], total));
        // Up to a cache line's start first, so that no block's stores
        // straddle two lines; the blocks then start at the pixel phase the
        // head ended in.
        const size_t head = std::min(total, (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64);
        std::memcpy(p, block_, head);
        const uint8_t* from = block_ + head % size_t(bytes_);
        size_t i = head;
        for (; i + kBlock <= total; i += kBlock) std::memcpy(p + i, from, kBlock);
        // The tail takes whatever is less than one block.
        std::memcpy(p + i, from, total - i);
    }

  private:
    static constexpr size_t kBlock = 192;
    int bytes_;
    alignas(64) uint8_t block_[kBlock + 4];
};

// The four bands never overlap, so alpha and additive frames touch each pixel once. For example, r
// of 0,0,100,50 with width 5 gives rows 0–5 and 45–50, then columns 0–5 and 95–100 over rows 5–45.
// A thick width pushes bottom_start up to top_end, so the bottom band never crosses the top one.
void FrameWith(const TRect& r, int width, const auto& band) {
    if (width <= 0 || r.IsEmpty()) return;
    const int32_t w = int32_t(std::min<int64_t>(width, std::max(r.Width(), r.Height())));
    const int32_t top_end = int32_t(std::min<int64_t>(int64_t(r.top) + w, r.bottom));
    const int32_t bottom_start = int32_t(std::max<int64_t>(int64_t(r.bottom) - w, top_end));
    band(TRect{r.left, r.top, r.right, top_end});
    band(TRect{r.left, bottom_start, r.right, r.bottom});
    band(TRect{r.left, top_end, int32_t(std::min<int64_t>(int64_t(r.left) + w, r.right)), bottom_start});
    band(TRect{int32_t(std::max<int64_t>(int64_t(r.right) - w, r.left)), top_end, r.right, bottom_start});
}

}  // namespace

void TCustomDIBX::Fill(uint32_t value) {
    if (IsEmpty()) return;
    SurfaceLock dl(this);
    if (!dl.Ok()) return;
    const int bits = GetStoredBitCount();
    if (bits < 8) {
        // One bit fills all ones for any nonzero value. Four bits repeat the nibble, so 0x3
        // becomes 0x33.
        const uint8_t byte = bits == 1 ? (value ? 0xFF : 0x00) : uint8_t((value & 0x0F) * 0x11);
        // Whole rows are written, padding included.
        const size_t row_bytes = size_t(DibRowSize(GetWidth(), bits));
        for (int32_t y = 0; y < GetHeight(); ++y) std::memset(dl.Row(y), byte, row_bytes);
        return;
    }
    const SpanFill fill(dl.Bytes(), value);
    for (int32_t y = 0; y < GetHeight(); ++y) fill(dl.Row(y), GetWidth());
}

void TCustomDIBX::FillRect(const TRect& r, uint32_t value) {
    const TRect c = Intersect(r, DrawingArea());
    if (c.IsEmpty()) return;
    if (GetStoredBitCount() < 8) {
        // Sub-byte pixels share bytes, so they go one at a time through SetPixel.
        for (int32_t y = c.top; y < c.bottom; ++y)
            for (int32_t x = c.left; x < c.right; ++x) SetPixel(x, y, value);
        return;
    }
    SurfaceLock dl(this);
    if (!dl.Ok()) return;
    const SpanFill fill(dl.Bytes(), value);
    for (int32_t y = c.top; y < c.bottom; ++y) fill(dl.At(c.left, y), int32_t(c.Width()));
}

void TCustomDIBX::FillRectAlpha(const TRect& r, uint32_t value, int alpha) {
    if (alpha <= 0) return;
    // Alpha values above 255 act as 255.
    RowOp op = MakeRowOp(*this, RowKind::FillAlpha, uint32_t(std::min(alpha, 255)));
    op.colour = value;
    RunFillOp(*this, r, op);
}

void TCustomDIBX::AddRect(const TRect& r, uint32_t value) {
    RowOp op = MakeRowOp(*this, RowKind::AddColor);
    op.colour = value;
    RunFillOp(*this, r, op);
}

void TCustomDIBX::SubRect(const TRect& r, uint32_t value) {
    RowOp op = MakeRowOp(*this, RowKind::SubColor);
    op.colour = value;
    RunFillOp(*this, r, op);
}

void TCustomDIBX::FrameRect(const TRect& r, int width, uint32_t value) {
    FrameWith(r, width, [&](const TRect& b) { FillRect(b, value); });
}

void TCustomDIBX::FrameRectAlpha(const TRect& r, int width, int alpha, uint32_t value) {
    FrameWith(r, width, [&](const TRect& b) { FillRectAlpha(b, value, alpha); });
}

void TCustomDIBX::FrameRectAdd(const TRect& r, int width, uint32_t value) {
    FrameWith(r, width, [&](const TRect& b) { AddRect(b, value); });
}

// ---------------------------------------------------------------------- TDIBX

TDIBX::TDIBX() : owned_(std::make_unique<TDIBSurface>(1, 1, 15)), bmp_(owned_.get()) {
    width_ = height_ = 1;
}

TDIBX::TDIBX(int32_t width, int32_t height, int bit_count) : TDIBX() { SetSize(width, height, bit_count); }

// owned_ stays empty, so the borrowed surface is never freed here and must outlive this object.
TDIBX::TDIBX(TDIBSurface* borrowed) : bmp_(borrowed) {
    width_ = borrowed->Width();
    height_ = borrowed->Height();
}

void TDIBX::SetBitCount(int bit_count) {
    // Skipping an unchanged count avoids SetSize, which would zero the contents.
    if (bit_count == GetBitCount()) return;
    bmp_->SetSize(width_, height_, bit_count);
}

void TDIBX::SetSize(int32_t width, int32_t height, int bit_count) {
    bmp_->SetSize(width, height, bit_count);
    width_ = width;
    height_ = height;
}

void TDIBX::SetSizeForOverwrite(int32_t width, int32_t height, int bit_count) {
    bmp_->SetSizeForOverwrite(width, height, bit_count);
    width_ = width;
    height_ = height;
}

uint8_t* TDIBX::Lock(int32_t x, int32_t y) {
    if (IsEmpty() || x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    const int bits = bmp_->Format().stored_bit_count;
    // This rounds down to the byte that holds the pixel. For example, at 4 bits, x = 5 gives byte
    // 2.
    return bmp_->Row(y) + (size_t(x) * size_t(bits)) / 8;
}

void TDIBX::Clear() {
    bmp_->SetSize(8, 8, bmp_->BitCount());
    width_ = height_ = 0;
}

void TDIBX::SetPaletteEntries(const uint32_t* entries, int first, int count) {
    // Slots outside 0..255 are skipped.
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < 256) bmp_->Palette()[size_t(first + i)] = entries[i];
}

}  // namespace mivo
