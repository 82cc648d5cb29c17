// The terminal's title: where the editor sets one (a read-only roster's note, on a
// terminal with a title line), the user's is saved on xterm's title stack first and
// given back on every way out; where it sets none, the stack is never touched.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_session.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;
using test::RosterMode;
using test::SessionStart;
using test::TerminalSession;

const std::string title_push = "\x1b[22;0t";
const std::string title_pop = "\x1b[23;0t";
const std::string our_title = "\x1b]0;Leatherfist Character Editor (read only)\x07";
// The title emptied, then the user's popped: tmux's description names the empty
// title as the one that takes its status line away.
const std::string title_given_back = "\x1b]0;\x07" + title_pop;

long count_of(std::string_view text, std::string_view needle) {
    long count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::vector<std::uint8_t> two_boxers() {
    return test::join({test::make_record({.name = "Ada Quickfist"}, 1),
                       test::make_record({.name = "Bo Ironjaw"}, 2)});
}

// Pushed once before our title was first set, given back once after it was last.
void expect_title_saved_and_given_back(const std::string& sent, long times = 1) {
    EXPECT_EQ(count_of(sent, title_push), times);
    EXPECT_EQ(count_of(sent, title_pop), times);
    const std::size_t first_title = sent.find(our_title);
    ASSERT_NE(first_title, std::string::npos);
    EXPECT_LT(sent.find(title_push), first_title);
    EXPECT_NE(sent.find(title_given_back, sent.rfind(our_title)), std::string::npos);
}

class TerminalTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!editor_copy_.why_not().empty()) GTEST_SKIP() << editor_copy_.why_not();
    }
    // A read-only roster on tmux's terminal description, whose title line the note
    // goes to; the editor runs as nobody so that the roster is read-only for root too.
    SessionStart read_only_on_tmux() const {
        return {.size = {},
                .term = "tmux-256color",
                .mode = RosterMode::read_only,
                .user = test::PtyUser::nobody,
                .program = editor_copy_.path()};
    }

private:
    const test::ProgramForNobody editor_copy_{LF_EDITOR_BINARY};
};

struct TitleEnding {
    const char* name;
    const char* typed;  // after the menu came
    int signal_number;  // sent after that, or 0
    int exit_status;
};

class TerminalTitleEnding : public TerminalTitleTest,
                            public ::testing::WithParamInterface<TitleEnding> {};

TEST_P(TerminalTitleEnding, GivesTheUsersTitleBack) {
    const TitleEnding& c = GetParam();
    TerminalSession session(two_boxers(), read_only_on_tmux());
    ASSERT_TRUE(session.wait_for_menu());
    ASSERT_NE(session.sent().find(our_title), std::string::npos);
    EXPECT_EQ(session.terminal().title(), "Leatherfist Character Editor (read only)");
    session.editor().type(c.typed);
    if (c.signal_number != 0) session.editor().send_signal(c.signal_number);
    EXPECT_EQ(session.editor().wait_exit(40s), c.exit_status);
    expect_title_saved_and_given_back(session.sent());
    // libvterm keeps no title stack: it is left with the emptied title, not ours.
    EXPECT_EQ(session.terminal().title(), "");
    EXPECT_FALSE(session.terminal().on_alternate_screen());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalTitleEnding,
    ::testing::Values(TitleEnding{"Farewell", "n\x1b", 0, 0},
                      // The save of a roster that may only be read fails into the trap.
                      TitleEnding{"ErrorTrap", "e9\r0\r0\r0\r0\r0\r0\r99\r99\r99\r99\rny", 0, 1},
                      TitleEnding{"CtrlC", "\x03", 0, 130},
                      TitleEnding{"Sigterm", "", SIGTERM, 143},
                      TitleEnding{"Sighup", "", SIGHUP, 129},
                      TitleEnding{"FatalSignal", "", SIGQUIT, 128 + SIGQUIT}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Stopped, the editor gives the title back with the rest of the terminal, and
// saves it again before it shows its own once it continues.
TEST_F(TerminalTitleTest, ASuspendedEditorGivesTheTitleBackUntilItContinues) {
    TerminalSession session(two_boxers(), read_only_on_tmux());
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().type("\x1a");
    ASSERT_TRUE(session.editor().read_until([&] { return session.editor().stopped(); }));
    session.editor().read_until_quiet(100ms);
    expect_title_saved_and_given_back(session.sent());
    EXPECT_EQ(session.terminal().title(), "");

    session.editor().send_signal(SIGCONT);
    ASSERT_TRUE(session.editor().read_until(
        [&] { return session.terminal().title() == "Leatherfist Character Editor (read only)"; }));
    const std::string after_stop = session.sent().substr(session.sent().find(title_given_back));
    EXPECT_LT(after_stop.find(title_push), after_stop.find(our_title));
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    expect_title_saved_and_given_back(session.sent(), 2);
}

struct UntitledRun {
    const char* name;
    const char* term;
    RosterMode mode;
};

class TerminalWithoutTitle : public TerminalTitleTest,
                             public ::testing::WithParamInterface<UntitledRun> {};

// A stray pop would take a title that someone else saved.
TEST_P(TerminalWithoutTitle, NeverTouchesTheTitleStack) {
    SessionStart start = read_only_on_tmux();
    start.term = GetParam().term;
    start.mode = GetParam().mode;
    TerminalSession session(two_boxers(), start);
    ASSERT_TRUE(session.wait_for_menu());
    session.editor().type("\x1b");
    EXPECT_EQ(session.editor().wait_exit(), 0);
    EXPECT_EQ(session.sent().find("\x1b]0;"), std::string::npos);
    EXPECT_EQ(session.sent().find(title_push), std::string::npos);
    EXPECT_EQ(session.sent().find(title_pop), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalWithoutTitle,
    ::testing::Values(UntitledRun{"WritableRoster", "tmux-256color", RosterMode::writable},
                      // xterm's description names no title line.
                      UntitledRun{"NoTitleLine", "xterm-256color", RosterMode::read_only}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lf
