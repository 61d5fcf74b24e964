// Reading layered images: signature and header of every version, frames,
// layers, planes in rows or blocks, the protected order, region lists.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "core/tprandom.hpp"
#include "data/picture_codecs.hpp"
#include "data/vuskframes.hpp"

namespace mivo {

// Returns a permutation of 0..n-1 drawn from TTpRandom seeded with seed: each of the n steps takes
// Next() % left and removes the remaining index at that position. The same seed always gives the
// same order, which is how the writer's Rows and the reader's DecodeRows and DecodeBlocks agree on
// where each row or block goes. With n = 0 the result is empty.
std::vector<uint32_t> VuskPermutation(uint32_t n, uint32_t seed) {
    // A Fenwick tree over the remaining indices finds "position k of what is
    // left" in log n steps.
    std::vector<uint32_t> tree(size_t(n) + 1, 0);
    // Builds the tree in O(n): every slot starts at 1 and adds its total to its parent i +
    // lowbit(i). For n = 4 this gives tree[1..4] = 1, 2, 1, 4.
    for (uint32_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        // ~i + 1 is -i in unsigned arithmetic, so i & (~i + 1) is the lowest set bit of i.
        const uint32_t j = i + (i & (~i + 1));
        if (j <= n) tree[j] += tree[i];
    }
    // top becomes the highest power of two not above n, where the binary descent starts. For n = 0
    // it stays 1, but the draw loop then never runs.
    uint32_t top = 1;
    while (top * 2 <= n) top *= 2;
    std::vector<uint32_t> out;
    out.reserve(n);
    TTpRandom rng(seed, 0);
    for (uint32_t left = n; left > 0; --left) {
        uint32_t k = rng.Next() % left;  // 0-based position among the remaining
        uint32_t pos = 0;
        // Moves pos over every subtree whose count still fits in k. For n = 4 with nothing removed
        // and k = 2: tree[4] = 4 is too big, tree[2] = 2 fits (pos = 2, k = 0), tree[3] = 1 does
        // not, so index 2, the third remaining, is chosen.
        for (uint32_t step = top; step; step >>= 1)
            if (pos + step <= n && tree[pos + step] <= k) {
                pos += step;
                k -= tree[pos];
            }
        out.push_back(pos);  // index pos (0-based) is the (k+1)-th remaining
        // Removes 1-based slot pos + 1 from every subtree that counts it, so later draws skip it.
        for (uint32_t i = pos + 1; i <= n; i += i & (~i + 1)) tree[i] -= 1;
    }
    return out;
}

namespace {

// The list's own message, with the file and the frame asked for.
[[noreturn]] void NoSuchFrame(const std::string& name, int index, int count) {
    // An empty name is reported as "a picture".
    throw Error("Error:TVuskFrameList.GetFrame (" +
                (name.empty() ? std::string("a picture") : name) + ": frame " +
                std::to_string(index) + " of " + std::to_string(count) + ")");
}

}  // namespace

TVuskFrame& TVuskFrameList::GetFrame(int index) {
    // Out-of-range indices, negatives included, throw rather than index frames_.
    if (index < 0 || index >= Count()) NoSuchFrame(name_, index, Count());
    return *frames_[size_t(index)];
}

const TVuskFrame& TVuskFrameList::GetFrame(int index) const {
    if (index < 0 || index >= Count()) NoSuchFrame(name_, index, Count());
    return *frames_[size_t(index)];
}

// Frames live behind unique_ptr, so the returned reference stays valid while later frames are
// added, until the list is cleared.
TVuskFrame& TVuskFrameList::AddFrame() {
    frames_.push_back(std::make_unique<TVuskFrame>());
    return *frames_.back();
}

void TVuskFrameList::LoadFromStream(TStream& stream, const std::string& name,
                                    const VuskLoadOptions& options) {
    // Only the bytes from the stream's current position to its end are read, and their count is
    // checked before the buffer is allocated.
    const int64_t size = stream.Size() - stream.Seek(0, SeekOrigin::Current);
    if (size < 0 || uint64_t(size) > kMaxSurfaceBytes)
        throw FormatError(name + ": layered image too large");
    std::string bytes(size_t(size), '\0');
    // A short read is refused, not decoded as a partial image.
    if (stream.Read(bytes.data(), size) != size)
        throw FormatError(name + ": truncated layered image");
    LoadFromBytes(bytes.data(), bytes.size(), name, options);
}

class VuskReader {
  public:
    // Keeps references to the list, the byte reader and the options, so it must not outlive them.
    VuskReader(TVuskFrameList& list, ByteReader& r, const VuskLoadOptions& options)
        : list_(list), r_(r), options_(options) {
        // Each plane makes at most kFillRatio bytes a byte, and a frame holds
        // no more than its layers: the pictures of a file of N bytes never
        // need more than twice that, plus the allowance that lets a few
        // bytes of flat frames or of blocks copied from earlier frames
        // make a small animation.
        const uint64_t n = r.Remaining();
        // The first test keeps 2 * kFillRatio * n from overflowing. Past it the budget is
        // unlimited and only kMaxPictureFileBytes in CheckBudget applies.
        budget_ = n > (UINT64_MAX / 4) / kFillRatio ? UINT64_MAX : 2 * kFillRatio * n + kPictureAllowance;
    }

