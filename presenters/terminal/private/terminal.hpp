#pragma once
// The terminal presenter itself, with the options that the tests use; the editor
// makes one through make_terminal_presenter. Like termbox2's tb_present it writes
// to a given file descriptor, so tests can drive it on a pseudo-terminal.

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/presenter.hpp"
#include "presenters/frame_tracking.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"
#include "presenters/terminal/private/frame_writer.hpp"
#include "presenters/terminal/private/rendered_page.hpp"
#include "presenters/terminal/private/terminal_keys.hpp"
#include "presenters/terminal/private/terminal_restore.hpp"
#include "presenters/terminal/terminal_presenter.hpp"

namespace lf {

struct TerminalOptions {
    int input_fd = STDIN_FILENO;
    int output_fd = STDOUT_FILENO;
    // The terminal description to use; by default the one $TERM names.
    std::optional<std::string> terminal_type;
    // How long a lone Esc waits for the rest of an escape sequence.
    std::chrono::milliseconds escape_wait{50};
};

class TerminalPresenter : public Presenter {
public:
    explicit TerminalPresenter(TerminalOptions options = {});
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;
    ~TerminalPresenter() override;

    // On a terminal too small for the page, it asks to be enlarged and waits.
    Result<> open_graphics() override;
    InputState input_while_opening() const override;
    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override;
    InputState pause(const Screen& screen, KeyQueue& keys,
                     std::chrono::milliseconds length) override;
    void finish(const Screen& screen, std::span<const std::string> error_lines) override;

    // What the terminal turned out to be able to show.
    TerminalLook look() const { return look_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Until { key_queued, time_passed, page_fits };

    void enter();
    void leave();
    void redraw_whole();
    void suspend();
    InputState run_input(const Screen& screen, KeyQueue& keys, Until until,
                         Clock::time_point deadline);
    void take_signals();
    void read_input(KeyQueue& keys);
    void push_keys(const std::vector<Key>& decoded, KeyQueue& keys);
    void follow_size();
    void refresh(const Screen& screen);
    void send(std::string_view bytes);
    void send_held();

    TerminalOptions options_;
    std::optional<FrameWriter> writer_;
    std::unique_ptr<SignalWatch> signals_;
    termios user_modes_{};
    std::string leave_bytes_;
    // Bytes that go out with the next ones sent.
    std::string held_;
    bool finished_ = false;
    bool page_opened_ = false;

    InputState input_ = input_open;
    KeyTable key_table_;
    std::string pending_bytes_;
    // The keys decoded from the last bytes read, kept for its room.
    std::vector<Key> decoded_;
    Clock::time_point last_byte_{};

    TerminalLook look_;
    int rows_ = 0;
    int columns_ = 0;
    bool too_small_ = false;
    std::uint64_t bells_rung_ = 0;
    std::string title_note_shown_;
    bool title_saved_ = false;
    RenderedPage rendered_;
    // The screen as the last refresh saw it.
    ShownFrame refreshed_;
};

}  // namespace lf
