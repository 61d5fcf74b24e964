#pragma once
// Sound for tests: PCM and files made here, a MIDI output that writes down
// what it is sent, and a media system over a virtual sound device and an
// archive of the test's own files.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../data/test_helpers.hpp"
#include "data/vrfiles.hpp"
#include "media/audio_device.hpp"
#include "media/media_system.hpp"
#include "media/midi_out.hpp"
#include "media/mixer.hpp"
#include "media/wave_file.hpp"

namespace mivo::testing {

// Interleaved 16-bit samples as the bytes of PCM.
inline std::string PcmBytes(const std::vector<int16_t>& s) {
    std::string b;
    for (int16_t v : s) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return b;
}

// `frames` stereo frames whose left sample is f(i) and right -f(i).
template <class F>
std::vector<int16_t> StereoRamp(int frames, F f) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<int16_t>(f(i)));
        s.push_back(static_cast<int16_t>(-f(i)));
    }
    return s;
}

// A WAVE file of 16-bit stereo at 44100 Hz, `frames` long, every sample k.
inline std::string FlatWave(int frames, int16_t k = 1000) {
    return EncodeWaveFile(WAVE_FORMAT_PCM, 2, 44100, 16, std::vector<int16_t>(static_cast<size_t>(frames) * 2, k));
}

// What a MIDI output was sent, one line a message: "at 90 3c 40".
class RecordingMidi : public IMidiPorts {
public:
    std::vector<std::string> names{"synth", "outside"};
    std::vector<std::string> log;
    int opened = 0, closed = 0;

    std::vector<std::string> DeviceNames() override { return names; }
    std::unique_ptr<IMidiOut> Open(int index) override {
        ++opened;
        log.push_back("open " + std::to_string(index));
        return std::make_unique<Out>(*this);
    }
    // The lines since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

private:
    struct Out : IMidiOut {
        explicit Out(RecordingMidi& r) : r_(r) {}
        ~Out() override { ++r_.closed; }
        void Short(uint8_t s, uint8_t a, uint8_t b, int64_t at) override {
            char line[48];
            std::snprintf(line, sizeof line, "%lld %02x %02x %02x", static_cast<long long>(at), s, a, b);
            r_.log.push_back(line);
        }
        void Long(const uint8_t* d, size_t n, int64_t at) override {
            std::string line = std::to_string(at) + " sysex";
            for (size_t i = 0; i < n; ++i) {
                char h[4];
                std::snprintf(h, sizeof h, " %02x", d[i]);
                line += h;
            }
            r_.log.push_back(line);
        }
        void Reset() override { r_.log.push_back("reset"); }
        RecordingMidi& r_;
    };
};

// Packs files into a real archive on disk (media entries stored as they
// are, read back through window streams) and opens it.
inline void OpenArchiveOf(TVrFileManager& files, const ScratchDir& dir, const std::map<std::string, std::string>& entries) {
    TVrFileCollection archive;
    archive.Open((dir.path / "res").string());
    for (const auto& [name, bytes] : entries) {
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        dir.Write("res/" + path, bytes);
        archive.AddEntry(name);
    }
    TTpBigMemoryStream out;
    archive.SaveTo(out);
    out.SaveToFile(dir / "game.dat");
    files.AddArchive(dir / "game.dat");
}

// A media system over a virtual device; files are the archive's entries.
struct MediaRig {
    explicit MediaRig(const std::map<std::string, std::string>& entries = {}, MediaSettings settings = {},
                      std::unique_ptr<IMediaBackend> backend_ = std::make_unique<IMediaBackend>())
        : backend(std::move(backend_)) {
        OpenArchiveOf(files, dir, entries);
        settings.cd_folders.push_back(dir / "cd");
        MediaDevices dev{mixer, device.Clock(), device.Driver(), *backend, &midi};
        media = std::make_unique<TMediaSystem>(files, dev, settings);
        media->trace = [this](const std::string& line) { reports.push_back(line); };
    }
    ~MediaRig() { media.reset(); }

    ScratchDir dir;
    TVrFileManager files;
    TMixer mixer;
    TVirtualAudioDevice device{mixer};
    std::unique_ptr<IMediaBackend> backend;
    RecordingMidi midi;
    std::unique_ptr<TMediaSystem> media;
    std::vector<std::string> reports;
};

}  // namespace mivo::testing
