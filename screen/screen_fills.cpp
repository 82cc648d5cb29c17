// Runs of cells and fills painted so that a pixel is written once at most and only
// the cells that look different are marked. What each cell's pixels are is kept as
// its look, so that most cells need no pixel read: those that keep their text cell
// and look are passed over, four at a time where they show their glyphs.

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/cell_painting.hpp"
#include "screen/screen.hpp"

namespace lf {
namespace {

using namespace painting;

static_assert(sizeof(TextCell) == 2 && sizeof(CellLook) == 8);

// One text row of the page as the painting sees it, with what it changed.
struct RowTarget {
    TextCell* cells;  // from column 1
    CellLook* looks;
    std::uint64_t* versions;
    std::uint8_t* pixels;   // the row's first pixel
    std::uint64_t version;  // what a changed cell is stamped with
    bool changed = false;
    bool lit = false;

    // Columns here are counted from 0.
    void mark(int column) {
        versions[column] = version;
        changed = true;
    }
    std::uint8_t* at(int column) const { return pixels + column * glyph_width; }
};

// Whether the four cells from `column` on are `cells` already, each showing its glyph.
[[gnu::always_inline]] inline bool four_as_they_are(const TextCell* shown_cells,
                                                    const CellLook* shown_looks,
                                                    const TextCell* cells, int column) {
    std::uint64_t written;
    std::uint64_t shown;
    std::memcpy(&written, cells, sizeof written);
    std::memcpy(&shown, shown_cells + column, sizeof shown);
    const auto look = [&](int k) {
        return __builtin_bit_cast(std::uint64_t, shown_looks[column + k]);
    };
    return ((written ^ shown) | look(0) | look(1) | look(2) | look(3)) == 0;
}

// Column c written with `cell`, where no fill covers it, when it is not that cell
// showing its glyph already.
void paint_text_cell(RowTarget& row, int c, TextCell cell) {
    TextCell& target = row.cells[c];
    CellLook& look = row.looks[c];
    const bool same = cell == target;
    const bool glyph = look == CellLook{};
    const Glyph& drawn = glyph_of(cell.byte);
    std::uint64_t difference = 0;
    // A black cell over a black one leaves its pixels as they are.
    if (same)
        paint_glyph<true>(row.at(c), drawn, cell.colour, difference);
    else if (!glyph || !is_black(cell, drawn) || !is_black(target, glyph_of(target.byte)))
        paint_glyph_unrolled(row.at(c), drawn, cell.colour);
    row.lit = row.lit || !is_black(cell, drawn);
    if (!same || difference != 0) row.mark(c);
    target = cell;
    look = CellLook{};
}

[[gnu::always_inline]] inline bool as_it_is(const TextCell* shown_cells,
                                            const CellLook* shown_looks, int c, TextCell cell) {
    return cell == shown_cells[c] && shown_looks[c] == CellLook{};
}

// Columns begin..end - 1 written with `cells`, which no fill covers. Most cells are
// as they were: four at a time are passed over, and only those that differ painted.
void paint_text_run(RowTarget& row, int begin, int end, const TextCell* cells) {
    // Kept apart from the row, which the pixel stores might otherwise be taken to change.
    const TextCell* const shown_cells = row.cells;
    const CellLook* const shown_looks = row.looks;
    int c = begin;
    for (; c + 4 <= end; c += 4) {
        if (four_as_they_are(shown_cells, shown_looks, cells + (c - begin), c)) continue;
        for (int k = c; k < c + 4; ++k)
            if (!as_it_is(shown_cells, shown_looks, k, cells[k - begin]))
                paint_text_cell(row, k, cells[k - begin]);
    }
    for (; c < end; ++c)
        if (!as_it_is(shown_cells, shown_looks, c, cells[c - begin]))
            paint_text_cell(row, c, cells[c - begin]);
}

// Whether column c keeps its text cell and its line rows, which are of one colour
// and change to another, as `after` has them whole.
[[gnu::always_inline]] inline bool only_lines_recoloured(const RowTarget& row, int c, TextCell cell,
                                                         CellLook after) {
    const CellLook look = row.looks[c];
    return cell == row.cells[c] && !look.unknown && look.line_rows == after.line_rows &&
           look.line_bits == 0xFF && look.second_bits == 0 && look.line_colour != after.line_colour;
}

// Columns begin..end - 1 written with `cells`, each of them covered alike by `fills`.
void paint_covered_run(RowTarget& row, int begin, int end, const TextCell* cells,
                       std::span<const CellFill> fills) {
    const CellLook after = look_after(CellLook{}, fills);
    const bool whole_lines = after.line_bits == 0xFF && after.second_bits == 0;
    // Kept apart from the row, which the pixel stores might otherwise be taken to change.
    const TextCell* const shown_cells = row.cells;
    const CellLook* const shown_looks = row.looks;
    for (int c = begin;; ++c) {
        // Most cells are as they were: passed over in a tight loop.
        if (!after.unknown)
            while (c < end && cells[c - begin] == shown_cells[c] && shown_looks[c] == after) ++c;
        if (c >= end) break;
        const TextCell cell = cells[c - begin];
        TextCell& target = row.cells[c];
        CellLook& look = row.looks[c];
        const bool same = cell == target;
        // A stretch of cells whose lines only change colour: a memset a line row.
        if (!after.unknown && after.line_rows != 0 && whole_lines &&
            only_lines_recoloured(row, c, cell, after)) {
            int stretch_end = c + 1;
            while (stretch_end < end &&
                   only_lines_recoloured(row, stretch_end, cells[stretch_end - begin], after))
                ++stretch_end;
            const auto width = static_cast<std::size_t>((stretch_end - c) * glyph_width);
            for (unsigned rows = after.line_rows; rows != 0; rows &= rows - 1)
                std::memset(row.at(c) + __builtin_ctz(rows) * page_width, after.line_colour, width);
            for (int k = c; k < stretch_end; ++k) {
                row.looks[k] = after;
                row.mark(k);
            }
            row.lit = row.lit || after.line_colour != colour::black;
            c = stretch_end - 1;
            continue;
        }
        const Glyph& drawn = glyph_of(cell.byte);
        // With both looks known only their line rows can differ.
        const bool both_known = same && !after.unknown && !look.unknown;
        const unsigned rows = both_known ? (look.line_rows | after.line_rows) : 0xFFFFu;
        std::uint64_t difference = 0;
        std::uint64_t lit = 0;
        // Only the rows to paint are visited, lowest first.
        for (unsigned left = rows; left != 0; left &= left - 1) {
            const int y = __builtin_ctz(left);
            std::uint8_t* const out = row.at(c) + y * page_width;
            const std::uint64_t glyph_row =
                glyph_row_pixels(drawn[static_cast<std::size_t>(y)], cell.colour);
            const std::uint64_t painted =
                both_known ? ((after.line_rows >> y & 1u) != 0 ? line_row_pixels(after, glyph_row)
                                                               : glyph_row)
                           : overlay(glyph_row, fills, y);
            difference |= load_word(out) ^ painted;
            lit |= painted;
            std::memcpy(out, &painted, sizeof painted);
        }
        row.lit = row.lit || lit != 0;
        if (!same || difference != 0) row.mark(c);
        target = cell;
        look = after;
    }
}

// Columns begin..end - 1 kept as they are, with `fills` painted over them.
void paint_kept_run(RowTarget& row, int begin, int end, std::span<const CellFill> fills) {
    unsigned rows = 0;
    for (const CellFill& fill : fills) rows |= fill.rows;
    for (int c = begin; c < end; ++c) {
        CellLook& look = row.looks[c];
        const CellLook after = look_after(look, fills);
        if (!after.unknown && after == look) continue;
        std::uint64_t difference = 0;
        std::uint64_t lit = 0;
        std::uint8_t* out = row.at(c);
        for (int y = 0; y < glyph_height; ++y, out += page_width) {
            if ((rows >> y & 1u) == 0) continue;
            const std::uint64_t shown = load_word(out);
            const std::uint64_t painted = overlay(shown, fills, y);
            difference |= shown ^ painted;
            lit |= painted;
            std::memcpy(out, &painted, sizeof painted);
        }
        row.lit = row.lit || lit != 0;
        if (difference != 0) row.mark(c);
        look = after;
    }
}

// A fill's place in its text row: the columns (from 0) it touches, the pixels of the
// first and the last of them that it covers, and its part in a cell it covers whole.
struct RowFill {
    int first;
    int last;
    std::uint8_t first_bits;
    std::uint8_t last_bits;
    CellFill whole;
};

RowFill row_fill(const PixelFill& fill, int top) {
    const int first_y = std::max(fill.y1 - top, 0);
    const int last_y = std::min(fill.y2 - top, glyph_height - 1);
    const auto rows = static_cast<std::uint16_t>((2u << last_y) - (1u << first_y));
    return {fill.x1 / glyph_width,
            fill.x2 / glyph_width,
            static_cast<std::uint8_t>(0xFFu >> (fill.x1 % glyph_width)),
            static_cast<std::uint8_t>(0xFFu << (glyph_width - 1 - fill.x2 % glyph_width)),
            {rows, 0xFF, fill.colour, ~std::uint64_t{0}, 0x0101010101010101ull * fill.colour}};
}

}  // namespace

void Screen::fill_pixels(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, page_width - 1);
    y2 = std::min(y2, page_height - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int row = y1 / glyph_height + 1; row <= y2 / glyph_height + 1; ++row) {
        const int top = (row - 1) * glyph_height;
        const PixelFill part{x1, std::max(y1, top), x2, std::min(y2, top + glyph_height - 1),
                             colour};
        paint_cells(row, x1 / glyph_width + 1, x2 / glyph_width + 1, nullptr, {&part, 1});
    }
}

