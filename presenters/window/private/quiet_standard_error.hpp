#pragma once
// Keeps the libraries' own complaints off the user's terminal while SDL opens a
// device: ALSA without a sound card, libwayland and Mesa without a display, dbus
// without a session. What went wrong still comes back through SDL_GetError.

namespace lf {

// Standard error goes to /dev/null while one of these lives.
class QuietStandardError {
public:
    QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    ~QuietStandardError();

private:
    int saved_ = -1;
};

}  // namespace lf
