// Pictures on screen: a scene of ten layered images shown the first time
// (decoded) beside zlib inflating the same planes alone, shown again (from
// the cache's reserve), and a frame with one animated full-screen picture
// and twenty buttons through the world beside the same surface calls alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <map>
#include <memory>

#include "components/world/base_list.hpp"
#include "components/pictures/button.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "data/vuskframes.hpp"
#include "graphics/dibx.hpp"
#include "platform/memory.hpp"

namespace {

using namespace mivo;

// A picture-like 24-bit frame with an alpha plane (soft edges, solid inside).
TVuskFrame& PaintFrame(TVuskFrameList& list, int32_t w, int32_t h, int salt) {
    // Alpha follows the distance d to the nearest edge: pixels deeper than 24 are opaque, and
    // nearer ones get d × 10, so a corner pixel is 0 and one 12 pixels in is 120. The salt shifts
    // the colours so that the pictures differ.
    TVuskFrame& f = list.AddFrame();
    f.display_time = 16;
    f.picture.SetSize(w, h, 24);
    f.alpha.emplace(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t r = uint32_t((x * 3 + salt * 40) & 255), g = uint32_t((y * 2 + salt * 17) & 255);
            f.picture.SetPixel(x, y, r << 16 | g << 8 | uint32_t((x + y) & 255));
            const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            f.alpha->SetPixel(x, y, d > 24 ? 255 : uint32_t(d * 10));
        }
    return f;
}

// Each of the ten 800 × 600 pictures is stored as file bytes, and its colour and alpha planes are
// also deflated one by one, giving 20 planes for the inflate-only peer.
struct Files {
    std::map<std::string, std::string> bytes;
    std::vector<std::string> planes;  // the same pixels and alpha, deflated
    Files() {
        for (int i = 0; i < 10; ++i) {
            TVuskFrameList list;
            TVuskFrame& f = PaintFrame(list, 800, 600, i);
            bytes["pic" + std::to_string(i) + ".vkx"] = list.SaveToBytes();
            for (const TDIBSurface* s : {&f.picture, &*f.alpha}) {
                std::string raw(reinterpret_cast<const char*>(s->Bits()), s->ByteSize());
                // compressBound gives the worst-case size; compress2 writes the real length back
                // into n, which the resize then keeps.
                uLongf n = compressBound(uLong(raw.size()));
                std::string out(n, '\0');
                compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                          uLong(raw.size()), Z_DEFAULT_COMPRESSION);
                out.resize(n);
                planes.push_back(out);
            }
        }
        TVuskFrameList anim;
        PaintFrame(anim, 800, 600, 3);
        PaintFrame(anim, 800, 600, 5);
        bytes["anim.vkx"] = anim.SaveToBytes();
        TVuskFrameList button;
        PaintFrame(button, 120, 40, 7);
        bytes["button.vkx"] = button.SaveToBytes();
    }
};

// A function-local static, built on first use and shared by every benchmark in this file.
const Files& TheFiles() {
    static const Files f;
    return f;
}

struct Host : TWorldHost {
    // The cache loads by name from the prepared bytes; a name that is not there yields nullopt.
    TVuskCollection cache{[](const std::string& n) -> std::optional<std::string> {
                              auto it = TheFiles().bytes.find(n);
                              if (it == TheFiles().bytes.end()) return std::nullopt;
                              return it->second;
                          },
                          0};
    TVuskCollection* Images() override { return &cache; }
};

// The pictures of a scene made ready to draw (drawing them costs the same
// either way and is measured by the frame benchmarks).
void ShowScene(TMivoBaseList& world) {
    for (int i = 0; i < 10; ++i) {
        auto* img = world.Create<TMivoImages>();
        img->SetParent(world.CurrentBase());
        img->SetSource("pic" + std::to_string(i) + ".vkx");
    }
}

