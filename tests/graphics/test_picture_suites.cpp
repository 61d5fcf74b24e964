// The kinds of files the public picture suites hold, made here with libpng
// and libjpeg: 16-bit PNG (interlaced or not, with a gAMA chunk or not)
// against their 8-bit twins, PNG headers beyond the largest picture, JPEG
// cut short, of 12-bit samples, and in CMYK and YCCK.
#include <gtest/gtest.h>
#include <png.h>

// libjpeg's headers need size_t and FILE declared before them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "data/picture_codecs.hpp"
#include "data/pictures.hpp"
#include "data/zlibs.hpp"

using namespace mivo;

namespace {

constexpr uint32_t kW = 33, kH = 17;  // odd sizes: every interlace pass partial

// The 8-bit sample of channel c at (x, y).
uint8_t Sample(uint32_t x, uint32_t y, int c) {
    return uint8_t((x * 37 + y * 11 + uint32_t(c) * 71 + x * y) & 0xFF);
}

struct PngSpec {
    int colour = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    double gamma = 0;  // a gAMA chunk of this gamma when above 0
    // 16-bit samples: the 8-bit sample × 257 (an exact twin) unless `fine`,
    // which adds low bits that the scaling rounds away.
    bool fine = false;
};

int ChannelsOf(int colour) {
    return colour == PNG_COLOR_TYPE_GRAY         ? 1
           : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
           : colour == PNG_COLOR_TYPE_RGB        ? 3
                                                 : 4;
}

void WriteToString(png_structp png, png_bytep data, size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// A PNG file written by libpng's row interface.
std::string MakePng(const PngSpec& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, WriteToString, nullptr);
    png_set_IHDR(png, info, kW, kH, spec.depth, spec.colour,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    const int n = ChannelsOf(spec.colour), bytes = spec.depth / 8;
    std::vector<std::vector<uint8_t>> rows(kH, std::vector<uint8_t>(kW * size_t(n * bytes)));
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (int c = 0; c < n; ++c) {
                uint8_t* p = rows[y].data() + (size_t(x) * n + size_t(c)) * size_t(bytes);
                const uint8_t v = Sample(x, y, c);
                if (bytes == 1) {
                    p[0] = v;
                } else {
                    const uint32_t v16 =
                        spec.fine ? std::min<uint32_t>(v * 257u + ((x + y) % 5) * 20u, 65535)
                                  : v * 257u;
                    p[0] = uint8_t(v16 >> 8), p[1] = uint8_t(v16);
                }
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every pixel as 0xAARRGGBB (alpha 0xFF without an alpha plane).
std::vector<uint32_t> Pixels(const DecodedPicture& p) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < p.pixels.Height(); ++y)
        for (int32_t x = 0; x < p.pixels.Width(); ++x) {
            const uint8_t* s = p.pixels.Row(y) + 3 * x;
            const uint32_t a = p.alpha ? p.alpha->Row(y)[x] : 0xFF;
            out.push_back(a << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]);
        }
    return out;
}

std::vector<uint32_t> DecodePngSpec(const PngSpec& spec) {
    const std::string file = MakePng(spec);
    return Pixels(DecodePng(file.data(), file.size(), "suite.png"));
}

}  // namespace

TEST(PngSuite, SixteenBitPicturesDecodeAsTheirEightBitTwins) {
    for (int colour : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY_ALPHA,
                       PNG_COLOR_TYPE_RGBA}) {
        const std::vector<uint32_t> twin = DecodePngSpec({colour, 8, false});
        ASSERT_EQ(twin.size(), size_t(kW * kH));
        EXPECT_EQ(twin[kW + 1] >> 24,
                  colour & PNG_COLOR_MASK_ALPHA ? Sample(1, 1, ChannelsOf(colour) - 1) : 0xFFu);
        // Interlaced or not, with a gAMA chunk or not, 8 or 16 bits: the
        // same pixels.
        for (const PngSpec& spec :
             {PngSpec{colour, 8, true}, PngSpec{colour, 16, false}, PngSpec{colour, 16, true},
              PngSpec{colour, 16, false, 1.0}, PngSpec{colour, 16, true, 1.0},
              PngSpec{colour, 8, false, 1.0}, PngSpec{colour, 8, true, 1.0 / 1.8}})
            EXPECT_EQ(DecodePngSpec(spec), twin)
                << "colour " << colour << ", " << spec.depth << " bits"
                << (spec.interlaced ? ", interlaced" : "") << (spec.gamma > 0 ? ", gAMA" : "");
    }
}

TEST(PngSuite, SixteenBitSamplesAreRoundedToEightBits) {
    // Low bits below half a step of eight bits round away, interlaced or not.
    for (bool interlaced : {false, true}) {
        const std::vector<uint32_t> fine =
            DecodePngSpec({PNG_COLOR_TYPE_RGB, 16, interlaced, 0, true});
        EXPECT_EQ(fine, DecodePngSpec({PNG_COLOR_TYPE_RGB, 8, false})) << interlaced;
    }
}

