// A keyframe film's own cost per frame beside the drawing it asks for: a
// cinema at 800 × 600 plays a film of 60 tracks (30 pictures of 2 to 4
// cells, 10 captions, 19 rectangles and a transition) for 600 frames. Each
// frame is timed in two parts: seeking and applying the frame (the cinema's
// update), and the world drawing what changed. The goal is seeking and
// applying at most 5 % of the drawing; the counters also say how many
// pictures were decoded after the film was loaded (the goal is none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "components/films/cinema.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "data/vuskframes.hpp"
#include "files_world_host.hpp"
#include "graphics/film_file.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

namespace {

using namespace mivo;

// A picture of `cells` frames, w × h, with soft-edged alpha.
std::string Picture(int cells, int32_t w, int32_t h, uint32_t seed) {
    TVuskFrameList list;
    for (int c = 0; c < cells; ++c) {
        TVuskFrame& f = list.AddFrame();
        f.display_time = 100;
        f.picture.SetSize(w, h, 32);
        auto l = std::make_unique<TVuskLayer>();
        l->picture.SetSize(w, h, 32);
        l->alpha_flag = true;
        l->alpha.emplace(w, h, 8);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                l->picture.SetPixel(x, y,
                                    (uint32_t(x) * 0x010203u + uint32_t(y) * 0x030102u +
                                     seed * 0x1F3D5Bu + c * 40u) &
                                        0xFFFFFF);
                const int32_t d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                l->alpha->SetPixel(x, y, d > 12 ? 255 : uint32_t(d * 20));
            }
        f.layers.push_back(std::move(l));
    }
    return list.SaveToBytes();
}

struct FilmHost : FilesWorldHost {
    DummyFontService font_service{{{std::string(kPGothicFace), kShiftJisCharset, false, true}}};
    TPixelFontManager pixel_fonts;
    TFontPixelManager fonts{font_service, pixel_fonts};
    TFontPixelManager* FontManager() override { return &fonts; }
};

// 60 tracks over 600 frames: pictures that cross the screen, turn and
// zoom, captions that slide, rectangles that change colour, and a
// transition to a second scene half way.
std::string SixtyTracks() {
    std::string s = "film MivoCinema 109\nsize 800 600\nbackcolor $201008\n";
    auto n = [](int v) { return std::to_string(v); };
    for (int i = 0; i < 30; ++i) {
        s += "track image\n  start " + n(i * 5) + "\n  length " + n(600 - i * 5) + "\n";
        s += "  position.start " + n(i * 25) + " " + n(i * 17 % 500) + "\n";
        s += "  position.end " + n(700 - i * 20) + " " + n((i * 29 + 200) % 500) +
             "\n  position.motion dec inc\n";
        if (i % 3 == 0) s += "  angle 0 " + n(90 + i * 10) + "\n  zoomx 1 1.5\n  zoomy 1 0.75\n";
        if (i % 4 == 1) s += "  alpha 255 96\n";
        if (i >= 15) s += "  otherbase 1\n";
        s += "  source \"p" + n(i % 6) + ".vkx\"\n";
    }
    for (int i = 0; i < 10; ++i) {
        s += "track label\n  length 600\n  position.start " + n(20 + i * 10) + " " +
             n(40 + i * 50) + "\n";
        s += "  position.end " + n(400 - i * 10) + " " + n(40 + i * 50) + "\n";
        s += "  text \"Caption " + n(i) +
             "\"\n  font \"ＭＳ Ｐゴシック\"\n  fontheight 24\n  fontcolor $F0F0F0\n";
    }
    for (int i = 0; i < 19; ++i) {
        s += "track box\n  length 600\n  position.start " + n(i * 40) + " 560\n  position.end " +
             n(i * 40) + " " + n(300 + i * 10) + "\n";
        s += "  size.start 30 30\n  size.end 38 60\n  color $0000FF $FF8000\n  border 1 3\n  "
             "bordercolor $FFFFFF $FFFFFF\n";
        if (i % 2) s += "  alpha 200 300\n";
    }
    s += "track wipe\n  start 280\n  length 40\n  wipe 1\n";
    return s;
}

void BM_FilmFrame(benchmark::State& state) {
    FilmHost host;
    for (int i = 0; i < 6; ++i)
        host.files["p" + std::to_string(i) + ".vkx"] =
            Picture(2 + i % 3, 120 + i * 20, 90 + i * 10, i);
    host.files["sixty.zmt"] = WriteFilm(FilmFromText(SixtyTracks(), "sixty.txt"));
    TMivoBaseList world(&host, nullptr, 800, 600);
    auto* cinema = world.Create<TMivoCinema>();
    cinema->SetParent(world.CurrentBase());
    cinema->SetSource("sixty.zmt");
    cinema->SetRepeat(true);
    world.Draw();
    world.ClearDirty();
    const uint64_t decodes_at_load = host.cache.Decodes();
    using Clock = std::chrono::steady_clock;
    Clock::duration seek{}, draw{};
    int64_t frames = 0;
    for (auto _ : state) {
        // A frame of 16 ms: the film moves on about one film frame.
        const auto t0 = Clock::now();
        world.Update();
        const auto t1 = Clock::now();
        world.Draw();
        world.ClearDirty();
        const auto t2 = Clock::now();
        seek += t1 - t0;
        draw += t2 - t1;
        ++frames;
    }
    const double seek_us = std::chrono::duration<double, std::micro>(seek).count() / double(frames);
    const double draw_us = std::chrono::duration<double, std::micro>(draw).count() / double(frames);
    state.counters["seek_apply_us"] = seek_us;
    state.counters["draw_us"] = draw_us;
    state.counters["seek_pct_of_draw"] = 100 * seek_us / draw_us;
    state.counters["decodes_after_load"] = double(host.cache.Decodes() - decodes_at_load);
    state.counters["tracks"] = double(cinema->Manager->Tracks.size());
}

}  // namespace

BENCHMARK(BM_FilmFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_MAIN();
