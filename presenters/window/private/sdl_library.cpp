/*
 * Opens SDL at run time and fills the table of its functions; the caller gets a complete table or
 * an error.
 */
#include "presenters/window/private/sdl_library.hpp"

#include <dlfcn.h>

#include <string>

namespace lf {

Result<SdlFunctions> load_sdl() {
    void* library = ::dlopen(sdl_library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        return Error{std::string("cannot load ") + sdl_library_name + ": " +
                     (why != nullptr ? why : "the dynamic loader gave no reason")};
    }
    SdlFunctions sdl;
    const char* missing = nullptr;
// The member's type comes from SDL's header, so a new name needs adding only to LF_SDL_FUNCTIONS.
// The first name not found is the one reported.
#define LF_SDL_RESOLVE(name)                                                  \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(library, #name)); \
    if (sdl.name == nullptr && missing == nullptr) missing = #name;
    LF_SDL_FUNCTIONS(LF_SDL_RESOLVE)
#undef LF_SDL_RESOLVE
    if (missing != nullptr)
        return Error{std::string(sdl_library_name) + " has no " + missing +
                     " (SDL 2.26 or later is needed)"};
    return sdl;
}

}  // namespace lf
