/*
 * Checks the bytes that write_left_text() leaves behind for a screen, once on a pipe and once on a
 * terminal. Each test builds a Screen, sends it through one or both helpers and compares the whole
 * output. The pipe shows the plain text; the pseudo-terminal shows the same text with its colour
 * codes.
 */
#include "presenters/left_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "test_support.hpp"

namespace lf {
namespace {

// Everything readable from `fd` until it stays quiet; the wait only guards a hang.
std::string drain(int fd) {
    std::string out;
    pollfd ready{fd, POLLIN, 0};
    // Waits up to 200 ms for each piece. A closed pipe reports its end without POLLIN, so the loop
    // stops at once there; a terminal still open stops it by the timeout.
    while (::poll(&ready, 1, 200) == 1 && (ready.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::string through_pipe(const Screen& screen) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // Written in full before anything is read, on one thread, so the text has to fit in the pipe's
    // buffer.
    write_left_text(screen, ends[1]);
    ::close(ends[1]);
    std::string out = drain(ends[0]);
    ::close(ends[0]);
    return out;
}

// Raw mode, so the bytes arrive without the terminal's own line-end translation.
std::string through_terminal(const Screen& screen) {
    int master = -1;
    int slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    write_left_text(screen, slave);
    // Read while the slave is still open: on Linux, reading the master fails once the last slave
    // descriptor is closed.
    std::string out = drain(master);
    ::close(slave);
    ::close(master);
    return out;
}

Screen text_screen_with_farewell() {
    Screen screen;
    screen.set_mode(DisplayMode::text);
    test::write_cells(screen, 3, 5, "Farewell", colour::light_grey);
    return screen;
}

// The text stands at row 3, column 5, counted from 1: two empty lines and four blanks come before
// it, and nothing follows its last cell but the line break.
TEST(LeftText, TextScreenRowsUpToTheLastWrittenCellWithLeadingBlanks) {
    EXPECT_EQ(through_pipe(text_screen_with_farewell()), "\n\n    Farewell\n");
}

TEST(LeftText, OnATerminalTheTextIsLightGreyAndTheColourEndsBeforeTheLastLineBreak) {
    EXPECT_EQ(through_terminal(text_screen_with_farewell()), "\x1b[37m\n\n    Farewell\x1b[0m\n");
}

TEST(LeftText, WrittenBlanksCountAndUnwrittenRowsInsideStayAsEmptyLines) {
    Screen screen;
    screen.set_mode(DisplayMode::text);
    test::write_cells(screen, 1, 1, "A", colour::white);
    // A blank written in a colour is text the editor put there; one in colour 0 is not.
    test::write_cells(screen, 4, 1, "B  ", colour::white);
    test::write_cells(screen, 4, 10, " ", colour::black);
    // Rows 2 and 3 were not written but lie between written ones, so they give empty lines. Row 4
    // ends after column 3, since the blank at column 10 is in colour 0.
    EXPECT_EQ(through_pipe(screen), "A\n\n\nB  \n");
}

TEST(LeftText, BytesBecomeUtf8AndNoControlByteReachesTheTerminal) {
    Screen screen;
    screen.set_mode(DisplayMode::text);
    // Built from a list of characters, because a string literal would end at the zero byte. Each
    // byte gives one visible character or a blank: 0x1b, which would start a terminal command,
    // comes out as an arrow.
    test::write_cells(screen, 1, 1,
                      std::string{'\x00', '\x01', '\x0d', '\x1b', '\x7f', '\xb0', '\x82'},
                      colour::light_grey);
    const std::string expected = " \u263A\u266A\u2190\u2302\u2591\u00E9\n";
    EXPECT_EQ(through_pipe(screen), expected);
    const std::string on_terminal = through_terminal(screen);
    // The same text without its line break, then the colour's end, then the line break.
    EXPECT_EQ(on_terminal, "\x1b[37m" + expected.substr(0, expected.size() - 1) + "\x1b[0m\n");
}

TEST(LeftText, StartupOutputIsLeftAsItWasOnPipeAndTerminal) {
    // No mode is set and no cell is written: the startup output alone comes out, and without
    // colour codes even on the terminal.
    Screen screen;
    screen.append_startup_output("first monitor line\nsecond\n");
    EXPECT_EQ(through_pipe(screen), screen.startup_output());
    EXPECT_EQ(through_terminal(screen), screen.startup_output());
}

TEST(LeftText, NothingIsLeftFromTheGraphicsPageOrAnEmptyTextScreen) {
    // Has both written cells and startup output, so the empty result comes from the graphics mode
    // and not from a lack of text.
    Screen graphics = text_screen_with_farewell();
    graphics.set_mode(DisplayMode::graphics);
    graphics.append_startup_output("monitor\n");
    EXPECT_EQ(through_pipe(graphics), "");
    EXPECT_EQ(through_terminal(graphics), "");

    // With no written cell not even the colour codes are sent.
    Screen empty;
    empty.set_mode(DisplayMode::text);
    EXPECT_EQ(through_terminal(empty), "");
}

}  // namespace
}  // namespace lf