    void Read() {
        // Frames left from an earlier load are dropped before the header is read.
        list_.frames_.clear();
        ReadHeader();
        const size_t count = r_.Count(frame_count_, 33, "frame count");
        // First every frame's and layer's size from the headers alone: a
        // file whose pictures would take more than a picture may is refused
        // before anything is decoded.
        const size_t frames_at = r_.Offset();
        for (size_t i = 0; i < count; ++i) {
            MeasureFrame();
            // With first_frame_only both passes stop after frame 0.
            if (options_.first_frame_only) break;
        }
        // The second pass starts again at the first frame. held_ is reset because ReadFrameHead
        // and ReadLayer count every picture a second time.
        r_.Seek(frames_at);
        held_ = 0;
        for (size_t i = 0; i < count; ++i) {
            ReadFrame(int(i));
            if (options_.first_frame_only) break;
        }
    }

  private:
    // A leading "Vusk" plus three digits sets version_. Without it nothing is consumed and
    // version_ keeps the value LoadFromBytes gave it.
    void ReadHeader() {
        const uint8_t* p = r_.Here();
        if (r_.Remaining() >= 4 && std::memcmp(p, "Vusk", 4) == 0) {
            r_.Skip(4);
            const std::string digits = r_.Bytes(3, "signature version");
            for (char c : digits)
                if (c < '0' || c > '9') r_.Fail("signature version is not three digits");
            list_.version_ = std::stoi(digits);
        }
        const int32_t sig = list_.version_;
        list_.contents_version_ = sig;
        list_.protected_ = false;
        list_.compression_ = kVuskZlib;
        list_.block_w_ = list_.block_h_ = 0;
        list_.BackgroundColor = 0;
        list_.FirstLayerOpaque = false;
        // Before 103 the header is only a frame count and one ignored byte, plus a background
        // colour in version 102. Every other header field keeps the defaults set above.
        if (sig < 103) {
            frame_count_ = r_.I32();
            r_.U8();
            if (sig == 102) list_.BackgroundColor = r_.I32();
            return;
        }
        // From 103 on the header is a record prefixed with its size. Only its first 40 bytes are
        // looked at, and a shorter record leaves the remaining fields zero because rec starts
        // zeroed.
        const int32_t n = r_.I32();
        if (n < 0) r_.Fail("negative header size");
        uint8_t rec[40] = {};
        const size_t keep = std::min<size_t>(size_t(n), 40);
        std::memcpy(rec, r_.Here(), std::min(keep, r_.Remaining()));
        r_.Skip(size_t(n));
        ByteReader h(rec, sizeof rec, r_.Source() + " header");
        // The record's version replaces the signature's and is what Version() answers from here
        // on.
        list_.contents_version_ = h.I32();
        h.Skip(12);  // size and bit count of the first frame: each frame says its own
        frame_count_ = h.I32();
        h.U8();
        list_.protected_ = h.U8() != 0;
        list_.compression_ = h.U8();
        h.U8();
        list_.BackgroundColor = h.I32();
        list_.block_w_ = h.I32();
        list_.block_h_ = h.I32();
        const uint8_t opaque = h.U8();
        // The opaque byte is read in every record but only counts from signature 105.
        if (sig >= 105) list_.FirstLayerOpaque = opaque != 0;
        list_.jpeg_quality_ = h.U8();
        if (list_.compression_ > kVuskJpeg)
            r_.Fail("unknown compression kind " + std::to_string(list_.compression_));
        if (list_.block_w_ < 0 || list_.block_h_ < 0) r_.Fail("negative block size");
    }

