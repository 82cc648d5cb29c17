/*
 * Drives a window presenter through opening, presenting, pausing and finishing, and checks the
 * frames, title, beeps and text that come out. A typical test opens the graphics, builds a Screen,
 * presents it, and then reads the last frame or a counter through the probe. Frames can be read
 * back because test_options asks for the last one to be kept. Expected pictures are colour
 * indices, which expect_frame_shows enlarges, centres and compares pixel by pixel. Each fixture
 * holds the environment and scratch home until the presenter, a local of the test body, has been
 * destroyed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "presenters/shown_image.hpp"
#include "presenters/window/private/window.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::expect_frame_shows;
using test::patterned_page;
using test::present;
using test::rgb_of;
using test::WindowFixture;

// A change the presenter must show, though no row of the page moves.
void change_something(Screen& screen) {
    // Flipping the lowest bit gives a different colour whatever the current one is. Two calls with
    // no present between them would cancel out.
    screen.set_colour(static_cast<std::uint8_t>(screen.colour() ^ 1));
}

struct ScaleCase {
    WindowSize window;
    // The whole factor expected: the smaller of width / 640 and height / 480, both rounded down.
    int scale;
};

class WindowScaling : public ::testing::TestWithParam<ScaleCase> {
protected:
    WindowFixture fixture;
};

TEST_P(WindowScaling, PageIsEnlargedByTheLargestWholeFactorAndCentred) {
    const ScaleCase& c = GetParam();
    WindowPresenter presenter(WindowFixture::test_options(c.window));
    ASSERT_TRUE(presenter.open_graphics().ok());
    const Screen screen = patterned_page();
    present(presenter, screen);
    ASSERT_TRUE(probe(presenter).last_frame());
    const CapturedFrame& frame = *probe(presenter).last_frame();
    // The size is checked first because expect_frame_shows works out the margins from the frame's
    // own size, and so would not notice a frame of the wrong size.
    ASSERT_EQ(frame.width, c.window.width);
    ASSERT_EQ(frame.height, c.window.height);
    expect_frame_shows(frame, screen.pixels(), page_height, c.scale);
}

std::string scale_case_name(const ::testing::TestParamInfo<ScaleCase>& c) {
    return std::to_string(c.param.window.width) + "x" + std::to_string(c.param.window.height) +
           "_scale" + std::to_string(c.param.scale);
}

// 1310x1010 allows a factor of 2 and leaves margins of 15 at the left and 25 at the top. 1937x1449
// allows 3 and leaves 17 and 9 pixels over; halved and rounded down, they put the page at (8, 4),
// with the odd pixel at the right and bottom.
INSTANTIATE_TEST_SUITE_P(Window, WindowScaling,
                         ::testing::Values(ScaleCase{{640, 480}, 1}, ScaleCase{{1000, 700}, 1},
                                           ScaleCase{{1280 + 30, 960 + 50}, 2},
                                           ScaleCase{{1920 + 17, 1440 + 9}, 3}),
                         scale_case_name);

class WindowPresenterTest : public ::testing::Test {
protected:
    WindowFixture fixture;
};

TEST_F(WindowPresenterTest, TextScreenIsShownAs640By400ThroughTheFont) {
    // A text screen is 400 rows high, so 1300x900 allows a factor of 2. The picture is then
    // 1280x800 and starts at (10, 50).
    WindowPresenter presenter(WindowFixture::test_options({1300, 900}));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    screen.set_mode(DisplayMode::text);
    test::write_cells(screen, 2, 3, "Not saved", 7);
    screen.put_cell(25, 80, TextCell{0xDB, colour::yellow});  // a full block in the last cell
    present(presenter, screen);
    ASSERT_TRUE(probe(presenter).last_frame());
    const CapturedFrame& frame = *probe(presenter).last_frame();
    const auto indices = render_text_grid(screen.text_screen());
    // Must hold before the comparison below, which indexes this vector for every pixel of a
    // 640x400 picture.
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(page_width * 400));
    expect_frame_shows(frame, indices, 400, 2);
    // The last cell's full block lands at the bottom right of the enlarged screen.
    EXPECT_EQ(frame.at(10 + 1279, 50 + 799), rgb_of(colour::yellow));
}

TEST_F(WindowPresenterTest, OpensATitledResizableWindowWithoutJoysticks) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    ASSERT_NE(probe(presenter).window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(probe(presenter).window()), "Leatherfist Character Editor");
    EXPECT_NE(SDL_GetWindowFlags(probe(presenter).window()) & SDL_WINDOW_RESIZABLE, 0u);
    // SDL_WasInit returns those of the asked subsystems that are running, so zero means none of
    // the four was started.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR |
                          SDL_INIT_HAPTIC),
              0u);
}

TEST_F(WindowPresenterTest, TheScreensTitleNoteJoinsTheTitle) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen = patterned_page();
    // The note is set after the window has opened, so the title has to be brought up to date by
    // presenting.
    screen.set_title_note("read only");
    present(presenter, screen);
    EXPECT_STREQ(SDL_GetWindowTitle(probe(presenter).window()),
                 "Leatherfist Character Editor (read only)");
}

TEST_F(WindowPresenterTest, AVirtualDisplayCountsAsNoDisplayUnlessAllowed) {
    // Default options do not allow a virtual display, while the fixture still names the dummy
    // driver. Opening must therefore fail, name that driver, and leave neither a window nor the
    // video subsystem.
    WindowPresenter presenter;
    const auto opened = presenter.open_graphics();
    ASSERT_FALSE(opened.ok());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(opened.error().rfind("no display could be opened: ", 0), 0u) << opened.error();
    EXPECT_NE(opened.error().find("dummy"), std::string::npos) << opened.error();
    EXPECT_EQ(probe(presenter).window(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(WindowPresenterTest, AVideoDriverThatCannotStartGivesSdlsReason) {
    fixture.env.set("SDL_VIDEODRIVER", "no-such-driver");
    WindowPresenter presenter(WindowFixture::test_options());
    const auto opened = presenter.open_graphics();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().rfind("no display could be opened: ", 0), 0u) << opened.error();
    // SDL's wording is not fixed here; the test asks only that some reason follows the prefix.
    EXPECT_GT(opened.error().size(), std::string("no display could be opened: ").size());
}

TEST_F(WindowPresenterTest, RedrawsOnlyWhenThePageChangesOrTheWindowNeedsIt) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    KeyQueue keys;
    Screen screen = patterned_page();
    present(presenter, screen);
    present(presenter, screen);
    // Two presents and a pause with an unchanged page must come to a single frame.
    EXPECT_EQ(presenter.pause(screen, keys, std::chrono::milliseconds(0)), input_open);
    EXPECT_EQ(probe(presenter).frames_drawn(), 1u);

    change_something(screen);
    present(presenter, screen);
    EXPECT_EQ(probe(presenter).frames_drawn(), 2u);

    // An expose event stands for a window whose contents were lost. It carries this window's ID
    // and must cause one redraw though the page is the same; the second pause finds no new event,
    // so the count stays at 3.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(probe(presenter).window());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    EXPECT_EQ(probe(presenter).frames_drawn(), 3u);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    EXPECT_EQ(probe(presenter).frames_drawn(), 3u);
}

TEST_F(WindowPresenterTest, AResizedWindowIsRedrawnAtItsNewScale) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    KeyQueue keys;
    const Screen screen = patterned_page();
    present(presenter, screen);
    // The window opens at 640x480 with a factor of 1. At 1300x1000 the factor becomes 2, with
    // margins of 10 and 20, and the page itself has not changed.
    SDL_SetWindowSize(probe(presenter).window(), 1300, 1000);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    ASSERT_TRUE(probe(presenter).last_frame());
    ASSERT_EQ(probe(presenter).last_frame()->width, 1300);
    expect_frame_shows(*probe(presenter).last_frame(), screen.pixels(), page_height, 2);
}

struct MarkCase {
    // Chooses the height of the mark: 2 page rows for overwrite, 8 for insert.
    InputMode mode;
    int scale;
    int mark_rows;  // page pixel rows at the bottom of the cell
};

class WindowCursorMark : public ::testing::TestWithParam<MarkCase> {
protected:
    WindowFixture fixture;
};

TEST_P(WindowCursorMark, IsDrawnOverThePageInTheCurrentColour) {
    const MarkCase& c = GetParam();
    WindowPresenter presenter(
        WindowFixture::test_options({page_width * c.scale, page_height * c.scale}));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen = patterned_page();
    screen.set_colour(colour::yellow);
    screen.set_input_cursor(InputCursor{5, 10, c.mode});
    // A copy from before presenting, compared at the end to show that the mark goes into the frame
    // only and never into the page.
    const auto page_before = screen.pixels();
    present(presenter, screen);
    ASSERT_TRUE(probe(presenter).last_frame());
    const CapturedFrame& frame = *probe(presenter).last_frame();

    std::vector<std::uint8_t> expected = screen.pixels();
    // Row 5 and column 10 count from one and a cell is 8x16, so the cell covers x 72 to 79 and
    // ends at y 79. Two mark rows are y 78 and 79; eight are y 72 to 79.
    for (int y = 16 * 5 - c.mark_rows; y < 16 * 5; ++y)
        for (int x = 8 * 9; x < 8 * 10; ++x)
            expected[static_cast<std::size_t>(y * page_width + x)] = colour::yellow;
    expect_frame_shows(frame, expected, page_height, c.scale);
    EXPECT_EQ(screen.pixels(), page_before);
}

std::string mark_case_name(const ::testing::TestParamInfo<MarkCase>& c) {
    return std::string(c.param.mode == InputMode::insert ? "Insert" : "Overwrite") + "_scale" +
           std::to_string(c.param.scale);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowCursorMark,
                         ::testing::Values(MarkCase{InputMode::overwrite, 1, 2},
                                           MarkCase{InputMode::insert, 2, 8}),
                         mark_case_name);

TEST_F(WindowPresenterTest, EachNewBellBeepsOnceAndABurstIsCut) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen = patterned_page();
    present(presenter, screen);
    // Presenting without a bell queues nothing. Two rings before one present then give two beeps,
    // and a later redraw for another reason must not repeat them.
    EXPECT_EQ(probe(presenter).beeps_queued(), 0u);
    screen.ring_bell();
    screen.ring_bell();
    present(presenter, screen);
    EXPECT_EQ(probe(presenter).beeps_queued(), 2u);
    change_something(screen);
    present(presenter, screen);
    EXPECT_EQ(probe(presenter).beeps_queued(), 2u);
    // The limit counts the two earlier beeps as well, so the 500 new rings may add at most seven.
    for (int i = 0; i < 500; ++i) screen.ring_bell();
    present(presenter, screen);
    EXPECT_LT(probe(presenter).beeps_queued(), 10u);
}

TEST_F(WindowPresenterTest, WithoutAnAudioDeviceTheBellIsSilent) {
    // Replaces the dummy audio driver set by the fixture. The missing sound must stop neither the
    // opening nor the drawing of the frame.
    fixture.env.set("SDL_AUDIODRIVER", "no-such-driver");
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen = patterned_page();
    screen.ring_bell();
    present(presenter, screen);
    EXPECT_EQ(probe(presenter).beeps_queued(), 0u);
    EXPECT_EQ(probe(presenter).frames_drawn(), 1u);
}

// Where ALSA finds no sound card its library complains on standard error; the
// bell must not put that on the user's terminal.
TEST_F(WindowPresenterTest, OpeningAudioWritesNothingOnStandardError) {
    fixture.env.set("SDL_AUDIODRIVER", "alsa");
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    // Standard error is diverted only after the window is open, so the file catches what
    // presenting the bell causes and not what opening the window says.
    const auto captured = fixture.home.path() / "stderr";
    // Text still buffered from earlier would otherwise be written into the file and fail the test.
    std::fflush(stderr);
    // Keeps a second descriptor for the real standard error, from which it is put back at the end.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    Screen screen = patterned_page();
    screen.ring_bell();
    present(presenter, screen);
    // Flushed while the file is still in place, so that buffered text is counted too.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_TRUE(test::read_bytes(captured).empty());
}

TEST_F(WindowPresenterTest, FinishClosesTheWindowQuitsSdlAndLeavesTheTextScreen) {
    // The presenter writes its closing text into ends[1], and the test reads it back from ends[0].
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WindowOptions options = WindowFixture::test_options();
    options.text_fd = ends[1];
    WindowPresenter presenter(options);
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    screen.set_mode(DisplayMode::text);
    test::write_cells(screen, 1, 1, "OK", colour::light_grey);
    present(presenter, screen);
    presenter.finish(screen, {});
    ::close(ends[1]);
    EXPECT_EQ(probe(presenter).window(), nullptr);
    // Asked with 0, SDL_WasInit returns all running subsystems, so this covers audio as well as
    // video.
    EXPECT_EQ(SDL_WasInit(0), 0u);
    char buffer[64] = {};
    // The test closed its write end above, so a finish that wrote nothing gives end of file here
    // and not an endless wait.
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    // A failed read returns -1, which becomes an empty string. The expected text also shows that
    // blank cells after the words and empty rows below them are not written.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "OK\n");
}

}  // namespace
}  // namespace lf
