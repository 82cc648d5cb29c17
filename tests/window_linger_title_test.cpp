// While the window lingers on the text screen at the end, its title says how to close
// it; the page says nothing of it. The full-screen keys keep working meanwhile, and
// they do not close it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "presenters/shown_image.hpp"
#include "presenters/window/private/window.hpp"
#include "screen/page.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::expect_frame_shows;
using test::present;
using test::press;
using test::push;
using test::PushedEvent;
using test::WindowFixture;

constexpr const char* lingering_title = "Leatherfist Character Editor (press a key to close)";

// What the window showed each time the presenter read its clock, which it does on its
// way to every wait. Each time SDL holds no key press still to be handled, the next key
// of the script is pushed, so the keys come one at a time, each after the last one's
// effect, and the linger always ends.
struct Watch {
    struct Seen {
        std::string title;
        bool fullscreen = false;
    };

    Uint32 window_id = 0;  // 0 until the test starts watching
    std::vector<PushedEvent> script;
    std::size_t pushed = 0;
    std::vector<Seen> seen;

    void look() {
        SDL_Window* window = window_id != 0 ? SDL_GetWindowFromID(window_id) : nullptr;
        if (window == nullptr) return;
        seen.push_back({SDL_GetWindowTitle(window),
                        (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0});
        if (pushed < script.size() && SDL_HasEvent(SDL_KEYDOWN) == SDL_FALSE)
            push(script[pushed++], window_id);
    }
};

class WindowLingerTitle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(null_fd, 0);
        WindowOptions options = WindowFixture::test_options();
        options.linger = Linger::until_key;
        options.text_fd = null_fd;
        options.clock = [this] {
            watch.look();
            return std::chrono::steady_clock::now();
        };
        presenter.emplace(options);
        ASSERT_TRUE(presenter->open_graphics().ok());
    }
    void TearDown() override { ::close(null_fd); }

    const char* title() const { return SDL_GetWindowTitle(probe(*presenter).window()); }
    // Ends the run and lingers, the script's keys typed one by one.
    void finish(const Screen& screen, std::vector<PushedEvent> script,
                std::span<const std::string> error_lines = {}) {
        watch.window_id = SDL_GetWindowID(probe(*presenter).window());
        watch.script = std::move(script);
        presenter->finish(screen, error_lines);
        EXPECT_EQ(watch.pushed, watch.script.size()) << "the linger ended before its last key";
    }

    WindowFixture fixture;
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Watch watch;
    std::optional<WindowPresenter> presenter;
};

struct TitleCase {
    const char* name;
    std::function<void(Screen&)> run;
    const char* title_during_the_run;
    std::vector<std::string> error_lines;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<TitleCase> title_cases{
    {"AfterTheFarewell",
     [](Screen& screen) {
         show_text_screen(screen);
         put_text_line(screen, "No Changes Saved.");
     },
     "Leatherfist Character Editor",
     {}},
    {"AfterTheErrorTrap",
     [](Screen& screen) {
         move_cursor(screen, 12, 30);
         put_text_line(screen, "Unknown Error. Oh Well.");
     },
     "Leatherfist Character Editor",
     {"Unknown Error. Oh Well."}},
    // The note of the run is done with once the run is.
    {"AfterAReadOnlyRun",
     [](Screen& screen) {
         screen.set_title_note("read only");
         show_text_screen(screen);
         put_text_line(screen, "No Changes Saved.");
     },
     "Leatherfist Character Editor (read only)",
     {}},
};

class WindowLingerTitles : public WindowLingerTitle,
                           public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowLingerTitles, SayHowToCloseOnlyWhileLingering) {
    Screen screen;
    show_graphics_page(screen);
    GetParam().run(screen);
    present(*presenter, screen);
    EXPECT_STREQ(title(), GetParam().title_during_the_run);

    finish(screen, {press(SDLK_ESCAPE)}, GetParam().error_lines);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_EQ(watch.seen.back().title, lingering_title);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLingerTitles, ::testing::ValuesIn(title_cases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(WindowLingerTitle, TheFullScreenKeysWorkWhileLingeringAndDoNotCloseIt) {
    Screen screen;
    show_text_screen(screen);
    put_text_line(screen, "Saved.");
    present(*presenter, screen);
    // Had a toggle ended the linger, the last frame would be the full screen's.
    finish(screen, {press(SDLK_F11), press(SDLK_RETURN, KMOD_LALT), press(SDLK_ESCAPE)});

    bool seen_fullscreen = false;
    for (const Watch::Seen& seen : watch.seen)
        if (seen.fullscreen && seen.title == lingering_title) seen_fullscreen = true;
    EXPECT_TRUE(seen_fullscreen);
    ASSERT_TRUE(probe(*presenter).last_frame());
    const CapturedFrame& frame = *probe(*presenter).last_frame();
    ASSERT_EQ(frame.width, page_width);
    ASSERT_EQ(frame.height, page_height);
    expect_frame_shows(frame, render_text_grid(screen.text_screen()), 400, 1);
}

}  // namespace
}  // namespace lf
