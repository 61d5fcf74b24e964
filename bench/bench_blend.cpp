// Full-frame blends at 800 × 600 and 1920 × 1080, each beside pixman doing the
// nearest operation it has and beside memcpy of the same frame; and a scene
// of a background with four full-screen per-pixel-alpha layers. Bytes
// processed are the destination frame's bytes, so rates compare directly.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/dibx.hpp"
#include "vector_cap.hpp"

using namespace mivo;

namespace {

// Holds the two 32-bit images, a random mask and a shapes mask, plus pixman views of all four. The
// views are built over the same bits, so our calls and pixman's read and write one memory. Every
// benchmark that blends onto dst leaves its result there for the next one.
struct Frame {
    int32_t w, h;
    TDIBX dst, src, mask_random, mask_shapes;
    pixman_image_t *pdst, *psrc, *pmask_random, *pmask_shapes;

    Frame(int32_t width, int32_t height)
        : w(width), h(height), dst(w, h, 32), src(w, h, 32), mask_random(w, h, 8), mask_shapes(w, h, 8) {
        // A fixed seed makes every run fill the frame with the same pixels.
        uint32_t x = 12345;
        auto next = [&] { return x = x * 1664525u + 1013904223u; };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t c = 0; c < w; ++c) {
                // Shifting out 8 bits leaves a 24-bit colour for each 32-bit pixel.
                dst.SetPixel(c, y, next() >> 8);
                src.SetPixel(c, y, next() >> 8);
                // The top 8 bits give a mask value from 0 to 255, so coverage changes from pixel
                // to pixel.
                mask_random.SetPixel(c, y, next() >> 24);
                // Picture-like: opaque shapes with soft edges on a transparent ground.
                const int32_t cx = c % 200 - 100, cy = y % 160 - 80;
                // Each 200 × 160 cell has a disc at its centre. For d below 3600 (radius 60) the
                // mask is opaque. From 3600 to 4400 it fades: d = 4000 gives 400 * 255 / 800 =
                // 127. Beyond that it is 0.
                const int d = cx * cx + cy * cy;
                mask_shapes.SetPixel(c, y, d < 3600 ? 255u : d < 4400 ? uint32_t((4400 - d) * 255 / 800) : 0u);
            }
        // The 32-bit images go to pixman as x8r8g8b8, so the fourth byte is ignored. The masks go
        // as a8.
        pdst = Wrap(dst, PIXMAN_x8r8g8b8);
        psrc = Wrap(src, PIXMAN_x8r8g8b8);
        pmask_random = Wrap(mask_random, PIXMAN_a8);
        pmask_shapes = Wrap(mask_shapes, PIXMAN_a8);
    }
    // The pixman images are released here, in the destructor body, before the members whose bits
    // they point into are destroyed.
    ~Frame() {
        for (pixman_image_t* i : {pdst, psrc, pmask_random, pmask_shapes}) pixman_image_unref(i);
    }
    // Uses the surface's own pitch as pixman's stride, so any row padding of the surface is kept.
    static pixman_image_t* Wrap(TDIBX& s, pixman_format_code_t f) {
        return pixman_image_create_bits(f, s.GetWidth(), s.GetHeight(), reinterpret_cast<uint32_t*>(s.Lock(0, 0)),
                                        int(s.GetPitch()));
    }
    TRect All() const { return TRect{0, 0, w, h}; }
    // Counts the destination's bytes at 4 per pixel. For 800 × 600 that is 1,920,000.
    int64_t Bytes() const { return int64_t(w) * h * 4; }
};

// Each frame is built on first use and then kept until exit. An argument of 800 gives 800 × 600,
// and any other value gives 1920 × 1080.
Frame& GetFrame(int64_t w) {
    static std::unique_ptr<Frame> small, large;
    auto& f = w == 800 ? small : large;
    if (!f) f = w == 800 ? std::make_unique<Frame>(800, 600) : std::make_unique<Frame>(1920, 1080);
    return *f;
}

