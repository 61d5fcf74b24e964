// A preview menu of 40 buttons whose hover pictures are films, the pointer
// moving across it for 600 frames at 800 × 600: the frame's own cost (input,
// hover changes, films, the world's walk) beside the whole frame with its
// drawing. Goal: the frame's cost besides the pixel work at most 0.2 ms.
// Beside it, what a save screen does once per save: the 800 × 600 screen
// kept as a layered image, whole and as a 160 × 120 thumbnail, beside a
// plain copy of its pixels (memcpy). Goal: at most 20 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>

#include "components/choices/prev_menu.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_capture.hpp"
#include "components/world/base_list.hpp"
#include "data/prev_menu_file.hpp"
#include "data/vuskframes.hpp"
#include "files_world_host.hpp"
#include "graphics/film_file.hpp"

namespace {

using namespace mivo;

std::string Picture(int32_t w, int32_t h, uint32_t colour) {
    TVuskFrameList list;
    TVuskFrame& f = list.AddFrame();
    f.picture.SetSize(w, h, 32);
    auto l = std::make_unique<TVuskLayer>();
    l->picture.SetSize(w, h, 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            l->picture.SetPixel(x, y, (colour + uint32_t(x * 3 + y)) & 0xFFFFFF);
    f.layers.push_back(std::move(l));
    return list.SaveToBytes();
}

using Host = FilesWorldHost;

void BM_PrevMenuPointerAcross(benchmark::State& state) {
    Host host;
    host.files["n.vkx"] = Picture(150, 50, 0x404040);
    host.files["h.vkx"] = Picture(150, 50, 0x806040);
    host.files["fx.vkx"] = Picture(40, 40, 0x2080F0);
    // The hover picture bobs and glows through a film of its own.
    host.files["h.zmt"] = WriteFilm(FilmFromText(R"(film MivoMotion 109
size 800 600
relative 1
track image
  length 30
  position.end 0 -4
  alpha 255 200
  source "h.vkx"
track image
  previous 0
  length 30
  position.end 0 0
  alpha 200 255
  source "h.vkx"
)",
                                                 "h.txt"));
    TContSelList file;
    file.Width = 800, file.Height = 600;
    for (int i = 0; i < 40; ++i) {
        TContSelButton b;
        b.X = 10 + (i % 5) * 158, b.Y = 10 + (i / 5) * 72;
        b.Name = "b" + std::to_string(i);
        b.Normal = "n.vkx", b.Hover = "h.zmt", b.HoverEffect = "fx.vkx";
        b.EffectX = b.X + 100, b.EffectY = b.Y + 5;
        file.Buttons.push_back(b);
    }
    host.files["menu.zpm"] = WritePrevMenu(file);
    TMivoBaseList world(&host, nullptr, 800, 600);
    auto* menu = world.Create<TMivoPrevMenu>();
    menu->SetParent(world.CurrentBase());
    menu->SetSource("menu.zpm");
    world.Draw();
    world.ClearDirty();
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, all{};
    int64_t frames = 0;
    TMivoBase& base = *world.CurrentBase();
    for (auto _ : state) {
        // Across the rows and down, 600 frames a round.
        const int32_t f = int32_t(frames % 600);
        base.MouseX = 20 + (f * 13) % 780, base.MouseY = 20 + f % 560;
        base.Moved = true;
        const auto t0 = Clock::now();
        world.ProcessInput();
        world.Update();
        const auto t1 = Clock::now();
        world.Draw();
        world.ClearDirty();
        const auto t2 = Clock::now();
        own += t1 - t0;
        all += t2 - t0;
        ++frames;
    }
    state.counters["own_us"] =
        std::chrono::duration<double, std::micro>(own).count() / double(frames);
    state.counters["frame_us"] =
        std::chrono::duration<double, std::micro>(all).count() / double(frames);
}

// The screen as the thumbnail of a save: drawn, taken at 24 bits, scaled
// and written uncompressed into a memory file's bytes.
void BM_SaveScreen(benchmark::State& state) {
    Host host;
    host.files["bg.vkx"] = Picture(800, 600, 0x203040);
    TMivoBaseList world(&host, nullptr, 800, 600);
    auto* menu = world.Create<TMivoPrevMenu>();
    menu->SetParent(world.CurrentBase());
    world.Draw();
    world.ClearDirty();
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    size_t bytes = 0;
    for (auto _ : state) {
        TVuskFrameList list;
        list.AddFrame().picture = CaptureBase(*world.CurrentBase(), w, h);
        VuskSaveOptions raw;
        raw.compression = kVuskRaw;
        bytes = list.SaveToBytes(raw).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// Its peer: one copy of the screen's 32-bit pixels.
void BM_ScreenMemcpy(benchmark::State& state) {
    std::vector<uint8_t> from(800 * 600 * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}

}  // namespace

BENCHMARK(BM_SaveScreen)->Unit(benchmark::kMillisecond)->Args({800, 600})->Args({160, 120});
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrevMenuPointerAcross)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_MAIN();
