/*
 * Gives the player its MIDI outputs: a FluidSynth synthesizer that renders into the mixer, and the
 * writable ALSA sequencer ports of other clients. Sequencer-side calls on TFluidSynth only queue
 * messages under a lock, each with its media time. The mixer's MixInto turns each time into an
 * output frame a fixed latency later and applies the messages between rendered slices of the
 * block. TSynthPorts lists the devices with the synthesizer first, makes the synthesizer at its
 * first use and opens outputs by index. A TSynthOut keeps the synthesizer attached to the mixer
 * while it lives, and a TAlsaOut sends each event straight to its port.
 */
#include "platform/midi_ports.hpp"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <mutex>

#include "core/error.hpp"
#include "media/volume.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

// ---- the synthesizer ---------------------------------------------------------------------------

struct TFluidSynth::Message {
    // Set by MixInto from at_ms, or to the block's first frame for a reset, as the message moves
    // to pending; a frame before the block's start means the message is late.
    int64_t frame = 0;  // output frame it applies at
    int64_t at_ms = 0;
    uint64_t seq = 0;
    uint8_t status = 0, d1 = 0, d2 = 0;
    std::string sysex;  // without F0 and the final F7
    // Set only by Reset: such a message carries no MIDI bytes and resets the whole synthesizer.
    bool reset = false;
};

struct TFluidSynth::Queue {
    // Guards incoming and seq, which the sequencer's thread fills; MixInto sorts and drains
    // pending on the sound thread.
    std::mutex lock;
    std::vector<Message> incoming;  // from the sequencer's thread
    std::vector<Message> pending;   // on the sound thread, by frame
    uint64_t seq = 0;
};

namespace {

fluid_synth_t* Fs(void* p) { return static_cast<fluid_synth_t*>(p); }

// ALSA's library reports on stderr what its caller is told anyway (a
// machine without a sequencer, for one).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void Quiet(int, const char*, void*) {}

}  // namespace

// Logging is silenced before anything loads, so FluidSynth writes nothing to stderr. It runs on
// one core with the thread-safe API off: while attached, only the sound thread drives the
// synthesizer, and Attach touches it only after detaching. A constructor that throws runs no
// destructor, so each failure below frees what was made before it.
TFluidSynth::TFluidSynth(TMixer& mixer, const std::string& soundfont) : mixer_(mixer), queue_(std::make_unique<Queue>()) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, Quiet, nullptr);
    fluid_settings_t* s = new_fluid_settings();
    fluid_settings_setnum(s, "synth.sample-rate", kMixRate);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.threadsafe-api", 0);
    // The General MIDI SoundFonts are quiet at FluidSynth's default gain of
    // 0.2; music then stands about as loud as the wave sounds beside it.
    fluid_settings_setnum(s, "synth.gain", 0.5);
    settings_ = s;
    synth_ = new_fluid_synth(s);
    if (!synth_) {
        delete_fluid_settings(s);
        throw Error("the MIDI synthesizer cannot be started");
    }
    if (fluid_synth_sfload(Fs(synth_), soundfont.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(Fs(synth_));
        delete_fluid_settings(s);
        throw Error(soundfont + ": the SoundFont cannot be loaded");
    }
}

