// The editor started on a terminal too small for its page: it asks to be enlarged
// and waits, blocked, opening the page and the roster only once the terminal is
// large enough; whatever ends the wait ends the run with nothing opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "terminal_session.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;
using test::history_line;
using test::PtySize;
using test::SessionStart;
using test::TerminalSession;

const std::string monitor_line = "This editor only works on a VGA monitor.";

std::vector<std::uint8_t> two_boxers() {
    return test::join({test::make_record({.name = "Ada Quickfist"}, 1),
                       test::make_record({.name = "Bo Ironjaw"}, 2)});
}

std::string notice_for(PtySize size) {
    return "Please make the terminal at least 80 x 30; it is " + std::to_string(size.columns) +
           " x " + std::to_string(size.rows) + " now.";
}

void expect_terminal_given_back(const test::EmulatedTerminal& terminal) {
    EXPECT_FALSE(terminal.on_alternate_screen());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.row_text(1), history_line);
}

TEST(TerminalTooSmallAtStart, WaitsBlockedDroppingKeysAndOpensThePageOnceItIsLargeEnough) {
    const auto roster = two_boxers();
    TerminalSession session(roster, SessionStart{.size = {24, 80}});
    ASSERT_TRUE(session.wait_for_text(notice_for({24, 80})));
    const test::EmulatedTerminal& terminal = session.terminal();
    EXPECT_TRUE(terminal.on_alternate_screen());
    EXPECT_FALSE(terminal.screen_contains(monitor_line));

    // Blocked in its wait, the editor takes no CPU time while nothing happens.
    const auto cpu_before = session.editor().cpu_time();
    session.editor().read_for(400ms);
    EXPECT_LT(session.editor().cpu_time() - cpu_before, 100ms);

    // A key rings the bell and is dropped: the page it would have acted on is not shown.
    const int bells_before = terminal.bells();
    session.editor().type("n");
    ASSERT_TRUE(session.editor().read_until([&] { return terminal.bells() != bells_before; }));

    // Wider but not yet tall enough: asked again with the new size.
    session.resize({29, 100});
    ASSERT_TRUE(session.wait_for_text(notice_for({29, 100})));
    EXPECT_FALSE(terminal.screen_contains("Character Editor"));

    session.resize({30, 80});
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().read_until_quiet();
    EXPECT_EQ(terminal.text(1, 22, 31), "Character Editor -- Leatherfist");
    EXPECT_EQ(terminal.text(4, 17, 13), "Ada Quickfist");
    EXPECT_FALSE(terminal.screen_contains("at least 80 x 30"));
    session.editor().type("n");
    ASSERT_TRUE(session.wait_for_text("Bo Ironjaw"));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    expect_terminal_given_back(terminal);
    EXPECT_TRUE(terminal.screen_contains("No Changes Saved."));
    EXPECT_EQ(session.editor().error_output(), "");
    EXPECT_EQ(test::read_bytes(session.folder().roster()), roster);
}

struct WaitEnding {
    const char* name;
    std::vector<std::string> options;  // before the folder
    const char* typed;                 // typed to end the wait, or null
    int signal_number;                 // sent to end it, or 0
    int exit_status;
};

class TerminalTooSmallAtStartEnding : public ::testing::TestWithParam<WaitEnding> {};

// No monitor message, nothing on standard error, and the roster that would have
// been created once the page opened is not there.
TEST_P(TerminalTooSmallAtStartEnding, EndsTheRunWithNothingOpenedAndTheTerminalGivenBack) {
    const WaitEnding& c = GetParam();
    TerminalSession session(std::nullopt, SessionStart{.size = {24, 80}, .options = c.options});
    ASSERT_TRUE(session.wait_for_text(notice_for({24, 80})));
    if (c.typed != nullptr) session.editor().type(c.typed);
    if (c.signal_number != 0) session.editor().send_signal(c.signal_number);
    EXPECT_EQ(session.editor().wait_exit(), c.exit_status);
    const test::EmulatedTerminal& terminal = session.terminal();
    expect_terminal_given_back(terminal);
    EXPECT_EQ(terminal.row_text(2), "");
    EXPECT_FALSE(terminal.screen_contains(monitor_line));
    EXPECT_EQ(session.editor().error_output(), "");
    EXPECT_FALSE(std::filesystem::exists(session.folder().roster()));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalTooSmallAtStartEnding,
    ::testing::Values(WaitEnding{"Esc", {"--terminal"}, "\x1b", 0, 0},
                      WaitEnding{"CtrlC", {"--terminal"}, "\x03", 0, 130},
                      WaitEnding{"Sigint", {"--terminal"}, nullptr, SIGINT, 130},
                      WaitEnding{"Sigterm", {"--terminal"}, nullptr, SIGTERM, 143},
                      WaitEnding{"Sighup", {"--terminal"}, nullptr, SIGHUP, 129},
                      // Without a display the window gives way to the terminal, which waits.
                      WaitEnding{"CtrlCAfterNoWindow", {}, "\x03", 0, 130}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalTooSmallAtStart, SuspendedWhileWaitingItAsksAgainWhenContinued) {
    TerminalSession session(two_boxers(), SessionStart{.size = {24, 80}});
    ASSERT_TRUE(session.wait_for_text(notice_for({24, 80})));
    const test::EmulatedTerminal& terminal = session.terminal();
    session.editor().type("\x1a");
    ASSERT_TRUE(session.editor().read_until([&] { return !terminal.on_alternate_screen(); }));
    ASSERT_TRUE(session.editor().read_until([&] { return session.editor().stopped(); }));
    EXPECT_EQ(terminal.row_text(1), history_line);
    session.editor().send_signal(SIGCONT);
    ASSERT_TRUE(session.editor().read_until([&] { return terminal.on_alternate_screen(); }));
    ASSERT_TRUE(session.wait_for_text(notice_for({24, 80})));
    session.resize({30, 80});
    ASSERT_TRUE(session.wait_for_text("Ada Quickfist"));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
}

struct UnusableTerminal {
    const char* name;
    PtySize size;
    const char* term;
    const char* reason;  // on standard error
};

class TerminalUnusableAtStart : public ::testing::TestWithParam<UnusableTerminal> {};

// Only a terminal that could show the page once large enough is waited for; any
// other ends with the monitor message at once, small as it also is.
TEST_P(TerminalUnusableAtStart, EndsWithTheMonitorMessageWithoutWaiting) {
    const UnusableTerminal& c = GetParam();
    TerminalSession session(std::nullopt, SessionStart{.size = c.size, .term = c.term});
    EXPECT_EQ(session.editor().wait_exit(), 1);
    const test::EmulatedTerminal& terminal = session.terminal();
    EXPECT_FALSE(terminal.on_alternate_screen());
    EXPECT_EQ(terminal.row_text(2), monitor_line);
    EXPECT_EQ(terminal.row_text(3), "Get one before running this again.");
    const std::string error = session.editor().error_output();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find(std::string("the terminal is not an 80 x 30 terminal: ") + c.reason),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(session.folder().roster()));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalUnusableAtStart,
    ::testing::Values(UnusableTerminal{"Dumb", {24, 80}, "dumb", "it cannot place its cursor"},
                      UnusableTerminal{"UnknownType",
                                       {24, 80},
                                       "no-such-terminal",
                                       "its type is unknown to the terminal database"},
                      UnusableTerminal{"NoSize", {0, 0}, "xterm-256color", "its size is unknown"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
