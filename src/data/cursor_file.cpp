/*
 * Reads cursor and icon files and animated RIFF cursors into ARGB pictures, and writes one picture
 * back as a 32-bit cursor file. ReadCursorFile picks the format by the RIFF tag. An animated
 * cursor is walked chunk by chunk in ReadAni, whose frames are themselves icon directories;
 * anything else is a single icon directory. ReadIconDirectory chooses the entry whose side is
 * nearest 32 and hands its bytes to ReadPicture, which decodes either a PNG or a bottom-up bitmap
 * with its AND mask. Malformed input is reported through ByteReader's Fail.
 */
#include "data/cursor_file.hpp"

#include <algorithm>

#include "core/byte_reader.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

namespace {

// Caps the frames kept from one animated cursor; steps may number up to four times this.
constexpr size_t kMaxAniFrames = 1024;

uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// One picture of a cursor file: a PNG, or a device-independent bitmap twice
// the picture's height (the colours, then the 1-bit AND mask).
CursorImage ReadPicture(ByteReader& r, size_t size, const std::string& name) {
    // A PNG is recognised by its 8-byte signature at the start of the picture's bytes.
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t* start = r.Here();
    CursorImage out;
    if (size >= 8 && std::equal(kPng, kPng + 8, start)) {
        DecodedPicture pic = DecodePng(start, size, name);
        const int32_t w = pic.pixels.Width(), h = pic.pixels.Height();
        if (w > kMaxCursorSide || h > kMaxCursorSide)
            r.Fail("cursor picture larger than 256 pixels");
        out.width = w, out.height = h;
        out.argb.resize(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = pic.pixels.GetPixel(x, y);  // 0x00RRGGBB of a 24-bit bitmap
                // Without an alpha plane every pixel is opaque.
                uint8_t a = pic.alpha ? static_cast<uint8_t>(pic.alpha->GetPixel(x, y)) : 255;
                out.argb[size_t(y) * size_t(w) + size_t(x)] = uint32_t(a) << 24 | (c & 0xFFFFFF);
            }
        return out;
    }
    // A second reader limited to the entry's size keeps the bitmap from reading past its own
    // bytes.
    ByteReader b(start, size, r.Source());
    const uint32_t header = b.U32();
    // The header must be at least the 40-byte bitmap header and must fit inside the entry.
    if (header < 40 || header > size) b.Fail("bad cursor bitmap header");
    // The stored height covers the colours and the mask together, so it must be even and positive:
    // h2 = 64 means a picture 32 pixels high.
    const int32_t w = b.I32(), h2 = b.I32();
    b.U16();  // planes
    const uint16_t bits = b.U16();
    const uint32_t compression = b.U32();
    // Skips the image size and the two resolution fields (3 × 4 bytes) to reach the count of used
    // colours.
    b.Skip(12);
    uint32_t used = b.U32();
    if (w <= 0 || h2 <= 0 || h2 % 2 != 0 || w > kMaxCursorSide || h2 / 2 > kMaxCursorSide)
        b.Fail("bad cursor size " + std::to_string(w) + " x " + std::to_string(h2 / 2));
    if (compression != 0) b.Fail("compressed cursor bitmap");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        b.Fail("cursor bitmap of " + std::to_string(bits) + " bits");
    const int32_t h = h2 / 2;
    // The palette follows the header at the header's stated size, so longer headers are passed
    // over.
    b.Seek(header);
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // A used count of 0 or above 2^bits means the full palette. 8 bits gives 256 entries of 4
        // bytes each (blue, green, red, unused).
        if (used == 0 || used > (1u << bits)) used = 1u << bits;
        b.Count(used, 4, "palette entries");
        for (uint32_t i = 0; i < used; ++i) {
            uint8_t bl = b.U8(), g = b.U8(), rd = b.U8();
            b.U8();
            palette.push_back(Argb(255, rd, g, bl));
        }
    }
    // Rows are padded to 4 bytes. A 24-bit row with w = 10 takes (240 + 31) / 32 * 4 = 32 bytes,
    // and its 1-bit mask row takes 4.
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    const size_t mask_stride = ((size_t(w) + 31) / 32) * 4;
    // The colour rows must be complete; the mask is optional.
    if (b.Remaining() < stride * size_t(h)) b.Fail("truncated cursor bitmap");
    const uint8_t* colours = b.Here();
    b.Skip(stride * size_t(h));
    // The AND mask may be missing in 32-bit pictures that carry alpha.
    const uint8_t* mask = b.Remaining() >= mask_stride * size_t(h) ? b.Here() : nullptr;
    out.width = w, out.height = h;
    out.argb.assign(size_t(w) * size_t(h), 0);
    bool any_alpha = false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = colours + size_t(h - 1 - y) * stride;  // bottom-up
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            switch (bits) {
                case 32:
                    // 32-bit pixels keep their fourth byte as alpha. 24-bit and palette pixels
                    // start with alpha 0 and get their alpha from the mask below.
                    c = Argb(row[x * 4 + 3], row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
                    break;
                case 24:
                    c = Argb(0, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                    break;
                default: {
                    // Palette indices are packed from the high bit. With 4 bits, pixel x = 3 sits
                    // in byte 1 and is shifted right by 8 - 4 - 4 = 0, which takes the low nibble.
                    const size_t bit = size_t(x) * bits;
                    const uint32_t index =
                        (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    // An index past a short palette gives black.
                    c = index < palette.size() ? palette[index] & 0xFFFFFF : 0;
                }
            }
            // Any nonzero alpha in a 32-bit picture means its alpha is used, and the mask is then
            // ignored for the whole picture.
            any_alpha = any_alpha || (bits == 32 && (c >> 24) != 0);
            out.argb[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    if (any_alpha) return out;
    // Without alpha the AND mask says what is transparent. Pixels the
    // system would invert (mask set, colour not black) show their colour.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* mrow = mask ? mask + size_t(h - 1 - y) * mask_stride : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& c = out.argb[size_t(y) * size_t(w) + size_t(x)];
            // With no mask no pixel counts as clear, so every pixel becomes opaque. A set mask bit
            // over black becomes fully transparent (0).
            const bool clear = mrow && ((mrow[x / 8] >> (7 - x % 8)) & 1);
            c = (clear && (c & 0xFFFFFF) == 0) ? 0 : (c | 0xFF000000u);
        }
    }
    return out;
}

// A ".cur" or ".ico" file: the entry nearest the standard 32 × 32.
CursorImage ReadIconDirectory(const uint8_t* data, size_t size, const std::string& name) {
    ByteReader r(data, size, name);
    // The header holds a reserved 0, the type (1 icon, 2 cursor) and the entry count; each
    // directory entry takes 16 bytes.
    if (r.U16() != 0) r.Fail("not a cursor file");
    const uint16_t type = r.U16();
    if (type != 1 && type != 2) r.Fail("not a cursor file");
    const size_t count = r.Count(r.U16(), 16, "cursor pictures");
    if (count == 0) r.Fail("a cursor file without pictures");
    struct Entry {
        int side, hot_x, hot_y;
        uint32_t bytes, offset;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        Entry e;
        uint8_t w = r.U8();
        r.U8();   // height
        r.U16();  // colour count, reserved
        e.hot_x = r.U16();
        e.hot_y = r.U16();
        e.bytes = r.U32();
        e.offset = r.U32();
        // A width byte of 0 stands for 256. The height byte is not read, so entries are compared
        // by width alone.
        e.side = w == 0 ? 256 : w;
        // Bytes is compared with what lies after the offset rather than added to it, so large
        // values cannot wrap past the check.
        if (e.offset > size || e.bytes > size - e.offset)
            r.Fail("cursor picture beyond the end of the file");
        entries.push_back(e);
    }
    // min_element keeps the first of equally near entries: sides 16, 48 and 32 pick 32; sides 16
    // and 48 alone pick 16.
    auto distance = [](const Entry& e) { return std::abs(e.side - 32); };
    const Entry& best = *std::min_element(
        entries.begin(), entries.end(),
        [&](const Entry& a, const Entry& b) { return distance(a) < distance(b); });
    // The entry's offset counts from the start of the directory's own data.
    r.Seek(best.offset);
    CursorImage img = ReadPicture(r, best.bytes, name);
    // Icons have no hot spot of their own: their centre points.
    img.hot_x = type == 2 ? std::min(best.hot_x, img.width - 1) : img.width / 2;
    img.hot_y = type == 2 ? std::min(best.hot_y, img.height - 1) : img.height / 2;
    return img;
}

// An animated cursor: a RIFF "ACON" with its header, the frames (each a
// cursor file), and optional step rates and sequence.
GameCursor ReadAni(const uint8_t* data, size_t size, const std::string& name) {
    ByteReader r(data, size, name);
    r.Skip(4);  // "RIFF"
    // The RIFF length counts the bytes after the 8-byte header, and the walk stops at the smaller
    // of that end and the data's size.
    const uint32_t riff = r.U32();
    if (r.Bytes(4) != "ACON") r.Fail("not an animated cursor");
    const size_t end = std::min<size_t>(size, size_t(riff) + 8);
    GameCursor out;
    // Defaults when there is no anih chunk: steps 0, meaning one step per frame, and 10 jiffies
    // per step.
    uint32_t steps = 0, jiffies = 10;
    std::vector<uint32_t> rates, sequence;
    auto read_dwords = [&](ByteReader& c, size_t n) {
        std::vector<uint32_t> v(c.Count(int64_t(n), 4, "animation steps"));
        for (auto& x : v) x = c.U32();
        return v;
    };
    while (r.Offset() + 8 <= end) {
        const std::string id = r.Bytes(4);
        const uint32_t len = r.U32();
        // A chunk's length must fit before the end, so each chunk reader stays inside the data.
        if (len > end - r.Offset()) r.Fail("chunk " + id + " beyond the end of the file");
        ByteReader c(r.Here(), len, name);
        if (id == "anih") {
            if (len < 36) c.Fail("short animation header");
            // In anih, steps is the third dword, after the header size and the frame count, and
            // the default rate is the eighth, at offset 28.
            c.Skip(8);
            steps = c.U32();
            c.Skip(16);
            jiffies = c.U32();
        } else if (id == "rate") {
            rates = read_dwords(c, len / 4);
        } else if (id == "seq ") {
            sequence = read_dwords(c, len / 4);
        } else if (id == "LIST" && len >= 4 && c.Bytes(4) == "fram") {
            while (c.Remaining() >= 8) {
                const std::string sub = c.Bytes(4);
                const uint32_t n = c.U32();
                if (n > c.Remaining()) c.Fail("cursor frame beyond the end of the file");
                if (sub == "icon") {
                    if (out.frames.size() >= kMaxAniFrames) c.Fail("too many cursor frames");
                    out.frames.push_back(ReadIconDirectory(c.Here(), n, name));
                }
                // Chunks are padded to an even length, so a 5-byte chunk is followed by one pad
                // byte.
                c.Skip(n + (n & 1));
            }
        }
        // The skip is capped at the end, so a pad byte past the end stops the walk instead of
        // failing.
        r.Skip(std::min<size_t>(len + (len & 1), end - r.Offset()));
    }
    if (out.frames.empty()) r.Fail("an animated cursor without frames");
    // One step per frame unless the file lists them; rates are in 1/60 s.
    const size_t n = steps ? std::min<size_t>(steps, kMaxAniFrames * 4) : out.frames.size();
    for (size_t i = 0; i < n; ++i) {
        // A sequence entry that names no frame falls back to frame 0.
        size_t frame = i < sequence.size() ? sequence[i] : i;
        if (frame >= out.frames.size()) frame = 0;
        // Rates in jiffies are clamped to [1, 6000] and become milliseconds: 10 jiffies gives 10 *
        // 1000 / 60 = 166 ms.
        const uint32_t rate = i < rates.size() ? rates[i] : jiffies;
        out.steps.push_back(
            {static_cast<int>(frame),
             static_cast<int32_t>(std::clamp<uint32_t>(rate, 1, 6000) * 1000 / 60)});
    }
    return out;
}

}  // namespace

GameCursor ReadCursorFile(const void* data, size_t size, const std::string& name) {
    const auto* p = static_cast<const uint8_t*>(data);
    // Animated cursors start with "RIFF", and at least 12 bytes are needed for the RIFF header and
    // its form type.
    if (size >= 12 && std::equal(p, p + 4, "RIFF")) return ReadAni(p, size, name);
    GameCursor out;
    out.frames.push_back(ReadIconDirectory(p, size, name));
    return out;
}

// Writes one 32-bit cursor: a 6-byte header and one 16-byte directory entry, then a 40-byte bitmap
// header, bottom-up BGRA rows and an AND mask, all little-endian.
std::string WriteCursorFile(const CursorImage& img) {
    std::string out;
    auto u16 = [&](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    const uint32_t w = static_cast<uint32_t>(img.width), h = static_cast<uint32_t>(img.height);
    const uint32_t mask_stride = ((w + 31) / 32) * 4;
    // Picture bytes for 32 × 32: 40 + 4096 + 4 * 32 = 4264.
    const uint32_t bytes = 40 + w * h * 4 + mask_stride * h;
    u16(0), u16(2), u16(1);
    // Sides of 256 or more are stored as 0, the directory's code for 256.
    out += char(w >= 256 ? 0 : w), out += char(h >= 256 ? 0 : h), out += char(0), out += char(0);
    u16(uint16_t(img.hot_x)), u16(uint16_t(img.hot_y));
    // The picture starts at offset 22, right after the 6-byte header and the single 16-byte entry.
    u32(bytes), u32(22);
    // The bitmap height is doubled so that it covers both the colour rows and the mask rows.
    u32(40), u32(w), u32(h * 2), u16(1), u16(32), u32(0), u32(w * h * 4), u32(0), u32(0), u32(0),
        u32(0);
    // Rows go bottom-up, each pixel as blue, green, red, alpha.
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = img.argb[size_t(y) * w + x];
            out += char(c & 0xFF), out += char((c >> 8) & 0xFF), out += char((c >> 16) & 0xFF),
                out += char(c >> 24);
        }
    // Mask bits are set, high bit first, where alpha is 0. Each mask row is padded to 4 bytes.
    for (uint32_t y = h; y-- > 0;) {
        std::string row(mask_stride, '\0');
        for (uint32_t x = 0; x < w; ++x)
            if ((img.argb[size_t(y) * w + x] >> 24) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

}  // namespace mivo
