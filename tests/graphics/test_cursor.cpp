// Cursor files: pictures, transparency and hot spots of ".cur" files,
// animated ".ani" cursors, and damaged files.
#include <gtest/gtest.h>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/cursor_file.hpp"

namespace mivo {
namespace {

// Pixels where x < y are fully clear zeros and the rest are opaque with colour rising with x and
// y, so a round trip checks alpha and colour together; (2, 1) gives 0xFF100840 and (1, 2) gives 0.
CursorImage Picture(int w, int h, int hot_x, int hot_y) {
    CursorImage c;
    c.width = w, c.height = h, c.hot_x = hot_x, c.hot_y = hot_y;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.argb.push_back(
                x < y ? 0 : 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40);
    return c;
}

// The cast only suits PutI32's parameter type: the 32 bits written are those of v.
void Le32(std::string& s, uint32_t v) {
    PutI32(s, static_cast<int32_t>(v));
}

// Builds a RIFF chunk from the id, the unpadded body size, the body, and one zero byte when the
// size is odd, so the next chunk starts on an even offset; a 5-byte body makes 4 + 4 + 5 + 1 = 14
// bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    Le32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

// An animated cursor of the given frames, with optional rates and sequence.
std::string Ani(const std::vector<std::string>& frames, uint32_t steps, uint32_t jiffies,
                const std::vector<uint32_t>& rates, const std::vector<uint32_t>& seq) {
    std::string anih;
    // Nine dwords: the header's own size 36 (9 × 4), frame count, step count, four zeros, default
    // rate in jiffies, and flags 1, which marks frames as icon or cursor data.
    for (uint32_t v : {36u, uint32_t(frames.size()), steps, 0u, 0u, 0u, 0u, jiffies, 1u})
        Le32(anih, v);
    std::string body = "ACON" + Chunk("anih", anih);
    auto dwords = [](const std::vector<uint32_t>& v) {
        std::string s;
        for (uint32_t x : v) Le32(s, x);
        return s;
    };
    // Empty rates or sequence leave their chunk out, so the reader must fall back to the default
    // rate and to the frames in order.
    if (!rates.empty()) body += Chunk("rate", dwords(rates));
    if (!seq.empty()) body += Chunk("seq ", dwords(seq));
    std::string list = "fram";
    for (const std::string& f : frames) list += Chunk("icon", f);
    body += Chunk("LIST", list);
    std::string riff = "RIFF";
    Le32(riff, uint32_t(body.size()));
    return riff + body;
}

TEST(Cursor, WrittenCursorsReadBack) {
    // Widths 17 and 1 need padded rows; 256 is accepted, while the damaged-file test refuses 257.
    for (auto [w, h] : {std::pair{32, 32}, {17, 5}, {1, 1}, {256, 3}}) {
        CursorImage img = Picture(w, h, w / 2, h - 1);
        std::string file = WriteCursorFile(img);
        GameCursor c = ReadCursorFile(file.data(), file.size(), "x.cur");
        ASSERT_EQ(c.frames.size(), 1u);
        EXPECT_TRUE(c.steps.empty());
        const CursorImage& r = c.frames[0];
        EXPECT_EQ(r.width, w);
        EXPECT_EQ(r.height, h);
        EXPECT_EQ(r.hot_x, w / 2);
        EXPECT_EQ(r.hot_y, h - 1);
        EXPECT_EQ(r.argb, img.argb);
    }
}

// A 2-colour cursor without alpha: the AND mask says what is clear.
TEST(Cursor, MonochromeCursorsUseTheirMask) {
    std::string f;
    // Header of reserved 0, type 2 for a cursor, and one image; the next two lines are the
    // directory entry's width 8, height 2 and hot spot.
    for (uint16_t v : {0, 2, 1}) f += char(v & 0xFF), f += char(v >> 8);
    f += std::string("\x08\x02\x00\x00", 4);
    f += std::string("\x03\x00\x01\x00", 4);  // hot spot (3, 1)
    std::string dib;
    // Height 4 is twice the 2 rows because the colour bits and the AND mask are stored one after
    // the other.
    for (uint32_t v : {40u, 8u, 4u}) Le32(dib, v);
    dib += std::string("\x01\x00\x01\x00", 4);  // planes 1, 1 bit
    for (int i = 0; i < 6; ++i) Le32(dib, 0);
    Le32(dib, 0x000000), Le32(dib, 0xFFFFFF);  // palette: black, white
    // Colours (bottom-up, 4 bytes a row): row 1 then row 0.
    Le32(dib, 0x000000F0), Le32(dib, 0x0000000F);
    // AND mask: row 1 clear on the right half, row 0 clear nowhere.
    Le32(dib, 0x0000000F), Le32(dib, 0x00000000);
    // The entry ends with the bitmap's byte count and its offset 22, which is the 6-byte header
    // plus the 16-byte entry.
    Le32(f, uint32_t(dib.size())), Le32(f, 22);
    f += dib;
    GameCursor c = ReadCursorFile(f.data(), f.size(), "mono.cur");
    const CursorImage& r = c.frames[0];
    ASSERT_EQ(r.width, 8);
    ASSERT_EQ(r.height, 2);
    EXPECT_EQ(r.hot_x, 3);
    // A row's first byte holds its leftmost eight pixels, high bit first: row 0's 0x0F makes x 0
    // to 3 black and 4 to 7 white, row 1's 0xF0 the reverse, and row 1's mask 0x0F clears x 4 to
    // 7.
    EXPECT_EQ(r.argb[0], 0xFF000000u);  // row 0: black, opaque
    EXPECT_EQ(r.argb[4], 0xFFFFFFFFu);  // row 0: white
    EXPECT_EQ(r.argb[8], 0xFFFFFFFFu);  // row 1: white, opaque
    EXPECT_EQ(r.argb[15], 0u);          // row 1: black under the mask: clear
}

TEST(Cursor, AnimatedCursors) {
    std::string a = WriteCursorFile(Picture(4, 4, 0, 0)), b = WriteCursorFile(Picture(8, 8, 7, 7));
    GameCursor plain = [&] {
        std::string file = Ani({a, b}, 0, 6, {}, {});
        return ReadCursorFile(file.data(), file.size(), "plain.ani");
    }();
    ASSERT_EQ(plain.frames.size(), 2u);
    EXPECT_EQ(plain.steps,
              (std::vector<std::pair<int, int32_t>>{{0, 100}, {1, 100}}));  // 6 jiffies of 1/60 s
    // Jiffies become milliseconds (3 gives 50, 6 gives 100, 60 gives 1000), and sequence entry 9
    // falls back to frame 0.
    std::string file = Ani({a, b}, 3, 6, {3, 6, 60}, {1, 0, 9});
    GameCursor seq = ReadCursorFile(file.data(), file.size(), "seq.ani");
    EXPECT_EQ(seq.steps, (std::vector<std::pair<int, int32_t>>{
                             {1, 50}, {0, 100}, {0, 1000}}));  // 9: no such frame
    EXPECT_EQ(seq.frames[1].hot_x, 7);
}

TEST(Cursor, DamagedFilesNameTheFile) {
    std::string good = WriteCursorFile(Picture(16, 16, 1, 1));
    // In order: nothing, a cursor header with zero images, a file cut inside its bitmap header,
    // one missing its last 80 bytes, an anih of 4 bytes where 36 are needed, and an animation with
    // no frames.
    std::vector<std::string> bad = {"",
                                    std::string("\0\0\2\0\0\0", 6),
                                    good.substr(0, 30),
                                    good.substr(0, good.size() - 80),
                                    "RIFF\x10\0\0\0ACONanih\x04\0\0\0abcd",
                                    Ani({}, 1, 1, {}, {})};
    std::string huge = good;
    // Assumes the written bitmap starts at offset 22 as in the hand-built file above; its width
    // dword starts 4 bytes in, so bytes 0x01 0x01 read as 0x101.
    huge[22 + 4] = '\x01', huge[22 + 5] = '\x01';  // a width of 257
    bad.push_back(huge);
    for (const std::string& f : bad) {
        try {
            ReadCursorFile(f.data(), f.size(), "damaged.cur");
            ADD_FAILURE() << f.size();
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("damaged.cur"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace mivo
