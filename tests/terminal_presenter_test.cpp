// The terminal presenter driven directly, on a pseudo-terminal of this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "presenters/terminal/private/terminal.hpp"
#include "screen/page.hpp"
#include "terminal_emulator.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh pty pair: the presenter reads and writes the slave end, while the test
// plays the user on the master, typing bytes there and draining the output into an emulated screen
// whose cells it then checks. Presenter and test take turns in one thread, so keys have to be
// typed before the call that waits for them, and drain() has to follow the call that draws.
class TerminalOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 30;
        size.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        ::close(master_);
        ::close(slave_);
    }

    TerminalOptions options() const { return {slave_, slave_, "xterm-256color", 50ms}; }

    // What the presenter has written so far, into the emulator.
    void drain() {
        char bytes[8192];
        for (;;) {
            const ssize_t n = ::read(master_, bytes, sizeof bytes);
            // The master is non-blocking, so read() gives -1 once nothing is left and ends the
            // loop; on a blocking one this would hang.
            if (n <= 0) return;
            terminal_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
        }
    }
    void type(std::string_view bytes) {
        // A short write fails too. The ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Stays -1 if openpty() fails; TearDown() still runs then and must not close a descriptor it
    // never got.
    int master_ = -1;
    int slave_ = -1;
    test::EmulatedTerminal terminal_{30, 80};
};

Screen page_saying(const char* text) {
    Screen screen;
    show_graphics_page(screen);
    move_cursor(screen, 3, 5);
    set_colour(screen, colour::yellow);
    put_text(screen, text);
    return screen;
}

TEST_F(TerminalOnPty, ShowsThePageTakesKeysAndLeavesTheTextScreenOnTheMainScreen) {
    TerminalPresenter presenter(options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen = page_saying("Hello");
    KeyQueue keys;
    // A pause of no length draws the page without needing a key.
    presenter.pause(screen, keys, 0ms);
    drain();
    EXPECT_TRUE(terminal_.on_alternate_screen());
    EXPECT_EQ(terminal_.text(3, 5, 5), "Hello");
    EXPECT_EQ(terminal_.cell(3, 5).foreground, 11);

    // Ctrl-Right as xterm sends it and a plain x go in one write; the single wait below has to
    // queue both, in order.
    type(
        "\x1b[1;5C"
        "x");
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, WaitingFor::menu), input_open);
    EXPECT_EQ(poll_key(keys), extended_key(scan::ctrl_right));
    EXPECT_EQ(poll_key(keys), character_key('x'));
    // A lone Esc is a key once its short wait is over, here within the pause.
    type("\x1b");
    EXPECT_EQ(presenter.pause(screen, keys, 300ms), input_open);
    EXPECT_EQ(poll_key(keys), character_key(key_escape));

    show_text_screen(screen);
    // Columns count from 1, so column 4 leaves the three blanks expected before "Bye".
    move_cursor(screen, 1, 4);
    set_colour(screen, colour::light_grey);
    put_text_line(screen, "Bye");
    presenter.finish(screen, {});
    drain();
    EXPECT_FALSE(terminal_.on_alternate_screen());
    EXPECT_EQ(terminal_.row_text(1), "   Bye");
}

TEST_F(TerminalOnPty, ASignalWakesABlockedWaitAsAnInterruption) {
    TerminalPresenter presenter(options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    const Screen screen = page_saying("Waiting");
    KeyQueue keys;
    ::raise(SIGTERM);
    // The signal came before this wait began and no key is typed, so the wait has to notice a
    // signal already delivered. SIGTERM ends a process by default, hence the raise only once the
    // presenter is open.
    const InputState state = presenter.wait_for_keys(screen, keys, WaitingFor::menu);
    EXPECT_EQ(state.kind, InputKind::interrupted);
    EXPECT_EQ(state.signal, SIGTERM);
    presenter.finish(screen, {});
    drain();
    EXPECT_FALSE(terminal_.on_alternate_screen());
}

TEST_F(TerminalOnPty, IsNoTerminalOnAPipe) {
    int pipe_fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The pipe's read end is the input and its write end the output; the fixture's pty goes
    // unused.
    TerminalPresenter presenter({pipe_fds[0], pipe_fds[1], "xterm-256color", 50ms});
    const auto opened = presenter.open_graphics();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(),
              "the terminal is not an 80 x 30 terminal: standard input and output are not both a "
              "terminal");
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace lf
