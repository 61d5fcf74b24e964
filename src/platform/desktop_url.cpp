#include "platform/desktop_url.hpp"

#include <SDL.h>

namespace mivo {

bool OpenOnDesktop(const std::string& url, std::string& why) {
    // xdg-open (or the portal) behind SDL; it returns at once, the browser
    // comes up beside the game.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    why = SDL_GetError();
    return false;
}

}  // namespace mivo
