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
    const bool graphics = screen.mode() == DisplayMode::graphics;
    const int rows = screen.mode() == DisplayMode::startup_text ? 0 : screen.grid().rows();
    for (int row = 1; row <= page_rows; ++row) {
        ColumnRange& changed = changed_[static_cast<std::size_t>(row - 1)];
        changed = {};
        if (!row_changed(screen, row, after)) continue;
        const auto start = static_cast<std::ptrdiff_t>((row - 1) * text_columns);
        const std::span<TerminalCell> alone(alone_.data() + start, text_columns);
        const ColumnRange marked =
            row > rows ? ColumnRange{0, text_columns} : marked_columns(screen, row, after);
        bool any_rendered = false;
        const TextCell* now = row > rows ? nullptr : &screen.grid().at(row, 1);
        for (int column = marked.first; column < marked.end; ++column) {
            TerminalCell& cell = alone[static_cast<std::size_t>(column)];
            if (row > rows) {
                cell = TerminalCell{};
                any_rendered = true;
                continue;
            }
            const auto index = static_cast<std::size_t>(start + column);
            // Most marked cells show their glyph and were rendered from the same text cell.
            if (compare_sources && now[column] == sources_[index] && graphics &&
                showed_glyph_[index] != 0 && screen.shows_its_glyph(row, column + 1))
                continue;
            if (compare_sources && as_rendered(screen, row, column + 1)) continue;
            cell = render_cell(screen, row, column + 1, look);
            keep_as_rendered(screen, row, column + 1);
            any_rendered = true;
        }
        if (!any_rendered) continue;
        // A changed cell may change how the blanks either side of it are coloured.
        std::array<TerminalCell, text_columns> line;
        std::copy(alone.begin(), alone.end(), line.begin());
        if (row <= rows) colour_blank_gaps(line);
        const std::span<TerminalCell> shown(cells_.data() + start, text_columns);
        int first = 0;
        while (first < text_columns &&
               line[static_cast<std::size_t>(first)] == shown[static_cast<std::size_t>(first)])
            ++first;
        int end = text_columns;
        while (end > first &&
               line[static_cast<std::size_t>(end - 1)] == shown[static_cast<std::size_t>(end - 1)])
            --end;
        std::copy(line.begin() + first, line.begin() + end, shown.begin() + first);
        changed = {first, end};
    }
    return changed_;
}

}  // namespace lf