void Screen::put_cells_and_fills(int row, int column, std::span<const TextCell> cells,
                                 std::span<const PixelFill> fills) {
    const auto count = static_cast<int>(
        std::min<std::size_t>(cells.size(), static_cast<std::size_t>(text_columns - column + 1)));
    const int top = (row - 1) * glyph_height;
    const bool within = std::all_of(fills.begin(), fills.end(), [&](const PixelFill& f) {
        return f.x1 <= f.x2 && f.y1 <= f.y2 && f.x1 >= (column - 1) * glyph_width &&
               f.x2 < (column - 1 + count) * glyph_width && f.y1 >= top &&
               f.y2 < top + glyph_height;
    });
    if (on_page() && count > 0 && within && fills.size() <= most_cell_fills) {
        paint_cells(row, column, column + count - 1, cells.data(), fills);
        return;
    }
    for (int i = 0; i < count; ++i) put_cell(row, column + i, cells[static_cast<std::size_t>(i)]);
    for (const PixelFill& f : fills) fill_pixels(f.x1, f.y1, f.x2, f.y2, f.colour);
}

// The columns are taken a stretch at a time, in which every fill covers each cell
// alike: wholly, not at all, or (in a stretch of one cell) in part.
void Screen::paint_cells(int row, int first_column, int last_column, const TextCell* cells,
                         std::span<const PixelFill> fills) {
    const int top = (row - 1) * glyph_height;
    const std::size_t start = TextGrid::index(row, 1);
    RowTarget target{&page_.cells_[start], &looks_[start], &cell_versions_[start],
                     pixel_row_start(pixels_, row), version_ + 1};
    std::array<RowFill, most_cell_fills> row_fills;
    std::array<int, 2 + 4 * most_cell_fills> bounds;
    std::size_t bound_count = 0;
    bounds[bound_count++] = first_column - 1;
    // Each bound goes in its place among the few there are, once.
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const RowFill& f = row_fills[i] = row_fill(fills[i], top);
        for (const int bound : {f.first, f.first + 1, f.last, f.last + 1}) {
            if (bound <= first_column - 1 || bound >= last_column) continue;
            std::size_t at = bound_count;
            while (bounds[at - 1] > bound) --at;
            if (bounds[at - 1] == bound) continue;
            std::copy_backward(bounds.begin() + static_cast<std::ptrdiff_t>(at),
                               bounds.begin() + static_cast<std::ptrdiff_t>(bound_count),
                               bounds.begin() + static_cast<std::ptrdiff_t>(bound_count + 1));
            bounds[at] = bound;
            ++bound_count;
        }
    }
    bounds[bound_count++] = last_column;
    for (std::size_t k = 0; k + 1 < bound_count; ++k) {
        const int begin = bounds[k];
        const int end = bounds[k + 1];
        std::array<CellFill, most_cell_fills> parts;
        std::size_t part_count = 0;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            const RowFill& f = row_fills[i];
            if (begin < f.first || begin > f.last) continue;
            CellFill& part = parts[part_count++] = f.whole;
            if (begin == f.first) part.bits &= f.first_bits;
            if (begin == f.last) part.bits &= f.last_bits;
            if (part.bits != 0xFF) part.mask = glyph_row_pixels(part.bits, 0xFF);
        }
        const std::span<const CellFill> covering(parts.data(), part_count);
        const TextCell* written = cells != nullptr ? cells + (begin - (first_column - 1)) : nullptr;
        if (written == nullptr)
            paint_kept_run(target, begin, end, covering);
        else if (covering.empty())
            paint_text_run(target, begin, end, written);
        else
            paint_covered_run(target, begin, end, written, covering);
    }
    if (target.lit) pixels_black_ = false;
    if (!target.changed) return;
    version_ = target.version;
    row_versions_[static_cast<std::size_t>(row - 1)] = version_;
}

}  // namespace lf
