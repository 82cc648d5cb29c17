// Text output follows the cursor rules of the page: an item that does not fit the
// rest of the row starts on the next one, column 81 is a pending position, and
// ending a line on the bottom row of the text area scrolls rows 1..29 (1..24 on
// the text screen) while the rows below stay put.

#include "screen/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screen/number_format.hpp"

namespace lf {
namespace {

bool on_page(const Screen& screen) {
    return screen.mode() == DisplayMode::graphics;
}

// Writes one byte as its glyph at the cursor and moves the cursor on.
void put_glyph(Screen& screen, std::uint8_t byte) {
    if (screen.grid().column() > text_columns) line_feed(screen);
    const TextGrid& grid = screen.grid();
    screen.put_cell(grid.row(), grid.column(), TextCell{byte, screen.colour()});
    screen.set_cursor(grid.row(), grid.column() + 1);  // column 81 is the pending position
}

void cursor_right(Screen& screen) {
    const TextGrid& grid = screen.grid();
    if (grid.column() < text_columns) {
        screen.set_cursor(grid.row(), grid.column() + 1);
    } else if (grid.row() < grid.text_area_rows()) {
        screen.set_cursor(grid.row() + 1, 1);
    } else {
        screen.set_cursor(grid.row(), text_columns);
    }
}

void cursor_left(Screen& screen) {
    const TextGrid& grid = screen.grid();
    const int column = std::min(grid.column(), text_columns);
    if (column > 1) {
        screen.set_cursor(grid.row(), column - 1);
    } else if (grid.row() > 1) {
        screen.set_cursor(grid.row() - 1, text_columns);
    } else {
        screen.set_cursor(grid.row(), column);
    }
}

void put_byte(Screen& screen, std::uint8_t byte) {
    const TextGrid& grid = screen.grid();
    switch (byte) {
        case 7:
            screen.ring_bell();
            break;
        case 9:
            do {
                put_glyph(screen, ' ');
            } while ((grid.column() - 1) % 8 != 0);
            break;
        case 10:
        case 13:
            line_feed(screen);
            break;
        case 11:
            screen.set_cursor(1, 1);
            break;
        case 12:
            screen.clear_rows(1, grid.text_area_rows());
            screen.set_cursor(1, 1);
            break;
        case 28:
            cursor_right(screen);
            break;
        case 29:
            cursor_left(screen);
            break;
        case 30:
            if (grid.row() > 1)
                screen.set_cursor(std::min(grid.row() - 1, grid.text_area_rows()), grid.column());
            break;
        case 31:
            if (grid.row() < grid.text_area_rows())
                screen.set_cursor(grid.row() + 1, grid.column());
            break;
        default:
            put_glyph(screen, byte);
    }
}

// Glyphs one after another, as put_glyph writes them, a row's piece at a time.
void put_glyphs(Screen& screen, std::string_view glyphs) {
    while (!glyphs.empty()) {
        if (screen.grid().column() > text_columns) line_feed(screen);
        const TextGrid& grid = screen.grid();
        const auto room = static_cast<std::size_t>(text_columns - grid.column() + 1);
        const std::size_t count = std::min(room, glyphs.size());
        screen.put_cells(grid.row(), grid.column(), glyphs.substr(0, count), screen.colour());
        screen.set_cursor(grid.row(), grid.column() + static_cast<int>(count));
        glyphs.remove_prefix(count);
    }
}

// One item: it starts on a fresh row when it does not fit the rest of this one.
void put_item(Screen& screen, std::string_view bytes) {
    if (screen.mode() == DisplayMode::startup_text) {
        screen.append_startup_output(bytes);
        return;
    }
    const TextGrid& grid = screen.grid();
    const auto length = static_cast<int>(bytes.size());
    if (grid.column() != 1 && length > text_columns - (grid.column() - 1)) line_feed(screen);
    while (!bytes.empty()) {
        const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
            return is_control_byte(static_cast<std::uint8_t>(c));
        });
        const auto glyphs = static_cast<std::size_t>(control - bytes.begin());
        put_glyphs(screen, bytes.substr(0, glyphs));
        bytes.remove_prefix(glyphs);
        if (bytes.empty()) break;
        put_byte(screen, static_cast<std::uint8_t>(bytes.front()));
        bytes.remove_prefix(1);
    }
}

// Exactly rounded product of two singles, then to the nearest integer, halves to even.
int map_to_pixel(float offset, float factor) {
    const double product = static_cast<double>(offset) * static_cast<double>(factor);
    return static_cast<int>(std::nearbyint(product));
}

// Values of the grid of 64ths whose sums stay exact in single precision.
constexpr double sixty_fourths = 64;
constexpr double sixty_fourths_reach = 65536;

// Within the reach a scaled value fits 64 bits, so its integer part is a conversion.
bool on_grid(float value) {
    const double scaled = static_cast<double>(value) * sixty_fourths;
    return std::fabs(static_cast<double>(value)) <= sixty_fourths_reach &&
           static_cast<double>(static_cast<std::int64_t>(scaled)) == scaled;
}

// The lines of draw_vertical_lines, one after another through draw_line.
void draw_lines_one_by_one(Screen& screen, float from, float to, float step, float y1, float y2) {
    for (float x = from; x <= to; x += step) draw_line(screen, x, y1, x, y2);
}

}  // namespace

void show_graphics_page(Screen& screen) {
    screen.set_mode(DisplayMode::graphics);
    screen.reset_grid();
    screen.set_colour(colour::white);
    screen.set_window(std::nullopt);
}

void show_text_screen(Screen& screen) {
    screen.set_mode(DisplayMode::text);
    screen.reset_grid();
    screen.set_input_cursor(std::nullopt);
}