// Runs op once per iteration. The memory barrier stops the writes to the frame from being dropped
// as unused. The byte rate reported is destination bytes, matching the peer memcpy.
template <class Op>
void Run(benchmark::State& state, Op op) {
    Frame& f = GetFrame(state.range(0));
    for (auto _ : state) {
        op(f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

// Channels are 16 bits. Each 8-bit value v is written as v * 257, so 0x8080 is 128 and 0xC8C8 is
// 200.
pixman_image_t* Solid(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    const pixman_color_t c{r, g, b, a};
    return pixman_image_create_solid_fill(&c);
}

// Composites the whole frame from the origin of every image. A null mask means no mask.
void Pixman(Frame& f, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask) {
    pixman_image_composite32(op, src, mask, f.pdst, 0, 0, 0, 0, 0, 0, f.w, f.h);
}

// ---- the peer everything is measured against
void BM_Memcpy(benchmark::State& s) {
    // Copies exactly the frame's destination bytes, the same count the blends report.
    Run(s, [](Frame& f) { std::memcpy(f.dst.Lock(0, 0), f.src.Lock(0, 0), size_t(f.Bytes())); });
}

// ---- our operations
void BM_Draw(benchmark::State& s) { Run(s, [](Frame& f) { f.dst.Draw(0, 0, false, false, false, f.All(), f.src); }); }
void BM_DrawKey(benchmark::State& s) {
    Run(s, [](Frame& f) {
        // Setting the key inside the loop puts the store in the timed work. The key applies
        // because the fifth flag of Draw is true.
        f.src.TransparentColor = 0x123456;
        f.dst.Draw(0, 0, false, false, true, f.All(), f.src);
    });
}
void BM_DrawAlpha(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawAlpha(0, 0, 128, false, false, false, f.All(), f.src); });
}
void BM_DrawAdd(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawAdd(0, 0, 200, false, false, false, f.All(), f.src); });
}
void BM_DrawMaskRandom(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawMask(0, 0, f.mask_random, false, false, f.All(), f.src); });
}
void BM_DrawMaskShapes(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawMask(0, 0, f.mask_shapes, false, false, f.All(), f.src); });
}
void BM_DrawMaskAlpha(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawMaskAlpha(0, 0, 200, f.mask_random, false, false, f.All(), f.src); });
}
void BM_DrawMaskAdd(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawMaskAdd(0, 0, 200, f.mask_random, false, false, f.All(), f.src); });
}
void BM_FillRectAlpha(benchmark::State& s) { Run(s, [](Frame& f) { f.dst.FillRectAlpha(f.All(), 0x336699, 100); }); }
void BM_AddRect(benchmark::State& s) { Run(s, [](Frame& f) { f.dst.AddRect(f.All(), 0x010203); }); }
void BM_SubRect(benchmark::State& s) { Run(s, [](Frame& f) { f.dst.SubRect(f.All(), 0x010203); }); }
void BM_DrawColorMask(benchmark::State& s) {
    Run(s, [](Frame& f) { f.dst.DrawColorMask(0, 0, 255, 0x336699, false, false, f.All(), f.mask_random); });
}
void BM_StretchDraw(benchmark::State& s) {
    Run(s, [](Frame& f) {
        f.dst.StretchDraw(f.All(), f.src, 255, false, false, false, TRect{0, 0, f.w / 2, f.h / 2});
    });
}

