// Keys through SDL itself: events pushed into SDL's queue must reach the editor's
// key queue as the right key texts, each key once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenters/window/private/window.hpp"
#include "window_test_support.hpp"

namespace lf {
namespace {

using test::WindowFixture;

using test::held;
using test::press;
using test::push;
using test::PushedEvent;
using test::queued;
using test::text;

// Gives the key text of an extended key from its scan code, so the cases below can name arrows,
// function keys and the like by number instead of spelling out the bytes.
std::string ext(std::uint8_t scan_code) {
    return extended_key(scan_code).text();
}

// `events` go into SDL's queue in the order given, and `keys` is the whole content expected in the
// key queue afterwards, also in order. An empty `keys` means that nothing may arrive.
struct KeyCase {
    const char* name;
    std::vector<PushedEvent> events;
    std::vector<std::string> keys;
};

// Text goes in as UTF-8 and is expected back as single code page bytes: é is C3 A9 going in and 82
// coming out, and one text event holding "12é" makes three keys. A Ctrl letter is expected as its
// place in the alphabet, so Ctrl+R, the 18th letter, is 12 in hexadecimal. The signs § and ♥ are
// the PC code page's pictures for the bytes 15 and 03; letting them through would make typed text
// look like Ctrl+U and Ctrl+C, so they must yield no key.
const std::vector<KeyCase> key_cases{
    // A printable key arrives as a key event and a text event: one key.
    {"Letter", {press(SDLK_a), text("a")}, {"a"}},
    {"ShiftedLetter", {press(SDLK_a, KMOD_LSHIFT), text("A")}, {"A"}},
    {"Digit", {press(SDLK_5), text("5")}, {"5"}},
    {"Space", {press(SDLK_SPACE), text(" ")}, {" "}},
    {"KeypadDigitWithNumLock", {press(SDLK_KP_5, KMOD_NUM), text("5")}, {"5"}},
    {"AccentedLetter", {press(SDLK_UNKNOWN), text("\xC3\xA9")}, {"\x82"}},
    // Text without a key event: compose sequences and input methods.
    {"ComposedText", {text("\xC3\xBC")}, {"\x81"}},
    {"InputMethodText", {text("12\xC3\xA9")}, {"1", "2", "\x82"}},
    {"TextWithoutCodePageByte", {text("\xE2\x82\xAC"), text("\xE6\x97\xA5")}, {}},
    {"PictureOfAControlByte", {text("\xC2\xA7"), text("\xE2\x99\xA5")}, {}},
    // Control keys and keys without a character come from the key event.
    {"Escape", {press(SDLK_ESCAPE)}, {"\x1b"}},
    {"Enter", {press(SDLK_RETURN)}, {"\r"}},
    {"KeypadEnter", {press(SDLK_KP_ENTER)}, {"\r"}},
    {"Backspace", {press(SDLK_BACKSPACE)}, {"\b"}},
    {"Tab", {press(SDLK_TAB)}, {"\t"}},
    {"CtrlLetters",
     {press(SDLK_a, KMOD_LCTRL), press(SDLK_r, KMOD_RCTRL), press(SDLK_z, KMOD_LCTRL)},
     {"\x01", "\x12", "\x1a"}},
    {"CtrlLetterWhoseTextIsSentToo", {press(SDLK_u, KMOD_LCTRL), text("u")}, {"\x15"}},
    {"CursorKeys",
     {press(SDLK_LEFT), press(SDLK_RIGHT), press(SDLK_UP), press(SDLK_DOWN), press(SDLK_HOME),
      press(SDLK_END), press(SDLK_PAGEUP), press(SDLK_PAGEDOWN), press(SDLK_INSERT),
      press(SDLK_DELETE)},
     {ext(75), ext(77), ext(72), ext(80), ext(71), ext(79), ext(73), ext(81), ext(82), ext(83)}},
    {"CtrlCursorKeys",
     {press(SDLK_LEFT, KMOD_LCTRL), press(SDLK_RIGHT, KMOD_RCTRL), press(SDLK_END, KMOD_LCTRL),
      press(SDLK_HOME, KMOD_LCTRL)},
     {ext(115), ext(116), ext(117), ext(119)}},
    {"FunctionKeys",
     {press(SDLK_F1), press(SDLK_F10), press(SDLK_F12)},
     {ext(59), ext(68), ext(134)}},
    {"KeypadWithoutNumLock",
     {press(SDLK_KP_4), press(SDLK_KP_7), press(SDLK_KP_PERIOD)},
     {ext(75), ext(71), ext(83)}},
    // Repeats: every repeated key event of a control key is a key; a repeated
    // printable key is a key per text event.
    {"RepeatedBackspace",
     {press(SDLK_BACKSPACE), held(SDLK_BACKSPACE), held(SDLK_BACKSPACE)},
     {"\b", "\b", "\b"}},
    {"RepeatedArrow", {press(SDLK_RIGHT), held(SDLK_RIGHT)}, {ext(77), ext(77)}},
    {"RepeatedLetter",
     {press(SDLK_x), text("x"), held(SDLK_x), text("x"), held(SDLK_x), text("x")},
     {"x", "x", "x"}},
    {"ModifiersAlone",
     {press(SDLK_LSHIFT), press(SDLK_LCTRL, KMOD_LCTRL), press(SDLK_CAPSLOCK)},
     {}},
};

// The fixture is a member while the presenter is local to the test body, so the presenter is gone
// before the fixture is torn down.
class WindowKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    WindowFixture fixture;
};

// Comparing the whole queue catches doubled keys as well as lost ones: for "Letter", taking both
// the key event and the text event as a key would give two entries instead of the one "a".
TEST_P(WindowKeys, EventsBecomeKeyTextsEachOnce) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    const Screen screen;
    KeyQueue keys;
    // The id can be asked for once open_graphics() has made the window; the pushed events carry it
    // as their target.
    const Uint32 window_id = SDL_GetWindowID(probe(presenter).window());
    for (const PushedEvent& event : GetParam().events) push(event, window_id);
    // With no time to wait, the pause must still take in all the events that are already queued.
    ASSERT_EQ(presenter.pause(screen, keys, std::chrono::milliseconds(0)), input_open);
    EXPECT_EQ(queued(keys), GetParam().keys);
}

