/*
 * Fades step through TMivoMixer: the first call to Step records the start clock and the From
 * volume, and later calls go through Running, which sets At's volume until Duration has passed.
 */
#include "components/media/media_fades.hpp"

#include "media/media_item.hpp"
#include "media/volume.hpp"

namespace mivo {

TMivoMixer::TMivoMixer(TDMediaItem* item, int32_t to, int32_t duration) : Item(item), To(to), Duration(duration) {}

int32_t TMivoMixer::At(int32_t e) const {
    // Outside MIDI only half the distance is covered: a fade-in from -10000 to 0 starts at -5000,
    // and a fade-out from 0 to -10000 heads for -5000; a zero duration counts as 1 ms.
    const int64_t span = Item->IsMidi() ? int64_t(To) - From : (int64_t(To) - From) / 2;
    const int64_t d = Duration > 0 ? Duration : 1;
    const int64_t v = From > To ? From + int64_t(e) * span / d : From + span + int64_t(e) * span / d;
    return static_cast<int32_t>(v);
}

bool TMivoMixer::Running(int32_t clock) {
    const int32_t e = clock - StartTime;
    if (e >= Duration) return false;
    Item->SetVolume(At(e));
    return true;
}

bool TMivoMixerFadein::Step(int32_t clock) {
    if (!Started) {
        Item->SetVolume(kSilentLevel);
        Item->Play();
        From = kSilentLevel;
        StartTime = clock;
        Started = true;
        return false;
    }
    if (Running(clock)) return false;
    Item->SetVolume(To);
    return true;
}

TMivoMixerFadeout::TMivoMixerFadeout(TDMediaItem* item, int32_t duration) : TMivoMixer(item, kSilentLevel, duration) {}

bool TMivoMixerFadeout::Step(int32_t clock) {
    if (!Started) {
        From = Item->GetVolume();
        To = kSilentLevel;
        StartTime = clock;
        Started = true;
        return false;
    }
    return !Running(clock);
}

}  // namespace mivo
