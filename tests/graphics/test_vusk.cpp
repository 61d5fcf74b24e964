// Layered images: the order generator, the writer and reader round trip,
// protection, options and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

#include "core/error.hpp"
#include "data/vusk_probe.hpp"
#include "data/vuskframes.hpp"
#include "vusk_builders.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The generator as described: a list, and erase at (x mod length).
std::vector<uint32_t> NaivePermutation(uint32_t n, uint32_t seed) {
    // Reference generator: left starts as 0 … n−1, and each step picks and removes one entry. With
    // seed 1 and n = 3: x = 1 picks left[1] = 1; x = 6 picks left[6 % 2 = 0] = 0; x = 31 picks 2.
    // That gives {1, 0, 2}, the second example checked below. With seed 0, x stays 0, so the order
    // is the identity.
    std::vector<uint32_t> left(n), out;
    std::iota(left.begin(), left.end(), 0u);
    uint32_t x = 0;
    while (!left.empty()) {
        // x is uint32_t, so 5 * x + seed wraps modulo 2^32, which the generator under test has to
        // match.
        x = 5 * x + seed;
        const size_t pos = x % left.size();
        out.push_back(left[pos]);
        // Each erase shifts the rest of the vector, so this is quadratic and is only run on small
        // n.
        left.erase(left.begin() + long(pos));
    }
    return out;
}

// The sizes and bit counts are checked first so the pixel loop never reads outside either surface.
// A failing ASSERT returns from this helper only, not from the calling test.
void ExpectSameSurface(const TDIBSurface& a, const TDIBSurface& b, const std::string& what) {
    ASSERT_EQ(a.Width(), b.Width()) << what;
    ASSERT_EQ(a.Height(), b.Height()) << what;
    ASSERT_EQ(a.BitCount(), b.BitCount()) << what;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << what << " " << x << "," << y;
}

// read_ident is the code the reading list is built with, so a protected file can be read with the
// right code, a wrong one, or none. The file name given here is what load errors report.
TVuskFrameList RoundTrip(const TVuskFrameList& list, const VuskSaveOptions& save,
                         int32_t read_ident, std::string* bytes_out = nullptr) {
    const std::string bytes = list.SaveToBytes(save);
    if (bytes_out) *bytes_out = bytes;
    TVuskFrameList back(read_ident);
    back.LoadFromBytes(bytes.data(), bytes.size(), "roundtrip.vkx");
    return back;
}

}  // namespace