    int32_t Version() const { return list_.contents_version_; }
    // Blocks are used only when both block sizes are positive, which also keeps BlockCols and
    // BlockRows from dividing by zero.
    bool Blocked() const { return Version() >= 103 && list_.block_w_ > 0 && list_.block_h_ > 0; }

    // The size, bit count and layer count of one frame, returned by ReadFrameHead.
    struct FrameHead {
        int32_t w = 0, h = 0, bits = 0;
        size_t layers = 0;
    };

    // A frame's fields up to its palette, its size counted against the
    // budget.
    FrameHead ReadFrameHead(TVuskFrame& f) {
        // The field order here is the order the writer emits. The int32 after the flags is read
        // and ignored.
        f.name = r_.Str();
        f.transparent_color = r_.I32();
        f.display_time = r_.I32();
        f.flags = r_.U8();
        r_.I32();
        const int32_t layer_count = r_.I32();
        FrameHead head;
        head.w = r_.I32(), head.h = r_.I32(), head.bits = r_.I32();
        if (!IsValidBitCount(head.bits))
            r_.Fail("frame bit count " + std::to_string(head.bits) + " is not a pixel format");
        if (head.w < 0 || head.h < 0) r_.Fail("negative frame size");
        // Frames with a zero width or height are allowed and are not size-checked.
        if (head.w > 0 && head.h > 0) CheckPictureSize(head.w, head.h, r_.Source());
        head.layers = r_.Count(layer_count, 25, "layer count");
        Reserve(head.w, head.h, head.bits, head.layers);
        return head;
    }

    // A layer's fields up to its planes.
    void ReadLayerHead(TVuskLayer& l) {
        // Two int32 fields that the layer does not keep.
        r_.I32();
        r_.I32();
        l.visible = r_.U8() != 0;
        l.transparent_color = r_.I32();
        l.opacity = r_.I32();
        // Files before version 101 have no alpha flag byte.
        if (Version() >= 101) l.alpha_flag = r_.U8() != 0;
        l.name = r_.Str();
    }

    // A frame read for its sizes only: planes skipped, nothing allocated.
    void MeasureFrame() {
        // Must consume exactly what ReadFrame consumes so that both passes cross the same bytes.
        // The palette is 4 bytes per entry, for example 1024 bytes at 8 bits.
        TVuskFrame f;
        const FrameHead head = ReadFrameHead(f);
        if (head.bits <= 8) r_.Skip(size_t(4) << head.bits);
        for (size_t i = 0; i < head.layers; ++i) {
            TVuskLayer l;
            ReadLayerHead(l);
            r_.Skip(r_.Count(r_.I32(), 1, "colour plane size"));
            if (Version() >= 100) {
                const size_t alpha_size = r_.Count(r_.I32(), 1, "alpha plane size");
                r_.Skip(alpha_size);
                // Mirrors ReadLayer, which counts an alpha plane only when its stored size is not
                // zero.
                if (alpha_size > 0 && head.w > 0 && head.h > 0) ReserveAlpha(head.w, head.h);
            }
        }
        // Each of the two region lists is a count and 16 bytes per rectangle. A count of zero or
        // less has no rectangles.
        if (Version() >= 104)
            for (int i = 0; i < 2; ++i)
                if (const int32_t c = r_.I32(); c > 0)
                    r_.Skip(r_.Count(c, 16, "region count") * 16);
    }

