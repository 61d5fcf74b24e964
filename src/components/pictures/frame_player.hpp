#pragma once
// Which frame of a picture's frames shows, for the kinds that show every
// frame of a picture at once in many places (the cells of a picture caption,
// the slices of a menu's frame): the frames run round by themselves.
#include <cstdint>

#include "components/pictures/image_list.hpp"

namespace mivo {

struct TFramePlayer {
    int32_t Index = 0;      // the frame shown
    int32_t Countdown = 0;  // ms until the next one

    // Back to frame 0 with its delay ahead.
    void Restart(TMivoImageList& list);
    // The frame shown, null when the list has none.
    TMivoImageData* Current(TMivoImageList& list) const;
    // Counts `ms` down through a list of more than one frame, moving on
    // while the countdown is below 1 and starting the count afresh at frame
    // 0; true when another frame shows.
    bool Step(TMivoImageList& list, int32_t ms);
};

}  // namespace mivo
