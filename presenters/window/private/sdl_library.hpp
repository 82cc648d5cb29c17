#pragma once
// SDL is opened only when a window is to be shown: the terminal, --help and --version
// never load it, nor the many libraries it brings. The window presenter owns the
// table of the SDL functions it calls and hands it to each of its parts.

#include <SDL.h>

#include "common/result.hpp"

namespace lf {

// The library's name as Debian's libsdl2-2.0-0 installs it.
inline constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

// Every SDL function the window presenter calls, each under SDL's own name.
#define LF_SDL_FUNCTIONS(X)               \
    X(SDL_InitSubSystem)                  \
    X(SDL_QuitSubSystem)                  \
    X(SDL_Quit)                           \
    X(SDL_GetError)                       \
    X(SDL_SetHint)                        \
    X(SDL_GetHint)                        \
    X(SDL_GetCurrentVideoDriver)          \
    X(SDL_GetDisplayUsableBounds)         \
    X(SDL_CreateWindow)                   \
    X(SDL_DestroyWindow)                  \
    X(SDL_ShowWindow)                     \
    X(SDL_SetWindowTitle)                 \
    X(SDL_SetWindowIcon)                  \
    X(SDL_SetWindowSize)                  \
    X(SDL_GetWindowSize)                  \
    X(SDL_GetWindowSizeInPixels)          \
    X(SDL_GetWindowMinimumSize)           \
    X(SDL_SetWindowMinimumSize)           \
    X(SDL_GetWindowFlags)                 \
    X(SDL_SetWindowFullscreen)            \
    X(SDL_GetWindowSurface)               \
    X(SDL_UpdateWindowSurface)            \
    X(SDL_UpdateWindowSurfaceRects)       \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_FreeSurface)                    \
    X(SDL_LockSurface)                    \
    X(SDL_UnlockSurface)                  \
    X(SDL_FillRect)                       \
    X(SDL_MapRGB)                         \
    X(SDL_ConvertPixels)                  \
    X(SDL_IntersectRect)                  \
    X(SDL_CreateRenderer)                 \
    X(SDL_DestroyRenderer)                \
    X(SDL_GetRendererInfo)                \
    X(SDL_GetRendererOutputSize)          \
    X(SDL_SetRenderDrawColor)             \
    X(SDL_RenderClear)                    \
    X(SDL_RenderCopy)                     \
    X(SDL_RenderFillRect)                 \
    X(SDL_RenderReadPixels)               \
    X(SDL_RenderPresent)                  \
    X(SDL_CreateTexture)                  \
    X(SDL_DestroyTexture)                 \
    X(SDL_SetTextureScaleMode)            \
    X(SDL_LockTexture)                    \
    X(SDL_UnlockTexture)                  \
    X(SDL_GL_GetCurrentContext)           \
    X(SDL_GL_GetProcAddress)              \
    X(SDL_OpenAudioDevice)                \
    X(SDL_CloseAudioDevice)               \
    X(SDL_PauseAudioDevice)               \
    X(SDL_QueueAudio)                     \
    X(SDL_GetQueuedAudioSize)             \
    X(SDL_GetAudioDeviceStatus)           \
    X(SDL_PollEvent)                      \
    X(SDL_WaitEvent)                      \
    X(SDL_WaitEventTimeout)               \
    X(SDL_PumpEvents)                     \
    X(SDL_FlushEvent)                     \
    X(SDL_EventState)                     \
    X(SDL_StartTextInput)                 \
    X(SDL_StopTextInput)

struct SdlFunctions {
#define LF_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    LF_SDL_FUNCTIONS(LF_SDL_MEMBER)
#undef LF_SDL_MEMBER
};

// Opens SDL and finds each function, or says in one line why not: the library is
// missing, or is one without a function the presenter calls. The library stays
// loaded for the rest of the run, since what SDL itself loads (sound servers' and
// display servers' clients) may keep threads and exit handlers inside it.
Result<SdlFunctions> load_sdl();

}  // namespace lf