TEST(PngSuite, APictureBeyondTheLargestIsRefusedFromItsHeader) {
    // 16000 × 16000 (732 MiB at 24 bits) with image data that could fill
    // it: refused from the header, naming the file, before any row is
    // decoded.
    std::string png = MakePng({PNG_COLOR_TYPE_RGB, 8, false});
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    be32(16, 16000);
    be32(20, 16000);
    be32(29, Crc32(std::string_view(png).substr(12, 17)));
    std::string idat(4, '\0');
    idat += "IDAT" + std::string(800000, '\0') + std::string(4, '\0');
    const uint32_t n = 800000;
    for (int i = 0; i < 4; ++i) idat[size_t(i)] = char(n >> (24 - 8 * i));
    png.insert(33, idat);
    try {
        DecodePng(png.data(), png.size(), "huge.png");
        ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
        EXPECT_STREQ(
            e.what(),
            "huge.png: a picture of 16000x16000 takes 732 MiB at 24 bits, more than the 512 MiB of "
            "the largest picture");
    }
}

TEST(PngSuite, DamagedFilesAreRefusedWithTheirName) {
    const std::string good = MakePng({PNG_COLOR_TYPE_RGB, 16, true});
    std::string bad_crc = good;
    bad_crc[29] ^= 1;  // the header's CRC
    std::string bad_colour = good;
    bad_colour[25] = 1;  // colour type 1 (there is none)
    const std::pair<const char*, std::string> cases[] = {
        {"cut in the rows", good.substr(0, good.size() / 2)},
        {"header CRC", bad_crc},
        {"colour type", bad_colour},
        {"signature", "\x89PNX" + good.substr(4)},
    };
    for (const auto& [what, bytes] : cases) {
        try {
            DecodePng(bytes.data(), bytes.size(), "bad.png");
            ADD_FAILURE() << what;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.png: ", 0), 0u) << what << ": " << e.what();
        }
    }
}

namespace {

// A JPEG of four flat 16 × 16 squares written by libjpeg in a four-colour
// space, from ink values stored inverted (Adobe's way: 255 no ink).
std::string MakeFourColourJpeg(J_COLOR_SPACE space, const uint8_t (&inks)[4][4]) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 32;
    cinfo.image_height = 32;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(32 * 4);
    while (cinfo.next_scanline < 32) {
        for (uint32_t x = 0; x < 32; ++x)
            std::memcpy(&row[x * 4], inks[(cinfo.next_scanline / 16) * 2 + x / 16], 4);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

std::string GradientJpeg() {
    TDIBSurface s(64, 64, 24);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            s.SetPixel(x, y, uint32_t(x * 4) | uint32_t(y * 4) << 8 | 0x400000);
    return EncodeJpeg(s, 90);
}

}  // namespace

TEST(JpegSuite, FourColourPicturesBecomeRgb) {
    // Inverted inks C, M, Y, K and the colour they make: each ink's share of
    // what the black leaves.
    const uint8_t inks[4][4] = {
        {255, 255, 255, 255}, {200, 100, 50, 128}, {0, 255, 255, 255}, {255, 255, 255, 0}};
    const uint32_t want[4] = {0xFFFFFF, 0x643219, 0x00FFFF, 0x000000};  // 0xRRGGBB
    for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
        const std::string jpg = MakeFourColourJpeg(space, inks);
        const DecodedPicture p = DecodeJpeg(jpg.data(), jpg.size(), "inks.jpg");
        ASSERT_EQ(p.pixels.Width(), 32);
        EXPECT_EQ(p.damage, "");
        for (int q = 0; q < 4; ++q) {
            const uint8_t* s = p.pixels.Row(8 + (q / 2) * 16) + 3 * (8 + (q % 2) * 16);
            const int got[3] = {s[2], s[1], s[0]};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], int((want[q] >> (16 - 8 * c)) & 0xFF), 4)
                    << (space == JCS_CMYK ? "CMYK" : "YCCK") << " square " << q << " channel " << c;
        }
    }
}

TEST(JpegSuite, APictureCutShortIsShownButToldAndToolsRefuseIt) {
    const std::string whole = GradientJpeg();
    const std::string cut = whole.substr(0, whole.size() * 6 / 10);
    const DecodedPicture p = DecodeJpeg(cut.data(), cut.size(), "cut.jpg");
    EXPECT_EQ(p.pixels.Width(), 64);
    EXPECT_EQ(p.damage,
              "cut.jpg: the JPEG data ends early (Premature end of JPEG file); the rows it lacks "
              "are grey");
    EXPECT_EQ(DecodeJpeg(whole.data(), whole.size(), "whole.jpg").damage, "");
    // The player shows it and says so; a tool takes whole pictures only.
    EXPECT_EQ(LoadPictureFrames(cut.data(), cut.size(), "cut.jpg").Damage(), p.damage);
    try {
        LoadWholePictureFrames(cut.data(), cut.size(), "cut.jpg");
        ADD_FAILURE() << "taken";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), p.damage);
    }
}

TEST(JpegSuite, TwelveBitSamplesAreUnsupportedNotDamaged) {
    // The frame header of an extended-sequential picture of 12-bit samples.
    std::string jpg = GradientJpeg();
    const size_t sof = jpg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    jpg[sof + 1] = char(0xC1);
    jpg[sof + 4] = 12;
    try {
        DecodeJpeg(jpg.data(), jpg.size(), "deep.jpg");
        ADD_FAILURE() << "decoded";
    } catch (const UnsupportedError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "deep.jpg: unsupported JPEG of samples of more than 8 bits", 0),
                  0u)
            << e.what();
    }
}
