// Writes the seed pictures of the PNG and JPEG fuzz targets: one small
// picture for every PNG colour type, bit depth and interlace (with and
// without transparency chunks), and JPEG files of every colour layout,
// sampling, coding and restart setting libjpeg writes, so that fuzzing
// starts from inside every decoder path instead of looking for them.
//   make_picture_seeds PNG_DIR JPEG_DIR
// libjpeg's header needs size_t and FILE declared before it.
// clang-format off
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
// clang-format on

namespace {

// A picture of odd size (interlace passes and partial blocks) with a
// gradient and a few sharp edges.
constexpr int kW = 13, kH = 11;

// Derives a value from position and channel, inverts it on a checkerboard of 4 × 3 cells, then
// scales it from 0..255 to 0..max; for x 1, y 1, channel 0 it gives 37 + 23 = 60, no inversion, so
// 60 at max 255 and 60 * 1 / 255 = 0 at max 1.
int Sample(int x, int y, int channel, int max) {
    int v = (x * 37 + y * 23 + channel * 71) % 256;
    if ((x / 4 + y / 3) % 2) v = 255 - v;
    return v * max / 255;
}

// Returns false when the file cannot be opened or when libpng jumps back to the setjmp point on an
// error, in which case the structs are freed and the file closed.
bool WritePng(const std::string& path, int colour, int depth, bool interlace, bool trns) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kW, kH, depth, colour,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The largest sample a depth holds: 1 at depth 1, 65535 at depth 16.
    const int max = (1 << depth) - 1;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        // The palette has 2^depth entries, so every index a row can hold has a colour, and its red
        // runs from 0 to 255 across them; depth is at least 1, so size - 1 is never zero.
        std::vector<png_color> palette(size_t(1) << depth);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {png_byte(i * 255 / (palette.size() - 1)), png_byte(255 - i * 40),
                          png_byte(i * 90)};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (trns) {
            png_byte alpha[3] = {0, 128, 200};
            // Alpha is given for at most the first three entries, because a depth-1 palette has
            // only two.
            png_set_tRNS(png, info, alpha, int(std::min<size_t>(3, palette.size())), nullptr);
        }
    } else if (trns && (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB)) {
        // Grey and RGB files carry a single colour key instead; taking it from Sample at (1, 1)
        // makes that pixel's value match the key exactly.
        png_color_16 key{};
        key.gray = key.red = png_uint_16(Sample(1, 1, 0, max));
        key.green = png_uint_16(Sample(1, 1, 1, max));
        key.blue = png_uint_16(Sample(1, 1, 2, max));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_gAMA(png, info, 1 / 2.2);
    png_write_info(png, info);
    // Palette and grey pictures both have one sample a pixel.
    const int channels = colour == PNG_COLOR_TYPE_RGB          ? 3
                         : colour == PNG_COLOR_TYPE_RGBA       ? 4
                         : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                               : 1;
    // Bits are rounded up to whole bytes: 13 pixels of one 1-bit sample need 2 bytes, 13 RGB
    // pixels at 16 bits need 78.
    const size_t row_bytes = (size_t(kW) * channels * depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(kH, std::vector<png_byte>(row_bytes, 0));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = Sample(x, y, c, max);
                // For depths under 8, samples are packed from the high bits down, so at depth 2
                // with x 3 the bit is 6 and the shift is 0. The rows start zeroed, which lets |=
                // place them; 16-bit samples go high byte first.
                const size_t bit = (size_t(x) * channels + c) * depth;
                if (depth == 16) {
                    rows[y][bit / 8] = png_byte(v >> 8);
                    rows[y][bit / 8 + 1] = png_byte(v);
                } else {
                    rows[y][bit / 8] |= png_byte(v << (8 - depth - bit % 8));
                }
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // The whole picture is handed over at once, so Adam7 files need no pass loop here.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// h0 and v0 are only applied to colour pictures.
struct JpegSetting {
    const char* name;
    int components;  // 1 grey, 3 colour
    int h0, v0;      // sampling of the first component
    bool progressive, optimize, arithmetic;
    int restart;  // restart interval in rows of blocks, 0 none
    int quality;
};

// The error manager is libjpeg's standard one, whose default error exit ends the program, so false
// comes only from opening or closing the file.
bool WriteJpeg(const std::string& path, const JpegSetting& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    // 26 × 22 is not a multiple of 8 or 16, so every sampling leaves partial blocks.
    cinfo.image_width = kW * 2;
    cinfo.image_height = kH * 2;
    cinfo.input_components = s.components;
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are chosen from in_color_space, so it must be set before this call, and the
    // settings below must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.quality, TRUE);
    // Only the first component's sampling changes; colour420 gives it 2 × 2 against the others'
    // defaults.
    if (s.components == 3) {
        cinfo.comp_info[0].h_samp_factor = s.h0;
        cinfo.comp_info[0].v_samp_factor = s.v0;
    }
    if (s.progressive) jpeg_simple_progression(&cinfo);
    cinfo.optimize_coding = s.optimize ? TRUE : FALSE;
#ifdef C_ARITH_CODING_SUPPORTED
    // Without arithmetic coding support in libjpeg, the arithmetic setting is written with Huffman
    // coding under the same name.
    cinfo.arith_code = s.arithmetic ? TRUE : FALSE;
#endif
    cinfo.restart_in_rows = s.restart;
    jpeg_start_compress(&cinfo, TRUE);
    // One interleaved scanline buffer is refilled for each row that jpeg_write_scanlines consumes.
    std::vector<JSAMPLE> row(size_t(cinfo.image_width) * s.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (JDIMENSION x = 0; x < cinfo.image_width; ++x)
            for (int c = 0; c < s.components; ++c)
                row[x * s.components + c] =
                    JSAMPLE(Sample(int(x), int(cinfo.next_scanline), c, 255));
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

}  // namespace

// Exits 2 on wrong arguments, 1 if any picture failed, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_picture_seeds PNG_DIR JPEG_DIR\n");
        return 2;
    }
    const std::string png_dir = argv[1], jpeg_dir = argv[2];
    struct PngKind {
        const char* name;
        int colour;
        std::vector<int> depths;
        // Only kinds without an alpha channel take a tRNS variant.
        bool trns;
    } kinds[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
        {"rgb", PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {"greyalpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {"rgba", PNG_COLOR_TYPE_RGBA, {8, 16}, false},
    };
    int written = 0, failed = 0;
    // The loops give 20 grey, 8 RGB, 16 palette, 4 grey-alpha and 4 RGBA files, 52 PNG in all,
    // named like grey1_adam7_trns.png.
    for (const auto& k : kinds)
        for (int depth : k.depths)
            for (int interlace = 0; interlace < 2; ++interlace)
                for (int trns = 0; trns <= (k.trns ? 1 : 0); ++trns) {
                    std::string name = png_dir + "/" + k.name + std::to_string(depth) +
                                       (interlace ? "_adam7" : "") + (trns ? "_trns" : "") + ".png";
                    (WritePng(name, k.colour, depth, interlace != 0, trns != 0) ? written
                                                                                : failed)++;
                }
    // 13 JPEG settings, so a full run writes 65 files.
    const JpegSetting settings[] = {
        {"grey", 1, 1, 1, false, false, false, 0, 75},
        {"colour444", 3, 1, 1, false, false, false, 0, 90},
        {"colour422", 3, 2, 1, false, false, false, 0, 70},
        {"colour420", 3, 2, 2, false, false, false, 0, 70},
        {"colour440", 3, 1, 2, false, false, false, 0, 50},
        {"colour411", 3, 4, 1, false, false, false, 0, 60},
        {"optimized", 3, 2, 2, false, true, false, 0, 85},
        {"progressive", 3, 2, 2, true, true, false, 0, 80},
        {"progressive_grey", 1, 1, 1, true, true, false, 0, 80},
        {"restarts", 3, 2, 2, false, false, false, 1, 70},
        {"arithmetic", 3, 2, 2, false, false, true, 0, 70},
        {"quality100", 3, 1, 1, false, false, false, 0, 100},
        {"quality5", 3, 2, 2, false, false, false, 0, 5},
    };
    for (const auto& s : settings)
        (WriteJpeg(jpeg_dir + "/" + s.name + ".jpg", s) ? written : failed)++;
    std::printf("%d seed pictures written, %d failed\n", written, failed);
    return failed ? 1 : 0;
}
