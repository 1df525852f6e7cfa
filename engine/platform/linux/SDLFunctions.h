// SDLFunctions - the SDL2 functions the platform and the program call, resolved from the library on
// the first call (core/SharedLibrary.h): a headless run never loads SDL2 and the thirty libraries it
// brings (X11, Wayland, PulseAudio, D-Bus, ...). SDL2's headers still give the types and constants.
#pragma once

#include "core/SharedLibrary.h"

#include <SDL2/SDL.h>

namespace gale {

#define GALE_SDL_FUNCTIONS(X)                                                                                          \
    X(initSubSystem, SDL_InitSubSystem)                                                                                \
    X(quitSubSystem, SDL_QuitSubSystem)                                                                                \
    X(getError, SDL_GetError)                                                                                          \
    X(setHint, SDL_SetHint)                                                                                            \
    X(getTicks64, SDL_GetTicks64)                                                                                      \
    X(getCurrentVideoDriver, SDL_GetCurrentVideoDriver)                                                                \
    X(createWindow, SDL_CreateWindow)                                                                                  \
    X(destroyWindow, SDL_DestroyWindow)                                                                                \
    X(showWindow, SDL_ShowWindow)                                                                                      \
    X(hideWindow, SDL_HideWindow)                                                                                      \
    X(getWindowID, SDL_GetWindowID)                                                                                    \
    X(getWindowSize, SDL_GetWindowSize)                                                                                \
    X(showSimpleMessageBox, SDL_ShowSimpleMessageBox)                                                                  \
    X(glSetAttribute, SDL_GL_SetAttribute)                                                                             \
    X(glCreateContext, SDL_GL_CreateContext)                                                                           \
    X(glDeleteContext, SDL_GL_DeleteContext)                                                                           \
    X(glMakeCurrent, SDL_GL_MakeCurrent)                                                                               \
    X(glGetCurrentContext, SDL_GL_GetCurrentContext)                                                                   \
    X(glSetSwapInterval, SDL_GL_SetSwapInterval)                                                                       \
    X(glGetDrawableSize, SDL_GL_GetDrawableSize)                                                                       \
    X(glSwapWindow, SDL_GL_SwapWindow)                                                                                 \
    X(pollEvent, SDL_PollEvent)                                                                                        \
    X(pushEvent, SDL_PushEvent)                                                                                        \
    X(captureMouse, SDL_CaptureMouse)                                                                                  \
    X(startTextInput, SDL_StartTextInput)                                                                              \
    X(stopTextInput, SDL_StopTextInput)                                                                                \
    X(getScancodeFromKey, SDL_GetScancodeFromKey)                                                                      \
    X(numSensors, SDL_NumSensors)                                                                                      \
    X(sensorGetDeviceType, SDL_SensorGetDeviceType)                                                                    \
    X(sensorOpen, SDL_SensorOpen)                                                                                      \
    X(sensorClose, SDL_SensorClose)                                                                                    \
    X(sensorUpdate, SDL_SensorUpdate)                                                                                  \
    X(sensorGetDataWithTimestamp, SDL_SensorGetDataWithTimestamp)                                                      \
    X(gameControllerOpen, SDL_GameControllerOpen)                                                                      \
    X(gameControllerClose, SDL_GameControllerClose)                                                                    \
    X(gameControllerGetJoystick, SDL_GameControllerGetJoystick)                                                        \
    X(joystickInstanceID, SDL_JoystickInstanceID)

struct SDLFunctions {
    static constexpr const char* kName = "SDL2";
    static const char* const kFileName; // the soname of the SDL2 this build's headers describe
    GALE_SHARED_LIBRARY_TABLE(GALE_SDL_FUNCTIONS)
};

/// SDL2's functions, loaded on the first call from any thread. Null when SDL2 (or one of these
/// functions) is missing on this machine; the first call logs that once, and every feature that needs
/// SDL2 (windows, desktop input, sensors, controllers) then fails as it does without a display.
const SDLFunctions* sdlFunctions();

} // namespace gale
