// The end of a run in the window: the window stays up on the text screen the editor
// left, the error trap's lines written on it, until a key, a close or an interrupt.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "presenters/left_text.hpp"
#include "presenters/shown_image.hpp"
#include "presenters/window/private/window.hpp"
#include "screen/page.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::WindowFixture;

// `text_fd` is the descriptor that receives the text left for the terminal; the tests pass the
// writing end of their pipe. With Linger::until_key, finish() waits for an ending event, so a test
// has to push one beforehand.
WindowOptions lingering_options(int text_fd) {
    WindowOptions options = WindowFixture::test_options();
    options.linger = Linger::until_key;
    options.text_fd = text_fd;
    return options;
}

// The zeroed event leaves the repeat count at 0, so this is a fresh press and not a held key. The
// assertion returns from this helper alone; the calling test goes on after a failure.
void push_key(SDL_Keycode key, Uint16 modifiers, Uint32 window_id) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void push_text(const char* utf8, Uint32 window_id) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_id;
    // Copies at most what the event's fixed array holds, the closing zero included; longer text
    // would be cut.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void push_close(Uint32 window_id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = window_id;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The unused window id gives this the same signature as push_close, so both can stand directly in
// the tables of EndingCase.
void push_quit(Uint32) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// What the presenter wrote on the text descriptor, once its end is closed.
std::string drain(int fd) {
    // On a pipe, read() returns 0 once no writing end is open any more. While one is still open,
    // this loop would block as soon as the pipe is empty.
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// The frame must show the 640 x 400 text screen centred in the 640 x 480 window.
void expect_frame_shows_text(const CapturedFrame& frame, const TextGrid& grid) {
    const std::vector<std::uint8_t> indices = render_text_grid(grid);
    ASSERT_EQ(frame.width, page_width);
    ASSERT_EQ(frame.height, page_height);
    // (480 - 400) / 2 = 40, so rows 40 to 439 hold the text, and rows 0 to 39 and 440 to 479 must
    // be black.
    const int top = (page_height - 400) / 2;
    std::string first_wrong;
    for (int y = 0; y < frame.height && first_wrong.empty(); ++y) {
        for (int x = 0; x < frame.width && first_wrong.empty(); ++x) {
            const bool inside = y >= top && y < top + 400;
            // `indices` holds one palette index per pixel, row after row: the pixel at x = 3, y =
            // 41 is entry (41 - 40) * 640 + 3 = 643. The index is worked out for inside rows
            // alone, since outside them it would fall beyond the array.
            const Rgb& c =
                vga_palette[inside ? indices[static_cast<std::size_t>((y - top) * page_width + x)]
                                   : colour::black];
            // Packs the colour as red, green, blue from the high byte down, the form compared with
            // frame.at(): 170, 85, 0 becomes AA5500 in hexadecimal.
            const auto expected = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
            if (frame.at(x, y) != expected)
                first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    // The loops stop at the first difference, so a wrong frame gives one message with a position
    // and not up to 307,200 of them.
    EXPECT_EQ(first_wrong, "") << "first wrong pixel";
}

// A pipe takes the terminal's place: the presenter writes to ends[1] and the test reads from
// ends[0] after the run.
class WindowLingering : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(ends), 0); }
    void TearDown() override {
        if (ends[1] >= 0) ::close(ends[1]);
        ::close(ends[0]);
    }
    // What reached the terminal; the writing end closes first.
    std::string left_text() {
        ::close(ends[1]);
        // Marks the end as closed, so TearDown does not close the same number again. left_text()
        // is therefore good for one call per test.
        ends[1] = -1;
        return drain(ends[0]);
    }

    WindowFixture fixture;
    int ends[2] = {-1, -1};
};

struct EndingCase {
    const char* name;
    std::function<void(Uint32)> push;
};

// GoogleTest finds this by its name and argument type and prints the case's name in messages
// instead of the object's bytes.
void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case is one way to end the linger. The typed letter pushes a key event and a text event, as
// SDL does for a printable key.
const std::vector<EndingCase> ending_cases{
    {"KeyWithoutCharacter", [](Uint32 id) { push_key(SDLK_ESCAPE, KMOD_NONE, id); }},
    {"TypedLetter",
     [](Uint32 id) {
         push_key(SDLK_x, KMOD_NONE, id);
         push_text("x", id);
     }},
    {"FunctionKey", [](Uint32 id) { push_key(SDLK_F1, KMOD_NONE, id); }},
    {"ClosedWindow", push_close},
    {"Quit", push_quit},
    {"CtrlC", [](Uint32 id) { push_key(SDLK_c, KMOD_LCTRL, id); }},
};

// The parameter comes through WithParamInterface because WindowLingering is already a
// ::testing::Test; TestWithParam would bring in a second one.
class WindowLingeringEnds : public WindowLingering,
                            public ::testing::WithParamInterface<EndingCase> {};

