// Text output follows the cursor rules of the page: an item that does not fit the
// rest of the row starts on the next one, column 81 is a pending position, and
// ending a line on the bottom row of the text area scrolls rows 1..29 (1..24 on
// the text screen) while the rows below stay put.

#include "screen/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screen/font.hpp"
#include "screen/number_format.hpp"

namespace lf {
namespace {

bool on_page(const Screen& screen) {
    return screen.mode == DisplayMode::graphics;
}

void fill_cell_pixels(Screen& screen, int row, int column, std::uint8_t byte, std::uint8_t colour) {
    const Glyph& glyph = glyph_of(byte);
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    for (int y = 0; y < cell_height; ++y) {
        const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < cell_width; ++x) {
            const bool lit = (bits & (0x80u >> x)) != 0;
            screen.pixel(x0 + x, y0 + y) = lit ? colour : colour::black;
        }
    }
}

void clear_rows(Screen& screen, int first_row, int last_row) {
    TextGrid& grid = screen.grid();
    for (int r = first_row; r <= last_row; ++r)
        for (int c = 1; c <= text_columns; ++c) grid.at(r, c) = Cell{};
    if (on_page(screen)) {
        auto begin = screen.pixels.begin() + (first_row - 1) * cell_height * page_width;
        auto end = screen.pixels.begin() + last_row * cell_height * page_width;
        std::fill(begin, end, colour::black);
    }
}

void scroll_text_area(Screen& screen) {
    TextGrid& grid = screen.grid();
    const auto row_cells = static_cast<std::ptrdiff_t>(text_columns);
    std::move(grid.cells.begin() + row_cells, grid.cells.begin() + grid.text_area_rows * row_cells,
              grid.cells.begin());
    if (on_page(screen)) {
        const auto row_pixels = static_cast<std::ptrdiff_t>(cell_height * page_width);
        std::move(screen.pixels.begin() + row_pixels,
                  screen.pixels.begin() + grid.text_area_rows * row_pixels, screen.pixels.begin());
    }
    clear_rows(screen, grid.text_area_rows, grid.text_area_rows);
}

// Writes one byte as its glyph at the cursor and moves the cursor on.
void put_glyph(Screen& screen, std::uint8_t byte) {
    TextGrid& grid = screen.grid();
    if (grid.column > text_columns) line_feed(screen);
    grid.at(grid.row, grid.column) = Cell{byte, screen.colour};
    if (on_page(screen)) fill_cell_pixels(screen, grid.row, grid.column, byte, screen.colour);
    ++grid.column;  // column 81 is the pending position
}

void cursor_right(TextGrid& grid) {
    if (grid.column < text_columns) {
        ++grid.column;
    } else if (grid.row < grid.text_area_rows) {
        ++grid.row;
        grid.column = 1;
    } else {
        grid.column = text_columns;
    }
}

void cursor_left(TextGrid& grid) {
    if (grid.column > text_columns) grid.column = text_columns;
    if (grid.column > 1) {
        --grid.column;
    } else if (grid.row > 1) {
        --grid.row;
        grid.column = text_columns;
    }
}

void put_byte(Screen& screen, std::uint8_t byte) {
    TextGrid& grid = screen.grid();
    switch (byte) {
        case 7:
            ++screen.bells;
            break;
        case 9:
            do {
                put_glyph(screen, ' ');
            } while ((grid.column - 1) % 8 != 0);
            break;
        case 10:
        case 13:
            line_feed(screen);
            break;
        case 11:
            grid.row = 1;
            grid.column = 1;
            break;
        case 12:
            clear_rows(screen, 1, grid.text_area_rows);
            grid.row = 1;
            grid.column = 1;
            break;
        case 28:
            cursor_right(grid);
            break;
        case 29:
            cursor_left(grid);
            break;
        case 30:
            if (grid.row > 1) grid.row = std::min(grid.row - 1, grid.text_area_rows);
            break;
        case 31:
            if (grid.row < grid.text_area_rows) ++grid.row;
            break;
        default:
            put_glyph(screen, byte);
    }
}

// One item: it starts on a fresh row when it does not fit the rest of this one.
void put_item(Screen& screen, std::string_view bytes) {
    if (screen.mode == DisplayMode::startup_text) {
        screen.startup_output.append(bytes);
        return;
    }
    TextGrid& grid = screen.grid();
    const auto length = static_cast<int>(bytes.size());
    if (grid.column != 1 && length > text_columns - (grid.column - 1)) line_feed(screen);
    for (char c : bytes) put_byte(screen, static_cast<std::uint8_t>(c));
    ++screen.version;
}

void reset_grid(TextGrid& grid) {
    std::fill(grid.cells.begin(), grid.cells.end(), Cell{});
    grid.row = 1;
    grid.column = 1;
}

// Exactly rounded product of two singles, then to the nearest integer, halves to even.
int map_to_pixel(float offset, float factor) {
    const double product = static_cast<double>(offset) * static_cast<double>(factor);
    return static_cast<int>(std::nearbyint(product));
}

void plot(Screen& screen, int x, int y) {
    if (x >= 0 && x < page_width && y >= 0 && y < page_height) screen.pixel(x, y) = screen.colour;
}

}  // namespace

