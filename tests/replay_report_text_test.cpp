// The report written straight to its bytes is the value tree's own dump, byte for
// byte, whatever the screen holds.

#include <nlohmann/json.hpp>

#include "screen/page.hpp"
#include "test_support.hpp"
#include "tools/replay/report_text.hpp"

namespace lf {
namespace {

// The expected side of the comparisons: the report is built as a value tree and dumped with
// indents of two spaces, text beyond ASCII left as UTF-8 and invalid UTF-8 replaced instead of
// throwing. dump ends without a newline, so one is added to match the direct text.
std::string dumped(const ReplayOutcome& outcome) {
    return replay_report(outcome).dump(2, ' ', false,
                                       nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

class ReplayReportTextTest : public ::testing::Test {
protected:
    ReplayReportTextTest() {
        // The quotes in the name must be escaped in JSON, so rows that show it put the escaping to
        // the test.
        test::write_bytes(folder.roster(), test::make_record({.name = "Written \"Out\""}));
    }
    test::ScratchFolder folder;
};

TEST_F(ReplayReportTextTest, RunsAsTheirValuesDumpThem) {
    for (const char* script : {"", "n", "ne7<CR>", "<esc>", "nnnnn", "ne7<CR>40<CR><C-C>"}) {
        const ReplayOutcome outcome = test::replay(folder.path(), script);
        EXPECT_EQ(replay_report_text(outcome), dumped(outcome)) << script;
    }
}

TEST_F(ReplayReportTextTest, EveryByteInEveryColourAsTheValuesDumpIt) {
    for (const DisplayMode mode : {DisplayMode::graphics, DisplayMode::text}) {
        ReplayOutcome outcome = test::replay(folder.path(), "<esc>");
        Screen& screen = outcome.screen;
        if (mode == DisplayMode::graphics) show_graphics_page(screen);
        // Rows and columns count from 1. With 80 columns, byte 79 lands in row 1, column 80, and
        // byte 80 in row 2, column 1. The colour repeats every 16 bytes.
        for (int byte = 0; byte < 256; ++byte)
            screen.put_cell(
                byte / text_columns + 1, byte % text_columns + 1,
                TextCell{static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(byte % 16)});
        screen.ring_bell();
        screen.set_input_cursor(InputCursor{7, 9, InputMode::insert});
        EXPECT_EQ(replay_report_text(outcome), dumped(outcome));
        // The same screen again as a program still waiting for input.
        outcome.ended = false;
        outcome.waiting_for = WaitingFor::line;
        EXPECT_EQ(replay_report_text(outcome), dumped(outcome));
    }
}

}  // namespace
}  // namespace lf
