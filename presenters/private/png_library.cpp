/*
 * Binds libpng at run time through the dynamic loader. load_png fills a table with one pointer per
 * listed function, and png_error_pointer looks one more up in the library that load_png must
 * already have opened.
 */
#include "presenters/private/png_library.hpp"

#include <dlfcn.h>

#include <string>

namespace lf {

Result<PngFunctions> load_png() {
    // RTLD_LOCAL keeps libpng's symbols out of the global scope, so they are found only through a
    // handle such as this one.
    void* library = ::dlopen(png_library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        return Error{std::string("cannot load ") + png_library_name + ": " +
                     (why != nullptr ? why : "the dynamic loader gave no reason")};
    }
    PngFunctions png;
    const char* missing = nullptr;
// Each pointer takes its type from png.h; of several missing functions the first is named.
#define LF_PNG_RESOLVE(name)                                                  \
    png.name = reinterpret_cast<decltype(png.name)>(::dlsym(library, #name)); \
    if (png.name == nullptr && missing == nullptr) missing = #name;
    LF_PNG_FUNCTIONS(LF_PNG_RESOLVE)
#undef LF_PNG_RESOLVE
    if (missing != nullptr) return Error{std::string(png_library_name) + " has no " + missing};
    return png;
}

void* png_error_pointer(png_structp png) {
    // Already open, so this only takes another reference, which the run never drops.
    void* library = ::dlopen(png_library_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    const auto get_error_ptr =
        reinterpret_cast<decltype(&::png_get_error_ptr)>(::dlsym(library, "png_get_error_ptr"));
    return get_error_ptr(png);
}

}  // namespace lf
