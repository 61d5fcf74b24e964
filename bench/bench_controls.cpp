// A settings screen on an 800 × 600 world (six sliders, one of them dragged
// back and forth by the pointer, and a gauge whose value drops and rises so
// that it animates every frame): a whole frame (input, update, drawing what
// changed); the same frame without the drawing, which is the frame's cost
// besides its pixel work; and the peer, that pixel work alone (the base's
// fill where the parts changed, the tiled bars, the thumbs and buttons, the
// gauge) made straight on a surface. Then a memo of 10,000 characters with
// the IPA fonts, typed into one character at a time, as a player types: a
// character with the frame that shows it, and without the drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "components/choices/gauge.hpp"
#include "components/choices/memo.hpp"
#include "components/choices/slider.hpp"
#include "components/world/base_list.hpp"
#include "core/text_encoding.hpp"
#include "data/vuskframes.hpp"
#include "ipa_world_host.hpp"

namespace {

using namespace mivo;

// A picture of one frame with an alpha plane: a flat colour a cell, soft
// at the edges.
std::string Picture(int32_t w, int32_t h, int cells, int32_t colour) {
    const int32_t cw = w / cells;
    return MadePicture(
        w, h, [=](int32_t x, int32_t y) { return colour + (x / cw) * 0x202020 + (x ^ y) % 8; },
        [=](int32_t x, int32_t y) {
            const bool edge = y == 0 || y == h - 1 || x % cw == 0 || x % cw == cw - 1;
            return edge ? 128 : 255;
        });
}

struct Host : IpaWorldHost {
    Host() {
        files["bar.vkx"] = Picture(32, 14, 2, 0x302010);
        files["thumb.vkx"] = Picture(60, 28, 3, 0x808080);
        files["buttons.vkx"] = Picture(144, 24, 6, 0x604020);
        files["gauge.vkx"] = Picture(24, 16, 2, 0x2020C0);
    }
};

struct Settings {
    Host host;
    TMivoBaseList world{&host, nullptr, 800, 600};
    std::vector<TMivoSlider*> sliders;
    TMivoGauge* gauge = nullptr;
    int32_t x = 0, dx = 7;

    Settings() {
        world.CurrentBase()->SetColor(0x402818);
        for (int i = 0; i < 6; ++i) {
            auto* s = world.Create<TMivoSlider>();
            s->SetName("slider" + std::to_string(i));
            s->SetParent(world.CurrentBase());
            s->SetSource("bar.vkx");
            s->SetThumbSource("thumb.vkx");
            s->SetButtonSource("buttons.vkx");
            s->SetBarSize(300);
            s->SetMax(100);
            s->SetValue(i * 15);
            s->SetLeft(200);
            s->SetTop(80 + i * 60);
            s->SetOnNotify("settings.zsb:changed");
            sliders.push_back(s);
        }
        gauge = world.Create<TMivoGauge>();
        gauge->SetName("gauge");
        gauge->SetParent(world.CurrentBase());
        gauge->SetSource("gauge.vkx");
        gauge->SetBarSize(300);
        gauge->SetMax(100);
        gauge->SetDelay(400);
        gauge->SetDuration(100);
        gauge->SetLeft(210);
        gauge->SetTop(460);
        // The first slider's thumb is held: the pointer drags it.
        TMivoBase& b = *world.CurrentBase();
        const TRect t = sliders[0]->ThumbRect();
        x = t.left + 10;
        b.MouseX = x, b.MouseY = t.top + 10, b.Moved = true;
        Frame(true);
        b.LeftPressPending = b.LeftHeld = true;
        Frame(true);
    }
    // One frame: the pointer a few pixels along the bar (turning at its
    // ends), the gauge given a new value whenever it has settled.
    void Frame(bool draw) {
        TMivoBase& b = *world.CurrentBase();
        const TRect bar = sliders[0]->BarRect();
        if (x + dx >= bar.right || x + dx < bar.left) dx = -dx;
        x += dx;
        b.MouseX = x, b.Moved = true;
        if (!gauge->GetPlaying()) gauge->SetValue(gauge->GetValue() > 50 ? 20 : 90);
        world.ProcessInput();
        world.Update();
        world.EventQueue.Clear();  // no interpreter runs the handlers here
        if (draw) world.Draw();
        world.ClearDirty();
    }
};

Settings& SharedSettings() {
    static Settings s;
    return s;
}

void BM_SettingsFrame(benchmark::State& state) {
    Settings& s = SharedSettings();
    for (auto _ : state) s.Frame(true);
}

void BM_SettingsFrameWithoutDrawing(benchmark::State& state) {
    Settings& s = SharedSettings();
    for (auto _ : state) s.Frame(false);
}

// The pixel work of such a frame alone, made with the same surface calls:
// the dragged slider's and the gauge's rectangles filled and drawn again.
void BM_SettingsPixelsAlone(benchmark::State& state) {
    Settings& s = SharedSettings();
    TDIBX screen(800, 600, 32);
    auto frame = [&](const std::string& f) {
        return &s.host.cache.Acquire(&s, f, true)->Frames[0];
    };
    TVuskItemFrame* bar = frame("bar.vkx");
    TVuskItemFrame* thumb = frame("thumb.vkx");
    TVuskItemFrame* buttons = frame("buttons.vkx");
    TVuskItemFrame* gauge = frame("gauge.vkx");
    TMivoSlider& sl = *s.sliders[0];
    const TRect sr = sl.GetScreenRect(), br = sl.BarRect(), tr = sl.ThumbRect();
    const TRect gr = s.gauge->GetScreenRect();
    const uint32_t ground = uint32_t(screen.ColorToPixel(0x402818));
    for (auto _ : state) {
        screen.FillRect(sr, ground);
        const int32_t split = br.left + sl.ThumbPos;
        screen.TileDrawMask(TRect{br.left, br.top, split, br.bottom}, 0, 0, 0, *bar->Mask, false,
                            false, MakeRect(16, 0, 16, 14), *bar->Picture, 0);
        screen.TileDrawMask(TRect{split, br.top, br.right, br.bottom}, 0, 0, (split - br.left) % 16,
                            *bar->Mask, false, false, MakeRect(0, 0, 16, 14), *bar->Picture, 0);
        screen.DrawMask(tr.left, tr.top, *thumb->Mask, false, false, MakeRect(40, 0, 20, 28),
                        *thumb->Picture);
        screen.DrawMask(sr.left, sr.top + 2, *buttons->Mask, false, false, MakeRect(0, 0, 24, 24),
                        *buttons->Picture);
        screen.DrawMask(sr.right - 24, sr.top + 2, *buttons->Mask, false, false,
                        MakeRect(72, 0, 24, 24), *buttons->Picture);
        screen.FillRect(gr, ground);
        const int32_t f = s.gauge->FilledLength(), p = s.gauge->PendingLength();
        screen.TileDrawMask(TRect{gr.left, gr.top, gr.left + f, gr.bottom}, 0, 0, 0, *gauge->Mask,
                            false, false, MakeRect(0, 0, 12, 16), *gauge->Picture, 0);
        screen.TileDrawMask(TRect{gr.left + f, gr.top, gr.left + f + p, gr.bottom}, 0, 0, f % 12,
                            *gauge->Mask, false, false, MakeRect(12, 0, 12, 16), *gauge->Picture,
                            0);
        benchmark::DoNotOptimize(screen.GetPixel(br.left, br.top));
    }
}

// ---- typing into a memo --------------------------------------------------------------------

struct Typing {
    Host host;
    TMivoBaseList world{&host, nullptr, 800, 600};
    TMivoMemo* memo = nullptr;
    std::string start;  // 10,000 characters
    size_t typed = 0;
    std::vector<std::string> chars;

