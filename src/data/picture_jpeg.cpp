// JPEG through libjpeg: decoding to blue, green, red rows and encoding at a
// given quality. libjpeg reports errors through a long jump; every jump
// target below holds no object with a destructor between setjmp and the
// library calls.
// libjpeg's headers need size_t and FILE declared before them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code = 0;                      // the error's message code
    char ended[JMSG_LENGTH_MAX] = {};  // the warning that the data ended early
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    err->code = cinfo->err->msg_code;
    longjmp(err->jump, 1);
}

// Warnings pass, but the one that says the data ended early (libjpeg then
// makes the missing rows grey) is kept for the caller to tell.
void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !err->ended[0])
        (*cinfo->err->format_message)(cinfo, err->ended);
}

// Errors jump back to the caller's setjmp; warnings go to OnMessage.
jpeg_error_mgr* Install(ErrorManager& err) {
    jpeg_error_mgr* mgr = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    return mgr;
}

// Four bytes a pixel of C, M, Y, K (inverted when stored so) into three of
// R, G, B in place, from the left: each colour is what its ink and the black
// leave of white.
void CmykRowToRgb(uint8_t* row, uint32_t w, bool inverted) {
    for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = row + 4 * size_t(x);
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        uint8_t* d = row + 3 * size_t(x);
        d[0] = uint8_t((c * k + 127) / 255);
        d[1] = uint8_t((m * k + 127) / 255);
        d[2] = uint8_t((y * k + 127) / 255);
    }
}

// Reads header and pixels into rgb (w × h × 3); false with err.message set on failure.
bool DecodeRaw(const unsigned char* data, unsigned long size, std::vector<uint8_t>& rgb, uint32_t& w, uint32_t& h,
               ErrorManager& err, const std::string& name, std::string& size_error) {
    jpeg_decompress_struct cinfo;
    cinfo.err = Install(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    try {
        CheckPictureSize(cinfo.image_width, cinfo.image_height, name);
        // Coded data makes at most a few hundred pixels a byte (a 64-pixel
        // block needs a bit or more); a header that promises far more than
        // that belongs to a damaged file.
        CheckDataCanFill(uint64_t(cinfo.image_width) * cinfo.image_height, size, kPictureAllowance / 4, name,
                         "JPEG pixels");
        CheckDecodedPictureSize(cinfo.image_width, cinfo.image_height, name);
    } catch (const Error& e) {
        size_error = e.what();
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Four-colour pictures (CMYK, and YCCK, which libjpeg turns into CMYK)
    // come out as CMYK and are made RGB here, a row at a time.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Adobe's files store the inks inverted (255 no ink), as most do.
    const bool inverted = cinfo.saw_Adobe_marker != 0;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = cinfo.output_width;
    h = cinfo.output_height;
    rgb.resize(size_t(w) * h * 3 + (cmyk ? size_t(w) : 0));
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        JSAMPROW row = rgb.data() + y * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) CmykRowToRgb(row, w, inverted);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool EncodeRaw(const uint8_t* rgb, uint32_t w, uint32_t h, int quality, unsigned char** out, unsigned long* out_size,
               ErrorManager& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = Install(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(cinfo.next_scanline) * w * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

DecodedPicture DecodeJpeg(const void* data, size_t size, const std::string& name) {
    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    ErrorManager err{};
    std::string size_error;
    if (!DecodeRaw(static_cast<const unsigned char*>(data), static_cast<unsigned long>(size), rgb, w, h, err, name,
                   size_error)) {
        if (!size_error.empty()) throw FormatError(size_error);
        if (err.code == JERR_BAD_PRECISION)
            throw UnsupportedError(name + ": unsupported JPEG of samples of more than 8 bits (" +
                                   err.message + ")");
        throw FormatError(name + ": damaged JPEG data (" + err.message + ")");
    }
    DecodedPicture out;
    if (err.ended[0])
        out.damage =
            name + ": the JPEG data ends early (" + err.ended + "); the rows it lacks are grey";
    out.pixels.SetSize(int32_t(w), int32_t(h), 24);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = rgb.data() + size_t(y) * w * 3;
        uint8_t* d = out.pixels.Row(int32_t(y));
        for (uint32_t x = 0; x < w; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    return out;
}

std::string EncodeJpeg(const TDIBSurface& pixels, int quality) {
    const TDIBSurface src = ConvertTo24(pixels);
    const uint32_t w = uint32_t(src.Width()), h = uint32_t(src.Height());
    if (w == 0 || h == 0) throw Error("cannot encode an empty picture as JPEG");
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(int32_t(y));
        uint8_t* d = rgb.data() + size_t(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    ErrorManager err{};
    const bool ok = EncodeRaw(rgb.data(), w, h, std::clamp(quality, 1, 100), &out, &out_size, err);
    std::string bytes = ok ? std::string(reinterpret_cast<char*>(out), out_size) : std::string();
    std::free(out);
    if (!ok) throw Error(std::string("JPEG encoding failed: ") + err.message);
    return bytes;
}

}  // namespace mivo
