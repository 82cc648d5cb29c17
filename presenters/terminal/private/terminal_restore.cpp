/*
 * Keeps what gives the terminal back in static storage and routes signals either to it or to a
 * pipe. Arming fills that storage, and restore_terminal spends it, from normal code or from the
 * fatal handler. While a SignalWatch lives, a waking signal becomes one byte in the pipe, which
 * take_signals later drains into a list; a fatal one restores the terminal and raises itself
 * again.
 */
#include "presenters/terminal/private/terminal_restore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "common/write_all.hpp"

namespace lf {

namespace {

// A signal handler reaches only static storage, so what the handlers need lives
// here: the one piece of process-wide state of the terminal presenter.
struct HandlerState {
    std::atomic<bool> armed{false};
    std::atomic<bool> title_set{false};
    std::atomic<int> wake_fd{-1};
    int output_fd = -1;
    int modes_fd = -1;
    termios user_modes{};
    std::array<char, 256> leave{};
    std::size_t leave_length = 0;
    std::array<char, 64> title{};
    std::size_t title_length = 0;
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handlers may touch only lock-free atomics");

constinit HandlerState handler_state;

constexpr std::array<int, 6> waking_signals{SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 6> fatal_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void on_waking_signal(int signal_number) {
    // The signal can land between a failed call and the check of its errno, which the write below
    // may overwrite.
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    const int fd = handler_state.wake_fd.load();
    if (fd >= 0) {
        // A full pipe already holds enough to wake the wait.
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved_errno;
}

void on_fatal_signal(int signal_number) {
    restore_terminal();
    // SA_RESETHAND has put back the default action and SA_NODEFER lets it act now.
    ::raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, &previous);
}

}  // namespace

void arm_terminal_restore(int output_fd, int modes_fd, const termios& user_modes,
                          std::string_view leave_bytes, std::string_view title_bytes) {
    // Disarmed first and armed last, so a fatal signal in the middle of the copying finds nothing
    // to restore rather than half-filled fields.
    handler_state.armed.store(false);
    handler_state.title_set.store(false);
    handler_state.output_fd = output_fd;
    handler_state.modes_fd = modes_fd;
    handler_state.user_modes = user_modes;
    handler_state.leave_length = std::min(leave_bytes.size(), handler_state.leave.size());
    std::copy_n(leave_bytes.begin(), handler_state.leave_length, handler_state.leave.begin());
    // Cut short, the title bytes would leave half an escape sequence: none then.
    handler_state.title_length =
        title_bytes.size() <= handler_state.title.size() ? title_bytes.size() : 0;
    std::copy_n(title_bytes.begin(), handler_state.title_length, handler_state.title.begin());
    handler_state.armed.store(true);
}

// Call it after arming, which clears this flag.
void restore_title_too() {
    handler_state.title_set.store(true);
}

void restore_terminal() {
    // The exchange lets one caller through: a fatal signal that lands during the orderly restore
    // returns here and does not write the bytes a second time.
    if (!handler_state.armed.exchange(false)) return;
    write_all(handler_state.output_fd, handler_state.leave.data(), handler_state.leave_length);
    if (handler_state.title_set.exchange(false))
        write_all(handler_state.output_fd, handler_state.title.data(), handler_state.title_length);
    ::tcsetattr(handler_state.modes_fd, TCSANOW, &handler_state.user_modes);
}

SignalWatch::SignalWatch() {
    int fds[2] = {-1, -1};
    // Non-blocking at both ends: a write to a full pipe fails instead of hanging the handler, and
    // the read in take_signals ends once the pipe is empty. If no pipe can be made, both ends stay
    // -1.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = fds[0];
        wake_write_ = fds[1];
    }
    handler_state.wake_fd.store(wake_write_);

    // A stack overflow leaves no stack for its own handler. Not zeroed: only a fatal
    // signal ever touches its pages.
    const auto stack_size = std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(SIGSTKSZ));
    alternate_stack_ = std::make_unique_for_overwrite<char[]>(stack_size);
    stack_t stack{};
    stack.ss_sp = alternate_stack_.get();
    stack.ss_size = stack_size;
    ::sigaltstack(&stack, &previous_stack_);

    for (int signal_number : waking_signals) {
        // The entry is added first so that sigaction can store the old action straight into it;
        // the reference is used before another push_back can move the entries.
        previous_.push_back({signal_number, {}});
        install(signal_number, on_waking_signal, SA_RESTART, previous_.back().action);
    }
    for (int signal_number : fatal_signals) {
        previous_.push_back({signal_number, {}});
        install(signal_number, on_fatal_signal,
                static_cast<int>(SA_ONSTACK | SA_RESETHAND | SA_NODEFER), previous_.back().action);
    }
}

// The old actions come back before the pipe closes, so no handler writes to a closed or reused
// descriptor. The alternate stack is detached here too, before its memory is freed with the
// members.
SignalWatch::~SignalWatch() {
    for (const Previous& previous : previous_)
        ::sigaction(previous.signal_number, &previous.action, nullptr);
    ::sigaltstack(&previous_stack_, nullptr);
    handler_state.wake_fd.store(-1);
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
}

std::vector<int> SignalWatch::take_signals() {
    std::vector<int> signals;
    if (wake_read_ < 0) return signals;
    std::array<unsigned char, 64> bytes{};
    // Reads until the pipe is empty: with 70 bytes waiting, one read takes 64, the next 6, and the
    // third fails and ends the loop.
    for (;;) {
        const ssize_t n = ::read(wake_read_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        signals.insert(signals.end(), bytes.begin(), bytes.begin() + n);
    }
    return signals;
}

}  // namespace lf
