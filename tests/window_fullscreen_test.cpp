// The window's own keys for the full screen: F11 and Alt+Enter switch between window
// and full screen through SDL itself, the page keeps its whole enlargement there, and
// neither key ever reaches the editor's key queue.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "input/console.hpp"
#include "input/line_input.hpp"
#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/window.hpp"
#include "screen/page.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::expect_frame_shows;
using test::held;
using test::patterned_page;
using test::present;
using test::press;
using test::push;
using test::PushedEvent;
using test::queued;
using test::text;
using test::WindowFixture;

// Not the default size, so that a window given back the screen's size would show.
constexpr WindowSize windowed_size{1280 + 30, 960 + 50};

enum class Shown { windowed, fullscreen };

Uint32 window_id(const WindowPresenter& presenter) {
    return SDL_GetWindowID(probe(presenter).window());
}

WindowSize size_of(SDL_Window* window) {
    WindowSize size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    return size;
}

// The desktop's size, which SDL gives a window on the full screen of the desktop.
WindowSize desktop_size() {
    SDL_DisplayMode mode{};
    EXPECT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    return {mode.w, mode.h};
}

// The window must be in the state `shown` at the size that state gives it.
void expect_shown(SDL_Window* window, Shown shown, WindowSize windowed) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    const WindowSize size = size_of(window);
    if (shown == Shown::fullscreen) {
        EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
        EXPECT_EQ(size.width, desktop_size().width);
        EXPECT_EQ(size.height, desktop_size().height);
    } else {
        EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
        EXPECT_EQ(size.width, windowed.width);
        EXPECT_EQ(size.height, windowed.height);
    }
}

struct ToggleCase {
    const char* name;
    std::vector<PushedEvent> events;
    Shown shown;
    std::vector<std::string> keys;
};

void PrintTo(const ToggleCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<ToggleCase> toggle_cases{
    {"F11", {press(SDLK_F11)}, Shown::fullscreen, {}},
    {"ShiftF11", {press(SDLK_F11, KMOD_LSHIFT)}, Shown::fullscreen, {}},
    {"LeftAltEnter", {press(SDLK_RETURN, KMOD_LALT)}, Shown::fullscreen, {}},
    {"RightAltEnter", {press(SDLK_RETURN, KMOD_RALT)}, Shown::fullscreen, {}},
    {"AltKeypadEnter", {press(SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM)}, Shown::fullscreen, {}},
    // A held key switches once, not back and forth with every repeat.
    {"HeldF11", {press(SDLK_F11), held(SDLK_F11), held(SDLK_F11)}, Shown::fullscreen, {}},
    {"HeldAltEnter",
     {press(SDLK_RETURN, KMOD_LALT), held(SDLK_RETURN, KMOD_LALT)},
     Shown::fullscreen,
     {}},
    {"AgainIsBackInTheWindow",
     {press(SDLK_F11), press(SDLK_RETURN, KMOD_RALT)},
     Shown::windowed,
     {}},
    {"EnterWithoutAltStaysEnter",
     {press(SDLK_RETURN), press(SDLK_KP_ENTER), press(SDLK_RETURN, KMOD_LCTRL)},
     Shown::windowed,
     {"\r", "\r", "\r"}},
    {"TypingAroundTheToggles",
     {text("4"), press(SDLK_F11), press(SDLK_F12), press(SDLK_KP_ENTER, KMOD_RALT),
      press(SDLK_RETURN, KMOD_LALT), press(SDLK_RETURN)},
     Shown::fullscreen,
     {"4", extended_key(scan::f12).text(), "\r"}},
};

// A window of `windowed_size` on SDL's dummy driver, showing a patterned page.
template <typename Base>
class InAWindow : public Base {
protected:
    void SetUp() override { ASSERT_TRUE(presenter.open_graphics().ok()); }
    void push_all(const std::vector<PushedEvent>& events) {
        for (const PushedEvent& event : events) push(event, window_id(presenter));
    }
    SDL_Window* window() const { return probe(presenter).window(); }

    WindowFixture fixture;
    WindowPresenter presenter{WindowFixture::test_options(windowed_size)};
    const Screen screen = patterned_page();
    KeyQueue keys;
};

class WindowFullscreenToggle : public InAWindow<::testing::TestWithParam<ToggleCase>> {};

TEST_P(WindowFullscreenToggle, SwitchesTheWindowAndQueuesNoKeyOfItsOwn) {
    push_all(GetParam().events);
    ASSERT_EQ(presenter.pause(screen, keys, std::chrono::milliseconds(0)), input_open);
    expect_shown(window(), GetParam().shown, windowed_size);
    EXPECT_EQ(queued(keys), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowFullscreenToggle, ::testing::ValuesIn(toggle_cases),
                         [](const auto& c) { return std::string(c.param.name); });

// Waiting for a key goes on through the toggles until a key of the editor's comes.
class WindowFullscreenWhileWaiting : public InAWindow<::testing::TestWithParam<WaitingFor>> {};

TEST_P(WindowFullscreenWhileWaiting, OnlyTheKeyAfterTheTogglesEndsTheWait) {
    push_all({press(SDLK_F11), press(SDLK_RETURN, KMOD_LALT), press(SDLK_KP_ENTER, KMOD_RALT),
              press(SDLK_n), text("n")});
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, GetParam()), input_open);
    EXPECT_EQ(queued(keys), std::vector<std::string>{"n"});
    expect_shown(window(), Shown::fullscreen, windowed_size);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowFullscreenWhileWaiting,
                         ::testing::Values(WaitingFor::menu, WaitingFor::line),
                         [](const auto& c) { return std::string(name_of(c.param)); });

