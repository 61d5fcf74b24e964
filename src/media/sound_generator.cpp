/*
 * Turns a small text description into 16-bit PCM. Lines set the rate, channel count and total
 * length, and each tone or noise line adds a voice with name=value settings. Every voice is summed
 * into a floating-point mix with an attack and release envelope and a pan, then the mix is scaled
 * to 16 bits and clamped. Any bad line throws FormatError with the source and line number.
 */
#include "media/sound_generator.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "core/error.hpp"

namespace mivo {

namespace {

// Checked against samples, frames times channels.
constexpr int64_t kMaxSamples = 44100LL * 2 * 600;  // ten minutes of stereo

struct Voice {
    bool noise = false;
    std::string wave = "sine";
    // to below 0 means no glide; the defaults are 440 Hz at half amplitude, centred.
    double at = 0, len = 0, freq = 440, to = -1, amp = 0.5, attack = 0, release = 0, pan = 0;
    uint32_t seed = 1;
};

double Wave(const std::string& w, double phase) {
    // Only the fractional part matters, so the phase may grow without bound.
    const double x = phase - std::floor(phase);
    if (w == "square") return x < 0.5 ? 1.0 : -1.0;
    // The triangle runs from -1 at 0 up to 1 at 0.5 and back.
    if (w == "triangle") return x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
    if (w == "saw") return 2 * x - 1;
    return std::sin(2 * std::numbers::pi * x);
}

}  // namespace

TGeneratedSound GenerateSound(const std::string& text, const std::string& src) {
    TGeneratedSound out;
    double length_ms = 0;
    std::vector<Voice> voices;
    std::istringstream in(text);
    std::string line;
    // n counts lines from 1 for error messages.
    for (int n = 1; std::getline(in, line); ++n) {
        auto fail = [&](const std::string& what) { throw FormatError(src + ":" + std::to_string(n) + ": " + what); };
        // Everything after # on a line is ignored.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "rate") {
            if (!(words >> out.rate) || out.rate < 8000 || out.rate > 96000) fail("rate 8000 … 96000");
        } else if (key == "channels") {
            if (!(words >> out.channels) || out.channels < 1 || out.channels > 2) fail("channels 1 or 2");
        } else if (key == "length") {
            if (!(words >> length_ms) || length_ms <= 0 || length_ms > 600000) fail("length 1 … 600000 ms");
        } else if (key == "tone" || key == "noise") {
            Voice v;
            v.noise = key == "noise";
            std::string kv;
            while (words >> kv) {
                const size_t eq = kv.find('=');
                if (eq == std::string::npos) fail("settings are name=value");
                const std::string k = kv.substr(0, eq), val = kv.substr(eq + 1);
                if (k == "wave") {
                    if (val != "sine" && val != "square" && val != "triangle" && val != "saw") fail("unknown wave " + val);
                    v.wave = val;
                    continue;
                }
                char* end = nullptr;
                const double d = std::strtod(val.c_str(), &end);
                // Rejects empty values and trailing characters: "440hz" fails.
                if (val.empty() || *end) fail("not a number: " + kv);
                std::map<std::string, double*> fields = {{"at", &v.at},   {"len", &v.len},         {"freq", &v.freq},
                                                         {"to", &v.to},   {"amp", &v.amp},         {"attack", &v.attack},
                                                         {"release", &v.release}, {"pan", &v.pan}};
                if (k == "seed") {
                    // Truncated to an integer.
                    v.seed = static_cast<uint32_t>(d);
                } else if (auto it = fields.find(k); it != fields.end()) {
                    *it->second = d;
                } else {
                    fail("unknown setting " + k);
                }
            }
            // Checked after every setting is read, so their order on the line does not matter.
            if (v.len <= 0 || v.at < 0 || v.freq <= 0 || v.amp < 0 || v.amp > 1 || v.pan < -1 || v.pan > 1)
                fail("a voice needs len > 0, at >= 0, freq > 0, amp 0 … 1, pan -1 … 1");
            voices.push_back(v);
        } else {
            fail("unknown line " + key);
        }
    }
    const int64_t frames = static_cast<int64_t>(length_ms * out.rate / 1000);
    // With no length line, frames is 0 and this throws; 1000 ms at 22050 gives 22050 frames.
    if (frames <= 0) throw FormatError(src + ": no length");
    if (frames * out.channels > kMaxSamples) throw FormatError(src + ": too long");
    std::vector<double> mix(static_cast<size_t>(frames * out.channels), 0.0);
    for (const Voice& v : voices) {
        // A voice starting after the length adds nothing; one running past it is cut at frames.
        const int64_t first = static_cast<int64_t>(v.at * out.rate / 1000);
        const int64_t count = static_cast<int64_t>(v.len * out.rate / 1000);
        uint32_t x = v.seed;
        double phase = 0;
        for (int64_t i = 0; i < count && first + i < frames; ++i) {
            const double t = i * 1000.0 / out.rate;  // ms into the voice
            double env = 1;
            if (v.attack > 0 && t < v.attack) env = t / v.attack;
            // Ramps to 0 at len: with len 100 and release 20, env is 0.5 at t 90.
            if (v.release > 0 && t > v.len - v.release) env = std::min(env, (v.len - t) / v.release);
            double s;
            if (v.noise) {
                x = x * 5 + 1;  // the archive's generator, as a noise source
                // x >> 8 keeps 24 bits, 0 … 16777215; dividing by 2^23 and subtracting 1 gives -1
                // up to just under 1.
                s = static_cast<double>(x >> 8) / 8388608.0 - 1.0;
            } else {
                // Glides linearly from freq toward to over the voice's length.
                const double f = v.to > 0 ? v.freq + (v.to - v.freq) * i / std::max<int64_t>(count, 1) : v.freq;
                s = Wave(v.wave, phase);
                // Advancing the phase by the current frequency keeps the wave continuous through a
                // glide.
                phase += f / out.rate;
            }
            s *= env * v.amp;
            const size_t k = static_cast<size_t>((first + i) * out.channels);
            if (out.channels == 1) {
                mix[k] += s;
            } else {
                // Pan 0 keeps both sides full; pan 0.5 gives left 0.5 and right 1.
                mix[k] += s * std::min(1.0, 1 - v.pan);
                mix[k + 1] += s * std::min(1.0, 1 + v.pan);
            }
        }
    }
    out.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out.samples[i] = static_cast<int16_t>(std::clamp(std::lround(mix[i] * 32767), -32768L, 32767L));
    return out;
}

}  // namespace mivo