    void ReadFrame(int index) {
        auto frame = std::make_unique<TVuskFrame>();
        TVuskFrame& f = *frame;
        // ReadFrameHead counts this frame against the budget again, since held_ restarted at zero.
        const auto [w, h, bits, layers] = ReadFrameHead(f);
        f.picture.SetSize(w, h, bits);
        if (bits <= 8)
            for (int i = 0; i < (1 << bits); ++i) f.picture.Palette()[size_t(i)] = r_.U32();
        // -1 means no transparent colour. Any other value is converted with the frame's format and
        // palette, so the palette must already be read.
        if (f.transparent_color != -1)
            f.transparent_rgb = PixelToColor(f.picture.Format(), uint32_t(f.transparent_color),
                                             f.picture.Palette().data(), f.picture.PaletteSize());
        // The frame index goes with each layer so that blocks can copy only from frames read
        // before it.
        for (size_t i = 0; i < layers; ++i) f.layers.push_back(ReadLayer(f, index));
        if (Version() >= 104) {
            f.regions1 = ReadRegions();
            f.regions2 = ReadRegions();
        }
        // frames_only is never passed on for blocked files, whose later frames may copy blocks out
        // of this frame's layers in DecodeBlocks.
        ComposeFrame(f, list_.BackgroundColor, list_.FirstLayerOpaque,
                     options_.frames_only && !Blocked());
        if (options_.convert) {
            if (f.transparent_color != -1) MakeAlphaFromTransparent(f, false);
            if (list_.TargetBitCount > 0)
                ReduceFrameColours(f, list_.TargetBitCount, options_.keep_layer_palettes);
            else if (f.picture.BitCount() <= 8)
                ConvertFrameTo24(f, options_.keep_layer_palettes);
        }
        // A frame joins the list only when fully read, so GetFrame in DecodeBlocks sees only
        // earlier frames.
        list_.frames_.push_back(std::move(frame));
    }

    // Counts a frame's pictures (the frame and each layer's colour plane)
    // against the budget before any is allocated; alpha planes are counted
    // as they are met.
    void Reserve(int32_t w, int32_t h, int bits, size_t layers) {
        // Empty frames count nothing.
        if (w <= 0 || h <= 0) return;
        uint64_t picture = 0;
        try {
            // An overflowing size is reported through the reader, so the message carries the
            // file's name and position.
            picture = CheckedSurfaceBytes(w, h, bits);
        } catch (const Error&) {
            r_.Fail("frame size " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(bits) +
                    " bits is beyond the largest picture");
        }
        // One picture for the frame and one for each layer, all of the same size and format: a
        // frame with 3 layers counts 4 pictures.
        held_ += picture * (1 + layers);
        CheckBudget();
    }

    void ReserveAlpha(int32_t w, int32_t h) {
        held_ += uint64_t(w) * uint64_t(h);
        CheckBudget();
    }

    // Two limits apply. kMaxPictureFileBytes bounds every file, and budget_ bounds what this
    // file's byte count could plausibly produce.
    void CheckBudget() const {
        if (held_ > kMaxPictureFileBytes)
            r_.Fail("its frames and layers would take " + std::to_string(held_ >> 20) +
                    " MiB, more than the " + std::to_string(kMaxPictureFileBytes >> 20) +
                    " MiB one picture may");
        if (held_ <= budget_) return;
        r_.Fail(std::to_string(r_.Size()) + " bytes of picture data cannot fill " + std::to_string(held_ >> 20) +
                " MiB of frames and layers (at most " + std::to_string(budget_ >> 20) + " MiB); the file is damaged");
    }

