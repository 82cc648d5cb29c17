// The page is drawn here from terminfo strings (see frame_writer), and keys are read
// and decoded here, so that one poll() waits on the terminal and on the signal pipe
// together and a signal can never be missed between a check and a wait.

#include "presenters/terminal/private/terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "common/write_all.hpp"
#include "presenters/left_text.hpp"
#include "presenters/title.hpp"

namespace lf {

namespace {

Error not_a_terminal(const std::string& why) {
    return Error{"the terminal is not an 80 x 30 terminal: " + why};
}

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

std::optional<TerminalSize> size_of(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return TerminalSize{size.ws_row, size.ws_col};
}

bool large_enough(TerminalSize size) {
    return size.rows >= page_rows && size.columns >= text_columns;
}

// Keys arrive byte by byte as typed, Ctrl+C among them, nothing is echoed, and
// output goes out as it is.
termios raw_modes(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

std::string size_notice(TerminalSize size) {
    std::string notice = "Please make the terminal at least 80 x 30; it is " +
                         std::to_string(size.columns) + " x " + std::to_string(size.rows) + " now.";
    // The last column is left free, where writing could wrap.
    notice.resize(std::min(notice.size(), static_cast<std::size_t>(std::max(0, size.columns - 1))));
    return notice;
}

// Ctrl+Z, which raw mode hands over as a byte instead of stopping the editor.
constexpr std::uint8_t key_suspend = 0x1A;

std::optional<InputCursor> cursor_of(const Screen& screen) {
    if (screen.mode() == DisplayMode::startup_text || !screen.input_cursor()) return std::nullopt;
    const InputCursor& cursor = *screen.input_cursor();
    if (cursor.row < 1 || cursor.row > screen.grid().rows()) return std::nullopt;
    return InputCursor{cursor.row, std::clamp(cursor.column, 1, text_columns), cursor.mode};
}

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter() {
    return std::make_unique<TerminalPresenter>();
}

TerminalPresenter::TerminalPresenter(TerminalOptions options) : options_(std::move(options)) {}

TerminalPresenter::~TerminalPresenter() {
    leave();
}

Result<> TerminalPresenter::open_graphics() {
    if (writer_) return {};
    if (::isatty(options_.input_fd) != 1 || ::isatty(options_.output_fd) != 1)
        return not_a_terminal("standard input and output are not both a terminal");
    if (!size_of(options_.output_fd)) return not_a_terminal("its size is unknown");
    if (::tcgetattr(options_.input_fd, &user_modes_) != 0)
        return not_a_terminal("its modes cannot be read");
    const char* type = options_.terminal_type ? options_.terminal_type->c_str() : nullptr;
    Result<TerminalCodes> loaded = load_terminal_codes(type, options_.output_fd);
    if (!loaded) return not_a_terminal(loaded.error());
    TerminalCodes& codes = *loaded;

    // Whether the terminal takes UTF-8 is the user's locale's to say; only the
    // character type category is taken, so number formats stay as they were.
    std::setlocale(LC_CTYPE, "");
    look_.charset =
        std::string_view(nl_langinfo(CODESET)) == "UTF-8" ? Charset::unicode : Charset::plain;
    look_.depth = codes.colour_count >= 16 ? ColourDepth::sixteen : ColourDepth::eight;

    // The keys the description names come first; the common sequences fill in the
    // rest. Keypad transmit mode stays off, so the numeric keypad keeps its digits.
    key_table_ = {};
    for (auto& [bytes, key] : codes.named_keys) add_key_sequence(key_table_, bytes, key);
    add_common_sequences(key_table_);

    // CAN first ends an escape sequence that a frame was cut off in. A terminal with
    // no alternate screen is cleared, as the page would have been.
    leave_bytes_ = "\x18" + codes.reset_attributes +
                   (codes.margins_off.empty() ? "" : codes.margins_on) + codes.show_cursor +
                   (codes.leave_screen.empty() ? codes.clear_all : codes.leave_screen);
    writer_.emplace(std::move(codes), look_);
    signals_ = std::make_unique<SignalWatch>();
    enter();
    // A terminal too small for the page is asked to grow first, as while running;
    // nothing else happens until it has, or until the user ends the run.
    if (too_small_) {
        const Screen nothing_shown;
        KeyQueue dropped;
        run_input(nothing_shown, dropped, Until::page_fits, Clock::time_point::max());
        if (!input_.is_open()) {
            leave();
            return not_a_terminal("it was " + std::to_string(columns_) + " x " +
                                  std::to_string(rows_) + " until the run ended");
        }
    }
    page_opened_ = true;
    return {};
}

InputState TerminalPresenter::input_while_opening() const {
    return page_opened_ ? input_open : input_;
}

void TerminalPresenter::enter() {
    // Armed first: from the first changed mode on, every way out puts it back.
    arm_terminal_restore(options_.output_fd, options_.input_fd, user_modes_, leave_bytes_,
                         writer_->codes().title_restore);
    const termios raw = raw_modes(user_modes_);
    ::tcsetattr(options_.input_fd, TCSANOW, &raw);
    // Held back to go out with the first frame, in one write.
    held_ = writer_->codes().enter_screen + writer_->codes().margins_off;
    // Leaving gave the user's title back, so a note is shown in it anew.
    title_saved_ = false;
    title_note_shown_.clear();
    redraw_whole();
}

// Whatever the terminal shows now, the page or the notice is sent again whole.
void TerminalPresenter::redraw_whole() {
    writer_->invalidate();
    rows_ = 0;
    columns_ = 0;
    follow_size();
}

void TerminalPresenter::leave() {
    if (!writer_) return;
    send_held();
    restore_terminal();
    writer_.reset();
    signals_.reset();
}

// Ctrl+Z (a byte in raw mode) and SIGTSTP stop the editor as the terminal's own
// suspend key would: the terminal is given back while it is stopped. SIGSTOP, since
// SIGTSTP is caught here, and since it stops an orphaned process group too.
void TerminalPresenter::suspend() {
    send_held();
    restore_terminal();
    ::raise(SIGSTOP);
    enter();
}

InputState TerminalPresenter::wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor) {
    return run_input(screen, keys, Until::key_queued, Clock::time_point::max());
}

InputState TerminalPresenter::pause(const Screen& screen, KeyQueue& keys,
                                    std::chrono::milliseconds length) {
    return run_input(screen, keys, Until::time_passed, Clock::now() + length);
}

void TerminalPresenter::finish(const Screen& screen, std::span<const std::string>) {
    if (finished_) return;
    finished_ = true;
    const bool was_open = writer_.has_value();
    leave();
    write_left_text(screen, options_.output_fd);
    if (was_open && look_.charset == Charset::plain)
        std::fputs(
            "leatherfist-editor: the locale is not UTF-8, so plain ASCII characters stood in "
            "for the page's accented letters, symbols and bar blocks\n",
            stderr);
}

InputState TerminalPresenter::run_input(const Screen& screen, KeyQueue& keys, Until until,
                                        Clock::time_point deadline) {
    if (!writer_) return input_closed;
    for (;;) {
        if (!input_.is_open()) return input_;
        if (until == Until::page_fits && !too_small_) return input_open;
        refresh(screen);
        if (until == Until::key_queued && !keys.empty()) return input_open;

        // The clock is read only where something waits on it: most waits are for a key.
        Clock::time_point now{};
        std::optional<Clock::time_point> wake;
        if (until == Until::time_passed || !pending_bytes_.empty()) {
            now = Clock::now();
            const auto escape_deadline = last_byte_ + options_.escape_wait;
            if (!pending_bytes_.empty() && now >= escape_deadline) {
                decode_keys(key_table_, pending_bytes_, InputPause::timed_out, decoded_);
                push_keys(decoded_, keys);
                continue;
            }
            if (until == Until::time_passed) {
                if (now >= deadline) return input_open;
                wake = deadline;
            }
            if (!pending_bytes_.empty() && (!wake || escape_deadline < *wake))
                wake = escape_deadline;
        }
        int timeout_ms = -1;
        if (wake) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            timeout_ms = static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
        }

        std::array<pollfd, 2> fds{
            {{options_.input_fd, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}}};
        const int got = ::poll(fds.data(), fds.size(), timeout_ms);
        if (got < 0) {
            if (errno != EINTR) input_ = input_closed;
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) take_signals();
        if (!input_.is_open()) continue;
        if ((fds[0].revents & POLLNVAL) != 0)
            input_ = input_closed;
        else if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            read_input(keys);
    }
}

void TerminalPresenter::take_signals() {
    for (int signal_number : signals_->take_signals()) {
        switch (signal_number) {
            case SIGWINCH:
                follow_size();
                break;
            case SIGTSTP:
                suspend();
                break;
            case SIGCONT: {
                // Whoever stopped the editor may have changed the modes and the screen.
                const termios raw = raw_modes(user_modes_);
                ::tcsetattr(options_.input_fd, TCSANOW, &raw);
                redraw_whole();
                break;
            }
            default:
                if (input_.kind != InputKind::interrupted) input_ = interrupted_by(signal_number);
                break;
        }
    }
}

void TerminalPresenter::read_input(KeyQueue& keys) {
    // Not zeroed: only what read() wrote is looked at.
    std::array<char, 4096> bytes;
    const ssize_t n = ::read(options_.input_fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The terminal hung up: no key can come any more.
        input_ = input_closed;
        return;
    }
    pending_bytes_.append(bytes.data(), static_cast<std::size_t>(n));
    decode_keys(key_table_, pending_bytes_, InputPause::may_continue, decoded_);
    push_keys(decoded_, keys);
    // A sequence cut short waits for its rest from when its last bytes came.
    if (!pending_bytes_.empty()) last_byte_ = Clock::now();
}

void TerminalPresenter::push_keys(const std::vector<Key>& decoded, KeyQueue& keys) {
    for (const Key key : decoded) {
        if (key.is(key_interrupt)) {
            input_ = interrupted_by(SIGINT);
            return;
        }
        if (key.is(key_suspend)) {
            suspend();
            continue;
        }
        // Nobody can see what a key would do to a page that is not shown. Esc before
        // the page was ever shown leaves without a word: there is nothing to leave.
        if (too_small_) {
            if (!page_opened_ && key.is(key_escape)) {
                input_ = input_closed;
                return;
            }
            send(writer_->bells(1));
            continue;
        }
        keys.push(key);
    }
}

void TerminalPresenter::follow_size() {
    const auto size = size_of(options_.output_fd);
    if (!size || (size->rows == rows_ && size->columns == columns_)) return;
    rows_ = size->rows;
    columns_ = size->columns;
    too_small_ = !large_enough(*size);
    // Whatever the terminal did with its cells while resizing, the next frame is whole.
    if (too_small_) {
        send(writer_->notice(size_notice(*size)));
        return;
    }
    // Centred, the page sits in a black frame rather than in the top left corner.
    writer_->place(place_on_terminal(writer_->codes(), (rows_ - page_rows) / 2,
                                     (columns_ - text_columns) / 2, rows_, columns_));
}

void TerminalPresenter::refresh(const Screen& screen) {
    if (!writer_) return;
    // A wait that wakes with nothing new to show has nothing to send: every change,
    // bells and title included, moves the screen's version.
    if (!too_small_ && !frame_changed(refreshed_, screen) && writer_->up_to_date()) return;
    refreshed_ = {&screen, screen.version()};
    std::string out;
    if (screen.bells() < bells_rung_) bells_rung_ = screen.bells();
    out += writer_->bells(screen.bells() - bells_rung_);
    bells_rung_ = screen.bells();
    // Only a note is worth a title: the user's own title stays otherwise. The
    // user's is saved first, and the restore gives it back from then on.
    const TerminalCodes& codes = writer_->codes();
    if (screen.title_note() != title_note_shown_ && !codes.title_start.empty() &&
        !codes.title_end.empty()) {
        if (!title_saved_) {
            send(codes.title_save);
            restore_title_too();
            title_saved_ = true;
        }
        out += codes.title_start + title_of(screen) + codes.title_end;
        title_note_shown_ = screen.title_note();
    }
    if (too_small_) {
        send(out);
        return;
    }
    const ChangedColumns& changed = rendered_.update(screen, look_);
    const std::string_view frame = writer_->frame(rendered_.cells(), changed, cursor_of(screen));
    if (out.empty()) {
        send(frame);
        return;
    }
    out += frame;
    send(out);
}

void TerminalPresenter::send(std::string_view bytes) {
    // A terminal that takes no more output has hung up; input ends it.
    if (held_.empty()) {
        write_all(options_.output_fd, bytes);
        return;
    }
    held_ += bytes;
    write_all(options_.output_fd, held_);
    held_.clear();
}

// Leaving undoes what was held back, so it goes out first.
void TerminalPresenter::send_held() {
    if (!held_.empty()) send({});
}

}  // namespace lf
