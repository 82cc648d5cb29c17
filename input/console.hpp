#pragma once
// What the program flow holds of display and keyboard: the screen it draws on, the
// key queue, and the presenter that shows the one and fills the other.

#include "input/key_queue.hpp"
#include "input/presenter.hpp"
#include "screen/screen.hpp"

namespace lf {

struct Console {
    Screen screen;
    KeyQueue keys;
    Presenter& presenter;
};

// Opens the graphics page; the illegal request (a Failure) when the display cannot
// show it.
void open_graphics_screen(Console& console);
void close_graphics_screen(Console& console);

struct KeyWait {
    InputState state;
    Key key = character_key(0);  // the key taken, when the state is open
};
// Polls the queue until a key comes, letting the presenter block between polls.
KeyWait wait_key(Console& console, WaitingFor what);

}  // namespace lf
