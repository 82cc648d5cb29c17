#pragma once
// libpng is opened only when a picture is written: a replay that writes none, and
// every other program, never loads it nor the zlib it brings. The PNG export owns
// the table of the libpng functions it calls.

#include <png.h>

#include "common/result.hpp"

namespace lf {

// The library's name as Debian's libpng16-16 installs it.
inline constexpr const char* png_library_name = "libpng16.so.16";

// Every libpng function the PNG export calls, each under libpng's own name.
#define LF_PNG_FUNCTIONS(X)     \
    X(png_create_write_struct)  \
    X(png_create_info_struct)   \
    X(png_destroy_write_struct) \
    X(png_set_longjmp_fn)       \
    X(png_longjmp)              \
    X(png_init_io)              \
    X(png_set_IHDR)             \
    X(png_set_PLTE)             \
    X(png_write_info)           \
    X(png_write_row)            \
    X(png_write_end)

struct PngFunctions {
#define LF_PNG_MEMBER(name) decltype(&::name) name = nullptr;
    LF_PNG_FUNCTIONS(LF_PNG_MEMBER)
#undef LF_PNG_MEMBER
};

// Opens libpng and finds each function, or says in one line why not: the library is
// missing, or lacks a function the export calls. The library stays loaded for the
// rest of the run, so a second picture opens it at no cost.
Result<PngFunctions> load_png();

// libpng's error pointer for the error handler, which is handed nothing but libpng's
// own pointer: found again in the library load_png opened. Never null once it has.
void* png_error_pointer(png_structp png);

}  // namespace lf