TEST(VuskPermutation, MatchesTheGeneratorAndTheExamples) {
    // Seed 0 keeps x at 0, so every pick is the first remaining entry and the order is unchanged.
    EXPECT_EQ(VuskPermutation(3, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(VuskPermutation(3, 1), (std::vector<uint32_t>{1, 0, 2}));
    // The seeds include 0xFFFFFFFF, so x wraps on the first steps. The sizes include 0 (empty
    // result) and 1.
    for (uint32_t seed : {1u, 7u, 0x12345678u, 0xFFFFFFFFu})
        for (uint32_t n : {0u, 1u, 2u, 5u, 64u, 200u})
            EXPECT_EQ(VuskPermutation(n, seed), NaivePermutation(n, seed));
    // 100000 is too large for the quadratic reference. Sorting and finding each value 0 … n−1
    // exactly once still proves the result is a permutation.
    std::vector<uint32_t> big = VuskPermutation(100000, 99);
    std::sort(big.begin(), big.end());
    for (uint32_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], i);
}

// Each instance gets a (compression kind, bit count) pair.
class VuskRoundTrip : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(VuskRoundTrip, KeepsFramesLayersAndFields) {
    const auto [compression, bits] = GetParam();
    TVuskFrameList list;
    BuildSample(list, bits);
    // This is set so the round trip can show the flag is stored and read back.
    list.FirstLayerOpaque = true;
    VuskSaveOptions save;
    save.compression = compression;
    std::string bytes;
    const TVuskFrameList back = RoundTrip(list, save, 0, &bytes);
    EXPECT_TRUE(IsLayeredImage(bytes.data(), bytes.size()));
    // Only raw planes count as uncompressed; zlib and JPEG files must report false.
    EXPECT_EQ(IsUncompressedLayeredImage(bytes.data(), bytes.size()), compression == kVuskRaw);
    // Saving writes version 106, whatever version the list was built as.
    EXPECT_EQ(back.Version(), 106);
    EXPECT_EQ(back.Compression(), compression);
    EXPECT_EQ(back.BackgroundColor, 0x102030);
    EXPECT_TRUE(back.FirstLayerOpaque);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TVuskFrame& a = list.GetFrame(i);
        const TVuskFrame& b = back.GetFrame(i);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.display_time, a.display_time);
        EXPECT_EQ(b.flags, a.flags);
        // The transparent colour comes back in the form it was given.
        EXPECT_EQ(b.transparent_color, a.transparent_color);
        EXPECT_EQ(b.transparent_rgb, a.transparent_rgb);
        EXPECT_EQ(b.regions1, a.regions1);
        EXPECT_EQ(b.regions2, a.regions2);
        ASSERT_EQ(b.layers.size(), a.layers.size());
        for (size_t k = 0; k < a.layers.size(); ++k) {
            // Layers are held by pointer, so both lists are dereferenced to compare their fields.
            const TVuskLayer& la = *a.layers[k];
            const TVuskLayer& lb = *b.layers[k];
            EXPECT_EQ(lb.name, la.name);
            EXPECT_EQ(lb.opacity, la.opacity);
            EXPECT_EQ(lb.alpha_flag, la.alpha_flag);
            EXPECT_EQ(lb.alpha.has_value(), la.alpha.has_value());
            if (la.alpha) ExpectSameSurface(*la.alpha, *lb.alpha, "alpha plane");
            // JPEG is lossy, so colour planes are compared only for the other kinds. Alpha planes
            // are compared under every kind.
            if (compression != kVuskJpeg) ExpectSameSurface(la.picture, lb.picture, lb.name);
        }
        // Only the first drawn layer's alpha plane becomes the frame's.
        EXPECT_FALSE(b.alpha.has_value());
    }
}

// 3 compression kinds × 4 bit counts give 12 instances.
INSTANTIATE_TEST_SUITE_P(Kinds, VuskRoundTrip,
                         ::testing::Combine(::testing::Values(int(kVuskZlib), int(kVuskRaw),
                                                              int(kVuskJpeg)),
                                            ::testing::Values(32, 24, 16, 15)));

TEST(Vusk, ProtectionOrdersRowsByTheCode) {
    // A nonzero code with default save options gives a protected file, as checked below.
    TVuskFrameList list(0x1234567);
    BuildSample(list);
    std::string bytes;
    // Reading with the same code must put every row back where it was.
    const TVuskFrameList same = RoundTrip(list, {}, 0x1234567, &bytes);
    EXPECT_TRUE(same.Protected());
    EXPECT_EQ(same.Compression(), kVuskRaw);  // protected planes are stored raw
    ExpectSameSurface(same.GetFrame(0).layers[0]->picture, list.GetFrame(0).layers[0]->picture,
                      "layer 0");
    ExpectSameSurface(same.GetFrame(1).layers[0]->picture, list.GetFrame(1).layers[0]->picture,
                      "layer");
    // A wrong code puts rows in the wrong places but is no error.
    TVuskFrameList wrong(99);
    ASSERT_NO_THROW(wrong.LoadFromBytes(bytes.data(), bytes.size(), "p.vkx"));
    bool differs = false;
    // Whole rows land in other places, so one column down the picture differs somewhere.
    for (int32_t y = 0; y < 24; ++y)
        differs |= wrong.GetFrame(0).layers[0]->picture.GetPixel(3, y) !=
                   list.GetFrame(0).layers[0]->picture.GetPixel(3, y);
    EXPECT_TRUE(differs);
    // A reading code of 0 on a protected file also loads without an error.
    TVuskFrameList none(0);
    ASSERT_NO_THROW(none.LoadFromBytes(bytes.data(), bytes.size(), "p.vkx"));
}