// GoogleTest accepts letters, digits and underscores in a parameter's name and wants each name
// once per suite, which is why the cases are named without spaces.
std::string case_name(const ::testing::TestParamInfo<KeyCase>& c) {
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowKeys, ::testing::ValuesIn(key_cases), case_name);

class WindowInput : public ::testing::Test {
protected:
    WindowFixture fixture;
    // Declared after `fixture` on purpose: members are built in this order and destroyed in
    // reverse, so the presenter lives entirely within the fixture's lifetime.
    WindowPresenter presenter{WindowFixture::test_options()};
    Screen screen;
    KeyQueue keys;

    // A failed assertion here keeps the test body from running, so the tests can rely on the
    // window being there.
    void SetUp() override { ASSERT_TRUE(presenter.open_graphics().ok()); }
    Uint32 window_id() const { return SDL_GetWindowID(probe(presenter).window()); }
};

// Both events are in SDL's queue before the wait starts, so it can return without anyone typing.
// The key event and its text must count as one "n".
TEST_F(WindowInput, WaitingReturnsOnceAKeyIsQueued) {
    push(press(SDLK_n), window_id());
    push(text("n"), window_id());
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, WaitingFor::menu), input_open);
    EXPECT_EQ(queued(keys), std::vector<std::string>{"n"});
}

// A pause runs for a time and not for a key, so what is typed meanwhile has to stay in `keys`, in
// the order typed, for whoever reads next. The Enter has no text event and must come from its key
// event.
TEST_F(WindowInput, KeysTypedDuringAPauseWaitForLater) {
    push(text("4"), window_id());
    push(press(SDLK_RETURN), window_id());
    EXPECT_EQ(presenter.pause(screen, keys, std::chrono::milliseconds(1)), input_open);
    EXPECT_EQ(queued(keys), (std::vector<std::string>{"4", "\r"}));
}

class WindowInterrupt : public ::testing::TestWithParam<SDL_Keycode> {
protected:
    WindowFixture fixture;
};

TEST_P(WindowInterrupt, InterruptsWaitingAndPausingAndIsNotQueued) {
    WindowPresenter presenter(WindowFixture::test_options());
    ASSERT_TRUE(presenter.open_graphics().ok());
    const Screen screen;
    KeyQueue keys;
    // The one event of this test. Nothing more is pushed before the pause at the end, so the
    // interrupt has to outlast the call that first reports it.
    push(press(GetParam(), KMOD_LCTRL), SDL_GetWindowID(probe(presenter).window()));
    EXPECT_EQ((presenter.wait_for_keys(screen, keys, WaitingFor::line)).kind,
              InputKind::interrupted);
    // Other Ctrl letters are queued as control bytes; Ctrl+C must not leave such a byte behind.
    EXPECT_TRUE(keys.empty());
    // An hour's pause ends at once: the editor is on its way out.
    EXPECT_EQ((presenter.pause(screen, keys, std::chrono::hours(1))).kind, InputKind::interrupted);
}

// Ctrl+C and Ctrl+Break.
INSTANTIATE_TEST_SUITE_P(Window, WindowInterrupt, ::testing::Values(SDLK_c, SDLK_PAUSE),
                         [](const auto& param_info) {
                             // Whatever is not SDLK_c is called "CtrlBreak", so a third key in the
                             // list needs a name of its own here, or two tests would share one.
                             return param_info.param == SDLK_c ? "CtrlC" : "CtrlBreak";
                         });

TEST_F(WindowInput, ClosingTheWindowEndsInputAtOnce) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window_id();
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error, so the comparison is with 1 and not with zero.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // The close is pushed once but must end both calls. An hour makes a pause that sits out its
    // time unmistakable.
    EXPECT_EQ(presenter.pause(screen, keys, std::chrono::hours(1)), input_closed);
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, WaitingFor::save), input_closed);
}

TEST_F(WindowInput, AQuitOfItsOwnIsAnInterrupt) {
    // SDL turns SIGINT and SIGTERM into a quit without a window close before it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The quit names no window, and with no close ahead of it the presenter must report an
    // interrupt instead of closed input.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ((presenter.wait_for_keys(screen, keys, WaitingFor::money)).kind,
              InputKind::interrupted);
}

// SDL follows the closing of the last window with a quit of its own; here both are pushed by hand
// in that order. The second wait shows that the quit, wherever it is taken in, does not turn the
// close into an interrupt.
TEST_F(WindowInput, AQuitAfterTheWindowClosedStaysAClose) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window_id();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, WaitingFor::money), input_closed);
    EXPECT_EQ(presenter.wait_for_keys(screen, keys, WaitingFor::money), input_closed);
}

}  // namespace
}  // namespace lf
