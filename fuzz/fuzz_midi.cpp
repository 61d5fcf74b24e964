// MIDI files from arbitrary bytes: the parser reads what it can (a damaged
// file is an empty song), the events come out in time order, and the
// sequencer plays the song on a virtual clock, seeking and looping, without
// reading outside its events.
#include <cstdint>
#include <string>

#include "media/audio_device.hpp"
#include "media/midiplayv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMixer mixer;
    TVirtualAudioDevice device(mixer);
    TMidiPlayV player(nullptr, device.Clock(), device.Driver());
    player.Load(bytes);
    const auto& events = player.Events();
    // A damaged file is an empty song: the channel volumes alone.
    if (!player.Damage().empty() && (events.size() != 16 || player.GetLength() != 0)) __builtin_trap();
    if (events.empty()) __builtin_trap();
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].id >= 0 && events[i - 1].id >= 0 && events[i].tick < events[i - 1].tick) __builtin_trap();
    if (player.GetLength() < 0) __builtin_trap();
    player.SetLoop(size % 2 == 0);
    player.PlayFrom(0);
    device.AdvanceTo(500);
    player.PlayFrom(player.GetLength() / 2);
    device.AdvanceTo(1000);
    player.SetMaster(7, 50);
    player.PlayFrom(0);
    device.AdvanceTo(1200);
    player.Stop();
    return 0;
}
