/*
 * Turns what a screen shows into colour indices, one text row at a time. Rows and columns count
 * from 1, and each text row fills text_row_pixels bytes, so row r starts at (r - 1) *
 * text_row_pixels. Text screens and free-standing grids share render_grid_row, while a graphics
 * page is copied as it is.
 */
#include "presenters/shown_image.hpp"

#include <algorithm>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"

namespace lf {
namespace {

// `out` must hold a whole text row, 640 x 16 bytes, as nothing here checks its size.
void render_grid_row(const TextGrid& grid, int row, std::span<std::uint8_t> out) {
    for (int column = 1; column <= text_columns; ++column) {
        const TextCell& cell = grid.at(row, column);
        const Glyph& glyph = glyph_of(cell.byte);
        // The cell's top left pixel: column 3 starts at byte 16. Each step of page_width then goes
        // one pixel row down in the same cell.
        std::uint8_t* at = out.data() + (column - 1) * glyph_width;
        for (int y = 0; y < glyph_height; ++y, at += page_width)
            put_glyph_row(at, glyph[static_cast<std::size_t>(y)], cell.colour);
    }
}

}  // namespace

int shown_height(const Screen& screen) {
    return screen.mode() == DisplayMode::text ? text_screen_rows * glyph_height : page_height;
}

void render_shown_row(const Screen& screen, int row, std::span<std::uint8_t> out) {
    switch (screen.mode()) {
        case DisplayMode::graphics: {
            // Row 2 starts at pixel 10240, which is 640 x 16.
            const auto first =
                screen.pixels().begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row - 1) * text_row_pixels);
            std::copy(first, first + static_cast<std::ptrdiff_t>(text_row_pixels), out.begin());
            return;
        }
        case DisplayMode::text:
            render_grid_row(screen.text_screen(), row, out);
            return;
        case DisplayMode::startup_text:
            break;
    }
    // The startup screen ends up here and gets a black row.
    std::fill(out.begin(), out.end(), colour::black);
}

ShownImage shown_image(const Screen& screen) {
    // The page already has the wanted layout, so no row is rendered.
    if (screen.mode() == DisplayMode::graphics) return {page_width, page_height, screen.pixels()};
    ShownImage image{page_width, shown_height(screen), {}};
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    for (int row = 1; row <= image.height / glyph_height; ++row)
        render_shown_row(
            screen, row,
            std::span(image.pixels)
                .subspan(static_cast<std::size_t>(row - 1) * text_row_pixels, text_row_pixels));
    return image;
}

std::vector<std::uint8_t> render_text_grid(const TextGrid& grid) {
    // The pixels start at 0, and the grid's own row count sets the height, which need not be 25
    // rows.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(grid.rows()) * text_row_pixels);
    for (int row = 1; row <= grid.rows(); ++row)
        render_grid_row(grid, row,
                        std::span(pixels).subspan(
                            static_cast<std::size_t>(row - 1) * text_row_pixels, text_row_pixels));
    return pixels;
}

}  // namespace lf
