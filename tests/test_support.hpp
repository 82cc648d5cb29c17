#pragma once
// Shared helpers for the tests: replays and the cells of a screen, beside the
// scratch folders and made-up records of roster_files.hpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen/screen.hpp"
#include "testing/roster_files.hpp"
#include "tools/replay/key_script.hpp"
#include "tools/replay/replay.hpp"

namespace lf::test {

inline ReplayOutcome replay(const std::filesystem::path& folder, const std::string& script) {
    auto keys = parse_key_script(script);
    EXPECT_TRUE(keys.ok()) << script;
    return run_replay(folder, keys ? std::move(*keys) : std::deque<Key>{});
}

// Writes cells of the grid shown directly, without the cursor rules of text output.
inline void write_cells(Screen& screen, int row, int column, const std::string& bytes,
                        std::uint8_t colour) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        screen.put_cell(row, column + static_cast<int>(i),
                        TextCell{static_cast<std::uint8_t>(bytes[i]), colour});
}

// The bytes of `length` cells from (row, column) of the grid shown.
inline std::string cells_at(const Screen& screen, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c)
        text += static_cast<char>(screen.grid().at(row, c).byte);
    return text;
}

inline std::string row_text(const Screen& screen, int row) {
    return cells_at(screen, row, 1, text_columns);
}

// The row with trailing blanks removed.
inline std::string trimmed_row(const Screen& screen, int row) {
    std::string text = row_text(screen, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline int colour_at(const Screen& screen, int row, int column) {
    return screen.grid().at(row, column).colour;
}

}  // namespace lf::test