TEST_P(WindowLingeringEnds, ThenTheWindowClosesAndTheTextScreenIsLeftOnTheTerminal) {
    WindowPresenter presenter(lingering_options(ends[1]));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    show_text_screen(screen);
    set_colour(screen, colour::light_grey);
    put_text_line(screen, "Farewell");
    // Pushed before finish(), which does not return until something ends the linger; the event
    // must already be waiting in SDL's queue.
    GetParam().push(SDL_GetWindowID(probe(presenter).window()));
    presenter.finish(screen, {});
    EXPECT_EQ(probe(presenter).window(), nullptr);
    // Asked with 0, SDL_WasInit returns the mask of all subsystems still initialised, so 0 means
    // that SDL has been shut down altogether.
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(left_text(), "Farewell\n");
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLingeringEnds, ::testing::ValuesIn(ending_cases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(WindowLingering, ShowsTheTextScreenTheEditorLeft) {
    WindowPresenter presenter(lingering_options(ends[1]));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    show_graphics_page(screen);
    KeyQueue keys;
    // Hands over the graphics page first, so the frame checked at the end has to come from the
    // text screen that replaces it.
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
    show_text_screen(screen);
    set_colour(screen, colour::light_grey);
    // Column 10 leaves nine columns free before the text, which is why the text expected on the
    // pipe starts with nine spaces.
    move_cursor(screen, 1, 10);
    put_text_line(screen, "No Changes Saved.");
    push_key(SDLK_SPACE, KMOD_NONE, SDL_GetWindowID(probe(presenter).window()));
    push_text(" ", SDL_GetWindowID(probe(presenter).window()));
    presenter.finish(screen, {});
    ASSERT_TRUE(probe(presenter).last_frame());
    expect_frame_shows_text(*probe(presenter).last_frame(), screen.text_screen());
    EXPECT_EQ(left_text(), "         No Changes Saved.\n");
}

// The trap's lines from the top of the text screen, whether the editor left the
// graphics page up or had cleared the text screen; characters the page lacks show as
// question marks.
struct TrapCase {
    // `left` brings the screen into the state in which the editor leaves it when the trap strikes.
    const char* name;
    std::function<void(Screen&)> left;
};

void PrintTo(const TrapCase& c, std::ostream* out) {
    *out << c.name;
}

// In the first case the message already stands at row 12, column 30 of the graphics page; the
// window must show it at the top of the text screen all the same.
const std::vector<TrapCase> trap_cases{
    {"FromTheGraphicsPage",
     [](Screen& screen) {
         show_graphics_page(screen);
         move_cursor(screen, 12, 30);
         put_text_line(screen, "Unknown Error. Oh Well.");
     }},
    {"FromTheClearedTextScreen", [](Screen& screen) { show_text_screen(screen); }},
};

class WindowLingeringAfterTheTrap : public WindowLingering,
                                    public ::testing::WithParamInterface<TrapCase> {};

TEST_P(WindowLingeringAfterTheTrap, ShowsTheTrapsLinesAsADosPromptWould) {
    WindowPresenter presenter(lingering_options(ends[1]));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    GetParam().left(screen);
    push_key(SDLK_ESCAPE, KMOD_NONE, SDL_GetWindowID(probe(presenter).window()));
    const std::vector<std::string> lines{"Unknown Error. Oh Well.",
                                         "BCDATA1.DAT: caf\xC3\xA9 \xE2\x82\xAC\tgone"};
    presenter.finish(screen, lines);

    // Built cell by cell on a screen of its own, so the comparison does not lean on the
    // presenter's way of placing the lines. Cells not written here must be as show_text_screen()
    // leaves them.
    Screen expected;
    show_text_screen(expected);
    test::write_cells(expected, 1, 1, "Unknown Error. Oh Well.", colour::light_grey);
    test::write_cells(expected, 2, 1, "BCDATA1.DAT: caf\x82 ??gone", colour::light_grey);
    ASSERT_TRUE(probe(presenter).last_frame());
    expect_frame_shows_text(*probe(presenter).last_frame(), expected.text_screen());
    // The terminal gets what it got before; the editor itself repeats the lines there.
    const std::string before = lf::left_text(screen, TerminalKind::plain);
    // The comparison is with the text of `screen`, not of `expected`: the lines drawn in the
    // window must add nothing to the pipe.
    EXPECT_EQ(left_text(), before);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLingeringAfterTheTrap, ::testing::ValuesIn(trap_cases),
                         [](const auto& c) { return std::string(c.param.name); });

// A close or an interrupt during the run already ended it: nothing more is waited for.
const std::vector<EndingCase> ended_cases{
    {"ClosedWindow", push_close},
    {"CtrlC", [](Uint32 id) { push_key(SDLK_c, KMOD_LCTRL, id); }},
};

class WindowLingeringNotAfter : public WindowLingering,
                                public ::testing::WithParamInterface<EndingCase> {};

TEST_P(WindowLingeringNotAfter, AnEndTheUserAlreadyAskedFor) {
    WindowPresenter presenter(lingering_options(ends[1]));
    ASSERT_TRUE(presenter.open_graphics().ok());
    Screen screen;
    show_graphics_page(screen);
    KeyQueue keys;
    GetParam().push(SDL_GetWindowID(probe(presenter).window()));
    // This wait takes in the close or the interrupt, so the presenter knows of it before finish()
    // is called.
    EXPECT_FALSE(presenter.wait_for_keys(screen, keys, WaitingFor::menu).is_open());
    // No further event is pushed, so a finish() that lingered here would leave the test hanging
    // instead of failing.
    presenter.finish(screen, {});
    EXPECT_EQ(probe(presenter).window(), nullptr);
    // The run showed the graphics page and no text screen, and nothing may be written for the
    // terminal.
    EXPECT_EQ(left_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLingeringNotAfter, ::testing::ValuesIn(ended_cases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lf
