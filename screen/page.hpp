#pragma once
// Drawing on the screen: text with the cursor rules of the page, numbers in the
// display number format, and lines in the logical window. All of it works on the
// Screen value alone, so it needs no display behind it.

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/screen.hpp"

namespace lf {

// The page comes up cleared: colour 0 everywhere, cursor (1, 1), colour 15.
void show_graphics_page(Screen& screen);
// Back to the 80 x 25 text screen, cleared, cursor (1, 1).
void show_text_screen(Screen& screen);

void clear_screen(Screen& screen);
void set_colour(Screen& screen, std::uint8_t colour);
void move_cursor(Screen& screen, int row, int column);

void put_text(Screen& screen, std::string_view bytes);
// The bytes put_text acts on rather than writing them as a glyph: the bell, tab,
// line feed, home, form feed, carriage return and the four cursor moves.
inline bool is_control_byte(std::uint8_t byte) {
    constexpr std::uint32_t controls = 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 |
                                       1u << 13 | 1u << 28 | 1u << 29 | 1u << 30 | 1u << 31;
    return byte < 32 && (controls >> byte & 1u) != 0;
}
// `count` blanks, as put_text of that many would write them.
void put_blanks(Screen& screen, int count);
// Each byte an item of its own, as put_text of one byte after another would write them.
void put_items(Screen& screen, std::span<const std::uint8_t> bytes);
void put_text_line(Screen& screen, std::string_view bytes);
void put_number(Screen& screen, float value);
void put_number_line(Screen& screen, float value);
// Ends the line: column 1 of the next row, scrolling the text area at its bottom.
void line_feed(Screen& screen);

void set_logical_window(Screen& screen, float x1, float y1, float x2, float y2);
void draw_line(Screen& screen, float x1, float y1, float x2, float y2);
// The vertical lines from y1 to y2 at x = from, from + step, ... while x <= to, with
// the pixels draw_line gives them one after another.
void draw_vertical_lines(Screen& screen, float from, float to, float step, float y1, float y2);

// How draw_vertical_lines paints such a run: not at all, as one fill (in the current
// colour, before clipping to the page), or line by line through draw_line.
struct VerticalLines {
    enum class Kind { nothing, one_fill, line_by_line };
    Kind kind;
    PixelFill fill;
};
VerticalLines plan_vertical_lines(const Screen& screen, float from, float to, float step, float y1,
                                  float y2);

}  // namespace lf
