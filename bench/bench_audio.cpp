// Sound: mixing sixteen sources (beside SDL's mixer and a bare saturating
// add), Ogg Vorbis decoding through our decoder (beside libvorbisfile
// alone), MIDI rendered by our sequencer and synthesizer (beside
// FluidSynth's own file player), and the timing of MIDI messages against
// their schedule with real threads (beside the 10 ms tick alone).
//
// Rates are "x real time": seconds of sound made per second of work; one
// hundredth of a core per second of sound is 100 x.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "media/audio_device.hpp"
#include "media/midi_score.hpp"
#include "media/midiplayv.hpp"
#include "media/mixer.hpp"
#include "platform/av_backend.hpp"
#include "platform/midi_ports.hpp"

namespace {

using namespace mivo;

constexpr int kSources = 16;
constexpr int kSecond = 44100;

std::vector<int16_t> Tone(int frames, double hz) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(6000 * std::sin(2 * M_PI * hz * i / kSecond));
        s.push_back(v);
        s.push_back(static_cast<int16_t>(-v));
    }
    return s;
}

std::string Bytes(const std::vector<int16_t>& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

void RealTime(benchmark::State& state, int64_t frames_per_iteration) {
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames_per_iteration) / kSecond, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- mixing -------------------------------------------------------------------------------------

// Sixteen looping channels on a mixer, every other one at `odd_rate`.
struct Sixteen {
    TMixer mixer;
    std::vector<std::unique_ptr<TMixerChannel>> ch;
    explicit Sixteen(int odd_rate) {
        for (int i = 0; i < kSources; ++i) {
            const int rate = i % 2 ? odd_rate : kSecond;
            ch.push_back(std::make_unique<TMixerChannel>(
                mixer, std::make_unique<TPcmMemory>(TWaveFormat::Pcm(2, rate, 16), Bytes(Tone(kSecond / 2, 220 + 20 * i)))));
            ch.back()->SetRepeat(true);
            ch.back()->SetVolume(-600 - 100 * i);
            ch.back()->SetPan(500 * (i - 8));
            ch.back()->Play();
        }
    }
    void Run(benchmark::State& state) {
        std::vector<int16_t> out(1024 * 2);
        for (auto _ : state) {
            for (int done = 0; done < kSecond; done += 1024) mixer.Render(out.data(), std::min(1024, kSecond - done));
            benchmark::DoNotOptimize(out.data());
        }
        RealTime(state, kSecond);
    }
};

void BM_Mix16Sources(benchmark::State& state) { Sixteen(kSecond).Run(state); }
BENCHMARK(BM_Mix16Sources)->Unit(benchmark::kMillisecond);

// Half of the sources at 22050 Hz: each of their samples is interpolated.
void BM_Mix16SourcesResampled(benchmark::State& state) { Sixteen(22050).Run(state); }
BENCHMARK(BM_Mix16SourcesResampled)->Unit(benchmark::kMillisecond);

// Peer: SDL's own mixer, sixteen buffers into one, with a volume.
void BM_Mix16Sources_SdlMixAudio(benchmark::State& state) {
    std::vector<std::vector<int16_t>> src;
    for (int i = 0; i < kSources; ++i) src.push_back(Tone(kSecond, 220 + 20 * i));
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < kSecond; done += 1024) {
            const int n = std::min(1024, kSecond - done);
            std::memset(out.data(), 0, out.size() * 2);
            for (int i = 0; i < kSources; ++i)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(src[i].data() + done * 2),
                                   AUDIO_S16LSB, static_cast<Uint32>(n * 4), 100);
            benchmark::DoNotOptimize(out.data());
        }
    }
    RealTime(state, kSecond);
}
BENCHMARK(BM_Mix16Sources_SdlMixAudio)->Unit(benchmark::kMillisecond);

// Peer: the bare work, sixteen buffers summed with saturation.
void BM_Mix16Sources_PlainSum(benchmark::State& state) {
    std::vector<std::vector<int16_t>> src;
    for (int i = 0; i < kSources; ++i) src.push_back(Tone(kSecond, 220 + 20 * i));
    std::vector<int32_t> acc(1024 * 2);
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < kSecond; done += 1024) {
            const int n = std::min(1024, kSecond - done);
            std::fill(acc.begin(), acc.end(), 0);
            for (int i = 0; i < kSources; ++i)
                for (int k = 0; k < n * 2; ++k) acc[static_cast<size_t>(k)] += src[i][static_cast<size_t>(done * 2 + k)];
            for (int k = 0; k < n * 2; ++k) out[static_cast<size_t>(k)] = static_cast<int16_t>(std::clamp(acc[static_cast<size_t>(k)], -32768, 32767));
            benchmark::DoNotOptimize(out.data());
        }
    }
    RealTime(state, kSecond);
}
BENCHMARK(BM_Mix16Sources_PlainSum)->Unit(benchmark::kMillisecond);

