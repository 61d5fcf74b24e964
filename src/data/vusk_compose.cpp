// Composing a layered image's frame from its layers, and the conversions the
// image cache asks for (alpha from the transparent colour, palette frames
// to 24 bits, colours reduced for the screen).
#include <algorithm>
#include <cstring>

#include "data/colour_reduce.hpp"
#include "data/picture_codecs.hpp"
#include "data/vuskframes.hpp"

namespace mivo {

namespace {

// The 4 × 4 dot patterns of opacity levels 0..15 for palette pictures: bit
// (3 − column) of row r is set where the level draws.
constexpr uint8_t kDither[16][4] = {
    {0b1000, 0b0000, 0b0000, 0b0000}, {0b1000, 0b0000, 0b0010, 0b0000},
    {0b1010, 0b0000, 0b0010, 0b0000}, {0b1010, 0b0000, 0b1010, 0b0000},
    {0b1010, 0b0100, 0b1010, 0b0000}, {0b1010, 0b0100, 0b1010, 0b0001},
    {0b1010, 0b0101, 0b1010, 0b0001}, {0b1010, 0b0101, 0b1010, 0b0101},
    {0b1110, 0b0101, 0b1010, 0b0101}, {0b1110, 0b0101, 0b1011, 0b0101},
    {0b1111, 0b0101, 0b1011, 0b0101}, {0b1111, 0b0101, 0b1111, 0b0101},
    {0b1111, 0b1101, 0b1111, 0b0101}, {0b1111, 0b1101, 0b1111, 0b0111},
    {0b1111, 0b1111, 0b1111, 0b0111}, {0b1111, 0b1111, 0b1111, 0b1111},
};

// These are the bits that carry colour: the three channel masks ORed together, or the low
// bit_count bits for a palette index (0xFF at 8 bits). Key comparisons mask both sides with them,
// so any other stored bits never decide a match.
uint32_t ValueBits(const TDIBSurface& s) {
    const PixelFormat& f = s.Format();
    return f.HasMasks() ? f.red_mask | f.green_mask | f.blue_mask
                        : uint32_t((1u << f.bit_count) - 1);
}

// Per channel: (a × d + b × s) / div or >> 8 (div == 256).
uint32_t MixChannels(const PixelFormat& f, uint32_t d, uint32_t s, uint32_t weight, uint32_t div) {
    const uint32_t masks[3] = {f.red_mask, f.green_mask, f.blue_mask};
    uint32_t out = 0;
    for (uint32_t m : masks) {
        const int sh = MaskShift(m);
        const uint32_t cd = (d & m) >> sh, cs = (s & m) >> sh;
        // The weight is the source's share out of 255. For example, cd = 100, cs = 200 and weight
        // = 128 give v = 127 × 100 + 128 × 200 = 38300; a shift gives 149 and dividing by 255
        // gives 150.
        const uint32_t v = (255 - weight) * cd + weight * cs;
        // Masking with m keeps each channel's result inside its own field, so it cannot spill into
        // the neighbouring channel.
        out |= ((div == 256 ? v >> 8 : v / div) << sh) & m;
    }
    return out;
}

// Every pixel one value: the first row pixel by pixel, the others copied.
void FillWith(TDIBSurface& pic, uint32_t value) {
    // An empty surface has no row 0 to build, so it returns before touching any storage.
    if (pic.Height() <= 0 || pic.Width() <= 0) return;
    const int bits = pic.Format().stored_bit_count;
    // Zero needs no pixel packing, so one memset clears every row, padding included.
    if (value == 0) {
        std::memset(pic.Bits(), 0, pic.ByteSize());
        return;
    }
    // Only row 0 is packed pixel by pixel; the rows after it are byte copies of it, which works
    // because every row has the same layout.
    for (int32_t x = 0; x < pic.Width(); ++x) StorePixel(pic.Row(0), x, bits, value);
    for (int32_t y = 1; y < pic.Height(); ++y) std::memcpy(pic.Row(y), pic.Row(0), pic.RowSize());
}

// Layers are sized like their frame; an empty one (no pixel storage) copies nothing.
void CopyLayer(TDIBSurface& dst, const TDIBSurface& src) {
    // Copies only as many bytes as the smaller surface holds, so a layer without pixel storage
    // (size 0) leaves the frame as it was.
    const size_t n = std::min(dst.ByteSize(), src.ByteSize());
    if (n) std::memcpy(dst.Bits(), src.Bits(), n);
}

// An opacity of 0 or less draws nothing and values above 255 count as 255. Palette pixels cannot
// be mixed, so they are dithered instead: the level is o / 16. For example, opacity 128 gives
// level 8, whose row 0 pattern 0b1110 draws columns 0, 1 and 2 of every 4.
void DrawOpacity(TDIBSurface& dst, const TDIBSurface& src, int32_t opacity, int32_t transparent) {
    if (opacity <= 0) return;
    const PixelFormat& f = dst.Format();
    const uint32_t bits = ValueBits(dst);
    const bool palette = f.bit_count <= 8;
    const uint32_t o = uint32_t(std::min(opacity, 255));
    // A palette opacity of 240 or more means level 15, whose pattern draws every dot, so it is
    // treated as a plain copy.
    const bool copy = o == 255 || (palette && o >= 240);
    const int level = int(o / 16);
    // 15, 16 and 24 bits divide by 255; 32 bits shift by 8.
    const uint32_t div = f.bit_count == 32 ? 256 : 255;
    for (int32_t y = 0; y < dst.Height(); ++y) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = dst.Row(y);
        for (int32_t x = 0; x < dst.Width(); ++x) {
            const uint32_t sp = LoadPixel(s, x, f.stored_bit_count);
            // Source pixels equal to the key (-1 meaning no key) are skipped, so the frame
            // underneath shows through.
            if (transparent != -1 && (sp & bits) == (uint32_t(transparent) & bits)) continue;
            if (!copy && palette && !((kDither[level][y & 3] >> (3 - (x & 3))) & 1)) continue;
            const uint32_t r =
                copy || palette ? sp
                                : MixChannels(f, LoadPixel(d, x, f.stored_bit_count), sp, o, div);
            StorePixel(d, x, f.stored_bit_count, r);
        }
    }
}

// The alpha plane holds one byte per pixel. Palette pictures take the source pixel only where
// alpha is 128 or more. Other formats skip alpha 0 and mix by alpha / 256 otherwise.
void DrawAlphaPlane(TDIBSurface& dst, const TDIBSurface& src, const TDIBSurface& alpha) {
    const PixelFormat& f = dst.Format();
    for (int32_t y = 0; y < dst.Height(); ++y) {
        const uint8_t* s = src.Row(y);
        const uint8_t* a = alpha.Row(y);
        uint8_t* d = dst.Row(y);
        for (int32_t x = 0; x < dst.Width(); ++x) {
            const uint32_t m = a[x];
            const uint32_t sp = LoadPixel(s, x, f.stored_bit_count);
            if (f.bit_count <= 8) {
                if (m >= 128) StorePixel(d, x, f.stored_bit_count, sp);
                continue;
            }
            if (m == 0) continue;
            // Alpha 255 stores the source as it is because the shift would lose a step: with s =
            // 255, (0 × d + 255 × 255) >> 8 gives 254.
            StorePixel(
                d, x, f.stored_bit_count,
                m == 255 ? sp : MixChannels(f, LoadPixel(d, x, f.stored_bit_count), sp, m, 256));
        }
    }
}

}  // namespace

