// One render step of every kind of wipe at 800 × 600 and 1920 × 1080, beside
// memcpy of the frame. Each step alternates between two progress values far
// apart, so that every kind draws a new frame each time (the mask kinds
// would otherwise redraw nothing). Bytes processed are the frame's bytes.
// A second baseline copies the frame's rows from A and B in turn: it touches
// the three frames a wipe does, which at 1920 × 1080 no longer all stay in
// the cache, where the plain copy keeps its two. A third reads both frames
// whole and writes one from them, as a fade must: no kind that reads every
// pixel of A and B can be faster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "data/vuskframes.hpp"
#include "graphics/wipes.hpp"
#include "vector_cap.hpp"

using namespace mivo;

namespace {

struct Screen {
    int32_t w, h;
    TDIBX a, b, target;
    Screen(int32_t width, int32_t height)
        : w(width), h(height), a(w, h, 32), b(w, h, 32), target(w, h, 32) {
        uint32_t x = 12345;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t c = 0; c < w; ++c) {
                x = x * 1664525u + 1013904223u;
                a.SetPixel(c, y, uint32_t(c * 255 / w | (y * 255 / h) << 8 | (x >> 24) << 16));
                b.SetPixel(c, y, uint32_t(((c / 40 + y / 40) & 1) * 0xC08040 + (x >> 28)));
            }
    }
    int64_t Bytes() const { return int64_t(w) * h * 4; }
};

Screen& GetScreen(int64_t w) {
    static std::unique_ptr<Screen> small, large;
    auto& s = w == 800 ? small : large;
    if (!s)
        s = w == 800 ? std::make_unique<Screen>(800, 600) : std::make_unique<Screen>(1920, 1080);
    return *s;
}

// A radial grey picture of w × h.
std::unique_ptr<TVuskFrameList> MaskPicture(int32_t w, int32_t h) {
    auto list = std::make_unique<TVuskFrameList>();
    TDIBSurface& pic = list->AddFrame().picture;
    pic.SetSize(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t g = uint32_t(
                std::min(255.0, std::hypot((x - w / 2) * 256 / w, (y - h / 2) * 256 / h) * 2));
            pic.SetPixel(x, y, g * 0x010101u);
        }
    return list;
}

void BM_Memcpy(benchmark::State& state) {
    Screen& s = GetScreen(state.range(0));
    for (auto _ : state) {
        std::memcpy(s.target.Lock(0, 0), s.a.Lock(0, 0), size_t(s.Bytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes());
}

void BM_MemcpyFromTwo(benchmark::State& state) {
    Screen& s = GetScreen(state.range(0));
    const size_t row = size_t(s.w) * 4;
    for (auto _ : state) {
        for (int32_t y = 0; y < s.h; ++y)
            std::memcpy(s.target.Lock(0, y), (y % 2 ? s.b : s.a).Lock(0, y), row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes());
}

// t = a | b, 64 bytes a step in the widest vectors the processor has.
using Line = uint8_t __attribute__((vector_size(64), aligned(64)));
[[gnu::target_clones("avx512f", "default")]] void OrLines(Line* t, const Line* a, const Line* b,
                                                          size_t n) {
    for (size_t i = 0; i < n; ++i) t[i] = a[i] | b[i];
}

void BM_OrOfTwo(benchmark::State& state) {
    Screen& s = GetScreen(state.range(0));
    for (auto _ : state) {
        OrLines(reinterpret_cast<Line*>(s.target.Lock(0, 0)),
                reinterpret_cast<const Line*>(s.a.Lock(0, 0)),
                reinterpret_cast<const Line*>(s.b.Lock(0, 0)), size_t(s.Bytes()) / sizeof(Line));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes());
}

// The mask kinds read a 256 × 256 picture, tiled; with `whole_mask` one of
// the screen's size, so that no row of it repeats.
void BM_Wipe(benchmark::State& state, int kind, bool whole_mask = false) {
    Screen& s = GetScreen(state.range(0));
    WipeContext ctx;
    ctx.random_seed = 1;
    ctx.load_picture = [&](const std::string&) {
        return whole_mask ? MaskPicture(s.w, s.h) : MaskPicture(256, 256);
    };
    s.target.DrawAll(s.a);
    std::unique_ptr<TCustomWipe> wipe = CreateWipe(kind, s.target, s.a, s.b, ctx);
    constexpr int32_t kDuration = 10000;
    wipe->SetDuration(kDuration);
    wipe->SetName("mask");
    wipe->Prepare();
    int32_t step = 0;
    for (auto _ : state) {
        wipe->SetProgress(step++ % 2 ? 3000 : 6000);
        benchmark::DoNotOptimize(wipe->Render());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes());
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)
        ->Arg(800)
        ->Arg(1920)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MemcpyFromTwo", BM_MemcpyFromTwo)
        ->Arg(800)
        ->Arg(1920)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_OrOfTwo", BM_OrOfTwo)
        ->Arg(800)
        ->Arg(1920)
        ->Unit(benchmark::kMicrosecond);
    for (const WipeKindInfo& k : WipeKinds())
        benchmark::RegisterBenchmark(
            (std::string("BM_Wipe/") + std::to_string(k.id) + "_" + k.name).c_str(),
            [id = k.id](benchmark::State& st) { BM_Wipe(st, id); })
            ->Arg(800)
            ->Arg(1920)
            ->Unit(benchmark::kMicrosecond);
    for (const int id : {19, 20, 21})
        benchmark::RegisterBenchmark((std::string("BM_WipeScreenMask/") + std::to_string(id) + "_" +
                                      FindWipeKind(std::to_string(id))->name)
                                         .c_str(),
                                     [id](benchmark::State& st) { BM_Wipe(st, id, true); })
            ->Arg(800)
            ->Arg(1920)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