void clear_screen(Screen& screen) {
    if (screen.mode() == DisplayMode::startup_text) return;
    screen.reset_grid();
}

void set_colour(Screen& screen, std::uint8_t colour) {
    screen.set_colour(colour);
}

void move_cursor(Screen& screen, int row, int column) {
    screen.set_cursor(std::clamp(row, 1, screen.grid().rows()),
                      std::clamp(column, 1, text_columns));
}

void line_feed(Screen& screen) {
    if (screen.mode() == DisplayMode::startup_text) {
        screen.append_startup_output("\n");
        return;
    }
    const TextGrid& grid = screen.grid();
    if (grid.row() < grid.text_area_rows()) {
        screen.set_cursor(grid.row() + 1, 1);
    } else {
        screen.scroll_text_area();
        screen.set_cursor(grid.text_area_rows(), 1);
    }
}

void put_text(Screen& screen, std::string_view bytes) {
    put_item(screen, bytes);
}

// Blanks that fit the rest of the row are one run of cells; the rest go as text.
void put_blanks(Screen& screen, int count) {
    const TextGrid& grid = screen.grid();
    if (screen.mode() == DisplayMode::startup_text || count > text_columns - grid.column() + 1) {
        put_item(screen, std::string(static_cast<std::size_t>(count), ' '));
        return;
    }
    screen.fill_cells(grid.row(), grid.column(), count, TextCell{' ', screen.colour()});
    screen.set_cursor(grid.row(), grid.column() + count);
}

// Glyphs that fit the rest of the row land where one item each would put them, so
// they go as one; a control byte, or a row filled to its end, goes a byte at a time.
void put_items(Screen& screen, std::span<const std::uint8_t> bytes) {
    const bool as_one =
        screen.mode() != DisplayMode::startup_text &&
        static_cast<int>(bytes.size()) <= text_columns - screen.grid().column() + 1 &&
        std::none_of(bytes.begin(), bytes.end(), is_control_byte);
    if (as_one) {
        put_glyphs(screen,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    for (const std::uint8_t byte : bytes) {
        const char character = static_cast<char>(byte);
        put_item(screen, std::string_view(&character, 1));
    }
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
    screen.set_window(w);
}

void draw_line(Screen& screen, float x1, float y1, float x2, float y2) {
    if (!screen.window() || !on_page(screen)) return;
    const LogicalWindow& w = *screen.window();
    int px1 = map_to_pixel(x1 - w.x1, w.sx);
    int py1 = map_to_pixel(w.y2 - y1, w.sy);
    const int px2 = map_to_pixel(x2 - w.x1, w.sx);
    const int py2 = map_to_pixel(w.y2 - y2, w.sy);
    const std::uint8_t colour = screen.colour();
    // The bars are vertical lines: one span.
    if (px1 == px2) {
        screen.fill_pixels(px1, std::min(py1, py2), px1, std::max(py1, py2), colour);
        return;
    }
    // Bresenham, both end pixels included.
    const int dx = std::abs(px2 - px1);
    const int dy = -std::abs(py2 - py1);
    const int step_x = px1 < px2 ? 1 : -1;
    const int step_y = py1 < py2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        screen.fill_pixels(px1, py1, px1, py1, colour);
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
}

// When every x of the run and its offset in the window are exact on the grid of
// 64ths and a step moves less than one pixel column, the lines' columns touch: the
// run is the span from the first line's column to the last line's, in one fill.
VerticalLines plan_vertical_lines(const Screen& screen, float from, float to, float step, float y1,
                                  float y2) {
    if (!screen.window() || !on_page(screen)) return {VerticalLines::Kind::nothing, {}};
    const LogicalWindow& w = *screen.window();
    const bool exact = on_grid(from) && on_grid(step) && on_grid(w.x1) && step > 0 &&
                       std::isfinite(to) &&
                       std::fabs(static_cast<double>(to)) <= sixty_fourths_reach;
    const bool touching = w.sx > 0 && static_cast<double>(step) * static_cast<double>(w.sx) < 1;
    if (!exact || !touching) return {VerticalLines::Kind::line_by_line, {}};
    const double reach = std::floor(static_cast<double>(to) * sixty_fourths) -
                         static_cast<double>(from) * sixty_fourths;
    if (reach < 0) return {VerticalLines::Kind::nothing, {}};
    const auto steps = static_cast<std::int64_t>(reach) /
                       static_cast<std::int64_t>(static_cast<double>(step) * sixty_fourths);
    const auto last = static_cast<float>(static_cast<double>(from) +
                                         static_cast<double>(steps) * static_cast<double>(step));
    const int py1 = map_to_pixel(w.y2 - y1, w.sy);
    const int py2 = map_to_pixel(w.y2 - y2, w.sy);
    return {VerticalLines::Kind::one_fill,
            {map_to_pixel(from - w.x1, w.sx), std::min(py1, py2), map_to_pixel(last - w.x1, w.sx),
             std::max(py1, py2), screen.colour()}};
}

void draw_vertical_lines(Screen& screen, float from, float to, float step, float y1, float y2) {
    const VerticalLines lines = plan_vertical_lines(screen, from, to, step, y1, y2);
    if (lines.kind == VerticalLines::Kind::line_by_line)
        draw_lines_one_by_one(screen, from, to, step, y1, y2);
    else if (lines.kind == VerticalLines::Kind::one_fill)
        screen.fill_pixels(lines.fill.x1, lines.fill.y1, lines.fill.x2, lines.fill.y2,
                           lines.fill.colour);
}

}  // namespace lf
