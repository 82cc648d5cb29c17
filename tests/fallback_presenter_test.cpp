/*
 * Checks how one presenter is chosen from a list and then used for a whole run. Fakes take the
 * places of the window and the terminal: each is told what its open_graphics() returns and counts
 * the calls that reach it. The choice tries them in list order and keeps the first that opens, so
 * the counters of the others show whether they were left alone. Three tests pass the choice to
 * run_editor() and compare its RunResult with what the fakes saw; when no candidate opens, a
 * message also goes to the descriptor given to the choice.
 */
#include "presenters/fallback_presenter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "interaction/program_flow.hpp"
#include "presenters/private/fallback_probe.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

// Counts its calls and draws nothing. The counters are public so that a test can read them after
// the run.
class FakePresenter : public Presenter {
public:
    // Without an argument the opening succeeds; with an Error it fails with that error.
    explicit FakePresenter(Result<> opening = {}) : opening_(std::move(opening)) {}

    Result<> open_graphics() override {
        ++opened;
        return opening_;
    }
    InputState wait_for_keys(const Screen&, KeyQueue& keys, WaitingFor) override {
        ++waited;
        // Each wait is answered with Escape, so a run comes to its end without a user.
        keys.push(character_key(key_escape));
        return input_open;
    }
    InputState pause(const Screen&, KeyQueue&, std::chrono::milliseconds) override {
        ++paused;
        return input_open;
    }
    void finish(const Screen& screen, std::span<const std::string> error_lines) override {
        ++finished;
        // Copied, because the screen and the lines are only lent for the call and the tests look
        // at them after the run is over.
        final_screen = screen;
        told_lines.assign(error_lines.begin(), error_lines.end());
    }

    int opened = 0, waited = 0, paused = 0, finished = 0;
    Screen final_screen;
    std::vector<std::string> told_lines;

private:
    Result<> opening_;
};

const Error no_window{"no display could be opened: x11 not available"};
const Error no_terminal{"the terminal is not an 80 x 30 terminal: it is 70 x 20"};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(FallbackPresenter, TheFirstCandidateThatOpensShowsTheWholeRun) {
    FakePresenter window(no_window);
    FakePresenter terminal;
    // The choice gets pointers, so the fakes are declared before it and outlive it.
    FallbackPresenter choice({&window, &terminal});
    test::ScratchFolder folder;
    const RunResult result = run_editor(choice, folder.path());
    EXPECT_EQ(result.ending, Ending::not_saved);
    EXPECT_EQ(probe(choice).chosen(), &terminal);
    EXPECT_EQ(window.opened, 1);
    // Counters only go up, so a sum of 0 means that each of the three is 0: after its failed
    // opening the window was not called again.
    EXPECT_EQ(window.waited + window.paused + window.finished, 0);
    EXPECT_EQ(terminal.opened, 1);
    EXPECT_GE(terminal.waited, 1);
    EXPECT_EQ(terminal.finished, 1);
}

// The presenter chosen is handed the cleared text screen the trap's end returns
// to, and is told the trap's lines.
TEST(FallbackPresenter, AfterTheErrorTrapTheChosenOneFinishesOnTheClearedTextScreen) {
    FakePresenter window(no_window);
    FakePresenter terminal;
    FallbackPresenter choice({&window, &terminal});
    test::ScratchFolder folder;
    std::filesystem::create_directory(folder.roster());  // cannot be opened as the roster
    const RunResult result = run_editor(choice, folder.path());
    EXPECT_EQ(exit_status_of(result), 1);
    // The fake's final_screen means something only once finish() has been called, so the test
    // stops here otherwise.
    ASSERT_EQ(terminal.finished, 1);
    const Screen& shown = terminal.final_screen;
    EXPECT_EQ(shown.mode(), DisplayMode::text);
    // Rows and columns of the grid count from 1, so the cleared screen's cursor rests at 1, 1.
    for (int row = 1; row <= shown.grid().rows(); ++row)
        EXPECT_EQ(test::trimmed_row(shown, row), "") << row;
    EXPECT_EQ(shown.grid().row(), 1);
    EXPECT_EQ(shown.grid().column(), 1);
    EXPECT_EQ(terminal.told_lines, result.error_lines);
    ASSERT_EQ(result.error_lines.size(), 2u);
    EXPECT_EQ(result.error_lines[0], "Unknown Error. Oh Well.");
}

TEST(FallbackPresenter, AWindowThatOpensLeavesTheTerminalUntried) {
    FakePresenter window;
    // Would fail if tried, but the counter below shows that it was not even asked.
    FakePresenter terminal(no_terminal);
    FallbackPresenter choice({&window, &terminal});
    EXPECT_TRUE(choice.open_graphics().ok());
    EXPECT_EQ(probe(choice).chosen(), &window);
    EXPECT_EQ(terminal.opened, 0);
}

TEST(FallbackPresenter, WithNoCandidateTheMonitorMessageIsLeftAndTheRosterNeverOpened) {
    // A reason with a line break inside and one at its end: the expected line further down has a
    // space for the first and nothing for the second, before the terminal's reason is joined on.
    FakePresenter window(Error{"no display could be opened:\nsecond line\n"});
    FakePresenter terminal(no_terminal);
    int text[2] = {-1, -1};
    ASSERT_EQ(::pipe(text), 0);
    // The message goes into a pipe in place of the default descriptor, so the test can read back
    // its exact bytes.
    FallbackPresenter choice({&window, &terminal}, text[1]);
    test::ScratchFolder folder;
    const RunResult result = run_editor(choice, folder.path());
    const std::string error = joined(result.error_lines);
    ::close(text[1]);
    // More than the 76 bytes expected, so a longer message would also show. The write end is
    // closed first: had nothing been written, read() would return 0 instead of waiting.
    std::string left(256, '\0');
    const ssize_t n = ::read(text[0], left.data(), left.size());
    ::close(text[0]);
    // A failed read gives -1, which is taken as 0 and leaves an empty string to fail the
    // comparison.
    left.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));

    EXPECT_EQ(exit_status_of(result), 1);
    EXPECT_EQ(left,
              "This editor only works on a VGA monitor.\nGet one before running this again.\n");
    EXPECT_EQ(error,
              "no display could be opened: second line, and the terminal is not an 80 x 30 "
              "terminal: it is 70 x 20\n");
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
    EXPECT_EQ(window.finished + terminal.finished, 0);
}

}  // namespace
}  // namespace lf
