// The window's end: the text screen the editor left stays up until the user is done
// with it, and the farewell is written before the window goes.

#include "presenters/left_screen.hpp"
#include "presenters/left_text.hpp"
#include "presenters/window/private/window.hpp"

namespace lf {

void WindowPresenter::finish(const Screen& screen, std::span<const std::string> error_lines) {
    if (finished_) return;
    finished_ = true;
    // A closed window or an interrupt already said the user is done.
    if (window_ && input_.is_open() && options_.linger == Linger::until_key)
        linger(left_screen(screen, error_lines));
    // The farewell is the user's before the window goes, whatever its teardown meets.
    write_left_text(screen, options_.text_fd);
    close_window();
}

// Blocks on SDL's events until a key, a close or a quit; redraws when the window needs it.
// The title says how to end it; the page stays as the editor left it.
void WindowPresenter::linger(Screen screen) {
    screen.set_title_note("press a key to close");
    lingering_ = true;
    KeyQueue keys;
    run_events(screen, keys, Until::key_queued, Clock::time_point::max());
    lingering_ = false;
    // The screen shown dies with this call.
    shown_ = {};
}

}  // namespace lf
