/*
 * Runs the editor off-screen on a supply of keys and turns what it leaves into a JSON value. Both
 * forms of run_replay build a presenter around their keys and go through run_on, which gathers the
 * run's result, whether it ended and the final screen in a ReplayOutcome. replay_report only reads
 * that outcome, so the report can be made after the presenter is gone.
 */
#include "tools/replay/replay.hpp"

#include "presenters/offscreen/offscreen_presenter.hpp"
#include "screen/code_page_437.hpp"

namespace lf {
namespace {

std::string row_text(const TextGrid& grid, int row) {
    std::string text;
    for (int column = 1; column <= text_columns; ++column) {
        const std::uint8_t byte = grid.at(row, column).byte;
        // utf8_of_cp437 gives the NUL character for byte 0, as the report wants.
        text += byte == 0 ? std::string(1, '\0') : utf8_of_cp437(byte);
    }
    return text;
}

// One hexadecimal digit a cell, from the low four bits of the colour: 0x1e gives `e`.
std::string row_colours(const TextGrid& grid, int row) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int column = 1; column <= text_columns; ++column)
        text += digits[grid.at(row, column).colour & 15];
    return text;
}

}  // namespace

namespace {

// The screen is the editor's own, handed over at the end: the presenter keeps no
// copy of it.
ReplayOutcome run_on(OffscreenPresenter& presenter, const std::filesystem::path& folder,
                     std::uint64_t first_record) {
    RunAndScreen run = run_editor_keeping_screen(presenter, folder, first_record);
    // Worked out before run.result is moved from; only a run that did not end asks the presenter
    // where it starved.
    const bool ended = run.result.ending != Ending::closed;
    return {std::move(run.result), ended, ended ? std::nullopt : presenter.starved_at(),
            std::move(run.screen)};
}

}  // namespace

ReplayOutcome run_replay(const std::filesystem::path& folder, KeySource keys,
                         std::uint64_t first_record) {
    OffscreenPresenter presenter(std::move(keys), FinalScreen::drop);
    return run_on(presenter, folder, first_record);
}

ReplayOutcome run_replay(const std::filesystem::path& folder, std::deque<Key> keys,
                         std::uint64_t first_record) {
    OffscreenPresenter presenter(std::move(keys), FinalScreen::drop);
    return run_on(presenter, folder, first_record);
}

nlohmann::ordered_json replay_report(const ReplayOutcome& outcome) {
    const Screen& screen = outcome.screen;
    const TextGrid& grid = screen.grid();
    // An ordered value keeps members as they are added; replay_report_text writes the same members
    // in the same order, so change both together.
    nlohmann::ordered_json report;
    report["ended"] = outcome.ended;
    // A run that did not end has no status, which shows as null.
    report["exit_status"] = outcome.ended ? nlohmann::ordered_json(exit_status_of(outcome.result))
                                          : nlohmann::ordered_json();
    report["waiting_for"] = outcome.waiting_for
                                ? nlohmann::ordered_json(name_of(*outcome.waiting_for))
                                : nlohmann::ordered_json();
    report["screen"] = screen.mode() == DisplayMode::text ? "text" : "graphics";
    const auto& input = screen.input_cursor();
    // The input cursor counts only in graphics mode; in text mode the grid's own position is given
    // even if an input cursor is set.
    const bool editing = input.has_value() && screen.mode() == DisplayMode::graphics;
    report["cursor"] = {{"row", editing ? input->row : grid.row()},
                        {"column", editing ? input->column : grid.column()}};
    report["colour"] = screen.colour();
    report["bells"] = screen.bells();
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    nlohmann::ordered_json colours = nlohmann::ordered_json::array();
    for (int row = 1; row <= grid.rows(); ++row) {
        rows.push_back(row_text(grid, row));
        colours.push_back(row_colours(grid, row));
    }
    report["rows"] = rows;
    report["colours"] = colours;
    return report;
}

}  // namespace lf
