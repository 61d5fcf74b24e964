// Pictures that declare more than their data can fill are refused before
// anything is allocated, with a message naming the file.
#include <gtest/gtest.h>

#include <string>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/picture_codecs.hpp"
#include "data/pictures.hpp"
#include "data/vuskframes.hpp"
#include "data/zlibs.hpp"

using namespace mivo;

namespace {

// A layered image of `frames` frames without layers (a few lines: the
// writer always writes at least one layer).
std::string FramesWithoutLayers(int frames, int32_t w, int32_t h) {
    std::string b = "Vusk106";
    PutI32(b, 40);
    for (int32_t v : {106, w, h, 24, frames}) PutI32(b, v);
    PutU8(b, 1), PutU8(b, 0), PutU8(b, 0), PutU8(b, 0);
    for (int32_t v : {0x336699, 0, 0}) PutI32(b, v);
    PutU8(b, 0), PutU8(b, 70), PutU8(b, 0), PutU8(b, 0);
    for (int i = 0; i < frames; ++i) {
        PutStr(b, "f");
        for (int32_t v : {-1, 100}) PutI32(b, v);
        PutU8(b, 0);
        for (int32_t v : {0, 0, w, h, 24, 0, 0})
            PutI32(b, v);  // reserved, no layers, size, bits, no regions
    }
    return b;
}

// A layered image of one frame of w × h at 24 bits with `layers` layers,
// each with a colour plane of `plane` bytes (never decoded: the file is
// refused from its headers).
std::string ManyLayers(int layers, int32_t w, int32_t h, size_t plane) {
    std::string b = FramesWithoutLayers(1, w, h);
    b.resize(b.size() - 8);  // the regions come after the layers
    const size_t count_at = b.size() - 16;
    for (int i = 0; i < 4; ++i) b[count_at + size_t(i)] = char(uint32_t(layers) >> (8 * i));
    for (int i = 0; i < layers; ++i) {
        for (int32_t v : {0, 0}) PutI32(b, v);
        PutU8(b, 1);
        for (int32_t v : {-1, 255}) PutI32(b, v);
        PutU8(b, 0);
        PutStr(b, "layer");
        PutI32(b, int32_t(plane));
        b += std::string(plane, 'x');
        PutI32(b, 0);  // no alpha plane
    }
    for (int32_t v : {0, 0}) PutI32(b, v);
    return b;
}

void PutBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// A real PNG whose header is changed to declare w × h (the header's CRC
// made right again).
std::string PngDeclaring(uint32_t w, uint32_t h) {
    TDIBSurface s(4, 4, 24);
    std::string png = EncodePng(s);
    PutBe32(png, 16, w);
    PutBe32(png, 20, h);
    PutBe32(png, 29, Crc32(std::string_view(png).substr(12, 17)));
    return png;
}

// A real JPEG whose frame header is changed to declare w × h.
std::string JpegDeclaring(uint16_t w, uint16_t h) {
    TDIBSurface s(8, 8, 24);
    std::string jpg = EncodeJpeg(s, 70);
    size_t sof = jpg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    jpg[sof + 5] = char(h >> 8), jpg[sof + 6] = char(h);
    jpg[sof + 7] = char(w >> 8), jpg[sof + 8] = char(w);
    return jpg;
}

// An 8-bit run-length bitmap of w × h whose data ends at once.
std::string RleBmpDeclaring(int32_t w, int32_t h) {
    std::string b = "BM";
    const uint32_t off = 14 + 40 + 4;
    PutI32(b, int32_t(off + 2));
    PutI32(b, 0);
    PutI32(b, int32_t(off));
    for (int32_t v : {40, w, h}) PutI32(b, v);
    PutU8(b, 1), PutU8(b, 0), PutU8(b, 8), PutU8(b, 0);
    for (int32_t v : {1, 2, 0, 0, 1, 0, 0x00FFFFFF}) PutI32(b, v);  // RLE8, one palette entry
    b += std::string("\0\1", 2);                                    // end of bitmap
    return b;
}

}  // namespace

TEST(PictureBounds, DeclaredSizesBeyondTheDataAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;
    } cases[] = {
        // 216 MB of frames from a few hundred bytes.
        {"frames without layers", FramesWithoutLayers(2, 6000, 6000), "many.vkx"},
        {"PNG of 16384 x 16384", PngDeclaring(16384, 16384), "huge.png"},
        {"JPEG of 16000 x 16000", JpegDeclaring(16000, 16000), "huge.jpg"},
        {"RLE bitmap of 16000 x 16000", RleBmpDeclaring(16000, 16000), "huge.bmp"},
    };
    for (const auto& c : cases) {
        try {
            LoadPictureFrames(c.bytes.data(), c.bytes.size(), c.name);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const FormatError& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind(c.name + ": ", 0), 0u) << m;
            EXPECT_NE(m.find("cannot fill"), std::string::npos) << c.what << ": " << m;
        }
    }
}

TEST(PictureBounds, PicturesBeyondTheSizeCapNameTheFile) {
    // Wider than a surface may be, or more bytes than a bitmap may hold.
    struct Case {
        std::string bytes;
        const char* name;
    } cases[] = {
        {FramesWithoutLayers(1, kMaxSurfaceSide + 1, 4), "wide.vkx"},
        {FramesWithoutLayers(1, kMaxSurfaceSide, kMaxSurfaceSide),
         "deep.vkx"},  // 768 MiB at 24 bits
        {PngDeclaring(kMaxSurfaceSide + 1, 1), "wide.png"},
    };
    for (const auto& c : cases) {
        try {
            LoadPictureFrames(c.bytes.data(), c.bytes.size(), c.name);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.name) + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(PictureBounds, APictureOfManyLargeLayersIsRefusedFromItsHeaders) {
    // 23 layers of 4000 × 4000 (1.1 GB decoded) from 600 KB, which could
    // fill that much: refused by the whole picture's size, naming the file.
    const std::string bytes = ManyLayers(23, 4000, 4000, 26000);
    try {
        LoadPictureFrames(bytes.data(), bytes.size(), "layers.vkx");
        ADD_FAILURE() << "loaded";
    } catch (const FormatError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("layers.vkx", 0), 0u) << m;
        EXPECT_NE(m.find("its frames and layers would take 1098 MiB, more than the 1024 MiB one "
                         "picture may"),
                  std::string::npos)
            << m;
    }
    // Fewer layers of that size pass the headers (and then their planes,
    // which are not pictures here, are what is damaged).
    const std::string fewer = ManyLayers(2, 4000, 4000, 26000);
    try {
        LoadPictureFrames(fewer.data(), fewer.size(), "two.vkx");
        ADD_FAILURE() << "loaded";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("zlib"), std::string::npos) << e.what();
    }
}

TEST(PictureBounds, SmallFlatAnimationsStillLoad) {
    // Frames of a plain colour cost nothing to store: the fixed allowance
    // lets a few of them be.
    std::string bytes = FramesWithoutLayers(8, 640, 480);
    TVuskFrameList list = LoadPictureFrames(bytes.data(), bytes.size(), "flat.vkx");
    ASSERT_EQ(list.Count(), 8);
    EXPECT_EQ(list.GetFrame(7).picture.Width(), 640);
    EXPECT_EQ(PixelToColor(list.GetFrame(7).picture.Format(),
                           list.GetFrame(7).picture.GetPixel(5, 5), nullptr, 0),
              0x336699);
}
