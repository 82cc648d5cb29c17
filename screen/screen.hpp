#pragma once
// The display state the program flow owns: the 640 x 480 graphics page with its
// 80 x 30 text cells, the 80 x 25 text screen the editor ends on, the cursor, the
// current colour and the logical window of the line drawing. Presenters only read it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf {

inline constexpr int page_width = 640;
inline constexpr int page_height = 480;
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 16;
inline constexpr int text_columns = 80;
inline constexpr int page_rows = 30;
inline constexpr int text_screen_rows = 25;

// The 16 colour indices of the standard VGA palette.
namespace colour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t cyan = 3;
inline constexpr std::uint8_t red = 4;
inline constexpr std::uint8_t magenta = 5;
inline constexpr std::uint8_t brown = 6;
inline constexpr std::uint8_t light_grey = 7;
inline constexpr std::uint8_t dark_grey = 8;
inline constexpr std::uint8_t light_blue = 9;
inline constexpr std::uint8_t light_green = 10;
inline constexpr std::uint8_t light_cyan = 11;
inline constexpr std::uint8_t light_red = 12;
inline constexpr std::uint8_t light_magenta = 13;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
}  // namespace colour

struct Rgb {
    std::uint8_t r, g, b;
};
// The default VGA palette, index by index.
inline constexpr std::array<Rgb, 16> vga_palette{{{0x00, 0x00, 0x00},
                                                  {0x00, 0x00, 0xAA},
                                                  {0x00, 0xAA, 0x00},
                                                  {0x00, 0xAA, 0xAA},
                                                  {0xAA, 0x00, 0x00},
                                                  {0xAA, 0x00, 0xAA},
                                                  {0xAA, 0x55, 0x00},
                                                  {0xAA, 0xAA, 0xAA},
                                                  {0x55, 0x55, 0x55},
                                                  {0x55, 0x55, 0xFF},
                                                  {0x55, 0xFF, 0x55},
                                                  {0x55, 0xFF, 0xFF},
                                                  {0xFF, 0x55, 0x55},
                                                  {0xFF, 0x55, 0xFF},
                                                  {0xFF, 0xFF, 0x55},
                                                  {0xFF, 0xFF, 0xFF}}};

// What a text cell last had written into it; a cleared cell is a blank in colour 0.
struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 0;
    bool operator==(const Cell&) const = default;
};

// A grid of text cells with its cursor. Rows 1..text_area_rows scroll; the rows
// below are reached only by placing the cursor there. Column 81 is the pending
// position after a character was written in column 80.
struct TextGrid {
    int rows = page_rows;
    int text_area_rows = page_rows - 1;
    std::vector<Cell> cells = std::vector<Cell>(static_cast<std::size_t>(page_rows * text_columns));
    int row = 1;
    int column = 1;

    Cell& at(int r, int c) {
        return cells[static_cast<std::size_t>((r - 1) * text_columns + (c - 1))];
    }
    const Cell& at(int r, int c) const {
        return cells[static_cast<std::size_t>((r - 1) * text_columns + (c - 1))];
    }
};

struct LogicalWindow {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float sx = 0, sy = 0;
};

enum class DisplayMode {
    startup_text,  // the terminal the editor was started from
    graphics,      // the 640 x 480 page
    text,          // the 80 x 25 text screen the editor ends on
};

enum class InputMode { overwrite, insert };

// Where the line input's editing position stands; the presenter draws its mark
// over the page, never into it.
struct InputCursor {
    int row = 1;
    int column = 1;
    InputMode mode = InputMode::overwrite;
    bool operator==(const InputCursor&) const = default;
};

struct Screen {
    DisplayMode mode = DisplayMode::startup_text;
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(static_cast<std::size_t>(page_width * page_height));
    TextGrid page;  // the text cells of the graphics page
    TextGrid text_screen{
        text_screen_rows, text_screen_rows - 1,
        std::vector<Cell>(static_cast<std::size_t>(text_screen_rows* text_columns))};
    std::uint8_t colour = colour::white;
    std::optional<LogicalWindow> window;
    std::optional<InputCursor> input_cursor;
    // Lines written on the start-up terminal before the page opened (the monitor message).
    std::string startup_output;
    // Bells sounded so far; a presenter rings for every one it has not seen.
    std::uint64_t bells = 0;
    // Raised by every change; a presenter redraws only when it moved.
    std::uint64_t version = 0;

    TextGrid& grid() { return mode == DisplayMode::text ? text_screen : page; }
    const TextGrid& grid() const { return mode == DisplayMode::text ? text_screen : page; }
    std::uint8_t& pixel(int x, int y) {
        return pixels[static_cast<std::size_t>(y * page_width + x)];
    }
    std::uint8_t pixel(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * page_width + x)];
    }
};

}  // namespace lf
