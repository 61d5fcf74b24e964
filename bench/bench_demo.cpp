// The demo game played through headless with the scripted clicks of its
// end-to-end run, as `mivoplayer --headless` plays it: the CPU time of every
// frame step (input, interpreter, world, drawing onto the screen surface,
// which stands for presenting to an offscreen target), as p50, p99 and the
// largest; every frame over 8 ms is named on stderr by its number and the
// page and command that ran. Goal at 800 × 600: p99 at most 2 ms, the largest
// at most 8 ms (nothing decoded or rasterised on a frame that could have
// been done ahead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dialogs.hpp"
#include "core/game_clock.hpp"
#include "scenario/page.hpp"
#include "scenario/project.hpp"
#include "shell/command_line.hpp"
#include "shell/game_session.hpp"
#include "shell/input_script.hpp"

namespace {

using namespace mivo;

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_DemoFrames(benchmark::State& state) {
    const std::filesystem::path saves =
        std::filesystem::temp_directory_path() / ("bench_demo_" + std::to_string(::getpid()));
    for (auto _ : state) {
        std::filesystem::remove_all(saves);
        PlayerOptions options;
        options.headless = true;
        options.data = {MIVO_DEMO_DIR};
        options.input = MIVO_DEMO_INPUT;
        options.savedir = saves.string();
        StderrDialogs dialogs;
        const InputScript input = InputScript::Load(options.input);
        GameSession game(options, dialogs);
        std::vector<double> frames;
        long long frame = 0;
        while (!game.state.terminate) {
            if (frame >= input.LastFrame() && game.RanOut()) break;
            // A demo that no longer follows its script ends all the same.
            if (frame > input.LastFrame() + 6000) break;
            ++frame;
            const double t0 = ThreadCpuUs();
            for (const WindowEvent& e : input.At(frame)) game.HandleEvent(e, nullptr);
            game.state.clock.Step(GameClock::kFramePeriod);
            game.FrameStep(nullptr);
            const double us = ThreadCpuUs() - t0;
            frames.push_back(us);
            if (us > 8000) {
                const TCallMan& man = game.Project().CallMan();
                std::fprintf(stderr, "frame %lld: %.1f ms, at %s(%d)\n", frame, us / 1000,
                             man.page ? man.page->name.c_str() : "-", man.pc);
            }
        }
        game.Shutdown();
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) {
            return sorted.empty() ? 0.0 : sorted[size_t(q * double(sorted.size() - 1))];
        };
        state.counters["frames"] = double(frames.size());
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = sorted.empty() ? 0.0 : sorted.back();
        state.counters["over_8ms"] = double(
            std::count_if(frames.begin(), frames.end(), [](double us) { return us > 8000; }));
    }
    std::filesystem::remove_all(saves);
}
BENCHMARK(BM_DemoFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