    RegionList ReadRegions() {
        const int32_t c = r_.I32();
        // -1 and any other negative count give no list at all, while 0 gives an empty list.
        // PutRegions writes -1 for the first case.
        if (c < 0) return std::nullopt;
        std::vector<TRect> rects(r_.Count(c, 16, "region count"));
        for (TRect& t : rects) {
            t.left = r_.I32();
            t.top = r_.I32();
            t.right = r_.I32();
            t.bottom = r_.I32();
        }
        return rects;
    }

    std::unique_ptr<TVuskLayer> ReadLayer(const TVuskFrame& f, int frame_index) {
        auto layer = std::make_unique<TVuskLayer>();
        TVuskLayer& l = *layer;
        ReadLayerHead(l);
        // The planes' bytes are all written or cleared by DecodePlane.
        l.picture.SetSizeForOverwrite(f.picture.Width(), f.picture.Height(), f.picture.BitCount());
        l.picture.Palette() = f.picture.Palette();
        const size_t colour_size = r_.Count(r_.I32(), 1, "colour plane size");
        // The plane is decoded straight from the loaded bytes, so they must stay alive while the
        // reader runs.
        const uint8_t* colour = r_.Here();
        r_.Skip(colour_size);
        DecodePlane(colour, colour_size, false, frame_index, l.picture);
        if (Version() >= 100) {
            const size_t alpha_size = r_.Count(r_.I32(), 1, "alpha plane size");
            if (alpha_size > 0) {
                const uint8_t* a = r_.Here();
                r_.Skip(alpha_size);
                // Only a present alpha plane is counted, as in MeasureFrame.
                ReserveAlpha(f.picture.Width(), f.picture.Height());
                l.alpha.emplace();
                l.alpha->SetSizeForOverwrite(f.picture.Width(), f.picture.Height(), 8);
                DecodePlane(a, alpha_size, true, frame_index, *l.alpha);
            }
        }
        // With an alpha plane and the alpha flag set, the layer's transparent colour is dropped.
        if (l.alpha && l.alpha_flag) l.transparent_color = -1;
        return layer;
    }

    // zlib data inflated into out[0, capacity): returns how many bytes it
    // made. Data that would go beyond the capacity is refused rather than
    // cut, and a stream that stops before its end is damaged.
    size_t InflateInto(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) r_.Fail("zlib unavailable");
        // Frees the zlib state on every exit, including the throws from r_.Fail.
        struct End {
            z_stream& z;
            ~End() { inflateEnd(&z); }
        } end{z};
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
        size_t made = 0;
        for (;;) {
            // zlib counts in 32 bits: a large plane goes in slices.
            z.next_out = out + made;
            z.avail_out = uInt(std::min<size_t>(capacity - made, UINT32_MAX));
            const uInt offered = z.avail_out;
            const int rc = inflate(&z, Z_NO_FLUSH);
            // made grows by what this call of inflate wrote.
            made += offered - z.avail_out;
            if (rc == Z_STREAM_END) return made;
            // Z_BUF_ERROR only means no progress was possible, which the tests below judge.
            if (rc != Z_OK && rc != Z_BUF_ERROR) r_.Fail("damaged zlib plane");
            if (made == capacity) {
                // Full: the stream may still only have its end to give.
                uint8_t extra;
                // Probes with a one-byte buffer. The stream ending with the byte unused is an
                // exact fit, a written byte means too much data, and anything else means the data
                // stopped early.
                z.next_out = &extra;
                z.avail_out = 1;
                const int last = inflate(&z, Z_NO_FLUSH);
                if (last == Z_STREAM_END && z.avail_out == 1) return made;
                if (last != Z_OK && last != Z_BUF_ERROR && last != Z_STREAM_END)
                    r_.Fail("damaged zlib plane");
                if (z.avail_out == 0) r_.Fail("plane larger than its picture");
                r_.Fail("truncated zlib plane");
            }
            // Input used up, or no progress without the stream's end, means the data stopped
            // early.
            if (z.avail_in == 0 || rc == Z_BUF_ERROR) r_.Fail("truncated zlib plane");
        }
    }

