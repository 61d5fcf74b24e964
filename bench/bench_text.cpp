// The text engine on an 800 × 600 screen: a page of 400 Japanese characters
// (24-pixel IPA Gothic, a shadow) laid out and rendered with the glyph cache
// cold and warm, and warm with a border and plain; one step of the reveal of a full box, alone and
// with the repaint of what it changed; painting the whole page. The peer: copying the box's pixels
// once with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text_encoding.hpp"
#include "ipa_world_host.hpp"
#include "text/fontpixels.hpp"
#include "text/tpword.hpp"
#include "vector_cap.hpp"

namespace {

using namespace mivo;

struct Host : TWordHost {
    IpaFonts ipa;
    TFontPixelManager* Fonts() override { return ipa.fonts.get(); }
};

Host& Shared() {
    static Host h;
    return h;
}

// 400 characters of running Japanese text in rows of a 760-pixel box.
std::string Page() {
    const std::string line = Utf8ToSjis(
        "夜空を見上げると、数えきれないほどの星が静かに瞬いていた。丘の上の風は冷たく、"
        "草の匂いがかすかに漂っている。遠くの町の灯りが、湖の水面にゆらゆらと映っていた。");
    std::string text;
    while (text.size() < 800) text += line;
    // Exactly 400 double-byte characters.
    return text.substr(0, 800);
}

struct Box {
    TTpWord word{&Shared()};
    std::vector<std::unique_ptr<TWdPage>> pages;
    TDIBX screen{800, 600, 32};
    Box() {
        word.BoxWidth = 760;
        word.BoxHeight = 560;
        word.FontSize = 24;
        word.ShadowWidth = 1;
        word.DrawX = 20;
        word.DrawY = 20;
        word.FadeTime = 0;
        word.TextColor = 0xFFFFFF;
    }
    // Lays the page out and renders it.
    void Lay(const std::string& text) {
        pages.clear();
        word.SetText(text);
        word.Prepare(0, -1, false);
        word.Layout(0, -1, pages);
        pages[0]->Start(true);
        word.RenderPage(*pages[0], 32);
    }
};

void BM_PageLayoutRenderCold(benchmark::State& state) {
    Box box;
    const std::string text = Page();
    for (auto _ : state) {
        state.PauseTiming();
        Shared().ipa.fonts->ClearGlyphCache();
        state.ResumeTiming();
        box.Lay(text);
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_PageLayoutRenderCold)->Unit(benchmark::kMillisecond);

void BM_PageLayoutRenderCached(benchmark::State& state) {
    Box box;
    const std::string text = Page();
    box.Lay(text);
    for (auto _ : state) box.Lay(text);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_PageLayoutRenderCached)->Unit(benchmark::kMicrosecond);

// The same page with a 1-pixel border around every glyph instead of the
// shadow: each inked pixel is laid over its eight neighbours as well.
void BM_PageLayoutRenderCachedBorder(benchmark::State& state) {
    Box box;
    box.word.ShadowWidth = 0;
    box.word.BorderWidth = 1;
    const std::string text = Page();
    box.Lay(text);
    for (auto _ : state) box.Lay(text);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_PageLayoutRenderCachedBorder)->Unit(benchmark::kMicrosecond);

// Plain glyphs, neither shadow nor border: what the other two are measured
// against.
void BM_PageLayoutRenderCachedPlain(benchmark::State& state) {
    Box box;
    box.word.ShadowWidth = 0;
    const std::string text = Page();
    box.Lay(text);
    for (auto _ : state) box.Lay(text);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_PageLayoutRenderCachedPlain)->Unit(benchmark::kMicrosecond);

// One 16 ms step of a full box at a character every 16 ms (the page starts
// again when it is through).
void RevealSteps(benchmark::State& state, bool repaint) {
    Box box;
    box.word.TextSpeed = 82;  // 50 ms × 82 / 256 = 16 ms a character
    box.Lay(Page());
    TWdPage& page = *box.pages[0];
    for (auto _ : state) {
        if (!page.Revealing()) {
            state.PauseTiming();
            page.Start(true);
            page.Step(16);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(page.Step(16));
        const std::vector<TRect> changed = box.word.TakeChanged();
        if (!repaint) continue;
        for (const TRect& r : changed)
            page.Paint(box.screen, MakeRect(r.left + 20, r.top + 20, r.Width(), r.Height()));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RevealStep(benchmark::State& state) {
    RevealSteps(state, false);
}
BENCHMARK(BM_RevealStep)->Unit(benchmark::kMicrosecond);

void BM_RevealStepWithRepaint(benchmark::State& state) {
    RevealSteps(state, true);
}
BENCHMARK(BM_RevealStepWithRepaint)->Unit(benchmark::kMicrosecond);

// The whole shown page painted onto the screen.
void BM_PaintPage(benchmark::State& state) {
    Box box;
    box.word.TextSpeed = 0;
    box.Lay(Page());
    box.pages[0]->Step(16);
    box.pages[0]->Step(16);
    for (auto _ : state) box.pages[0]->Paint(box.screen, TRect{0, 0, 800, 600});
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);

// The peer: the box's 760 × 560 pixels copied once.
void BM_MemcpyBox(benchmark::State& state) {
    TDIBX from(760, 560, 32), to(800, 600, 32);
    for (auto _ : state)
        for (int32_t y = 0; y < 560; ++y)
            std::memcpy(to.Lock(20, 20 + y), from.Lock(0, y), 760 * 4);
    state.SetBytesProcessed(state.iterations() * 760 * 560 * 4);
}
BENCHMARK(BM_MemcpyBox)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
