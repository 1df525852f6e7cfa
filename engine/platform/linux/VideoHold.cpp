#include "platform/linux/VideoHold.h"

#include "platform/linux/SDLFunctions.h"

#include <cstdlib>

namespace gale {

VideoHold VideoHold::start(std::string& why) {
    VideoHold hold;
    const SDLFunctions* sdl = sdlFunctions();
    if (sdl == nullptr) {
        why = "SDL2 is not available";
        return hold;
    }
    // A finger must not also arrive as the mouse, nor the mouse as a finger.
    sdl->setHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl->setHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Without a Wayland display named, SDL is kept to X11: trying Wayland after X11 failed only prints
    // libwayland's own complaint (about XDG_RUNTIME_DIR) before the line that says there is no window.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && (wayland == nullptr || *wayland == '\0')) {
        sdl->setHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (sdl->initSubSystem(SDL_INIT_VIDEO) != 0) {
        why = sdl->getError();
        return hold;
    }
    hold._held = true;
    return hold;
}

std::string VideoHold::driverName() const {
    const char* name = _held ? sdlFunctions()->getCurrentVideoDriver() : nullptr;
    return name != nullptr ? name : "";
}

void VideoHold::release() {
    if (std::exchange(_held, false)) {
        sdlFunctions()->quitSubSystem(SDL_INIT_VIDEO); // loaded: it started video
    }
}

} // namespace gale
