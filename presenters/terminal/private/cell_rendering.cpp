#include "presenters/terminal/private/cell_rendering.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "presenters/frame_tracking.hpp"
#include "screen/code_page_437.hpp"
#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"

namespace lf {

namespace {

constexpr char32_t light_shade = U'\u2591';

CellRow pixel_row(const Screen& screen, int row, int column, int y) {
    CellRow colours{};
    const int x0 = (column - 1) * glyph_width;
    const int py = (row - 1) * glyph_height + y;
    std::memcpy(colours.data(), &screen.pixels()[static_cast<std::size_t>(py * page_width + x0)],
                colours.size());
    return colours;
}

// The row the glyph would paint: its pixels in the cell's colour, the rest black.
CellRow painted_row(const TextCell& cell, int y) {
    CellRow colours{};
    put_glyph_row(colours.data(), glyph_of(cell.byte)[static_cast<std::size_t>(y)], cell.colour);
    return colours;
}

int lit_count(const CellRow& colours) {
    int lit = 0;
    for (std::uint8_t c : colours) lit += c != colour::black ? 1 : 0;
    return lit;
}

// A bar crosses the cell in a band of rows; its fullest row stands for the cell.
CellRow line_row(const Screen& screen, int row, int column) {
    const TextCell& cell = screen.page().at(row, column);
    CellRow best{};
    int best_lit = -1;
    for (int y = 0; y < glyph_height; ++y) {
        const CellRow colours = pixel_row(screen, row, column, y);
        if (colours == painted_row(cell, y)) continue;
        const int lit = lit_count(colours);
        if (lit > best_lit) {
            best = colours;
            best_lit = lit;
        }
    }
    return best;
}

}  // namespace

TerminalCell render_line_cell(const CellRow& colours, TerminalLook look) {
    const std::uint8_t left = colours[0];
    int run = 1;
    if constexpr (std::endian::native == std::endian::little) {
        // The first byte unlike the left one, found in the row as one word.
        std::uint64_t row = 0;
        static_assert(sizeof row == glyph_width);
        std::memcpy(&row, colours.data(), sizeof row);
        const std::uint64_t unlike = row ^ (0x0101010101010101ull * left);
        run = unlike == 0 ? glyph_width : std::countr_zero(unlike) / 8;
    } else {
        while (run < glyph_width && colours[static_cast<std::size_t>(run)] == left) ++run;
    }
    const std::uint8_t right = run < glyph_width ? colours[static_cast<std::size_t>(run)] : left;
    // With 8 colours a bright colour is its dim one made bold, which many terminals
    // do not draw brighter: a dim colour of a line is shaded there, so that the
    // bar's lit part stays apart from its unlit part.
    const bool shade_dim = look.depth == ColourDepth::eight;
    const auto is_dim = [](std::uint8_t c) { return c != colour::black && c < 8; };
    if (look.charset == Charset::unicode) {
        if (run == glyph_width) {
            if (left == colour::black) return TerminalCell{};
            if (shade_dim && is_dim(left)) return {light_shade, left, colour::black};
            return {left_block(glyph_width), left, colour::black};
        }
        if (shade_dim && is_dim(left) && right == colour::black && run * 2 >= glyph_width)
            return {light_shade, left, colour::black};
        // The boundary stays on its pixel column; the unlit rest of the cell is black.
        if (shade_dim && left >= 8 && right == left - 8)
            return {left_block(run), left, colour::black};
        return {left_block(run), left, right};
    }
    // Plain characters: the cell takes the colour of most of its columns, as a
    // background where the terminal has it, else as a bright mark on the dim colour,
    // with the dim colour itself dotted on black.
    const std::uint8_t most = run * 2 >= glyph_width ? left : right;
    if (look.depth == ColourDepth::sixteen || most == colour::black) return {U' ', most, most};
    if (most < 8) return {U':', most, colour::black};
    return {U'#', most, static_cast<std::uint8_t>(most - 8)};
}

char32_t text_character(std::uint8_t byte, Charset charset) {
    if (charset == Charset::plain) return static_cast<char32_t>(plain_character(byte));
    // Byte 0 has no picture, and 255 is a blank that some terminals draw oddly.
    if (byte == 0 || byte == 0xFF) return U' ';
    return unicode_of_cp437(byte);
}

bool holds_line_pixels(const Screen& screen, int row, int column) {
    // Most cells are known to show their glyph; only the others need their pixels read.
    if (screen.shows_its_glyph(row, column)) return false;
    const TextCell& cell = screen.page().at(row, column);
    for (int y = 0; y < glyph_height; ++y)
        if (pixel_row(screen, row, column, y) != painted_row(cell, y)) return true;
    return false;
}

TerminalCell render_cell(const Screen& screen, int row, int column, TerminalLook look) {
    if (screen.mode() == DisplayMode::graphics && holds_line_pixels(screen, row, column))
        return render_line_cell(line_row(screen, row, column), look);
    const TextCell& cell = screen.grid().at(row, column);
    const char32_t character = text_character(cell.byte, look.charset);
    // A blank, or a character in black, looks the same in any colour: one form of it
    // spares the terminal colour changes that show nothing.
    if (character == U' ' || cell.colour == colour::black) return TerminalCell{};
    return {character, cell.colour, colour::black};
}

void render_rows(const Screen& screen, TerminalLook look, std::optional<std::uint64_t> since,
                 std::span<TerminalCell> cells) {
    const int rows = screen.mode() == DisplayMode::startup_text ? 0 : screen.grid().rows();
    for (int row = 1; row <= page_rows; ++row) {
        if (!row_changed(screen, row, since)) continue;
        const std::span<TerminalCell> line =
            cells.subspan(static_cast<std::size_t>((row - 1) * text_columns), text_columns);
        if (row > rows) {
            std::fill(line.begin(), line.end(), TerminalCell{});
            continue;
        }
        for (int column = 1; column <= text_columns; ++column)
            line[static_cast<std::size_t>(column - 1)] = render_cell(screen, row, column, look);
        colour_blank_gaps(line);
    }
}

TerminalCell gap_cell(const TerminalCell& before, const TerminalCell& after) {
    const auto is_text = [](const TerminalCell& cell) {
        return cell.character != U' ' && cell.background == colour::black;
    };
    if (is_text(before) && is_text(after) && before.foreground == after.foreground)
        return {U' ', after.foreground, colour::black};
    return TerminalCell{};
}

void colour_blank_gaps(std::span<TerminalCell> row) {
    std::size_t at = 0;
    while (at < row.size()) {
        if (!(row[at] == TerminalCell{})) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < row.size() && row[end] == TerminalCell{}) ++end;
        if (at > 0 && end < row.size()) {
            const TerminalCell gap = gap_cell(row[at - 1], row[end]);
            for (std::size_t k = at; k < end; ++k) row[k] = gap;
        }
        at = end;
    }
}

