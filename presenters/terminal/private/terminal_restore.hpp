#pragma once
// Every way out of the editor gives the user's terminal back: the orderly end, the
// signals that end a run and the fatal ones. One idempotent routine does it, and
// the signal handlers here are the only code that runs outside the editor's flow.

#include <signal.h>
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

// Arms the restore routine: `leave_bytes` written to `output_fd` leave the editor's
// screen (colours reset, cursor shown, back to the main screen with its history),
// and `user_modes` are set again on the terminal of `modes_fd`, as the user had them.
// `title_bytes` give the user's title back, once restore_title_too has been called.
void arm_terminal_restore(int output_fd, int modes_fd, const termios& user_modes,
                          std::string_view leave_bytes, std::string_view title_bytes);

// From now on until the restore, it writes the title bytes too: the user's title
// was saved and the editor's is about to be set.
void restore_title_too();

// Gives the terminal back, once; later calls, and calls while not armed, do nothing.
// It only writes and sets the modes, both safe in a signal handler, so the orderly
// end, the signals that end a run and the fatal signals all use it.
void restore_terminal();

// While one exists, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP and SIGCONT only
// make `wake_fd` readable, so that a blocked wait wakes and the editor acts on them
// in its own flow; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGQUIT restore the
// terminal and then take their default action. The handlers change no signal mask,
// so a signal the save holds back still waits until the save is complete. Only one
// may exist at a time.
class SignalWatch {
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    int wake_fd() const { return wake_read_; }
    // The signals caught since the last call, in the order they came.
    std::vector<int> take_signals();

private:
    struct Previous {
        int signal_number;
        struct sigaction action;
    };
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::unique_ptr<char[]> alternate_stack_;
    stack_t previous_stack_{};
    std::vector<Previous> previous_;
};

}  // namespace lf
