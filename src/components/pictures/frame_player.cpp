#include "components/pictures/frame_player.hpp"

namespace mivo {

void TFramePlayer::Restart(TMivoImageList& list) {
    Index = 0;
    Countdown = list.Empty() ? 0 : list.At(0).Delay();
}

TMivoImageData* TFramePlayer::Current(TMivoImageList& list) const {
    return Index >= 0 && Index < list.Count() ? &list.At(Index) : nullptr;
}

bool TFramePlayer::Step(TMivoImageList& list, int32_t ms) {
    if (list.Count() <= 1) return false;
    if (Index < 0 || Index >= list.Count()) Index = 0;
    const int32_t before = Index;
    Countdown -= ms;
    // Every delay is at least 1 ms, so the wrap to frame 0 ends the walk.
    for (int n = 0; Countdown < 1 && n <= list.Count(); ++n) {
        if (++Index >= list.Count()) {
            Index = 0;
            Countdown = 0;
        }
        Countdown += list.At(Index).Delay();
    }
    return Index != before;
}

}  // namespace mivo