class WindowFullscreen : public InAWindow<::testing::Test> {};

TEST_F(WindowFullscreen, AltEnterInTheNumberLineIsNoEnter) {
    Console console{Screen{}, KeyQueue{}, presenter};
    show_graphics_page(console.screen);
    move_cursor(console.screen, 7, 17);
    // Taken as Enter, Alt+Enter would end the line at 42.
    push_all({text("4"), text("2"), press(SDLK_RETURN, KMOD_LALT), press(SDLK_F11), text("0"),
              press(SDLK_RETURN)});
    const NumberLine line = read_number_line(console);
    EXPECT_EQ(line.state, input_open);
    EXPECT_EQ(line.value, 420.0f);
    EXPECT_TRUE(console.keys.empty());
}

// Both ways of drawing place the page anew at the full screen's size and back.
class WindowFullscreenDrawing : public InAWindow<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override {
        if (GetParam() != nullptr) fixture.env.set("SDL_RENDER_DRIVER", GetParam());
        InAWindow::SetUp();
    }
    const CapturedFrame& last_frame() const { return *probe(presenter).last_frame(); }
};

TEST_P(WindowFullscreenDrawing, ThePageKeepsAWholeScaleCentredOnBlack) {
    present(presenter, screen);
    push_all({press(SDLK_F11)});
    present(presenter, screen);
    ASSERT_TRUE(probe(presenter).last_frame());
    const WindowSize desktop = desktop_size();
    ASSERT_EQ(last_frame().width, desktop.width);
    ASSERT_EQ(last_frame().height, desktop.height);
    expect_frame_shows(last_frame(), screen.pixels(), page_height,
                       place_page(desktop.width, desktop.height, page_width, page_height).scale);

    push_all({press(SDLK_RETURN, KMOD_LALT)});
    present(presenter, screen);
    ASSERT_EQ(last_frame().width, windowed_size.width);
    ASSERT_EQ(last_frame().height, windowed_size.height);
    expect_frame_shows(last_frame(), screen.pixels(), page_height, 2);
}

// The window surface by the editor's own choice, and SDL's software renderer.
INSTANTIATE_TEST_SUITE_P(Window, WindowFullscreenDrawing, ::testing::Values(nullptr, "software"),
                         [](const auto& c) {
                             return std::string(c.param ? "SdlRenderer" : "WindowSurface");
                         });

// SDL's virtual displays are 1024 x 768 only; the screens of real desktops.
struct FullScreenCase {
    WindowSize screen;
    PagePlacement placement;
};

TEST(WindowFullscreenScaling, TheCommonScreensGetTheLargestWholeScaleCentred) {
    const std::vector<FullScreenCase> cases{
        {{1024, 768}, {192, 144, 1, 640, 480}},   {{1366, 768}, {363, 144, 1, 640, 480}},
        {{1280, 1024}, {0, 32, 2, 1280, 960}},    {{1920, 1080}, {320, 60, 2, 1280, 960}},
        {{1920, 1200}, {320, 120, 2, 1280, 960}}, {{2560, 1440}, {320, 0, 3, 1920, 1440}},
        {{3440, 1440}, {760, 0, 3, 1920, 1440}},  {{3840, 2160}, {640, 120, 4, 2560, 1920}},
        {{5120, 2880}, {640, 0, 6, 3840, 2880}},
    };
    for (const FullScreenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        const PagePlacement p =
            place_page(c.screen.width, c.screen.height, page_width, page_height);
        EXPECT_EQ(p.scale, c.placement.scale);
        EXPECT_EQ(p.x, c.placement.x);
        EXPECT_EQ(p.y, c.placement.y);
        EXPECT_EQ(p.width, c.placement.width);
        EXPECT_EQ(p.height, c.placement.height);
    }
}

}  // namespace
}  // namespace lf
