// Movies: decoding and converting 30 s of 640 × 480 and of 1280 × 720 at
// 30 pictures a second (Windows Media: WMV 2 pictures, WMA 2 sound, made
// here by the project's encoder) through the player's decoder, beside
// FFmpeg's own decode of the same file (`ffmpeg -i FILE -f null -`), and the
// share of one core that playing the 640 × 480 movie in the player takes:
// the decoding thread, the sound mixed, each new picture copied into the
// component's surface, on a clock of 60 frames a second. That run also
// measures how far the picture shown strays from the sound heard.
//
// Goals: decoding within 1.15 × FFmpeg's time; playing 640 × 480 within
// 25 % of a core; the picture within one picture (33 ms) of the sound.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/streams.hpp"
#include "data/vrfiles.hpp"
#include "graphics/dibx.hpp"
#include "media/audio_device.hpp"
#include "media/media_system.hpp"
#include "media/mixer.hpp"
#include "media/video_items.hpp"
#include "platform/av_backend.hpp"

namespace {

using namespace mivo;

constexpr int kFps = 30;
constexpr int kSeconds = 30;

// A picture that changes everywhere a little and somewhere a lot, as a
// real movie does: a slow gradient and a bright block going round.
void Draw(int i, uint32_t* pixels, ptrdiff_t pitch, int w, int h) {
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t((x + i * 3) & 0xFF), g = uint32_t((y * 2 + i) & 0xFF),
                           b = uint32_t((x ^ y) & 0x7F);
            row[x] = r << 16 | g << 8 | b;
        }
    }
    const int bx = int((w / 2 - 40) * (1 + std::cos(i / 15.0))),
              by = int((h / 2 - 40) * (1 + std::sin(i / 15.0)));
    for (int y = by; y < std::min(h, by + 80); ++y)
        for (int x = bx; x < std::min(w, bx + 80); ++x)
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch)[x] =
                0xF0F0F0;
}

// The movie of a size as a file in the temporary folder, made once.
const std::filesystem::path& MovieFile(int w, int h) {
    static std::map<int, std::filesystem::path> made;
    auto& path = made[w];
    if (!path.empty()) return path;
    path =
        std::filesystem::temp_directory_path() / ("mivo_bench_movie_" + std::to_string(w) + ".wmv");
    MovieRecipe recipe;
    recipe.width = w;
    recipe.height = h;
    recipe.fps = kFps;
    recipe.frames = kFps * kSeconds;
    recipe.bit_rate = int64_t(w) * h * 8;
    recipe.draw = [w, h](int i, uint32_t* p, ptrdiff_t pitch) { Draw(i, p, pitch, w, h); };
    for (int i = 0; i < 44100 * kSeconds; ++i) {
        const auto v = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        recipe.samples.push_back(v);
        recipe.samples.push_back(v);
    }
    std::ofstream(path, std::ios::binary) << EncodeMovie(recipe);
    return path;
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The player's decoder: every picture decoded and converted to the
// surfaces' pixels, as a window run does (threads as FFmpeg chooses).
void BM_PlayerDecode(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::string bytes = Slurp(MovieFile(w, h));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    int pictures = 0;
    for (auto _ : state) {
        auto dec = OpenFfmpegVideo(std::make_unique<TMemoryStream>(bytes), "bench.wmv", false);
        int32_t start = 0, end = 0;
        pictures = 0;
        while (dec->Decode(start, end)) {
            dec->Convert(reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t(w) * 4);
            ++pictures;
        }
    }
    state.counters["pictures"] = pictures;
    state.counters["x_real_time"] =
        benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlayerDecode)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// FFmpeg's own decode of the same file: the ffmpeg program with its null
// output, timed around the whole program.
void BM_FfmpegDecode(benchmark::State& state) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -i '" +
                            MovieFile(int(state.range(0)), int(state.range(1))).string() +
                            "' -f null -";
    if (std::system("command -v ffmpeg > /dev/null") != 0) {
        state.SkipWithError("no ffmpeg program (scripts/deps.sh installs it)");
        return;
    }
    // On a shared machine the wall time strays; the program's own CPU time
    // (all its threads) is the figure to set beside the player's CPU time.
    auto child_cpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double began = child_cpu();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.counters["ffmpeg_cpu_ms"] =
        benchmark::Counter((child_cpu() - began) * 1000, benchmark::Counter::kAvgIterations);
    state.counters["x_real_time"] =
        benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FfmpegDecode)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Playing in the player: a movie item of the video manager on a sound
// device pulled to a clock of 60 frames a second, each new picture copied
// into a 32-bit surface. The process's CPU time over the seconds played is
// the share of a core; the stray is the largest distance between the
// picture shown and the sound heard at a frame.
void BM_PlayerPlayback(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto file = MovieFile(w, h);
    TVrFileManager files;
    files.SetLooseDirectory(file.parent_path().string());
    TMixer mixer;
    TVirtualAudioDevice device{mixer};
    TAvMediaBackend backend;
    MediaDevices dev{mixer, device.Clock(), device.Driver(), backend, nullptr};
    TMediaSystem media(files, dev, MediaSettings{});
    TDIBX surface(w, h, 32);
    double share = 0, stray_ms = 0;
    for (auto _ : state) {
        TVideoItem* item = media.Video()->Add(file.filename().string(), true);
        if (!item) {
            state.SkipWithError("the movie cannot be opened");
            return;
        }
        item->SetVolume(0);
        item->SetRepeat(true);  // twice round: 60 s
        item->Play();
        const double began = CpuSeconds();
        int64_t clock = device.Clock().NowMs();
        const int64_t first = clock;
        int frame = 0;
        stray_ms = 0;
        while (clock - first < 2000 * kSeconds) {
            clock = first + (int64_t(++frame) * 1000 + 30) / 60;
            device.AdvanceTo(clock);
            if (item->NeedPaint()) {
                const TVideoFrame* f = item->GetFrame();
                for (int y = 0; y < h; ++y)
                    std::memcpy(surface.Bitmap().Row(y), f->pixels.data() + size_t(y) * size_t(w),
                                size_t(w) * 4);
            }
            if (const TVideoFrame* f = item->GetFrame();
                f && item->GetPosition() > 100 && item->GetPosition() < item->GetLength() - 100) {
                const int32_t heard = item->GetPosition();
                // Shown too early or later than its own end.
                const double off =
                    heard < f->start_ms ? f->start_ms - heard : std::max(0, heard - f->end_ms);
                stray_ms = std::max(stray_ms, off);
            }
        }
        share = (CpuSeconds() - began) / ((clock - first) / 1000.0);
        media.Video()->Remove(item);
    }
    state.counters["core_share_pct"] = share * 100;
    state.counters["stray_ms"] = stray_ms;
}
BENCHMARK(BM_PlayerPlayback)
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