void BM_SceneFirstTime(benchmark::State& state) {
    // 64 << 20 is 64 MiB of freed picture memory kept for reuse.
    platform::KeepFreedPictureMemory(size_t(64) << 20);  // as the player does
    for (auto _ : state) {
        // A new Host each iteration starts with an empty cache, and a zero reserve keeps nothing
        // back, so every picture of the scene has to be decoded.
        Host host;
        host.cache.SetReserveBytes(0);
        TMivoBaseList world(&host, nullptr, 800, 600);
        ShowScene(world);
        benchmark::DoNotOptimize(host.cache.Decodes());
    }
}

void BM_SceneInflateAlone(benchmark::State& state) {
    const Files& f = TheFiles();
    std::string out(800 * 600 * 3, '\0');
    for (auto _ : state)
        for (const std::string& p : f.planes) {
            // n is reset before every call because uncompress overwrites it with the length it
            // produced.
            uLongf n = uLongf(out.size());
            uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(p.data()), uLong(p.size()));
            benchmark::DoNotOptimize(out.data());
        }
}

// The first world lives only inside this block, so the pictures it loaded stay with the host's
// cache and each timed world shows the scene again from there; the decode counter covers the whole
// run, so decodes during timing would raise it.
void BM_SceneAgain(benchmark::State& state) {
    Host host;
    {
        TMivoBaseList first(&host, nullptr, 800, 600);
        ShowScene(first);
    }
    for (auto _ : state) {
        TMivoBaseList world(&host, nullptr, 800, 600);
        ShowScene(world);
    }
    state.counters["decodes"] = double(host.cache.Decodes());
}

void BM_AnimatedFrameThroughTheWorld(benchmark::State& state) {
    Host host;
    TMivoBaseList world(&host, nullptr, 800, 600);
    auto* anim = world.Create<TMivoImages>();
    anim->SetParent(world.CurrentBase());
    anim->SetSource("anim.vkx");
    anim->SetRepeat(true);
    for (int i = 0; i < 20; ++i) {
        auto* b = world.Create<TMivoButton>();
        b->SetParent(world.CurrentBase());
        b->SetSource("button.vkx");
        b->SetBounds(20 + (i % 5) * 150, 40 + (i / 5) * 120, 120, 40);
    }
    world.Draw();
    world.ClearDirty();
    for (auto _ : state) {
        // The same per-frame order as the player uses: input, then update, then drawing, then
        // clearing the dirty marks.
        world.ProcessInput();
        world.Update();  // the animation shows its next frame: all is redrawn
        world.Draw();
        world.ClearDirty();
    }
}

void BM_AnimatedFrameAlone(benchmark::State& state) {
    Host host;
    TVuskItem* anim = host.cache.Acquire(&host, "anim.vkx", false);
    TVuskItem* button = host.cache.Acquire(&host, "button.vkx", false);
    TDIBX screen(800, 600, 32);
    const TRect all{0, 0, 800, 600}, small{0, 0, 120, 40};
    int frame = 0;
    for (auto _ : state) {
        // frame alternates 0, 1, 0, … between the two frames of anim.vkx, matching the animation
        // shown through the world.
        frame ^= 1;
        // The whole screen is filled each time because the world version redraws everything on
        // every frame.
        screen.FillRect(all, 0);
        const TVuskItemFrame& f = anim->Frames[size_t(frame)];
        screen.DrawMask(0, 0, *f.Mask, false, false, all, *f.Picture);
        const TVuskItemFrame& bf = button->Frames[0];
        // Button positions match the world benchmark; for example, i = 7 draws at x = 20 + 2 × 150
        // = 320, y = 40 + 1 × 120 = 160.
        for (int i = 0; i < 20; ++i)
            screen.DrawMask(20 + (i % 5) * 150, 40 + (i / 5) * 120, *bf.Mask, false, false, small, *bf.Picture);
    }
}

}  // namespace

BENCHMARK(BM_SceneFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneInflateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedFrameThroughTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedFrameAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
