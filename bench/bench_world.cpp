// The component world's own cost per frame beside the pixel work it asks
// for: a frame of a world of 2,000 components (500 visible in a tree) with
// two small changed areas, and a full redraw of five full-screen picture
// layers through the world beside the same five surface calls alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "graphics/dibx.hpp"

namespace {

using namespace mivo;

// A layer that draws a picture through its mask, as a picture component does.
struct Layer : TMivoControl {
    Layer(TMivoBaseList* w, TDIBX* pic, TDIBX* mask) : TMivoControl(w), picture(pic), alpha(mask) {}
    TDIBX* picture;
    TDIBX* alpha;
    int32_t GetCompoType() const override { return LT_IMAGES; }
    void DrawSelf(TCustomDIBX& s) override {
        s.DrawMask(GetScreenLeft(), GetScreenTop(), *alpha, false, false,
                   TRect{0, 0, picture->GetWidth(), picture->GetHeight()}, *picture);
    }
};

// A box that draws nothing: what is left is the world's own work.
struct Silent : TMivoBox {
    using TMivoBox::TMivoBox;
    void DrawSelf(TCustomDIBX&) override {}
};

struct Pictures {
    TDIBX picture{800, 600, 32};
    TDIBX mask{800, 600, 8};
    Pictures() {
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                picture.SetPixel(x, y, uint32_t(x * 0x010203 + y * 0x030201) & 0xFFFFFF);
                // Picture-like alpha: opaque inside, soft at the edges, clear around.
                int d = std::min(std::min(x, 799 - x), std::min(y, 599 - y));
                mask.SetPixel(x, y, d > 40 ? 255 : d < 8 ? 0 : uint32_t((d - 8) * 8));
            }
    }
};

// 500 visible boxes: 20 panels of 24 children, each child with one of its
// own; 1,500 hidden ones beside them.
template <class Kind>
std::unique_ptr<TMivoBaseList> Crowd(std::vector<TMivoBox*>& changing) {
    auto world = std::make_unique<TMivoBaseList>(nullptr, nullptr, 800, 600);
    int made = 0;
    for (int p = 0; p < 20; ++p) {
        auto* panel = world->Create<Kind>();
        panel->SetParent(world->CurrentBase());
        panel->SetBounds((p % 5) * 160, (p / 5) * 150, 150, 140);
        panel->SetColor(0x202020 * (p % 7));
        ++made;
        for (int c = 0; c < 24 && made < 500; ++c) {
            auto* child = world->Create<Kind>();
            child->SetParent(panel);
            child->SetBounds((c % 6) * 24, (c / 6) * 34, 22, 30);
            child->SetColor(0x102030 * (c % 5));
            ++made;
            if (made < 500) {
                auto* inner = world->Create<Kind>();
                inner->SetParent(child);
                inner->SetBounds(2, 2, 10, 10);
                ++made;
                if (changing.size() < 2 && p == 7 * (int(changing.size()) + 1))
                    changing.push_back(inner);
            }
        }
    }
    for (int i = 0; i < 1500; ++i) {
        auto* hidden = world->Create<Kind>();
        hidden->SetParent(world->CurrentBase());
        hidden->SetVisible(false);
    }
    world->Draw();
    world->ClearDirty();
    return world;
}

// One frame: input, update, two changed areas of 64 × 64, drawing.
template <class Kind>
void CrowdFrame(benchmark::State& state) {
    std::vector<TMivoBox*> changing;
    auto world = Crowd<Kind>(changing);
    TMivoBase& base = *world->CurrentBase();
    int32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        base.MouseX = 100 + tick % 50, base.MouseY = 100, base.Moved = true;
        world->ProcessInput();
        world->Update();
        for (TMivoBox* b : changing) {
            b->SetColor(tick & 0xFFFFFF);
            b->Parent->Invalidate();  // the child's area: a 64 × 64 square around it
            base.AddDirtyRect(MakeRect(b->GetScreenLeft() - 20, b->GetScreenTop() - 20, 64, 64));
        }
        world->Draw();
        world->ClearDirty();
    }
    state.counters["components"] = double(world->Registry().size());
}

void BM_CrowdFrame(benchmark::State& state) {
    CrowdFrame<TMivoBox>(state);
}
void BM_CrowdFrameWorldOnly(benchmark::State& state) {
    CrowdFrame<Silent>(state);
}

// The pixel work of that frame alone: the fills inside the two areas.
void BM_CrowdFramePixelsOnly(benchmark::State& state) {
    std::vector<TMivoBox*> changing;
    auto world = Crowd<TMivoBox>(changing);
    TCustomDIBX& s = world->Screen();
    std::vector<std::pair<TRect, uint32_t>> fills;
    for (TMivoBox* b : changing) {
        TRect area = MakeRect(b->GetScreenLeft() - 20, b->GetScreenTop() - 20, 64, 64);
        fills.push_back({area, 0});  // the base's background
        for (TMivoControl* c = b; c && !c->IsBase(); c = c->Parent)
            fills.push_back({Intersect(area, c->GetScreenRect()), uint32_t(c->Color)});
    }
    for (auto _ : state)
        for (const auto& [r, colour] : fills) s.FillRect(r, colour);
}

void BM_FiveLayersThroughTheWorld(benchmark::State& state) {
    Pictures p;
    TMivoBaseList world(nullptr, nullptr, 800, 600);
    for (int i = 0; i < 5; ++i) {
        auto* l = new Layer(&world, &p.picture, &p.mask);
        world.Adopt(std::unique_ptr<TMivoComponent>(l));
        l->SetParent(world.CurrentBase());
        l->SetBounds(0, 0, 800, 600);
    }
    for (auto _ : state) {
        world.CurrentBase()->InvalidateAll();
        world.Draw();
        world.ClearDirty();
    }
}

void BM_FiveLayersAlone(benchmark::State& state) {
    Pictures p;
    TDIBX screen(800, 600, 32);
    const TRect all{0, 0, 800, 600};
    for (auto _ : state) {
        screen.FillRect(all, 0);
        for (int i = 0; i < 5; ++i) screen.DrawMask(0, 0, p.mask, false, false, all, p.picture);
    }
}

}  // namespace

BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdFrameWorldOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdFramePixelsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveLayersThroughTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveLayersAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
