// A menu of 1,000 items on an 800 × 600 screen (IPA fonts, a frame of nine
// pictures, a scroll bar, 16 rows shown) scrolled by the wheel, one notch a
// frame, back and forth: a whole frame (input, update, drawing what
// changed); the same frame without the drawing; the drawing of an unchanged
// frame; and the peer, the pixel work of such a frame alone (the base's
// fill, the box, the frame pictures, the scroll bar parts, the 16 labels)
// made straight on a surface.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "components/choices/menu.hpp"
#include "components/pictures/box.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "core/text_encoding.hpp"
#include "data/vuskframes.hpp"
#include "ipa_world_host.hpp"
#include "text/fontpixels.hpp"

namespace {

using namespace mivo;

// A picture of one frame: a flat colour with a soft edge in its alpha.
std::string Picture(int32_t w, int32_t h, int32_t colour) {
    return MadePicture(
        w, h, [=](int32_t x, int32_t y) { return colour + (x ^ y) % 16; },
        [](int32_t x, int32_t y) { return 160 + (x * 7 + y * 3) % 96; });
}

struct Host : IpaWorldHost {
    Host() {
        const char* names[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
        for (int i = 0; i < 9; ++i)
            files[std::string(names[i]) + ".vkx"] =
                Picture(i == 4 ? 24 : 16, i == 4 ? 24 : 16, 0x302010 * (i % 3 + 1));
        files["scroll.vkx"] = Picture(7 * 14, 14, 0x80A0C0);
    }
};

struct Scene {
    Host host;
    TMivoBaseList world{&host, nullptr, 800, 600};
    TMivoMenu* menu = nullptr;
    bool down = true;

    Scene() {
        world.CurrentBase()->SetColor(0x402818);
        menu = world.Create<TMivoMenu>();
        menu->SetName("menu");
        menu->SetParent(world.CurrentBase());
        menu->SetFontHeight(18);
        menu->SetAntiAlias(true);
        menu->SetFontColor(0xE0E0E0);
        menu->SetFontHoverColor(0x60E8FF);
        menu->SetHoverColor(0x80603C);
        menu->SetAlpha(230);
        menu->SetRowCount(16);
        menu->SetLineSpace(6);
        menu->SetMarginX(6);
        menu->SetMarginY(4);
        const char* names[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
        for (int i = 0; i < 9; ++i) menu->SetBorderSource(i, std::string(names[i]) + ".vkx");
        menu->SetScrollSource("scroll.vkx");
        std::string items;
        for (int i = 0; i < 1000; ++i) items += "項目その" + std::to_string(i) + "\r\n";
        menu->SetText(Utf8ToSjis(items));
        menu->SetLeft(250);
        menu->SetTop(60);
        menu->SetPlayState(LP_PLAY);
        // The pointer rests on the menu: the cursor follows the wheel.
        TMivoBase& b = *world.CurrentBase();
        b.MouseX = 300, b.MouseY = 200, b.Moved = true;
        world.ProcessInput();
        world.Update();
        world.Draw();
        world.ClearDirty();
        // Every label is rendered once before the timing: a sweep down and up.
        for (int i = 0; i < 2 * 1000; ++i) Notch(true);
    }
    // One frame with a wheel notch; at either end the wheel turns back.
    void Notch(bool draw) {
        if (menu->TopIndex >= menu->MaxTopIndex()) down = false;
        if (menu->TopIndex <= 0) down = true;
        TMivoBase& b = *world.CurrentBase();
        (down ? b.WheelDownPending : b.WheelUpPending) = true;
        world.ProcessInput();
        world.Update();
        if (draw) world.Draw();
        world.ClearDirty();
    }
};

Scene& Shared() {
    static Scene s;
    return s;
}

void BM_MenuWheelFrame(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) s.Notch(true);
    state.counters["items"] = double(s.menu->GetCount());
}

void BM_MenuWheelFrameWithoutDrawing(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) s.Notch(false);
}

void BM_MenuRedrawThroughTheWorld(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.menu->Invalidate();
        s.world.Draw();
        s.world.ClearDirty();
    }
}

// The pixel work of a frame alone, made with the same surface calls.
void BM_MenuPixelsAlone(benchmark::State& state) {
    Scene& s = Shared();
    TMivoMenu& m = *s.menu;
    TDIBX screen(800, 600, 32);
    const TRect r = m.GetScreenRect();
    const TRect inner = r;
    struct Slice {
        TRect at;
        TCustomDIBX* pic;
        TCustomDIBX* mask;
    };
    std::vector<Slice> slices;
    auto item_of = [&](const std::string& f) { return s.host.cache.Acquire(&s, f, false); };
    const char* names[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
    const int32_t w = 16, h = 16;
    const TRect places[9] = {
        MakeRect(r.left, r.top, w, h),
        MakeRect(r.left + w, r.top, r.Width() - 2 * w, h),
        MakeRect(r.right - w, r.top, w, h),
        MakeRect(r.left, r.top + h, w, r.Height() - 2 * h),
        MakeRect(r.left + w, r.top + h, r.Width() - 2 * w - m.ScrollW(), r.Height() - 2 * h),
        MakeRect(r.right - w, r.top + h, w, r.Height() - 2 * h),
        MakeRect(r.left, r.bottom - h, w, h),
        MakeRect(r.left + w, r.bottom - h, r.Width() - 2 * w, h),
        MakeRect(r.right - w, r.bottom - h, w, h),
    };
    for (int i = 0; i < 9; ++i) {
        TVuskItem* it = item_of(std::string(names[i]) + ".vkx");
        slices.push_back({places[i], it->Frames[0].Picture.get(), it->Frames[0].Mask.get()});
    }
    TVuskItem* bar = item_of("scroll.vkx");
    TCustomDIBX& bar_pic = *bar->Frames[0].Picture;
    TCustomDIBX& bar_mask = *bar->Frames[0].Mask;
    const int32_t pitch = m.ItemHeight() + m.LineSpace;
    for (auto _ : state) {
        screen.FillRect(inner, uint32_t(screen.ColorToPixel(0x402818)));
        for (const Slice& sl : slices)
            screen.PatternDrawMask(sl.at, 256, 230, *sl.mask, false, false, 0, 0, *sl.pic, 256);
        const int32_t bx = r.right - w - 14;
        for (int32_t y = r.top + h; y < r.bottom - h; y += 14)
            screen.DrawMaskAlpha(bx, y, 230, bar_mask, false, false, MakeRect(56, 0, 14, 14),
                                 bar_pic);
        screen.FillRectAlpha(MakeRect(r.left + w + 1, r.top + 60, r.Width() - 2 * w - 16, pitch),
                             uint32_t(screen.ColorToPixel(0x80603C)), 230);
        for (int k = 0; k < 16; ++k) {
            const int i = m.TopIndex + k;
            m.Labels.Paint(i, screen, r.left + w + 6, r.top + h + 4 + k * pitch);
        }
    }
}

}  // namespace

BENCHMARK(BM_MenuWheelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuWheelFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuRedrawThroughTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuPixelsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
