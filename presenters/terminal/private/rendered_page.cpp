#include "presenters/terminal/private/rendered_page.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"

namespace lf {

namespace {

constexpr std::size_t cell_count = static_cast<std::size_t>(page_rows * text_columns);

// The first column from `column` on that the screen marks as changed after `after`;
// text_columns when none is. Most versions are older, so they are passed over four at
// a time: none of four is later when the bits of all four together are not.
int next_marked(const std::uint64_t* versions, int column, std::uint64_t after) {
    for (; column + 4 <= text_columns; column += 4)
        if ((versions[column] | versions[column + 1] | versions[column + 2] |
             versions[column + 3]) > after)
            break;
    while (column < text_columns && versions[column] <= after) ++column;
    return column;
}

// Sets the bit of `column` when `cell` is not a blank, else clears it.
void note_cell(ColumnBits& texts, int column, const TerminalCell& cell) {
    const auto at = static_cast<unsigned>(column);
    std::uint64_t& word = texts.words[at / 64];
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    word = cell == TerminalCell{} ? word & ~bit : word | bit;
}

// The first column from `from` on whose bit is set (or, with `inverted`, clear);
// text_columns when there is none.
int next_bit(const ColumnBits& bits, int from, std::uint64_t inverted) {
    for (int word = from / 64; word < 2 && from < text_columns; ++word) {
        const std::uint64_t rest =
            (bits.words[static_cast<std::size_t>(word)] ^ inverted) >> (from % 64);
        if (rest != 0) return std::min(from + std::countr_zero(rest), text_columns);
        from = (word + 1) * 64;
    }
    return text_columns;
}

int next_set(const ColumnBits& bits, int from) {
    return next_bit(bits, from, 0);
}
int next_clear(const ColumnBits& bits, int from) {
    return next_bit(bits, from, ~std::uint64_t{0});
}

// The last column before `before` whose bit is set; -1 when there is none.
int last_set_before(const ColumnBits& bits, int before) {
    for (int word = (before - 1) / 64; word >= 0 && before > 0; --word) {
        const int below = before - word * 64;
        std::uint64_t part = bits.words[static_cast<std::size_t>(word)];
        if (below < 64) part &= (std::uint64_t{1} << below) - 1;
        if (part != 0) return word * 64 + 63 - std::countl_zero(part);
        before = word * 64;
    }
    return -1;
}

// Puts columns first..end - 1 of `alone` into `shown` with the gaps between words
// coloured, and the gaps just outside them too; their colour depends on the cells
// within. Outside the columns a gap's cells all have one colour, since a gap is
// always put whole: its first cell tells whether they changed. The columns of `shown`
// that changed.
ColumnRange put_with_gaps_coloured(const TerminalCell* alone, const ColumnBits& texts,
                                   ColumnRange columns, TerminalCell* shown) {
    int first = text_columns;
    int last = -1;
    const auto put_each = [&](int from, int end, const TerminalCell* cells, std::ptrdiff_t step) {
        for (int at = from; at < end; ++at, cells += step) {
            if (shown[at] == *cells) continue;
            shown[at] = *cells;
            first = std::min(first, at);
            last = at;
        }
    };
    int at = last_set_before(texts, columns.first) + 1;
    for (;;) {
        const int run_end = std::min(next_clear(texts, at), std::max(columns.end, at));
        put_each(at, run_end, alone + at, 1);
        if (run_end == text_columns ||
            (run_end >= columns.end && !(alone[run_end] == TerminalCell{})))
            break;
        const int gap_end = next_set(texts, run_end);
        const TerminalCell gap = run_end > 0 && gap_end < text_columns
                                     ? gap_cell(alone[run_end - 1], alone[gap_end])
                                     : TerminalCell{};
        const int inside_first = std::clamp(columns.first, run_end, gap_end);
        const int inside_end = std::clamp(columns.end, inside_first, gap_end);
        put_each(inside_first, inside_end, &gap, 0);
        if (run_end < inside_first && !(shown[run_end] == gap))
            put_each(run_end, inside_first, &gap, 0);
        if (inside_end < gap_end && !(shown[inside_end] == gap))
            put_each(inside_end, gap_end, &gap, 0);
        at = gap_end;
        if (at >= columns.end) break;
    }
    return first <= last ? ColumnRange{first, last + 1} : ColumnRange{};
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
        ColumnBits& texts = texts_[static_cast<std::size_t>(row - 1)];
        const TextCell* now = &screen.grid().at(row, 1);
        // Most cells show their glyph: they render from their text cell.
        const auto render = [&](int column) {
            return !graphics || screen.shows_its_glyph(row, column + 1)
                       ? text_cell(now[column])
                       : line_cell(screen, row, column + 1);
        };
        if (row > rows) {
            std::fill(alone, alone + text_columns, TerminalCell{});
            texts = {};
            first = 0;
            end = text_columns;
        } else if (!after) {
            // Every cell anew, its gaps coloured along the whole row; the frame writer
            // compares them all.
            texts = {};
            for (int column = 0; column < text_columns; ++column) {
                alone[column] = render(column);
                note_cell(texts, column, alone[column]);
            }
            TerminalCell* const shown = cells_.data() + start;
            std::copy(alone, alone + text_columns, shown);
            colour_blank_gaps(std::span(shown, text_columns));
            changed = {0, text_columns};
            continue;
        } else {
            const std::uint64_t* versions = screen.cell_versions(row);
            // Unmarked cells between marked ones are passed over too: a bar's cells cost
            // a read of their pixels each.
            const auto next = [&](int column) {
                // Marked cells mostly come in runs: the next one is looked at first.
                if (column == text_columns || versions[column] > *after) return column;
                return next_marked(versions, column + 1, *after);
            };
            for (int column = next(0); column < text_columns; column = next(column + 1)) {
                const TerminalCell cell = render(column);
                if (compare && cell == alone[column]) continue;
                alone[column] = cell;
                note_cell(texts, column, cell);
                first = std::min(first, column);
                end = column + 1;
            }
        }
        if (first >= end) continue;
        // A changed cell may change how the blanks either side of it are coloured, as far
        // as the nearest characters. Only the cells that now differ go to the frame
        // writer, so a gap that keeps its colour is not compared again there.
        changed = put_with_gaps_coloured(alone, texts, {first, end}, cells_.data() + start);
    }
    return changed_;
}

}  // namespace lf
