#pragma once
// The MIDI outputs of the player: its own General MIDI synthesizer
// (FluidSynth with a SoundFont, rendering into the mixer, so that one sound
// device carries everything) and, where the ALSA sequencer has ports that
// take MIDI, those too, for an outside synthesizer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/midi_out.hpp"
#include "media/mixer.hpp"

namespace mivo {

class TFluidSynth;

// Debian's timgm6mb-soundfont.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class TSynthPorts : public IMidiPorts {
public:
    // with_alsa: offer the ALSA sequencer's ports after the synthesizer.
    TSynthPorts(TMixer& mixer, std::string soundfont, bool with_alsa, std::function<void(const std::string&)> report);
    ~TSynthPorts() override;

    std::vector<std::string> DeviceNames() override;
    // -1 and 0 the synthesizer, 1 … the ALSA ports.
    std::unique_ptr<IMidiOut> Open(int index) override;

    // The synthesizer (made at the first use; null when it cannot be).
    TFluidSynth* Synth();

private:
    struct Alsa;
    TMixer& mixer_;
    std::string soundfont_;
    std::function<void(const std::string&)> report_;
    std::unique_ptr<TFluidSynth> synth_;
    std::unique_ptr<Alsa> alsa_;
};

// FluidSynth as a mixer input: messages come in with their media-clock time
// and are applied at that time's output frame, a fixed latency later, so
// that the 10 ms tick of the sequencer does not shake the rhythm.
class TFluidSynth : public IMixerInput {
public:
    // How far behind its time a message sounds.
    static constexpr int32_t kLatencyMs = 20;

    // Raises an Error when the synthesizer or the SoundFont cannot be loaded.
    TFluidSynth(TMixer& mixer, const std::string& soundfont);
    ~TFluidSynth() override;

    void Short(uint8_t status, uint8_t d1, uint8_t d2, int64_t at_ms);
    void Long(const uint8_t* data, size_t size, int64_t at_ms);
    void Reset();
    // Plays into the mixer (on) or not.
    void Attach(bool on);

    void MixInto(int32_t* acc, int frames, int64_t first) override;
    // Every applied message's output frame (benchmarks).
    std::function<void(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2)> on_applied;

private:
    struct Message;
    void Apply(const Message& m);

    TMixer& mixer_;
    void* settings_ = nullptr;
    void* synth_ = nullptr;
    struct Queue;
    std::unique_ptr<Queue> queue_;
    std::vector<int16_t> buf_;
    bool attached_ = false;
};

}  // namespace mivo