int terminal_colour(std::uint8_t page_colour, ColourDepth depth) {
    // black, blue, green, cyan, red, magenta, brown (the terminal's yellow), light grey
    constexpr int by_meaning[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int base = by_meaning[page_colour & 7];
    return depth == ColourDepth::sixteen && (page_colour & 8) != 0 ? base + 8 : base;
}

char32_t left_block(int eighths) {
    // U+258F is one eighth, down to U+2588, the full block.
    return static_cast<char32_t>(0x2590 - eighths);
}

char plain_character(std::uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
    // The accented letters of 0x80..0xA7 without their accents.
    constexpr std::string_view letters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao";
    if (byte >= 0x80 && byte < 0x80 + letters.size()) return letters[byte - 0x80u];
    switch (byte) {
        case 0x00:
        case 0xFF:
            return ' ';
        case 0x10:
        case 0x1A:
            return '>';
        case 0x11:
        case 0x1B:
            return '<';
        case 0x18:
        case 0x1E:
            return '^';
        case 0x19:
        case 0x1F:
            return 'v';
        case 0xB3:
        case 0xBA:
            return '|';
        case 0xC4:
        case 0xCD:
            return '-';
        default:
            break;
    }
    if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF) || byte == 0xFE)
        return '#';
    if (byte >= 0xB4 && byte <= 0xDA) return '+';
    return '?';
}

}  // namespace lf
