#pragma once
// A still picture of a base as it shows now: what a game keeps as a save
// slot's thumbnail or hands to the desktop as wallpaper.
#include <cstdint>

#include "graphics/dibsurface.hpp"

namespace mivo {

class TMivoBase;

// The base's picture at width × height (the base's own size where either is
// 0), in 24 bits. The base draws what is still dirty first, so the picture
// is the one the next frame would show. Another size is scaled the way
// pictures are stretched on the screen (nearest pixel).
TDIBSurface CaptureBase(TMivoBase& base, int32_t width = 0, int32_t height = 0);

}  // namespace mivo
