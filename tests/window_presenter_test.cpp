#include "presenters/window/window_presenter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "presenters/png_export.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::WindowFixture;

// A page where every pixel differs from its neighbours, so a shifted or blurred
// enlargement shows.
Screen patterned_page() {
    Screen screen;
    screen.mode = DisplayMode::graphics;
    for (int y = 0; y < page_height; ++y)
        for (int x = 0; x < page_width; ++x)
            screen.pixel(x, y) = static_cast<std::uint8_t>((x * 3 + y * 5) % 16);
    screen.version = 1;
    return screen;
}

std::uint32_t rgb_of(std::uint8_t index) {
    const Rgb& c = vga_palette[index];
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

// The frame must hold `indices` (640 x height) enlarged `scale` times and centred,
// black all around.
void expect_frame_shows(const CapturedFrame& frame, const std::vector<std::uint8_t>& indices,
                        int height, int scale) {
    const int left = (frame.width - page_width * scale) / 2;
    const int top = (frame.height - height * scale) / 2;
    long wrong = 0;
    std::string first_wrong;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int px = x - left;
            const int py = y - top;
            const bool inside =
                px >= 0 && py >= 0 && px < page_width * scale && py < height * scale;
            const std::uint32_t expected =
                inside
                    ? rgb_of(
                          indices[static_cast<std::size_t>((py / scale) * page_width + px / scale)])
                    : 0;
            if (frame.at(x, y) != expected && wrong++ == 0)
                first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first_wrong;
}

struct ScaleCase {
    WindowSize window;
    int scale;
};

class WindowScaling : public ::testing::TestWithParam<ScaleCase> {
protected:
    WindowFixture fixture;
};

TEST_P(WindowScaling, PageIsEnlargedByTheLargestWholeFactorAndCentred) {
    const ScaleCase& c = GetParam();
    WindowPresenter presenter(WindowFixture::test_options(c.window));
    ASSERT_FALSE(presenter.open_graphics());
    const Screen screen = patterned_page();
    presenter.present(screen);
    ASSERT_TRUE(presenter.last_frame());
    const CapturedFrame& frame = *presenter.last_frame();
    ASSERT_EQ(frame.width, c.window.width);
    ASSERT_EQ(frame.height, c.window.height);
    expect_frame_shows(frame, screen.pixels, page_height, c.scale);
}

std::string scale_case_name(const ::testing::TestParamInfo<ScaleCase>& c) {
    return std::to_string(c.param.window.width) + "x" + std::to_string(c.param.window.height) +
           "_scale" + std::to_string(c.param.scale);
}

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
    WindowPresenter presenter(WindowFixture::test_options({1300, 900}));
    ASSERT_FALSE(presenter.open_graphics());
    Screen screen;
    screen.mode = DisplayMode::text;
    const std::string farewell = "Not saved";
    for (std::size_t i = 0; i < farewell.size(); ++i)
        screen.text_screen.at(2, 3 + static_cast<int>(i)) =
            Cell{static_cast<std::uint8_t>(farewell[i]), 7};
    screen.text_screen.at(25, 80) = Cell{0xDB, colour::yellow};  // a full block in the last cell
    screen.version = 4;
    presenter.present(screen);
    ASSERT_TRUE(presenter.last_frame());
    const CapturedFrame& frame = *presenter.last_frame();
    const auto indices = render_text_grid(screen.text_screen);
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(page_width * 400));
    expect_frame_shows(frame, indices, 400, 2);
    // The last cell's full block lands at the bottom right of the enlarged screen.
    EXPECT_EQ(frame.at(10 + 1279, 50 + 799), rgb_of(colour::yellow));
}

TEST_F(WindowPresenterTest, OpensATitledResizableWindowWithoutJoysticks) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_FALSE(presenter.open_graphics());
    ASSERT_NE(presenter.window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(presenter.window()), "Leatherfist Character Editor");
    EXPECT_NE(SDL_GetWindowFlags(presenter.window()) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR |
                          SDL_INIT_HAPTIC),
              0u);
}

