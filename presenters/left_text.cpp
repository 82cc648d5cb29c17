#include "presenters/left_text.hpp"

#include <unistd.h>

#include <string_view>

#include "common/write_all.hpp"
#include "screen/code_page_437.hpp"

namespace lf {

namespace {

bool written(const TextCell& cell) {
    return cell != TextCell{};
}

int last_written_column(const TextGrid& grid, int row) {
    for (int column = text_columns; column >= 1; --column)
        if (written(grid.at(row, column))) return column;
    return 0;
}

int last_written_row(const TextGrid& grid) {
    for (int row = grid.rows(); row >= 1; --row)
        if (last_written_column(grid, row) > 0) return row;
    return 0;
}

// A terminal would act on control bytes; their pictures come from the code page,
// and byte 0 (whose picture is nothing) becomes a blank.
std::string printable_utf8(std::uint8_t byte) {
    return byte == 0 ? std::string(" ") : utf8_of_cp437(byte);
}

std::string text_screen_lines(const TextGrid& grid, TerminalKind kind) {
    const int last_row = last_written_row(grid);
    if (last_row == 0) return {};
    std::string out;
    if (kind == TerminalKind::colour_terminal) out += "\x1b[37m";
    for (int row = 1; row <= last_row; ++row) {
        const int last_column = last_written_column(grid, row);
        for (int column = 1; column <= last_column; ++column)
            out += printable_utf8(grid.at(row, column).byte);
        // The colour ends before the last line break, so the shell's prompt starts plain.
        if (row == last_row && kind == TerminalKind::colour_terminal) out += "\x1b[0m";
        out += '\n';
    }
    return out;
}

}  // namespace

std::string left_text(const Screen& screen, TerminalKind kind) {
    switch (screen.mode()) {
        case DisplayMode::startup_text:
            return screen.startup_output();
        case DisplayMode::text:
            return text_screen_lines(screen.text_screen(), kind);
        case DisplayMode::graphics:
            break;
    }
    return {};
}

void write_left_text(const Screen& screen, int fd) {
    const TerminalKind kind =
        ::isatty(fd) == 1 ? TerminalKind::colour_terminal : TerminalKind::plain;
    // The editor is ending; there is no one left to tell about a lost farewell.
    write_all(fd, left_text(screen, kind));
}

}  // namespace lf
