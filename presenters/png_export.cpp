#include "presenters/png_export.hpp"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "presenters/private/png_library.hpp"

namespace lf {

namespace {

// libpng reports errors by longjmp, so everything it can jump over is trivially
// destructible: the message lands in a fixed buffer, not a std::string. The handler
// finds libpng's functions here too.
struct PngErrorText {
    const PngFunctions* png = nullptr;
    std::array<char, 256> text{};
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngErrorText*>(png_error_pointer(png));
    std::snprintf(error->text.data(), error->text.size(), "%s", message);
    error->png->png_longjmp(png, 1);
    // Not reached: the table's pointer has lost the function's noreturn.
    std::abort();
}

void on_png_warning(png_structp, png_const_charp) {}

// Returns false when libpng gave up; the reason is in the error text.
bool write_palette_image(const PngFunctions& lib, png_structp png, png_infop info, std::FILE* file,
                         int width, int height, const std::uint8_t* indices) {
    // png_jmpbuf, spelled out: the macro would call libpng's function by its own name.
    if (setjmp(*lib.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) return false;
    lib.png_init_io(png, file);
    lib.png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, vga_palette.size()> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {vga_palette[i].r, vga_palette[i].g, vga_palette[i].b};
    }
    lib.png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    lib.png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        lib.png_write_row(png, indices + static_cast<std::ptrdiff_t>(y) * width);
    }
    lib.png_write_end(png, info);
    return true;
}

Result<> check_image(int width, int height, const std::vector<std::uint8_t>& colour_indices) {
    if (width <= 0 || height <= 0) return Error{"the image has no pixels"};
    if (colour_indices.size() !=
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return Error{"the image has " + std::to_string(colour_indices.size()) + " pixels, not " +
                     std::to_string(width) + " x " + std::to_string(height)};
    }
    for (const auto index : colour_indices) {
        if (index >= vga_palette.size())
            return Error{"colour index " + std::to_string(index) + " is not a VGA colour"};
    }
    return {};
}

}  // namespace

Result<> write_png(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& colour_indices) {
    if (const Result<> checked = check_image(width, height, colour_indices); !checked)
        return Error{path.string() + ": " + checked.error()};
    // Before the file is made, so that a missing libpng leaves none behind.
    const Result<PngFunctions> lib = load_png();
    if (!lib) return Error{path.string() + ": " + lib.error()};

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return Error{path.string() + ": " + std::strerror(errno)};

    PngErrorText failure{&*lib, {}};
    png_structp png =
        lib->png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png == nullptr ? nullptr : lib->png_create_info_struct(png);
    bool written = info != nullptr &&
                   write_palette_image(*lib, png, info, file, width, height, colour_indices.data());
    if (png == nullptr || info == nullptr) {
        std::snprintf(failure.text.data(), failure.text.size(), "out of memory");
    }
    lib->png_destroy_write_struct(&png, &info);

    // A full disk often shows only when the last buffer is flushed.
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) {
        written = false;
        std::snprintf(failure.text.data(), failure.text.size(), "%s", std::strerror(errno));
    }
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return Error{path.string() + ": " + failure.text.data()};
    }
    return {};
}

}  // namespace lf
