#pragma once
// A picture shown over the finished screen rather than drawn among the
// components: a movie that shows itself (on Windows, a window of its own
// over the game's). The world paints each overlay after the bases and any
// transition, and paints it again where something under it was redrawn.
#include "graphics/dibx.hpp"
#include "graphics/rect.hpp"

namespace mivo {

class IScreenOverlay {
  public:
    virtual ~IScreenOverlay() = default;
    // Where it covers the screen now; empty while it shows nothing.
    virtual TRect OverlayArea() const = 0;
    // A new picture arrived since the last call.
    virtual bool TakeNewPicture() = 0;
    // Paints the picture over the screen at OverlayArea.
    virtual void PaintOverlay(TCustomDIBX& screen) = 0;
};

}  // namespace mivo