void show_graphics_page(Screen& screen) {
    screen.mode = DisplayMode::graphics;
    std::fill(screen.pixels.begin(), screen.pixels.end(), colour::black);
    reset_grid(screen.page);
    screen.colour = colour::white;
    screen.window.reset();
    ++screen.version;
}

void show_text_screen(Screen& screen) {
    screen.mode = DisplayMode::text;
    reset_grid(screen.text_screen);
    screen.input_cursor.reset();
    ++screen.version;
}

void clear_screen(Screen& screen) {
    if (screen.mode == DisplayMode::startup_text) return;
    TextGrid& grid = screen.grid();
    reset_grid(grid);
    if (on_page(screen)) std::fill(screen.pixels.begin(), screen.pixels.end(), colour::black);
    ++screen.version;
}

void set_colour(Screen& screen, std::uint8_t colour) {
    screen.colour = colour;
}

void move_cursor(Screen& screen, int row, int column) {
    TextGrid& grid = screen.grid();
    grid.row = std::clamp(row, 1, grid.rows);
    grid.column = std::clamp(column, 1, text_columns);
}

void line_feed(Screen& screen) {
    if (screen.mode == DisplayMode::startup_text) {
        screen.startup_output.push_back('\n');
        return;
    }
    TextGrid& grid = screen.grid();
    grid.column = 1;
    if (grid.row < grid.text_area_rows) {
        ++grid.row;
    } else {
        scroll_text_area(screen);
        grid.row = grid.text_area_rows;
    }
    ++screen.version;
}

void put_text(Screen& screen, std::string_view bytes) {
    put_item(screen, bytes);
}

void put_text_line(Screen& screen, std::string_view bytes) {
    put_item(screen, bytes);
    line_feed(screen);
}

void put_number(Screen& screen, float value) {
    put_item(screen, number_text(value) + " ");
}

void put_number_line(Screen& screen, float value) {
    put_number(screen, value);
    line_feed(screen);
}

void set_logical_window(Screen& screen, float x1, float y1, float x2, float y2) {
    LogicalWindow w;
    w.x1 = std::min(x1, x2);
    w.x2 = std::max(x1, x2);
    w.y1 = std::min(y1, y2);
    w.y2 = std::max(y1, y2);
    w.sx = static_cast<float>(639.0 / static_cast<double>(w.x2 - w.x1));
    w.sy = static_cast<float>(479.0 / static_cast<double>(w.y2 - w.y1));
    screen.window = w;
}

void draw_line(Screen& screen, float x1, float y1, float x2, float y2) {
    if (!screen.window || !on_page(screen)) return;
    const LogicalWindow& w = *screen.window;
    int px1 = map_to_pixel(x1 - w.x1, w.sx);
    int py1 = map_to_pixel(w.y2 - y1, w.sy);
    const int px2 = map_to_pixel(x2 - w.x1, w.sx);
    const int py2 = map_to_pixel(w.y2 - y2, w.sy);
    // Bresenham, both end pixels included.
    const int dx = std::abs(px2 - px1);
    const int dy = -std::abs(py2 - py1);
    const int step_x = px1 < px2 ? 1 : -1;
    const int step_y = py1 < py2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(screen, px1, py1);
        if (px1 == px2 && py1 == py2) break;
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            px1 += step_x;
        }
        if (doubled <= dx) {
            error += dx;
            py1 += step_y;
        }
    }
    ++screen.version;
}

}  // namespace lf
