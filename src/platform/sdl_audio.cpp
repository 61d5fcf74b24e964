#include "platform/sdl_audio.hpp"

#include <SDL.h>
#include <alsa/asoundlib.h>

namespace mivo {

namespace {

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA tells every step of a failed search for a sound card on stderr (nine
// lines on a machine without one); while the device is opened it says
// nothing, and the player's own line says what came of it.
struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(&Quiet); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
};

}  // namespace

std::unique_ptr<TSdlAudioDevice> TSdlAudioDevice::Open(TMixer& mixer, std::string& why) {
    QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<TSdlAudioDevice> d(new TSdlAudioDevice(mixer));
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = &TSdlAudioDevice::Pull;
    want.userdata = d.get();
    // SDL converts if the card wants something else.
    d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d->device_ == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mixer.SetLiveClock(&d->clock_);
    SDL_PauseAudioDevice(d->device_, 0);
    return d;
}

TSdlAudioDevice::~TSdlAudioDevice() {
    SDL_CloseAudioDevice(device_);
    mixer_.SetLiveClock(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TSdlAudioDevice::Pull(void* self, unsigned char* stream, int len) {
    static_cast<TSdlAudioDevice*>(self)->mixer_.Render(reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace mivo
