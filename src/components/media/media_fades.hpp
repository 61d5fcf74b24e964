#pragma once
// Fades of a media item's volume over the game clock, for sounds and movies.
// A fade's first step only starts it; each later step sets the volume for
// the time that has passed and says whether the fade is complete. Volumes
// are hundredths of a decibel. For any item but MIDI music a fade covers
// the upper half of the way in decibels (the lower half is inaudible
// anyway) and a fade-in jumps to its end value when it completes.
#include <cstdint>

namespace mivo {

class TDMediaItem;

class TMivoMixer {
public:
    TMivoMixer(TDMediaItem* item, int32_t to, int32_t duration);
    virtual ~TMivoMixer() = default;
    // True when the fade is complete.
    virtual bool Step(int32_t clock) = 0;
    virtual bool IsFadeOut() const { return false; }

    int32_t StartTime = 0;
    int32_t From = 0;
    TDMediaItem* Item;  // not owned
    int32_t To;
    int32_t Duration;
    bool Started = false;

protected:
    // The volume e ms into the fade.
    int32_t At(int32_t e) const;
    // While the fade runs, sets the item's volume for the time passed and
    // answers true; false once Duration has passed.
    bool Running(int32_t clock);
};

class TMivoMixerFadein : public TMivoMixer {
public:
    using TMivoMixer::TMivoMixer;
    bool Step(int32_t clock) override;
};

class TMivoMixerFadeout : public TMivoMixer {
public:
    TMivoMixerFadeout(TDMediaItem* item, int32_t duration);
    bool Step(int32_t clock) override;
    bool IsFadeOut() const override { return true; }
};

}  // namespace mivo