// ---- Ogg Vorbis --------------------------------------------------------------------------------

const std::string& TenSecondsOfOgg() {
    static const std::string ogg = [] {
        std::vector<int16_t> s;
        for (int i = 0; i < kSecond * 10; ++i) {
            const double t = double(i) / kSecond;
            const auto v = static_cast<int16_t>(5000 * (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 331 * t * (1 + t / 20))));
            s.push_back(v);
            s.push_back(static_cast<int16_t>(v / 2));
        }
        return EncodeOggVorbis(s.data(), kSecond * 10, 2, kSecond, 0.5f);
    }();
    return ogg;
}

void BM_VorbisDecode(benchmark::State& state) {
    std::vector<char> buf(16384);
    for (auto _ : state) {
        auto d = OpenVorbis(std::make_unique<TMemoryStream>(TenSecondsOfOgg()), "bench.ogg");
        while (d->Read(buf.data(), static_cast<int64_t>(buf.size())) > 0) {
        }
        benchmark::DoNotOptimize(buf.data());
    }
    RealTime(state, kSecond * 10);
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond);

// Peer: libvorbisfile alone, reading 16-bit samples from memory.
struct Mem {
    const std::string* s;
    size_t pos = 0;
};
size_t MemRead(void* p, size_t size, size_t n, void* m) {
    auto* mem = static_cast<Mem*>(m);
    const size_t k = std::min(size * n, mem->s->size() - mem->pos);
    std::memcpy(p, mem->s->data() + mem->pos, k);
    mem->pos += k;
    return k / size;
}
int MemSeek(void* m, ogg_int64_t off, int whence) {
    auto* mem = static_cast<Mem*>(m);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(mem->pos) : int64_t(mem->s->size());
    mem->pos = static_cast<size_t>(std::clamp<int64_t>(base + off, 0, int64_t(mem->s->size())));
    return 0;
}
long MemTell(void* m) { return static_cast<long>(static_cast<Mem*>(m)->pos); }

void BM_VorbisDecode_Vorbisfile(benchmark::State& state) {
    std::vector<char> buf(16384);
    for (auto _ : state) {
        Mem m{&TenSecondsOfOgg()};
        OggVorbis_File vf;
        ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{MemRead, MemSeek, nullptr, MemTell});
        int section = 0;
        while (ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section) > 0) {
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(buf.data());
    }
    RealTime(state, kSecond * 10);
}
BENCHMARK(BM_VorbisDecode_Vorbisfile)->Unit(benchmark::kMillisecond);

// ---- MIDI --------------------------------------------------------------------------------------

// Twenty seconds of four busy parts.
const std::string& Song() {
    static const std::string song = CompileMidiScore(
        "division 480\ntempo 150\n"
        "track \"lead\" channel 0 program 73 volume 100\n  o5 l16 [c d e f g a b > c < b a g f e d c < b >]12\n"
        "track \"pad\" channel 1 program 48 volume 80\n  o4 l1 [c e g a]4\n"
        "track \"bass\" channel 2 program 33 volume 100\n  o2 l8 [c c g g a a e e]8\n"
        "track \"keys\" channel 3 program 0 volume 80\n  o4 l8 [c e g > c < g e]21\n",
        "bench.mml");
    return song;
}

bool HaveSoundFont() { return std::filesystem::exists(kDefaultSoundFont); }

void BM_MidiRender(benchmark::State& state) {
    if (!HaveSoundFont()) return state.SkipWithError("no SoundFont");
    TMixer mixer;
    TVirtualAudioDevice device(mixer);
    TSynthPorts ports(mixer, kDefaultSoundFont, false, nullptr);
    TMidiPlayV player(&ports, device.Clock(), device.Driver());
    player.Load(Song());
    player.OpenDevice(-1);
    int64_t t = 0;
    const int32_t length = player.GetLength();
    for (auto _ : state) {
        player.PlayFrom(0);
        const int64_t start = t;
        while (t < start + length) device.AdvanceTo(t += 100);
    }
    RealTime(state, int64_t(length) * kSecond / 1000);
}
BENCHMARK(BM_MidiRender)->Unit(benchmark::kMillisecond);

