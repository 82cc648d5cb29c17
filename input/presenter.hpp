#pragma once
// The one interface through which the core reaches a display: a presenter shows
// the screen the program flow owns and feeds typed keys into its queue.

#include <chrono>
#include <span>
#include <string>

#include "common/result.hpp"
#include "input/key_queue.hpp"
#include "screen/screen.hpp"

namespace lf {

// Where the editor waits for a key.
enum class WaitingFor { menu, line, money, save };

// The wait's name as reports and the browser page give it: "menu", "line", ...
inline const char* name_of(WaitingFor what) {
    switch (what) {
        case WaitingFor::menu:
            return "menu";
        case WaitingFor::line:
            return "line";
        case WaitingFor::money:
            return "money";
        case WaitingFor::save:
            return "save";
    }
    return "menu";
}

enum class InputKind {
    open,         // keys may come
    closed,       // no more keys will come (window closed, script used up): end now, write nothing
    interrupted,  // Ctrl+C or a signal: end now, write nothing
};

// How a wait came back; an interrupt names its signal (SIGINT for Ctrl+C).
struct InputState {
    InputKind kind = InputKind::open;
    int signal = 0;

    bool is_open() const { return kind == InputKind::open; }
    bool operator==(const InputState&) const = default;
};
inline constexpr InputState input_open{};
inline constexpr InputState input_closed{InputKind::closed, 0};
constexpr InputState interrupted_by(int signal) {
    return {InputKind::interrupted, signal};
}

class Presenter {
public:
    virtual ~Presenter() = default;

    // Bring up the graphics page, or say why the display cannot show it.
    virtual Result<> open_graphics() = 0;
    // Open, unless open_graphics gave up because input ended while it waited for the
    // display to become able to show the page (a terminal too small for it): then
    // how it ended, which ends the run as a wait for a key would have.
    virtual InputState input_while_opening() const { return input_open; }
    // Show the screen, then block until the queue holds a key or input ends.
    virtual InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) = 0;
    // Let about `length` pass, staying responsive; keys typed meanwhile are queued.
    virtual InputState pause(const Screen& screen, KeyQueue& keys,
                             std::chrono::milliseconds length) = 0;
    // Leave the display for good. What the text screen (or the start-up terminal)
    // holds is left on the user's terminal. `error_lines` are what the error trap
    // reported, if it ended the run (the editor repeats them on standard error).
    virtual void finish(const Screen& screen, std::span<const std::string> error_lines) = 0;
};

}  // namespace lf
