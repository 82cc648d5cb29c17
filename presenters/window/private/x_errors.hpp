#pragma once
// Xlib's default error handler ends the process with status 1. SDL's X11 driver
// sends its wake-up event to the window on a second connection, and on a busy
// machine the server may take that request only after the window is gone; the
// refusal then arrives while SDL closes that connection, and would end the run
// before the editor's last words and its own status.

namespace lf {

// Lets the refused wake-ups of a gone window pass, and hands every other X error to
// Xlib's own handler. SDL keeps the handler it finds when it starts and puts it back
// before it closes its connections, so this must come before SDL starts. Does
// nothing where there is no Xlib.
void pass_wakeups_to_gone_windows();

}  // namespace lf
