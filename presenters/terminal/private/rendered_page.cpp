#include "presenters/terminal/private/rendered_page.hpp"

#include <algorithm>
#include <cstring>

namespace lf {

namespace {

constexpr std::size_t cell_count = static_cast<std::size_t>(page_rows * text_columns);

// The columns of `row` that the screen marks as changed after `after`.
ColumnRange marked_columns(const Screen& screen, int row, std::optional<std::uint64_t> after) {
    if (!after) return {0, text_columns};
    const std::uint64_t* versions = screen.cell_versions(row);
    int first = 0;
    while (first < text_columns && versions[first] <= *after) ++first;
    int end = text_columns;
    while (end > first && versions[end - 1] <= *after) --end;
    return {first, end};
}

}  // namespace

RenderedPage::RenderedPage()
    : sources_(cell_count),
      showed_glyph_(cell_count),
      pixels_(static_cast<std::size_t>(page_width * page_height)),
      alone_(cell_count),
      cells_(cell_count) {}

// Rendering is a matter of the mode, the look, the text cell and the cell's pixels
// alone; a cell that shows its glyph has the pixels of its text cell.
bool RenderedPage::as_rendered(const Screen& screen, int row, int column) const {
    const auto index = static_cast<std::size_t>((row - 1) * text_columns + column - 1);
    if (!(screen.grid().at(row, column) == sources_[index])) return false;
    if (screen.mode() != DisplayMode::graphics) return true;
    const bool shows_glyph = screen.shows_its_glyph(row, column);
    if (shows_glyph != (showed_glyph_[index] != 0)) return false;
    if (shows_glyph) return true;
    std::size_t at = static_cast<std::size_t>((row - 1) * glyph_height) * page_width +
                     static_cast<std::size_t>((column - 1) * glyph_width);
    // A cell's pixel row is eight bytes: one word each.
    static_assert(glyph_width == sizeof(std::uint64_t));
    std::uint64_t difference = 0;
    for (int y = 0; y < glyph_height; ++y, at += page_width) {
        std::uint64_t shown = 0;
        std::uint64_t kept = 0;
        std::memcpy(&shown, &screen.pixels()[at], sizeof shown);
        std::memcpy(&kept, &pixels_[at], sizeof kept);
        difference |= shown ^ kept;
    }
    return difference == 0;
}

void RenderedPage::keep_as_rendered(const Screen& screen, int row, int column) {
    const auto index = static_cast<std::size_t>((row - 1) * text_columns + column - 1);
    sources_[index] = screen.grid().at(row, column);
    if (screen.mode() != DisplayMode::graphics) return;
    showed_glyph_[index] = screen.shows_its_glyph(row, column) ? 1 : 0;
    if (showed_glyph_[index] != 0) return;
    std::size_t at = static_cast<std::size_t>((row - 1) * glyph_height) * page_width +
                     static_cast<std::size_t>((column - 1) * glyph_width);
    for (int y = 0; y < glyph_height; ++y, at += page_width)
        std::memcpy(&pixels_[at], &screen.pixels()[at], glyph_width);
}

const ChangedColumns& RenderedPage::update(const Screen& screen, TerminalLook look) {
    std::optional<std::uint64_t> after = rows_changed_after(rendered_, screen);
    rendered_ = {&screen, screen.version()};
    // Cells rendered in another mode or look are rendered again, compared or not.
    const bool compare_sources = after && mode_ == screen.mode() && look_.charset == look.charset &&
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
        const ColumnRange marked =
            row > rows ? ColumnRange{0, text_columns} : marked_columns(screen, row, after);
        // The columns rendered anew, first..end - 1.
        int first = text_columns;
        int end = 0;
        if (row > rows) {
            std::fill(alone, alone + text_columns, TerminalCell{});
            first = 0;
            end = text_columns;
        } else {
            const TextCell* now = &screen.grid().at(row, 1);
            for (int column = marked.first; column < marked.end; ++column) {
                const auto index = static_cast<std::size_t>(start + column);
                const TextCell source = now[column];
                // Most marked cells show their glyph: they render from their text cell
                // alone, and one rendered from the same text cell is as it was.
                if (!graphics || screen.shows_its_glyph(row, column + 1)) {
                    if (compare_sources && source == sources_[index] &&
                        (!graphics || showed_glyph_[index] != 0))
                        continue;
                    const char32_t character = characters_[source.byte];
                    alone[column] = character == U' ' || source.colour == colour::black
                                        ? TerminalCell{}
                                        : TerminalCell{character, source.colour, colour::black};
                    sources_[index] = source;
                    if (graphics) showed_glyph_[index] = 1;
                } else {
                    if (compare_sources && as_rendered(screen, row, column + 1)) continue;
                    alone[column] = render_cell(screen, row, column + 1, look);
                    keep_as_rendered(screen, row, column + 1);
                }
                first = std::min(first, column);
                end = column + 1;
            }
        }
        if (first >= end) continue;
        // A changed cell may change how the blanks either side of it are coloured,
        // as far as the nearest characters; cells past those stay as they were.
        while (first > 0 && alone[first - 1] == TerminalCell{}) --first;
        while (end < text_columns && alone[end] == TerminalCell{}) ++end;
        const int from = std::max(first - 1, 0);
        const int to = std::min(end + 1, text_columns);
        std::copy(alone + from, alone + to, line_.begin());
        const std::span<TerminalCell> part(line_.data(), static_cast<std::size_t>(to - from));
        if (row <= rows) colour_blank_gaps(part);
        TerminalCell* const shown = cells_.data() + start;
        while (first < end && part[static_cast<std::size_t>(first - from)] == shown[first]) ++first;
        while (end > first && part[static_cast<std::size_t>(end - 1 - from)] == shown[end - 1])
            --end;
        std::copy(part.begin() + (first - from), part.begin() + (end - from), shown + first);
        changed = {first, end};
    }
    return changed_;
}

}  // namespace lf