TFluidSynth::~TFluidSynth() {
    // Detaching first takes the synthesizer out of the mixer, so no MixInto can run on it while it
    // is deleted.
    Attach(false);
    delete_fluid_synth(Fs(synth_));
    delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

// A call with the current value does nothing. Detaching drops every queued message and resets the
// synthesizer, so notes left sounding do not come back at the next attach.
void TFluidSynth::Attach(bool on) {
    if (on == attached_) return;
    attached_ = on;
    if (on) {
        mixer_.AddInput(this);
        return;
    }
    mixer_.RemoveInput(this);
    // Nothing renders now: the synthesizer may be touched from here.
    std::lock_guard g(queue_->lock);
    queue_->incoming.clear();
    queue_->pending.clear();
    fluid_synth_system_reset(Fs(synth_));
}

void TFluidSynth::Short(uint8_t status, uint8_t d1, uint8_t d2, int64_t at_ms) {
    std::lock_guard g(queue_->lock);
    Message m;
    m.at_ms = at_ms, m.status = status, m.d1 = d1, m.d2 = d2, m.seq = queue_->seq++;
    queue_->incoming.push_back(std::move(m));
}

void TFluidSynth::Long(const uint8_t* data, size_t size, int64_t at_ms) {
    // Needs a status byte and at least one more. The status byte goes to status, and sysex keeps
    // what lies between it and a final F7: for F0 7E 7F 09 01 F7 (six bytes) end becomes 5 and
    // sysex holds the four bytes 7E 7F 09 01. F0 F7 leaves an empty sysex, which Apply skips.
    if (size < 2) return;
    std::lock_guard g(queue_->lock);
    Message m;
    m.at_ms = at_ms, m.status = data[0], m.seq = queue_->seq++;
    size_t end = size;
    if (data[end - 1] == 0xF7) --end;
    m.sysex.assign(reinterpret_cast<const char*>(data + 1), end - 1);
    queue_->incoming.push_back(std::move(m));
}

void TFluidSynth::Reset() {
    std::lock_guard g(queue_->lock);
    Message m;
    m.reset = true;
    m.at_ms = INT64_MIN / 2;  // at once
    m.seq = queue_->seq++;
    queue_->incoming.push_back(std::move(m));
}

// Runs on the sound thread at the message's frame. A reset or a sysex returns early, so on_applied
// hears only channel messages; data bytes are masked to seven bits, and a note-on of velocity 0 is
// a note-off.
void TFluidSynth::Apply(const Message& m) {
    fluid_synth_t* fs = Fs(synth_);
    if (m.reset) {
        fluid_synth_system_reset(fs);
        return;
    }
    if (m.status == 0xF0 || m.status == 0xF7) {
        if (!m.sysex.empty())
            fluid_synth_sysex(fs, m.sysex.data(), static_cast<int>(m.sysex.size()), nullptr, nullptr, nullptr, 0);
        return;
    }
    const int ch = m.status & 15;
    switch (m.status >> 4) {
        case 0x8: fluid_synth_noteoff(fs, ch, m.d1 & 127); break;
        case 0x9:
            if (m.d2 == 0)
                fluid_synth_noteoff(fs, ch, m.d1 & 127);
            else
                fluid_synth_noteon(fs, ch, m.d1 & 127, m.d2 & 127);
            break;
        case 0xA: fluid_synth_key_pressure(fs, ch, m.d1 & 127, m.d2 & 127); break;
        case 0xB: fluid_synth_cc(fs, ch, m.d1 & 127, m.d2 & 127); break;
        case 0xC: fluid_synth_program_change(fs, ch, m.d1 & 127); break;
        case 0xD: fluid_synth_channel_pressure(fs, ch, m.d1 & 127); break;
        case 0xE: fluid_synth_pitch_bend(fs, ch, (m.d1 & 127) | (m.d2 & 127) << 7); break;
        default: break;
    }
    if (on_applied) on_applied(m.frame, m.status, m.d1, m.d2);
}

void TFluidSynth::MixInto(int32_t* acc, int frames, int64_t first) {
    Queue& q = *queue_;
    {
        std::lock_guard g(q.lock);
        // The latency in frames: at a mix rate of 44100, 20 ms is 882 frames, added to the frame
        // the mixer gives for the message's media time.
        const int64_t latency = static_cast<int64_t>(kLatencyMs) * kMixRate / 1000;
        for (Message& m : q.incoming) {
            m.frame = m.reset ? first : mixer_.FrameAtMs(m.at_ms) + latency;
            q.pending.push_back(std::move(m));
        }
        q.incoming.clear();
    }
    std::stable_sort(q.pending.begin(), q.pending.end(), [](const Message& a, const Message& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.seq < b.seq;
    });
    buf_.resize(static_cast<size_t>(frames) * 2);
    int done = 0;
    size_t used = 0;
    // Renders the synthesizer from done up to frame upto of this block into buf_, left and right
    // interleaved; a call that does not move forward does nothing.
    auto render = [&](int upto) {
        if (upto <= done) return;
        int16_t* p = buf_.data() + done * 2;
        fluid_synth_write_s16(Fs(synth_), upto - done, p, 0, 2, p, 1, 2);
        done = upto;
    };
    // Each due message is applied at its own frame: with first 1000 and 512 frames, a message for
    // frame 1100 has the first 100 frames rendered before it. Messages at or past first plus
    // frames stay pending for a later block.
    for (; used < q.pending.size(); ++used) {
        const Message& m = q.pending[used];
        if (m.frame >= first + frames) break;
        // A message that comes late sounds at once.
        render(static_cast<int>(std::max<int64_t>(m.frame - first, done)));
        Apply(m);
    }
    render(frames);
    q.pending.erase(q.pending.begin(), q.pending.begin() + static_cast<ptrdiff_t>(used));
    for (int i = 0; i < frames * 2; ++i) acc[i] += buf_[static_cast<size_t>(i)];
}

// ---- outputs -----------------------------------------------------------------------------------

namespace {

// A handle on the built-in synthesizer: it attaches on creation and detaches on destruction, so
// the synthesizer plays into the mixer only while an output is open.
class TSynthOut : public IMidiOut {
public:
    explicit TSynthOut(TFluidSynth& synth) : synth_(synth) { synth_.Attach(true); }
    ~TSynthOut() override { synth_.Attach(false); }
    void Short(uint8_t status, uint8_t d1, uint8_t d2, int64_t at_ms) override { synth_.Short(status, d1, d2, at_ms); }
    void Long(const uint8_t* data, size_t size, int64_t at_ms) override { synth_.Long(data, size, at_ms); }
    void Reset() override { synth_.Reset(); }

private:
    TFluidSynth& synth_;
};

}  // namespace

// The ALSA sequencer: the ports that take MIDI, and our own port to send from.
struct TSynthPorts::Alsa {
    snd_seq_t* seq = nullptr;
    struct Port {
        int client, port;
        std::string name;
    };
    std::vector<Port> ports;

    Alsa() {
        snd_lib_error_set_handler(QuietAlsa);
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, "MivoPlayer");
        snd_seq_client_info_t* ci;
        snd_seq_port_info_t* pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        snd_seq_client_info_set_client(ci, -1);
        const int self = snd_seq_client_id(seq);
        while (snd_seq_query_next_client(seq, ci) >= 0) {
            const int client = snd_seq_client_info_get_client(ci);
            // The system client and this player's own client are never offered.
            if (client == SND_SEQ_CLIENT_SYSTEM || client == self) continue;
            snd_seq_port_info_set_client(pi, client);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq, pi) >= 0) {
                // Only ports that can be written and subscribed to for writing, the ones that take
                // MIDI from another client.
                const unsigned need = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
                if ((snd_seq_port_info_get_capability(pi) & need) != need) continue;
                ports.push_back({client, snd_seq_port_info_get_port(pi),
                                 std::string(snd_seq_client_info_get_name(ci)) + ": " + snd_seq_port_info_get_name(pi)});
            }
        }
    }
    ~Alsa() {
        if (seq) snd_seq_close(seq);
    }
};