// Protection needs a nonzero code. A list built with 0 and asked to protect must throw with
// exactly this message.
TEST(Vusk, ProtectingWithoutACodeIsRefused) {
    TVuskFrameList list(0);
    BuildSample(list);
    VuskSaveOptions save;
    save.protect = true;
    try {
        list.SaveToBytes(save);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "識別コードを設定してください");
    }
}

// Ten 4 × 4 frames are saved; with first_frame_only only one of them is read.
TEST(Vusk, FirstFrameOnly) {
    TVuskFrameList list;
    for (int i = 0; i < 10; ++i) {
        TVuskFrame& f = list.AddFrame();
        f.picture.SetSize(4, 4, 32);
    }
    const std::string bytes = list.SaveToBytes();
    TVuskFrameList back;
    VuskLoadOptions opt;
    opt.first_frame_only = true;
    back.LoadFromBytes(bytes.data(), bytes.size(), "ten.vkx", opt);
    EXPECT_EQ(back.Count(), 1);
    // The second load gives 10, not 11, so loading replaces what the list held.
    back.LoadFromBytes(bytes.data(), bytes.size(), "ten.vkx");
    EXPECT_EQ(back.Count(), 10);
}

// Before any load, the message names "a picture"; after a load it names the file.
TEST(Vusk, GetFrameOutsideTheList) {
    TVuskFrameList list;
    try {
        list.GetFrame(0);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error:TVuskFrameList.GetFrame (a picture: frame 0 of 0)");
    }
    // An empty list saves and loads, still with 0 frames.
    const std::string bytes = list.SaveToBytes();
    list.LoadFromBytes(bytes.data(), bytes.size(), "none.vkx");
    try {
        list.GetFrame(3);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error:TVuskFrameList.GetFrame (none.vkx: frame 3 of 0)");
    }
}

// transparent is −1 where no colour is skipped.
struct OpacityCase {
    const char* what;
    int bits;
    int32_t opacity;
    int32_t transparent;
    // The background layer stays 0, so a pixel counts as drawn when it ends nonzero.
    int drawn;  // of the 16 pixels of a 4 × 4 frame
};

TEST(Vusk, OpacityDrawing) {
    // At 8 bits, opacity is drawn as a pattern of whole dots rather than a blend, so each case
    // counts how many of the 16 dots change.
    const OpacityCase cases[] = {
        {"opacity 0 is not drawn", 32, 0, -1, 0},
        {"opacity 255 copies", 32, 255, -1, 16},
        {"eight bits at 128 is level 8: 9 dots of 16", 8, 128, -1, 9},
        {"eight bits at 240 copies", 8, 240, -1, 16},
        {"eight bits at 15 is level 0: 1 dot", 8, 15, -1, 1},
        {"transparent pixels are skipped", 32, 255, 0x0000FF, 0},
    };
    for (const OpacityCase& c : cases) {
        TVuskFrame f;
        f.picture.SetSize(4, 4, c.bits);
        TVuskLayer& bg = AddLayer(f, "bg");
        (void)bg;
        // top is filled with 0xFF. The last case's transparent colour 0x0000FF equals that fill,
        // so every pixel is skipped.
        TVuskLayer& top = AddLayer(f, "top");
        top.opacity = c.opacity;
        top.transparent_color = c.transparent;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) top.picture.SetPixel(x, y, 0xFF);
        ComposeFrame(f, 0, false);
        int drawn = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) drawn += f.picture.GetPixel(x, y) != 0;
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// A cut that still loads is accepted. Any FormatError must name the file and leave the list empty.
// Other exception types escape and fail the test.
TEST(Vusk, EveryTruncationFailsCleanly) {
    TVuskFrameList list;
    BuildSample(list);
    for (int compression : {int(kVuskZlib), int(kVuskRaw)}) {
        VuskSaveOptions save;
        save.compression = compression;
        const std::string bytes = list.SaveToBytes(save);
        // Every length is tried up to 200 bytes, where the headers lie; after that every 37th
        // length, to keep the run short.
        for (size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 37)) {
            TVuskFrameList back;
            try {
                back.LoadFromBytes(bytes.data(), n, "cut.vkx");
            } catch (const FormatError& e) {
                EXPECT_NE(std::string(e.what()).find("cut.vkx"), std::string::npos) << e.what();
                EXPECT_EQ(back.Count(), 0);
            }
        }
    }
}