// ---- pixman doing the same work
void BM_PixmanSrc(benchmark::State& s) { Run(s, [](Frame& f) { Pixman(f, PIXMAN_OP_SRC, f.psrc, nullptr); }); }
void BM_PixmanOverConstAlpha(benchmark::State& s) {
    // A solid mask with alpha 128 scales the source as DrawAlpha's 128 does. It is created and
    // released outside the timed loop.
    pixman_image_t* m = Solid(0, 0, 0, 0x8080);
    Run(s, [m](Frame& f) { Pixman(f, PIXMAN_OP_OVER, f.psrc, m); });
    pixman_image_unref(m);
}
void BM_PixmanAddConst(benchmark::State& s) {
    // Alpha 200 (0xC8C8) matches DrawAdd's amount.
    pixman_image_t* m = Solid(0, 0, 0, 0xC8C8);
    Run(s, [m](Frame& f) { Pixman(f, PIXMAN_OP_ADD, f.psrc, m); });
    pixman_image_unref(m);
}
void BM_PixmanOverMaskRandom(benchmark::State& s) {
    Run(s, [](Frame& f) { Pixman(f, PIXMAN_OP_OVER, f.psrc, f.pmask_random); });
}
void BM_PixmanOverMaskShapes(benchmark::State& s) {
    Run(s, [](Frame& f) { Pixman(f, PIXMAN_OP_OVER, f.psrc, f.pmask_shapes); });
}
void BM_PixmanAddMask(benchmark::State& s) { Run(s, [](Frame& f) { Pixman(f, PIXMAN_OP_ADD, f.psrc, f.pmask_random); }); }
void BM_PixmanOverSolid(benchmark::State& s) {
    // Alpha 0x6464 is 100, the amount FillRectAlpha uses.
    pixman_image_t* c = Solid(0x2828, 0x3C3C, 0x1414, 0x6464);  // premultiplied
    Run(s, [c](Frame& f) { Pixman(f, PIXMAN_OP_OVER, c, nullptr); });
    pixman_image_unref(c);
}
void BM_PixmanAddSolid(benchmark::State& s) {
    pixman_image_t* c = Solid(0x0303, 0x0202, 0x0101, 0xFFFF);
    Run(s, [c](Frame& f) { Pixman(f, PIXMAN_OP_ADD, c, nullptr); });
    pixman_image_unref(c);
}
void BM_PixmanOverSolidMask(benchmark::State& s) {
    pixman_image_t* c = Solid(0x9999, 0x6666, 0x3333, 0xFFFF);
    Run(s, [c](Frame& f) { Pixman(f, PIXMAN_OP_OVER, c, f.pmask_random); });
    pixman_image_unref(c);
}
void BM_PixmanStretch(benchmark::State& s) {
    Run(s, [](Frame& f) {
        pixman_transform_t t;
        // The transform maps destination to source coordinates. Halving both axes makes the full
        // destination sample only the top-left w/2 × h/2 of the source, the same source rectangle
        // StretchDraw is given.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(f.psrc, &t);
        pixman_image_set_filter(f.psrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
        Pixman(f, PIXMAN_OP_SRC, f.psrc, nullptr);
        // psrc is shared with the other pixman benchmarks, so the identity transform is restored
        // after each run.
        pixman_image_set_transform(f.psrc, nullptr);
    });
}

// ---- a screen: background plus four full-screen layers with per-pixel alpha
void BM_FiveLayerScene(benchmark::State& state) {
    Frame& f = GetFrame(state.range(0));
    // Building layers and masks happens before the timed loop, so only the compositing is
    // measured.
    std::vector<std::unique_ptr<TDIBX>> layers, masks;
    for (int i = 0; i < 4; ++i) {
        layers.push_back(std::make_unique<TDIBX>(f.w, f.h, 32));
        masks.push_back(std::make_unique<TDIBX>(f.w, f.h, 8));
        layers.back()->DrawAll(f.src);
        // Each layer's shapes sit elsewhere.
        masks.back()->Draw(0, 0, false, false, false, TRect{0, 0, f.w, f.h}, f.mask_shapes);
        masks.back()->Draw(37 * i, 23 * i, false, false, false, TRect{0, 0, f.w, f.h}, f.mask_shapes);
    }
    TDIBX screen(f.w, f.h, 32);
    for (auto _ : state) {
        // Restoring the background each iteration makes every pass blend onto the same pixels.
        screen.DrawAll(f.dst);
        for (int i = 0; i < 4; ++i) screen.DrawMask(0, 0, *masks[size_t(i)], false, false, f.All(), *layers[size_t(i)]);
        benchmark::ClobberMemory();
    }
    // Only one frame's bytes are counted, though five layers are written.
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

void BM_FiveLayerSceneRandomAlpha(benchmark::State& state) {
    Frame& f = GetFrame(state.range(0));
    TDIBX screen(f.w, f.h, 32);
    for (auto _ : state) {
        screen.DrawAll(f.dst);
        // All four layers reuse one source and the random mask, so coverage varies per pixel
        // rather than in shapes.
        for (int i = 0; i < 4; ++i) screen.DrawMask(0, 0, f.mask_random, false, false, f.All(), f.src);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

// A full-frame fill of one colour at each pixel size, beside memset of the
// same bytes (the bound for writing a frame).
void BM_Memset(benchmark::State& s) {
    Run(s, [](Frame& f) { std::memset(f.dst.Lock(0, 0), 0x5A, size_t(f.Bytes())); });
}
void BM_FillRect(benchmark::State& s) {
    Frame& f = GetFrame(s.range(0));
    // The second argument is the surface's bits per pixel: 8, 16, 24 or 32.
    TDIBX dst(f.w, f.h, int(s.range(1)));
    uint32_t colour = 0x336699;
    for (auto _ : s) {
        // XOR with 0x010101 alternates the colour between 0x336699 and 0x326798, so successive
        // fills are not identical.
        dst.FillRect(f.All(), colour ^= 0x010101);
        benchmark::ClobberMemory();
    }
    // Bytes are pitch times height, so row padding counts, the same figure MemsetOfBits writes.
    s.SetBytesProcessed(s.iterations() * int64_t(dst.GetPitch()) * f.h);
}
void BM_MemsetOfBits(benchmark::State& s) {
    Frame& f = GetFrame(s.range(0));
    TDIBX dst(f.w, f.h, int(s.range(1)));
    for (auto _ : s) {
        std::memset(dst.Lock(0, 0), 0x5A, size_t(dst.GetPitch()) * size_t(f.h));
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(s.iterations() * int64_t(dst.GetPitch()) * f.h);
}

}  // namespace

// Each benchmark runs at 800 and at 1920. GetFrame turns these into 800 × 600 and 1920 × 1080.
#define FRAMES ->Arg(800)->Arg(1920)->Unit(benchmark::kMicrosecond)
// Registration places each operation beside its pixman peer, so their rates print next to each
// other.
BENCHMARK(BM_Memcpy) FRAMES;
BENCHMARK(BM_Draw) FRAMES;
BENCHMARK(BM_PixmanSrc) FRAMES;
BENCHMARK(BM_DrawKey) FRAMES;
BENCHMARK(BM_DrawAlpha) FRAMES;
BENCHMARK(BM_PixmanOverConstAlpha) FRAMES;
BENCHMARK(BM_DrawAdd) FRAMES;
BENCHMARK(BM_PixmanAddConst) FRAMES;
BENCHMARK(BM_DrawMaskRandom) FRAMES;
BENCHMARK(BM_PixmanOverMaskRandom) FRAMES;
BENCHMARK(BM_DrawMaskShapes) FRAMES;
BENCHMARK(BM_PixmanOverMaskShapes) FRAMES;
BENCHMARK(BM_DrawMaskAlpha) FRAMES;
BENCHMARK(BM_DrawMaskAdd) FRAMES;
BENCHMARK(BM_PixmanAddMask) FRAMES;
BENCHMARK(BM_Memset) FRAMES;
// The product gives 8 runs, each of two frame sizes at four pixel sizes.
BENCHMARK(BM_FillRect)->ArgsProduct({{800, 1920}, {8, 16, 24, 32}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetOfBits)
    ->ArgsProduct({{800, 1920}, {8, 16, 24, 32}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRectAlpha) FRAMES;
BENCHMARK(BM_PixmanOverSolid) FRAMES;
BENCHMARK(BM_AddRect) FRAMES;
BENCHMARK(BM_SubRect) FRAMES;
BENCHMARK(BM_PixmanAddSolid) FRAMES;
BENCHMARK(BM_DrawColorMask) FRAMES;
BENCHMARK(BM_PixmanOverSolidMask) FRAMES;
BENCHMARK(BM_StretchDraw) FRAMES;
BENCHMARK(BM_PixmanStretch) FRAMES;
BENCHMARK(BM_FiveLayerScene) FRAMES;
BENCHMARK(BM_FiveLayerSceneRandomAlpha) FRAMES;
// Supplies main, which parses benchmark flags and runs every registration above.
BENCHMARK_MAIN();