namespace {

class TAlsaOut : public IMidiOut {
public:
    // Makes a readable port of this client's own and connects it to the chosen port; Ok is false
    // when either step fails, and Open then discards the object.
    TAlsaOut(snd_seq_t* seq, int client, int port) : seq_(seq) {
        port_ = snd_seq_create_simple_port(seq_, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        ok_ = port_ >= 0 && snd_seq_connect_to(seq_, port_, client, port) >= 0;
    }
    ~TAlsaOut() override {
        if (port_ >= 0) snd_seq_delete_simple_port(seq_, port_);
    }
    bool Ok() const { return ok_; }
    void Short(uint8_t status, uint8_t d1, uint8_t d2, int64_t) override {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        const int ch = status & 15;
        switch (status >> 4) {
            case 0x8: snd_seq_ev_set_noteoff(&ev, ch, d1, d2); break;
            case 0x9: snd_seq_ev_set_noteon(&ev, ch, d1, d2); break;
            case 0xA: snd_seq_ev_set_keypress(&ev, ch, d1, d2); break;
            case 0xB: snd_seq_ev_set_controller(&ev, ch, d1, d2); break;
            case 0xC: snd_seq_ev_set_pgmchange(&ev, ch, d1); break;
            case 0xD: snd_seq_ev_set_chanpress(&ev, ch, d1); break;
            // ALSA takes a signed bend around 0, so the 14-bit value is shifted by 8192: d1 0 and
            // d2 64 give 0, the centre.
            case 0xE: snd_seq_ev_set_pitchbend(&ev, ch, ((d1 & 127) | (d2 & 127) << 7) - 8192); break;
            default: return;
        }
        Send(ev);
    }
    void Long(const uint8_t* data, size_t size, int64_t) override {
        std::string b(reinterpret_cast<const char*>(data), size);
        // The whole message goes out as one sysex event that starts with F0, even when it came
        // starting with F7.
        if (b[0] == '\xF7') b[0] = '\xF0';
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(b.size()), b.data());
        Send(ev);
    }
    bool IsExternal() const override { return true; }

private:
    // From this output's port to its subscribers (the connection made at construction),
    // unscheduled and through output_direct, so nothing waits in the library's buffer and the
    // message's time is not used.
    void Send(snd_seq_event_t& ev) {
        snd_seq_ev_set_source(&ev, port_);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(seq_, &ev);
    }
    snd_seq_t* seq_;
    int port_ = -1;
    bool ok_ = false;
};

}  // namespace