// The header is built by hand and claims 0x7FFFFFFF frames but has only 20 bytes after it. The
// loader must throw FormatError instead of allocating for that count.
TEST(Vusk, HugeCountsAreRefusedBeforeAllocating) {
    std::string bytes = "Vusk106";
    PutI32(bytes, 40);
    PutI32(bytes, 106);
    for (int i = 0; i < 3; ++i) PutI32(bytes, 0);
    PutI32(bytes, 0x7FFFFFFF);  // frame count
    bytes.append(20, '\0');
    TVuskFrameList list;
    EXPECT_THROW(list.LoadFromBytes(bytes.data(), bytes.size(), "huge.vkx"), FormatError);
}

// The alpha plane is opaque over x 3 … 7 and y 2 … 4, so the box is {3, 2, 8, 5}, with right and
// bottom exclusive.
TEST(Vusk, TrimToOpaqueBoundsCutsRegions) {
    TVuskFrame f;
    f.picture.SetSize(10, 10, 32);
    f.alpha.emplace(10, 10, 8);
    for (int32_t y = 2; y < 5; ++y)
        for (int32_t x = 3; x < 8; ++x) f.alpha->SetPixel(x, y, 255);
    // {0, 0, 4, 4} is cut to its overlap {3, 2, 4, 4}; {8, 8, 10, 10} lies outside the box and is
    // dropped.
    f.regions1 = std::vector<TRect>{{0, 0, 4, 4}, {8, 8, 10, 10}};
    const auto box = TrimToOpaqueBounds(f);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, (TRect{3, 2, 8, 5}));
    EXPECT_EQ(f.regions1, (std::vector<TRect>{{3, 2, 4, 4}}));
    TVuskFrame whole;
    whole.picture.SetSize(4, 4, 32);
    // A frame without an alpha plane gives no box.
    EXPECT_FALSE(TrimToOpaqueBounds(whole).has_value());
}

TEST(Vusk, SaveToFileThenLoad) {
    TVuskFrameList list;
    BuildSample(list);
    // The file goes through the file system and is read back whole through a binary stream.
    const std::string path = ::testing::TempDir() + "/sample.vkx";
    list.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TVuskFrameList back;
    back.LoadFromBytes(bytes.data(), bytes.size(), path);
    EXPECT_EQ(back.Count(), 2);
}

// A frame without pixels (a width or height of 0) loads as an empty frame,
// whichever way its layers are drawn, and through the colour reduction too.
TEST(Vusk, EmptyFramesLoad) {
    // w 0 gives a 0 × 4 picture and w 5 a 5 × 0 one. Each is loaded with no target bit count and
    // with 8 and 16, with conversion on.
    for (int32_t w : {0, 5})
        for (int target : {0, 8, 16}) {
            TVuskFrameList list;
            TVuskFrame& f = list.AddFrame();
            f.picture.SetSize(w, w ? 0 : 4, 32);
            mivo::testing::AddLayer(f, "base");
            mivo::testing::AddLayer(f, "top").opacity = 128;
            const std::string bytes = list.SaveToBytes();
            TVuskFrameList back;
            back.TargetBitCount = target;
            VuskLoadOptions options;
            options.convert = true;
            back.LoadFromBytes(bytes.data(), bytes.size(), "empty.vkx", options);
            ASSERT_EQ(back.Count(), 1);
            EXPECT_EQ(back.GetFrame(0).picture.ByteSize(), 0u);
        }
}