    // Decodes a plane onto a target of the frame's size whose bytes are not
    // set yet: every byte ends written or cleared.
    void DecodePlane(const uint8_t* data, size_t size, bool is_alpha, int frame_index,
                     TDIBSurface& target) {
        // Files before 103 always store planes as zlib.
        const int kind = Version() >= 103 ? list_.compression_ : kVuskZlib;
        if (target.IsEmpty()) return;
        const int bits = target.Format().stored_bit_count;
        const uint64_t rows_bytes = uint64_t(target.RowSize()) * uint64_t(target.Height());
        // For blocks, the limit is 8 table bytes per block plus each row's pixel bytes, plus one
        // rounding byte per block column. At 8 bits, 64×32 pixels in 16×16 blocks gives 8 × 8 +
        // (64 + 4) × 32 = 2240.
        uint64_t limit = rows_bytes;
        if (Blocked()) {
            const uint64_t n = BlockCols(target) * BlockRows(target);
            limit = n * 8 + (uint64_t(target.Width()) * bits / 8 + uint64_t(BlockCols(target))) *
                                target.Height();
        }
        const std::string source = r_.Source() + (is_alpha ? " alpha plane" : " colour plane");
        // Rows in their own order inflate straight into the picture.
        const bool blocked = Blocked() && !(is_alpha && kind == kVuskJpeg);
        const bool jpeg = kind == kVuskJpeg && !is_alpha;
        if (kind != kVuskRaw && !jpeg && !blocked && !RowsPermuted(kind)) {
            if (InflateInto(data, size, target.Bits(), rows_bytes) < rows_bytes)
                ByteReader(data, 0, source).Fail("fewer rows than the picture has");
            return;
        }
        // Every other path clears the target first, so any byte it does not write is left zero.
        std::memset(target.Bits(), 0, target.ByteSize());
        if (jpeg) return DecodeJpegPlane(data, size, target);
        std::unique_ptr<uint8_t[]> inflated;
        const uint8_t* p = data;
        size_t n = size;
        if (kind != kVuskRaw) {
            // No more than the data can inflate to, whatever the plane may hold.
            limit = std::min<uint64_t>(limit, uint64_t(size) * kFillRatio + 1024);
            inflated = std::make_unique_for_overwrite<uint8_t[]>(size_t(limit));
            n = InflateInto(data, size, inflated.get(), size_t(limit));
            p = inflated.get();
        }
        ByteReader plane(p, n, source);
        if (blocked)
            DecodeBlocks(plane, is_alpha, frame_index, target);
        else
            DecodeRows(plane, kind, target);
    }

    bool RowsPermuted(int kind) const {
        return Version() >= 103 && list_.protected_ && kind != kVuskJpeg;
    }

    // Stored row i goes to picture row order[i], which undoes the writer's Rows for the same seed.
    // Bytes after the last row are ignored.
    void DecodeRows(ByteReader& plane, int kind, TDIBSurface& target) {
        const size_t row = target.RowSize();
        const uint32_t h = uint32_t(target.Height());
        if (uint64_t(row) * h > plane.Remaining()) plane.Fail("fewer rows than the picture has");
        const std::vector<uint32_t> order =
            VuskPermutation(h, RowsPermuted(kind) ? uint32_t(list_.ident_) : 0);
        for (uint32_t i = 0; i < h; ++i)
            std::memcpy(target.Row(int32_t(order[i])), plane.Here() + size_t(i) * row, row);
    }

