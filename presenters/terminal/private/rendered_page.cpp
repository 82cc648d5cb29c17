#include "presenters/terminal/private/rendered_page.hpp"

#include <algorithm>
#include <cstring>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"

namespace lf {

namespace {

constexpr std::size_t cell_count = static_cast<std::size_t>(page_rows * text_columns);

// The first column from `column` on that the screen marks as changed after `after`;
// text_columns when none is. Four versions are compared at a time: most are older.
int next_marked(const std::uint64_t* versions, int column, std::uint64_t after) {
    static_assert(text_columns % 4 == 0);
    while (column % 4 != 0 && column < text_columns && versions[column] <= after) ++column;
    while (column < text_columns && column % 4 == 0 &&
           (versions[column] | versions[column + 1] | versions[column + 2] |
            versions[column + 3]) <= after)
        column += 4;
    while (column < text_columns && versions[column] <= after) ++column;
    return column;
}

// How many of a pixel row's eight pixels are not black: each byte folded onto its
// lowest bit, and those bits summed into the top byte by one multiplication.
int lit_count(std::uint64_t pixels) {
    constexpr std::uint64_t low_bits = 0x0101010101010101ull;
    pixels |= pixels >> 4;
    pixels |= pixels >> 2;
    pixels |= pixels >> 1;
    return static_cast<int>(((pixels & low_bits) * low_bits) >> 56);
}

}  // namespace

RenderedPage::RenderedPage() : alone_(cell_count), cells_(cell_count) {}

// As render_cell: the fullest pixel row that is not the glyph's stands for the cell.
// Each pixel row is read once as a word, the sixteen unrolled; a bar's band of equal
// rows is counted once.
TerminalCell RenderedPage::line_cell(const Screen& screen, int row, int column) const {
    const TextCell source = screen.page().at(row, column);
    const Glyph& glyph = glyph_of(source.byte);
    const std::uint8_t* at = screen.pixels().data() +
                             static_cast<std::size_t>((row - 1) * glyph_height) * page_width +
                             static_cast<std::size_t>((column - 1) * glyph_width);
    static_assert(glyph_width == sizeof(std::uint64_t));
    std::uint64_t best = 0;
    int best_lit = -1;
    const auto consider = [&](std::uint64_t shown) {
        if (shown == best && best_lit >= 0) return;
        const int lit = lit_count(shown);
        if (lit > best_lit) {
            best = shown;
            best_lit = lit;
        }
    };
    // Bars are mostly drawn over blanks, whose rows are all black.
    static_assert(glyph_height == 2 * sizeof(std::uint64_t));
    std::array<std::uint64_t, 2> glyph_words{};
    std::memcpy(glyph_words.data(), glyph.data(), sizeof glyph_words);
    if ((glyph_words[0] | glyph_words[1]) == 0) {
#pragma GCC unroll 16
        for (std::size_t y = 0; y < glyph_height; ++y) {
            std::uint64_t shown = 0;
            std::memcpy(&shown, at + y * page_width, sizeof shown);
            if (shown != 0) consider(shown);
        }
    } else {
#pragma GCC unroll 16
        for (std::size_t y = 0; y < glyph_height; ++y) {
            std::uint64_t shown = 0;
            std::memcpy(&shown, at + y * page_width, sizeof shown);
            if (shown != glyph_row_pixels(glyph[y], source.colour)) consider(shown);
        }
    }
    if (best_lit < 0) return text_cell(source);
    CellRow colours{};
    std::memcpy(colours.data(), &best, sizeof best);
    return render_line_cell(colours, look_);
}

const ChangedColumns& RenderedPage::update(const Screen& screen, TerminalLook look) {
    std::optional<std::uint64_t> after = rows_changed_after(rendered_, screen);
    rendered_ = {&screen, screen.version()};
    // Cells rendered in another mode or look count as changed, whatever they render as.
    const bool compare = after && mode_ == screen.mode() && look_.charset == look.charset &&
                         look_.depth == look.depth;
    mode_ = screen.mode();
    look_ = look;
    if (characters_for_ != look.charset) {
        for (std::size_t byte = 0; byte < characters_.size(); ++byte)
            characters_[byte] = text_character(static_cast<std::uint8_t>(byte), look.charset);
        characters_for_ = look.charset;
    }
    const bool graphics = screen.mode() == DisplayMode::graphics;
    const int rows = screen.mode() == DisplayMode::startup_text ? 0 : screen.grid().rows();
    for (int row = 1; row <= page_rows; ++row) {
        ColumnRange& changed = changed_[static_cast<std::size_t>(row - 1)];
        changed = {};
        if (!row_changed(screen, row, after)) continue;
        const auto start = static_cast<std::ptrdiff_t>((row - 1) * text_columns);
        TerminalCell* const alone = alone_.data() + start;
        // The columns rendered anew, first..end - 1.
        int first = text_columns;
        int end = 0;
        if (row > rows) {
            std::fill(alone, alone + text_columns, TerminalCell{});
            first = 0;
            end = text_columns;
        } else {
            const TextCell* now = &screen.grid().at(row, 1);
            const std::uint64_t* versions = screen.cell_versions(row);
            // Unmarked cells between marked ones are passed over too: a bar's cells cost
            // a read of their pixels each.
            const auto next = [&](int column) {
                return after ? next_marked(versions, column, *after) : column;
            };
            for (int column = next(0); column < text_columns; column = next(column + 1)) {
                // Most marked cells show their glyph: they render from their text cell.
                const TerminalCell cell = !graphics || screen.shows_its_glyph(row, column + 1)
                                              ? text_cell(now[column])
                                              : line_cell(screen, row, column + 1);
                if (compare && cell == alone[column]) continue;
                alone[column] = cell;
                first = std::min(first, column);
                end = column + 1;
            }
        }
        if (first >= end) continue;
        // A changed cell may change how the blanks either side of it are coloured, as far
        // as the nearest characters. Only the cells that now differ go to the frame
        // writer, so a gap that keeps its colour is not compared again there.
        changed =
            put_with_gaps_coloured(std::span<const TerminalCell>(alone, text_columns), {first, end},
                                   std::span(cells_.data() + start, text_columns));
    }
    return changed_;
}

}  // namespace lf