TSynthPorts::TSynthPorts(TMixer& mixer, std::string soundfont, bool with_alsa, std::function<void(const std::string&)> report)
    : mixer_(mixer), soundfont_(std::move(soundfont)), report_(std::move(report)) {
    if (with_alsa) {
        alsa_ = std::make_unique<Alsa>();
        if (!alsa_->seq) alsa_.reset();
    }
}

TSynthPorts::~TSynthPorts() = default;

std::vector<std::string> TSynthPorts::DeviceNames() {
    // The synthesizer is always name 0, whether or not it can be made; the ALSA ports follow in
    // list order, as Open's indexes expect.
    std::vector<std::string> names{Utf8ToSjis("MivoPlayer GM シンセサイザー")};
    if (alsa_)
        for (const auto& p : alsa_->ports) names.push_back(Utf8ToSjis(p.name));
    return names;
}

TFluidSynth* TSynthPorts::Synth() {
    // Made once, on the first call with a SoundFont set. A failure is reported and the path
    // cleared, so later calls return null without trying or reporting again.
    if (!synth_ && !soundfont_.empty()) {
        try {
            synth_ = std::make_unique<TFluidSynth>(mixer_, soundfont_);
        } catch (const std::exception& e) {
            if (report_) report_(std::string("MIDI: ") + e.what());
            soundfont_.clear();  // said once
        }
    }
    return synth_.get();
}

std::unique_ptr<IMidiOut> TSynthPorts::Open(int index) {
    // Index 0 and below is the synthesizer; index i from 1 is alsa_->ports[i - 1]. Null when the
    // synthesizer cannot be made, the index is past the list, or the port cannot be connected.
    if (index <= 0) {
        TFluidSynth* s = Synth();
        if (!s) return nullptr;
        return std::make_unique<TSynthOut>(*s);
    }
    if (!alsa_ || index - 1 >= static_cast<int>(alsa_->ports.size())) return nullptr;
    const auto& p = alsa_->ports[static_cast<size_t>(index - 1)];
    auto out = std::make_unique<TAlsaOut>(alsa_->seq, p.client, p.port);
    if (!out->Ok()) return nullptr;
    return out;
}

}  // namespace mivo
