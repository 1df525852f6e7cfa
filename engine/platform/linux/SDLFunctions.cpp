/*
 * Names the SDL2 library file and returns its lazily loaded function table.
 */
#include "platform/linux/SDLFunctions.h"

namespace gale {

const char* const SDLFunctions::kFileName = GALE_SDL2_SONAME;

const SDLFunctions* sdlFunctions() {
    return sharedLibrary<SDLFunctions>();
}

} // namespace gale