    Typing() {
        world.CurrentBase()->SetColor(0x402818);
        memo = world.Create<TMivoMemo>();
        memo->SetName("memo");
        memo->SetParent(world.CurrentBase());
        memo->SetFontHeight(18);
        memo->SetBounds(100, 60, 600, 480);
        memo->SetVisible(true);
        // A letter in Japanese with spaces and English words: lines wrap
        // at the width, and at spaces where there are some.
        for (const char* c :
             {"星", "見", "の", "丘", "で", " ",  "s",  "t",  "a",  "r",  "s",  " ",
              "ミ", "オ", "と", "、", "夜", "を", "過", "ご", "し", "た", "。", " "})
            chars.push_back(Utf8ToSjis(c));
        std::string text;
        for (size_t i = 0; i < 10000; ++i) text += chars[i % chars.size()];
        start = text;
        memo->SetText(start);
        world.ProcessInput();  // the memo takes the keyboard
        world.Update();
        TTypedInput end;
        end.kind = TTypedInput::Key;
        end.key = 0x23;
        end.ctrl = true;  // the caret to the end
        world.QueueTyping(end);
        world.ProcessInput();
        world.Draw();
        world.ClearDirty();
    }
    void Type(bool draw) {
        TTypedInput in;
        in.kind = TTypedInput::Text;
        in.text = chars[typed++ % chars.size()];
        world.QueueTyping(in);
        world.ProcessInput();
        world.Update();
        if (draw) world.Draw();
        world.ClearDirty();
    }
};

Typing& SharedTyping() {
    static Typing t;
    return t;
}

void TypeCharacters(benchmark::State& state, bool draw) {
    Typing& t = SharedTyping();
    for (auto _ : state) {
        // Kept between 10,000 and 11,000 characters.
        if (t.memo->Buffer.Size() >= 11000) {
            state.PauseTiming();
            t.memo->SetText(t.start);
            t.memo->Buffer.MoveCaret(t.memo->Buffer.Size(), false);
            state.ResumeTiming();
        }
        t.Type(draw);
    }
    state.counters["chars"] = double(t.memo->Buffer.Size());
    state.counters["lines"] = double(t.memo->Lines().Count());
}

void BM_MemoTypeACharacter(benchmark::State& state) {
    TypeCharacters(state, true);
}

void BM_MemoTypeACharacterWithoutDrawing(benchmark::State& state) {
    TypeCharacters(state, false);
}

}  // namespace

BENCHMARK(BM_SettingsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsPixelsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoTypeACharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoTypeACharacterWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