// Peer: FluidSynth playing the same file with its own player.
void BM_MidiRender_FluidPlayer(benchmark::State& state) {
    if (!HaveSoundFont()) return state.SkipWithError("no SoundFont");
    fluid_settings_t* s = new_fluid_settings();
    fluid_settings_setnum(s, "synth.sample-rate", kSecond);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    fluid_synth_t* synth = new_fluid_synth(s);
    fluid_synth_sfload(synth, kDefaultSoundFont, 1);
    std::vector<int16_t> buf(1024 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        fluid_player_t* p = new_fluid_player(synth);
        fluid_player_add_mem(p, Song().data(), Song().size());
        fluid_player_play(p);
        frames = 0;
        while (fluid_player_get_status(p) == FLUID_PLAYER_PLAYING) {
            fluid_synth_write_s16(synth, 1024, buf.data(), 0, 2, buf.data(), 1, 2);
            frames += 1024;
        }
        delete_fluid_player(p);
    }
    RealTime(state, frames);
    delete_fluid_synth(synth);
    delete_fluid_settings(s);
}
BENCHMARK(BM_MidiRender_FluidPlayer)->Unit(benchmark::kMillisecond);

// The timing of note-ons against their schedule, with the sequencer's own
// 10 ms timer thread and a sound thread that pulls 512 frames at the pace of
// a sound card. jitter_ms: the spread (largest minus smallest) of each
// note's sounding time minus its time in the song, after the synthesizer
// has placed it; tick_jitter_ms, the peer: the spread of the moments the
// tick hands the notes over, which is what would be heard without the
// placement. (FluidSynth starts a voice at its next 64-sample block, up to
// 1.45 ms more, the same with and without the placement.)
void BM_MidiJitter(benchmark::State& state) {
    if (!HaveSoundFont()) return state.SkipWithError("no SoundFont");
    for (auto _ : state) {
        TSteadyClock clock;
        TMixer mixer;
        mixer.SetLiveClock(&clock);
        TSynthPorts ports(mixer, kDefaultSoundFont, false, nullptr);
        std::vector<int64_t> applied;
        ports.Synth()->on_applied = [&](int64_t frame, uint8_t status, uint8_t, uint8_t velocity) {
            if ((status & 0xF0) == 0x90 && velocity > 0) applied.push_back(frame);
        };
        // The tick's hand-over times, measured at the output.
        struct Spy : IMidiOut {
            std::unique_ptr<IMidiOut> to;
            IMediaClock* clock;
            std::vector<int64_t> late;  // µs after the scheduled time
            void Short(uint8_t s, uint8_t a, uint8_t b, int64_t at) override {
                if ((s & 0xF0) == 0x90 && b > 0) late.push_back(clock->NowUs() - at * 1000);
                to->Short(s, a, b, at);
            }
            void Long(const uint8_t* d, size_t n, int64_t at) override { to->Long(d, n, at); }
        };
        struct SpyPorts : IMidiPorts {
            TSynthPorts* real;
            Spy* spy = nullptr;
            std::vector<std::string> DeviceNames() override { return real->DeviceNames(); }
            std::unique_ptr<IMidiOut> Open(int i) override {
                auto s = std::make_unique<Spy>();
                s->to = real->Open(i);
                s->clock = nullptr;
                spy = s.get();
                return s;
            }
        } spy_ports;
        spy_ports.real = &ports;
        TMidiPlayV player(&spy_ports, clock, nullptr);
        // Three seconds of notes every 30 ms.
        const std::string song = CompileMidiScore("division 480\ntempo 125\ntrack \"t\" channel 0 program 0\n o4 l32 [c e g > c <]20\n", "j.mml");
        player.Load(song);
        player.OpenDevice(-1);
        spy_ports.spy->clock = &clock;
        std::atomic<bool> stop{false};
        std::thread sound([&] {
            std::vector<int16_t> out(512 * 2);
            const int64_t t0 = clock.NowUs();
            int64_t made = 0;
            while (!stop) {
                mixer.Render(out.data(), 512);
                made += 512;
                const int64_t due = t0 + made * 1000000 / kSecond;
                std::this_thread::sleep_for(std::chrono::microseconds(std::max<int64_t>(0, due - clock.NowUs())));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<int32_t> times;
        for (const TMidiMsgEvent& e : player.Events())
            if (e.cls == MC_NOTEON) times.push_back(e.ms);
        player.PlayFrom(0);
        while (!player.IsAtEnd()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
        sound.join();
        player.CloseDevice();
        double lo = 1e9, hi = -1e9;
        const size_t n = std::min(applied.size(), times.size());
        for (size_t i = 0; i < n; ++i) {
            const double d = applied[i] * 1000.0 / kSecond - times[i];
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
        double tlo = 1e9, thi = -1e9;
        for (int64_t l : spy_ports.spy ? spy_ports.spy->late : std::vector<int64_t>{}) tlo = std::min(tlo, l / 1000.0), thi = std::max(thi, l / 1000.0);
        state.counters["jitter_ms"] = hi - lo;
        state.counters["tick_jitter_ms"] = thi - tlo;
        state.counters["notes"] = static_cast<double>(n);
    }
}
BENCHMARK(BM_MidiJitter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
