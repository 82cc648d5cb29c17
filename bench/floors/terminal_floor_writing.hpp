#pragma once
// The terminal figures' floor: the bytes for some changed cells written with printf,
// a cursor move before each cell that does not follow the one written before it and
// the ANSI colours where they change, and nothing else: no tracking, no terminfo.

#include <cstdint>
#include <cstdio>
#include <span>

namespace lf::bench {

// A cell to write, at (row, column) counted from 1, in page colours.
struct ChangedCell {
    int row = 0;
    int column = 0;
    char32_t character = U' ';
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
};

// Where the terminal's cursor and colours stand between two writings.
struct FloorTerminal {
    int row = -1;
    int column = -1;
    int foreground = -1;
    int background = -1;
};

// The ANSI colour number of a page colour (the terminal's red is 1, its blue 4).
inline int ansi_colour(std::uint8_t page_colour) {
    constexpr int by_meaning[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return by_meaning[page_colour & 7] + ((page_colour & 8) != 0 ? 8 : 0);
}

inline char* put_utf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Writes the cells at `out` (room for 32 bytes a cell) and returns the end.
inline char* write_changed_cells(char* out, std::span<const ChangedCell> cells,
                                 FloorTerminal& terminal) {
    for (const ChangedCell& cell : cells) {
        if (cell.row != terminal.row || cell.column != terminal.column)
            out += std::sprintf(out, "\x1b[%d;%dH", cell.row, cell.column);
        const int foreground = ansi_colour(cell.foreground);
        const int background = ansi_colour(cell.background);
        if (foreground != terminal.foreground || background != terminal.background)
            out +=
                std::sprintf(out, "\x1b[%d;%dm", foreground < 8 ? 30 + foreground : 82 + foreground,
                             background < 8 ? 40 + background : 92 + background);
        out = put_utf8(out, cell.character);
        terminal = {cell.row, cell.column + 1, foreground, background};
    }
    return out;
}

// The cursor placed at the line input's editing position, when there is one.
inline char* write_cursor(char* out, int row, int column, FloorTerminal& terminal) {
    if (row == terminal.row && column == terminal.column) return out;
    out += std::sprintf(out, "\x1b[%d;%dH", row, column);
    terminal.row = row;
    terminal.column = column;
    return out;
}

}  // namespace lf::bench
