#pragma once
// The one interface through which the core reaches a display: a presenter shows
// the screen the program flow owns and feeds typed keys into its queue.

#include <chrono>
#include <optional>
#include <string>

#include "input/key.hpp"
#include "screen/screen.hpp"

namespace lf {

// Where the editor waits for a key.
enum class WaitingFor { menu, line, money, save };

enum class InputState {
    open,         // keys may come
    closed,       // no more keys will come (window closed, script used up): end now, write nothing
    interrupted,  // Ctrl+C or a signal: end now, write nothing
};

struct OpenFailure {
    std::string why;
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Bring up the graphics page; the reason when the display cannot show it.
    virtual std::optional<OpenFailure> open_graphics() = 0;
    // Show the screen (if it changed since last shown) and ring new bells.
    virtual void present(const Screen& screen) = 0;
    // Show the screen, then block until the queue holds a key or input ends.
    virtual InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) = 0;
    // Let about `length` pass, staying responsive; keys typed meanwhile are queued.
    virtual InputState pause(const Screen& screen, KeyQueue& keys,
                             std::chrono::milliseconds length) = 0;
    // Leave the display for good. What the text screen (or the start-up terminal)
    // holds is left on the user's terminal.
    virtual void finish(const Screen& screen) = 0;
};

}  // namespace lf