    // Ceiling division: a width of 10 in blocks 4 wide gives 3 columns, the last one 2 pixels
    // wide.
    uint64_t BlockCols(const TDIBSurface& t) const {
        return (uint64_t(t.Width()) + list_.block_w_ - 1) / list_.block_w_;
    }
    uint64_t BlockRows(const TDIBSurface& t) const {
        return (uint64_t(t.Height()) + list_.block_h_ - 1) / list_.block_h_;
    }

    // The plane starts with an 8-byte (kind, value) entry per block, stored in permuted order,
    // followed by the pixel rows of the raw blocks in raster order.
    void DecodeBlocks(ByteReader& plane, bool is_alpha, int frame_index, TDIBSurface& target) {
        const int bits = target.Format().stored_bit_count;
        const int64_t bw = list_.block_w_, bh = list_.block_h_;
        // Below 8 bits a block must span whole bytes: 4-bit pixels in blocks 3 wide (12 bits) are
        // refused.
        if (bits < 8 && (bw * bits) % 8 != 0)
            plane.Fail("blocks not byte-aligned for this bit count");
        const uint64_t cols = BlockCols(target), rows = BlockRows(target);
        const size_t n = plane.Count(int64_t(cols * rows), 8, "block table");
        std::vector<std::pair<int32_t, int32_t>> table(n);
        const std::vector<uint32_t> order =
            list_.protected_ ? VuskPermutation(uint32_t(n), uint32_t(list_.ident_))
                             : VuskPermutation(uint32_t(n), 0);
        for (size_t i = 0; i < n; ++i) {
            const int32_t kind = plane.I32(), value = plane.I32();
            table[order[i]] = {kind, value};
        }
        for (size_t b = 0; b < n; ++b) {
            // Block b lies at column b % cols and row b / cols. Blocks on the right and bottom
            // edges are clipped to the picture.
            const int64_t x0 = int64_t(b % cols) * bw, y0 = int64_t(b / cols) * bh;
            const int64_t w = std::min<int64_t>(bw, target.Width() - x0),
                          h = std::min<int64_t>(bh, target.Height() - y0);
            const size_t row_bytes = size_t((w * bits + 7) / 8);
            const size_t x_byte = size_t(x0 * bits / 8);
            const auto [kind, value] = table[b];
            // Kind -1 means the block's rows follow in the plane, one row_bytes each.
            if (kind == -1) {
                for (int64_t y = 0; y < h; ++y) {
                    const uint8_t* s = plane.Here();
                    plane.Skip(row_bytes);
                    std::memcpy(target.Row(int32_t(y0 + y)) + x_byte, s, row_bytes);
                }
            } else if (kind == -2) {
                // Kind -2 copies a block of this same plane, which must come earlier in raster
                // order and so is already decoded.
                if (value < 0 || size_t(value) >= b)
                    plane.Fail("block copies a block that is not earlier");
                const int64_t sx = int64_t(uint64_t(value) % cols) * bw,
                              sy = int64_t(uint64_t(value) / cols) * bh;
                CopyArea(target, sx, sy, target, x0, y0, w, h, bits, plane);
            } else if (kind >= 0) {
                // Only frames read before this one can be copied from.
                if (kind >= frame_index)
                    plane.Fail("Error:TVuskFrameList.GetFrame (a block of frame " +
                               std::to_string(frame_index) + " copied from frame " +
                               std::to_string(kind) + ", which is not read yet)");
                // Kind 0 or more names a frame and value names a layer; the area at the same
                // position is copied from it. kind < frame_index means the frame is already in the
                // list.
                const TVuskFrame& other = list_.GetFrame(kind);
                if (value < 0 || size_t(value) >= other.layers.size())
                    plane.Fail("Error:TVuskFrameList.GetFrame (a block copied from layer " +
                               std::to_string(value) + " of frame " + std::to_string(kind) +
                               ", which has " + std::to_string(other.layers.size()) + ")");
                const TVuskLayer& l = *other.layers[size_t(value)];
                // An alpha plane copies from the other layer's alpha plane and fails if that layer
                // has none.
                const TDIBSurface* src = is_alpha ? (l.alpha ? &*l.alpha : nullptr) : &l.picture;
                if (!src || src->Format().stored_bit_count != bits)
                    plane.Fail("block copies a plane of another kind");
                CopyArea(*src, x0, y0, target, x0, y0, w, h, bits, plane);
            } else {
                plane.Fail("unknown block kind " + std::to_string(kind));
            }
        }
    }

