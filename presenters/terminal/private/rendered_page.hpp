#pragma once
// The terminal cells of what the screen shows, kept from frame to frame: each
// rendering renders again only the cells that the screen marks as changed since
// the one before, and tells the frame writer which columns of each row changed.
// A marked cell that renders as it did (the screen marks a cell written twice
// over, to blank and back) is left as it is.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "presenters/frame_tracking.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"

namespace lf {

// A bit for each column of a row, column 0 the lowest.
struct ColumnBits {
    std::array<std::uint64_t, 2> words{};
};
static_assert(text_columns <= 128);

class RenderedPage {
public:
    RenderedPage();

    // Renders what changed since the last call (everything, the first time or for
    // another screen); for each row, the first and last columns of the cells that
    // now differ from the rendering before.
    const ChangedColumns& update(const Screen& screen, TerminalLook look);

    std::span<const TerminalCell> cells() const { return cells_; }

private:
    // A cell that may hold line pixels, from its pixels, as render_cell does.
    TerminalCell line_cell(const Screen& screen, int row, int column) const;
    // A cell that shows its glyph, in the characters of the look.
    TerminalCell text_cell(TextCell source) const {
        const char32_t character = characters_[source.byte];
        // A blank, or a character in black, looks the same in any colour.
        if (character == U' ' || source.colour == colour::black) return TerminalCell{};
        return {character, source.colour, colour::black};
    }

    ShownFrame rendered_;
    std::optional<DisplayMode> mode_;
    TerminalLook look_;
    // The character each code page 437 byte shows as in the look's character set.
    std::array<char32_t, 256> characters_{};
    std::optional<Charset> characters_for_;
    // Each cell as rendered on its own, before the gaps between words are coloured.
    std::vector<TerminalCell> alone_;
    // For each row, the columns of alone_ that are not blanks, so that a gap's ends are
    // found without reading its cells.
    std::array<ColumnBits, page_rows> texts_{};
    std::vector<TerminalCell> cells_;
    ChangedColumns changed_{};
};

}  // namespace lf