TEST_F(WindowPresenterTest, AVirtualDisplayCountsAsNoDisplayUnlessAllowed) {
    WindowPresenter presenter;
    const auto failure = presenter.open_graphics();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->why.rfind("no display could be opened: ", 0), 0u) << failure->why;
    EXPECT_NE(failure->why.find("dummy"), std::string::npos) << failure->why;
    EXPECT_EQ(presenter.window(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(WindowPresenterTest, AVideoDriverThatCannotStartGivesSdlsReason) {
    fixture.env.set("SDL_VIDEODRIVER", "no-such-driver");
    WindowPresenter presenter(WindowFixture::test_options());
    const auto failure = presenter.open_graphics();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->why.rfind("no display could be opened: ", 0), 0u) << failure->why;
    EXPECT_GT(failure->why.size(), std::string("no display could be opened: ").size());
}

TEST_F(WindowPresenterTest, RedrawsOnlyWhenThePageChangesOrTheWindowNeedsIt) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_FALSE(presenter.open_graphics());
    KeyQueue keys;
    Screen screen = patterned_page();
    presenter.present(screen);
    presenter.present(screen);
    EXPECT_EQ(presenter.pause(screen, keys, std::chrono::milliseconds(0)), InputState::open);
    EXPECT_EQ(presenter.frames_drawn(), 1u);

    ++screen.version;
    presenter.present(screen);
    EXPECT_EQ(presenter.frames_drawn(), 2u);

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(presenter.window());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    EXPECT_EQ(presenter.frames_drawn(), 3u);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    EXPECT_EQ(presenter.frames_drawn(), 3u);
}

TEST_F(WindowPresenterTest, AResizedWindowIsRedrawnAtItsNewScale) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_FALSE(presenter.open_graphics());
    KeyQueue keys;
    const Screen screen = patterned_page();
    presenter.present(screen);
    SDL_SetWindowSize(presenter.window(), 1300, 1000);
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    ASSERT_TRUE(presenter.last_frame());
    ASSERT_EQ(presenter.last_frame()->width, 1300);
    expect_frame_shows(*presenter.last_frame(), screen.pixels, page_height, 2);
}

struct MarkCase {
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
    ASSERT_FALSE(presenter.open_graphics());
    Screen screen = patterned_page();
    screen.colour = colour::yellow;
    screen.input_cursor = InputCursor{5, 10, c.mode};
    const auto page_before = screen.pixels;
    presenter.present(screen);
    ASSERT_TRUE(presenter.last_frame());
    const CapturedFrame& frame = *presenter.last_frame();

    std::vector<std::uint8_t> expected = screen.pixels;
    for (int y = 16 * 5 - c.mark_rows; y < 16 * 5; ++y)
        for (int x = 8 * 9; x < 8 * 10; ++x)
            expected[static_cast<std::size_t>(y * page_width + x)] = colour::yellow;
    expect_frame_shows(frame, expected, page_height, c.scale);
    EXPECT_EQ(screen.pixels, page_before);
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
    ASSERT_FALSE(presenter.open_graphics());
    Screen screen = patterned_page();
    presenter.present(screen);
    EXPECT_EQ(presenter.beeps_queued(), 0u);
    screen.bells = 2;
    presenter.present(screen);
    EXPECT_EQ(presenter.beeps_queued(), 2u);
    ++screen.version;
    presenter.present(screen);
    EXPECT_EQ(presenter.beeps_queued(), 2u);
    screen.bells += 500;
    presenter.present(screen);
    EXPECT_LT(presenter.beeps_queued(), 10u);
}

TEST_F(WindowPresenterTest, WithoutAnAudioDeviceTheBellIsSilent) {
    fixture.env.set("SDL_AUDIODRIVER", "no-such-driver");
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_FALSE(presenter.open_graphics());
    Screen screen = patterned_page();
    screen.bells = 1;
    presenter.present(screen);
    EXPECT_EQ(presenter.beeps_queued(), 0u);
    EXPECT_EQ(presenter.frames_drawn(), 1u);
}

// Where ALSA finds no sound card its library complains on standard error; the
// bell must not put that on the user's terminal.
TEST_F(WindowPresenterTest, OpeningAudioWritesNothingOnStandardError) {
    fixture.env.set("SDL_AUDIODRIVER", "alsa");
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_FALSE(presenter.open_graphics());
    const auto captured = fixture.home.path() / "stderr";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    Screen screen = patterned_page();
    screen.bells = 1;
    presenter.present(screen);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_TRUE(test::read_bytes(captured).empty());
}

TEST_F(WindowPresenterTest, FinishClosesTheWindowQuitsSdlAndLeavesTheTextScreen) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WindowOptions options = WindowFixture::test_options();
    options.text_fd = ends[1];
    WindowPresenter presenter(options);
    ASSERT_FALSE(presenter.open_graphics());
    Screen screen;
    screen.mode = DisplayMode::text;
    screen.text_screen.at(1, 1) = Cell{'O', colour::light_grey};
    screen.text_screen.at(1, 2) = Cell{'K', colour::light_grey};
    presenter.present(screen);
    presenter.finish(screen);
    ::close(ends[1]);
    EXPECT_EQ(presenter.window(), nullptr);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    char buffer[64] = {};
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "OK\n");
}

}  // namespace
}  // namespace lf