// rgb has red in its low byte, while palette entries have red in bits 16..23. The nearest entry by
// squared distance wins, and on a tie the lowest index is kept. An empty palette answers 0.
uint32_t NativeColour(const TDIBSurface& s, int32_t rgb) {
    const PixelFormat& f = s.Format();
    if (f.HasMasks()) return uint32_t(ColorToPixel(f, rgb & 0x00FFFFFF));
    int best = 0;
    int64_t best_d = INT64_MAX;
    for (int i = 0; i < s.PaletteSize(); ++i) {
        const uint32_t e = s.Palette()[size_t(i)];
        const int64_t dr = int64_t((e >> 16) & 0xFF) - (rgb & 0xFF),
                      dg = int64_t((e >> 8) & 0xFF) - ((rgb >> 8) & 0xFF),
                      db = int64_t(e & 0xFF) - ((rgb >> 16) & 0xFF);
        const int64_t dist = dr * dr + dg * dg + db * db;
        if (dist < best_d) best_d = dist, best = i;
    }
    return uint32_t(best);
}

void ComposeFrame(TVuskFrame& frame, int32_t background_rgb, bool first_layer_opaque,
                  bool take_first) {
    TDIBSurface& pic = frame.picture;
    // The background shows only where the first visible layer does not
    // cover the frame whole.
    const TVuskLayer* first_visible = nullptr;
    for (const auto& l : frame.layers)
        if (l->visible) {
            first_visible = l.get();
            break;
        }
    // The background can be skipped only when the first visible layer is fully opaque, unkeyed (or
    // declared opaque) and holds at least a whole frame of bytes.
    const bool covered = first_visible && first_visible->opacity == 255 &&
                         (first_visible->transparent_color == -1 || first_layer_opaque) &&
                         first_visible->picture.ByteSize() >= pic.ByteSize();
    if (!covered) FillWith(pic, NativeColour(pic, background_rgb));
    bool first = true;
    for (size_t i = 0; i < frame.layers.size(); ++i) {
        TVuskLayer& l = *frame.layers[i];
        if (!l.visible) continue;
        const bool alpha = l.alpha && l.alpha_flag;
        // A whole layer replaces the frame's bytes outright, with no keying or mixing.
        const bool whole =
            (l.transparent_color == -1 || (first && first_layer_opaque)) && l.opacity == 255;
        // The surfaces are swapped, so afterwards the layer holds the frame's previous picture. An
        // alpha layer after index 0 is left out, because it has to be blended through its plane.
        if (first && take_first && covered && whole && !(alpha && i > 0) &&
            l.picture.ByteSize() == pic.ByteSize()) {
            // The frame is this layer: its planes move rather than copy.
            std::swap(pic, l.picture);
            if (alpha) frame.alpha = std::move(*l.alpha), l.alpha.reset();
            first = false;
            continue;
        }
        // The first visible layer's plane becomes the frame's alpha as a copy, because that layer
        // keeps its own plane.
        if (alpha && first) frame.alpha = *l.alpha;
        // Only layers after index 0 blend through their plane; an alpha layer at index 0 is copied
        // or drawn by opacity instead.
        if (alpha && i > 0)
            DrawAlphaPlane(pic, l.picture, *l.alpha);
        else if (whole)
            CopyLayer(pic, l.picture);
        else
            DrawOpacity(pic, l.picture, l.opacity, l.transparent_color);
        first = false;
    }
}