    // Copies a w × h pixel area between planes of the same format, checked
    // against both.
    static void CopyArea(const TDIBSurface& src, int64_t sx, int64_t sy, TDIBSurface& dst,
                         int64_t dx, int64_t dy, int64_t w, int64_t h, int bits,
                         ByteReader& plane) {
        // Only the far edges are checked, because every caller passes offsets that are not
        // negative.
        if (sx + w > src.Width() || sy + h > src.Height() || dx + w > dst.Width() ||
            dy + h > dst.Height())
            plane.Fail("block copy outside its plane");
        // The offsets dx * bits / 8 and sx * bits / 8 are whole bytes because of the alignment
        // check in DecodeBlocks. memmove allows source and target to be the same surface.
        const size_t bytes = size_t((w * bits + 7) / 8);
        for (int64_t y = 0; y < h; ++y)
            std::memmove(dst.Row(int32_t(dy + y)) + size_t(dx * bits / 8),
                         src.Row(int32_t(sy + y)) + size_t(sx * bits / 8), bytes);
    }

    void DecodeJpegPlane(const uint8_t* data, size_t size, TDIBSurface& target) {
        if (target.IsEmpty()) return;
        DecodedPicture pic = DecodeJpeg(data, size, r_.Source() + " JPEG plane");
        // Damage reported by the JPEG decoder is recorded on the list, and reading goes on.
        list_.SetDamage(pic.damage);
        if (pic.pixels.Width() != target.Width() || pic.pixels.Height() != target.Height())
            r_.Fail("JPEG plane size differs from its frame");
        if (target.BitCount() < 15) r_.Fail("JPEG plane in a palette picture");
        const PixelFormat& f = target.Format();
        for (int32_t y = 0; y < target.Height(); ++y) {
            const uint8_t* s = pic.pixels.Row(y);
            for (int32_t x = 0; x < target.Width(); ++x) {
                // Each pixel's first decoded byte goes to bits 16–23 and its third to the low
                // byte, then ColorToPixel converts the result to the target's format.
                const int32_t rgb =
                    int32_t(s[3 * x + 2]) | int32_t(s[3 * x + 1]) << 8 | int32_t(s[3 * x]) << 16;
                target.SetPixel(x, y, uint32_t(ColorToPixel(f, rgb)));
            }
        }
    }

    TVuskFrameList& list_;
    ByteReader& r_;
    const VuskLoadOptions& options_;
    // Taken from the header by ReadHeader and limited by r_.Count in Read.
    int32_t frame_count_ = 0;
    uint64_t budget_ = 0;  // bytes of pictures the file's data may make
    // Picture bytes counted so far in the current pass.
    uint64_t held_ = 0;
};

void TVuskFrameList::LoadFromBytes(const void* data, size_t size, const std::string& name,
                                   const VuskLoadOptions& options) {
    ByteReader r(data, size, name);
    name_ = name;
    damage_.clear();
    // version_ 0 means a file without the "Vusk" signature is read with the header of the versions
    // before 103.
    version_ = 0;
    try {
        VuskReader(*this, r, options).Read();
    } catch (...) {
        // A failed load leaves no frames, not a partial list. The other fields keep whatever was
        // read before the error.
        frames_.clear();
        throw;
    }
}

}  // namespace mivo
