// The effects at 800 × 600, each beside memcpy of the frame: one step and
// the drawing of a 320 × 240 fire zoomed to the whole screen, a full-screen
// wave over a picture (its phase moved and the screen drawn through it), and
// an emitter holding 2,000 live particles updated and drawn. The fire and
// the wave are timed as they draw themselves (the screen's background fill,
// the same for every component, is left out). Goals: the wave
// at most 1.5 × memcpy, the fire (step and drawing) at most 2 ×, the
// particles within 2 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "components/effects/fire.hpp"
#include "components/effects/particle.hpp"
#include "components/effects/wave.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "data/vuskframes.hpp"
#include "files_world_host.hpp"

namespace {

using namespace mivo;

constexpr int32_t kW = 800, kH = 600;

std::string Picture(int32_t w, int32_t h, bool alpha) {
    TVuskFrameList list;
    TVuskFrame& f = list.AddFrame();
    f.picture.SetSize(w, h, 32);
    auto l = std::make_unique<TVuskLayer>();
    l->picture.SetSize(w, h, 32);
    if (alpha) {
        l->alpha_flag = true;
        l->alpha.emplace(w, h, 8);
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            l->picture.SetPixel(x, y,
                                (uint32_t(x) * 0x010203u + uint32_t(y) * 0x030201u) & 0xFFFFFF);
            if (alpha) l->alpha->SetPixel(x, y, (x + y) % 3 ? 255 : 128);
        }
    f.layers.push_back(std::move(l));
    return list.SaveToBytes();
}

using Host = FilesWorldHost;

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}

// mode 0: step and draw; 1: the step alone; 2: the drawing alone.
void Fire(benchmark::State& state, int mode) {
    Host host;
    TMivoBaseList world(&host, nullptr, kW, kH);
    auto* fire = world.Create<TMivoFire>();
    fire->SetParent(world.CurrentBase());
    fire->SetPower(90);
    fire->SetOrigWidth(320);
    fire->SetOrigHeight(240);
    fire->SetZoomX(640);
    fire->SetZoomY(640);
    fire->Initialise();
    for (int i = 0; i < 100; ++i) fire->Step();
    TCustomDIBX& screen = world.Screen();
    for (auto _ : state) {
        if (mode != 2) fire->Step();
        screen.ClipRect = TRect{0, 0, kW, kH};
        if (mode != 1) fire->Draw(screen);
    }
}
void BM_FireStepAndDraw(benchmark::State& state) {
    Fire(state, 0);
}
void BM_FireStep(benchmark::State& state) {
    Fire(state, 1);
}
void BM_FireDraw(benchmark::State& state) {
    Fire(state, 2);
}

void BM_WaveFullScreen(benchmark::State& state) {
    Host host;
    host.files["bg.vkx"] = Picture(kW, kH, false);
    TMivoBaseList world(&host, nullptr, kW, kH);
    auto* wave = world.Create<TMivoWave>();
    wave->SetParent(world.CurrentBase());
    wave->SetBounds(0, 0, kW, kH);
    wave->SetDelay(200);
    auto* bg = world.Create<TMivoImages>();
    bg->SetParent(wave);
    bg->SetSource("bg.vkx");
    world.Update();
    TCustomDIBX& screen = world.Screen();
    for (auto _ : state) {
        wave->Update();  // the phase moves: every row shifts
        screen.ClipRect = TRect{0, 0, kW, kH};
        wave->Draw(screen);
    }
}

void BM_Particles2000(benchmark::State& state) {
    Host host;
    host.files["petal.vkx"] = Picture(12, 8, true);
    TMivoBaseList world(&host, nullptr, kW, kH);
    auto* p = world.Create<TMivoParticle>();
    p->SetParent(world.CurrentBase());
    p->SetBounds(0, 0, kW, kH);
    p->SetSource("petal.vkx");
    p->SetPartMotion(1);
    // Slow, long-lived petals, let go at random along the top.
    p->Params = {0.05L, 20.0L, 40.0L};
    TParticleEmission e;
    e.IntervalBase = 1, e.IntervalRange = 2, e.XRange = kW, e.YRange = kH - 20;
    p->SetEmission(e);
    while (p->Particles.size() < 2000) world.Update();
    e.IntervalBase = 1000000;  // no more: the count stays
    p->SetEmission(e);
    p->EmitCountdown = 1000000;
    world.Draw();
    world.ClearDirty();
    for (auto _ : state) {
        world.Update();
        world.Draw();
        world.ClearDirty();
    }
    state.counters["particles"] = double(p->Particles.size());
}

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireStepAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