namespace {

// Builds an 8-bit plane that is 0 where a pixel matches the key and 255 everywhere else. A key of
// -1 makes the whole plane 255.
TDIBSurface AlphaFromKey(const TDIBSurface& pic, int32_t key) {
    TDIBSurface a(pic.Width(), pic.Height(), 8);
    const uint32_t bits = ValueBits(pic);
    for (int32_t y = 0; y < pic.Height(); ++y)
        for (int32_t x = 0; x < pic.Width(); ++x)
            a.Row(y)[x] =
                key != -1 && (pic.GetPixel(x, y) & bits) == (uint32_t(key) & bits) ? 0 : 255;
    return a;
}

}  // namespace

// An alpha plane that already exists is kept. A layer without its own key uses the frame's key.
void MakeAlphaFromTransparent(TVuskFrame& frame, bool layers_too) {
    if (!frame.alpha) frame.alpha = AlphaFromKey(frame.picture, frame.transparent_color);
    if (!layers_too) return;
    for (auto& l : frame.layers)
        if (!l->alpha)
            l->alpha =
                AlphaFromKey(l->picture, l->transparent_color != -1 ? l->transparent_color
                                                                    : frame.transparent_color);
}

void ConvertFrameTo24(TVuskFrame& frame, bool layers_too) {
    TDIBSurface& pic = frame.picture;
    // Frames of more than 8 bits are already direct colour and are left untouched.
    if (pic.BitCount() > 8) return;
    // The first pixel carrying the key index is found before conversion. The key is then read back
    // from that same pixel afterwards, so it equals exactly what the conversion produced.
    int32_t kx = -1, ky = -1;
    if (frame.transparent_color != -1)
        for (int32_t y = 0; y < pic.Height() && kx < 0; ++y)
            for (int32_t x = 0; x < pic.Width(); ++x)
                if (pic.GetPixel(x, y) == uint32_t(frame.transparent_color)) {
                    kx = x, ky = y;
                    break;
                }
    pic = ConvertTo24(pic);
    if (kx >= 0)
        frame.transparent_color = int32_t(pic.GetPixel(kx, ky));
    else if (frame.transparent_color != -1)
        frame.transparent_color = ColorToPixel(pic.Format(), frame.transparent_rgb);
    if (!layers_too) return;
    for (auto& l : frame.layers) {
        if (l->picture.BitCount() > 8) continue;
        // A copy of the layer is kept so the key's colour can still be looked up in the old
        // palette after conversion.
        const TDIBSurface before = l->picture;
        l->picture = ConvertTo24(before);
        if (l->transparent_color != -1) {
            const int32_t rgb = PixelToColor(before.Format(), uint32_t(l->transparent_color),
                                             before.Palette().data(), before.PaletteSize());
            l->transparent_color = ColorToPixel(l->picture.Format(), rgb);
        }
    }
}