// A zlib plane inflates to exactly its picture's rows: more is refused rather
// than cut, fewer or a cut stream is damage; each is named with the file.
TEST(Vusk, ZlibPlanesFillTheirPictureExactly) {
    // There is one 4 × 3, 24-bit layer. Its stored plane is found by searching for Zlib of its
    // rows, which assumes the writer compresses the same way; the assert below stops the test if
    // it does not.
    TVuskFrameList list;
    TVuskFrame& f = list.AddFrame();
    f.picture.SetSize(4, 3, 24);
    TVuskLayer& l = AddLayer(f, "only");
    PaintGradient(l.picture, 5);
    const std::string bytes = list.SaveToBytes();
    const std::string raw = RowsOf(l.picture);
    const std::string plane = Zlib(raw);
    const size_t at = bytes.find(plane);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char* what;
        std::string stream;
        const char* fault;  // null: loads
    };
    // The bytes of one row, used to make a plane one row longer or shorter.
    const std::string row = raw.substr(0, l.picture.RowSize());
    const Case cases[] = {
        {"exact", plane, nullptr},
        {"one row more", Zlib(raw + row), "plane larger than its picture"},
        {"one byte more", Zlib(raw + "x"), "plane larger than its picture"},
        {"one row fewer", Zlib(raw.substr(0, raw.size() - row.size())),
         "fewer rows than the picture has"},
        {"nothing", Zlib(""), "fewer rows than the picture has"},
        {"stream cut", plane.substr(0, plane.size() - 5), "truncated zlib plane"},
        {"not zlib", std::string(plane.size(), 'Z'), "damaged zlib plane"},
    };
    for (const Case& c : cases) {
        // The four bytes before the plane are its length. They are rewritten for each replacement
        // stream, and the rest of the file is kept.
        std::string changed = bytes.substr(0, at - 4);
        PutI32(changed, int32_t(c.stream.size()));
        changed += c.stream + bytes.substr(at + plane.size());
        TVuskFrameList back;
        // A null fault means the stream must load and give back the original pixels.
        if (!c.fault) {
            back.LoadFromBytes(changed.data(), changed.size(), "plane.vkx");
            ExpectSameSurface(back.GetFrame(0).picture, l.picture, c.what);
            continue;
        }
        try {
            back.LoadFromBytes(changed.data(), changed.size(), "plane.vkx");
            ADD_FAILURE() << c.what << " loaded";
        } catch (const FormatError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("plane.vkx"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.fault), std::string::npos) << c.what << ": " << m;
        }
    }
}

// Asking for the composed frames only moves a covering first layer into its
// frame instead of copying it: the frames come out the same either way.
TEST(Vusk, FramesOnlyComposesTheSameFrames) {
    // The first list holds one layer with an alpha plane of distinct values. The second is the
    // layered sample, so both a single-layer frame and a multi-layer frame are covered.
    TVuskFrameList single;
    TVuskFrame& f = single.AddFrame();
    f.picture.SetSize(16, 8, 24);
    TVuskLayer& l = AddLayer(f, "only");
    PaintGradient(l.picture, 3);
    l.alpha_flag = true;
    l.alpha.emplace(16, 8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) l.alpha->SetPixel(x, y, uint32_t(x * 16 + y));
    TVuskFrameList layered;
    BuildSample(layered, 24);
    for (const TVuskFrameList* list : {&single, &layered}) {
        const std::string bytes = list->SaveToBytes();
        TVuskFrameList plain, frames;
        plain.LoadFromBytes(bytes.data(), bytes.size(), "a.vkx");
        VuskLoadOptions only;
        only.frames_only = true;
        // The same bytes are read plainly and with frames_only. Pictures and alpha planes must
        // match frame by frame, including whether an alpha plane exists.
        frames.LoadFromBytes(bytes.data(), bytes.size(), "a.vkx", only);
        ASSERT_EQ(plain.Count(), frames.Count());
        for (int i = 0; i < plain.Count(); ++i) {
            ExpectSameSurface(frames.GetFrame(i).picture, plain.GetFrame(i).picture, "picture");
            ASSERT_EQ(frames.GetFrame(i).alpha.has_value(), plain.GetFrame(i).alpha.has_value());
            if (plain.GetFrame(i).alpha)
                ExpectSameSurface(*frames.GetFrame(i).alpha, *plain.GetFrame(i).alpha, "alpha");
        }
    }
}