// ReduceColours answers the key as it stands after reduction, and that value replaces the old one.
void ReduceFrameColours(TVuskFrame& frame, int target_bits, bool layers_too) {
    // A frame keyed by its transparent colour alone is left as it is: there
    // only exact colours say what is drawn. With an alpha plane, the plane
    // says it.
    if (frame.alpha || frame.transparent_color == -1)
        frame.transparent_color =
            ReduceColours(frame.picture, target_bits, frame.transparent_color);
    if (!layers_too) return;
    for (auto& l : frame.layers)
        if (l->alpha || l->transparent_color == -1)
            l->transparent_color = ReduceColours(l->picture, target_bits, l->transparent_color);
}

std::optional<TRect> TrimToOpaqueBounds(TVuskFrame& frame) {
    const TDIBSurface& pic = frame.picture;
    const uint32_t bits = ValueBits(pic);
    // The box starts inverted (left = width, right = 0), so the first visible pixel sets all four
    // sides. If no pixel is visible, the box stays empty.
    TRect box{pic.Width(), pic.Height(), 0, 0};
    for (int32_t y = 0; y < pic.Height(); ++y)
        for (int32_t x = 0; x < pic.Width(); ++x) {
            // A pixel counts as visible if its alpha is above 0; without a plane, it is visible if
            // it differs from the key or the frame has no key.
            const bool visible = frame.alpha ? frame.alpha->Row(y)[x] > 0
                                             : frame.transparent_color == -1 ||
                                                   (pic.GetPixel(x, y) & bits) !=
                                                       (uint32_t(frame.transparent_color) & bits);
            if (!visible) continue;
            box.left = std::min(box.left, x), box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
        }
    // Nothing is answered when no pixel is visible or the bounds already span the whole frame.
    if (box.IsEmpty() || box == TRect{0, 0, pic.Width(), pic.Height()}) return std::nullopt;
    // Each region list that is present is clipped to the box and empty results are dropped. For
    // example, box {2,3,10,8} clips {0,0,4,4} to {2,3,4,4}.
    for (RegionList* list : {&frame.regions1, &frame.regions2}) {
        if (!*list) continue;
        std::vector<TRect> kept;
        for (const TRect& r : **list)
            if (const TRect c = Intersect(r, box); !c.IsEmpty()) kept.push_back(c);
        *list = std::move(kept);
    }
    return box;
}

}  // namespace mivo
