// The terminal's cost in CPU per key: the built editor runs with --terminal on a
// pseudo-terminal (80 x 30, xterm-256color, UTF-8) and gets one key at a time, each
// only once the output for the one before has arrived, so every key is a frame of
// its own. Prints the editor's CPU per browse step and per typed key beside the goal.
//
// The floor runs the same way: floors/terminal_step_floor on the same pseudo-terminal,
// which prints for each key the cells that the editor's frame for that key changes
// (found beforehand by running the editor's core in-process and rendering its
// frames), with their cursor moves and colours, and nothing more.

#include <poll.h>
#include <pty.h>

#include <fstream>
#include <string_view>

#include "bench_process.hpp"
#include "interaction/program_flow.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"

namespace {

using namespace std::chrono_literals;
using lf::bench::Child;
using lf::bench::Clock;

constexpr double key_goal_us = 50;
constexpr double browse_goal_ratio = 1.5;

struct Options {
    int sessions = 5;
    int keys = 200;
    int quiet_ms = 10;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--sessions") {
            options.sessions = std::max(1, value);
        } else if (name == "--keys") {
            options.keys = std::max(2, value);
        } else if (name == "--quiet-ms") {
            options.quiet_ms = std::max(1, value);
        } else {
            lf::bench::fail("unknown option " + name);
        }
    }
    return options;
}

// The keys of a session: browse steps, E, then typed digits each followed by Backspace.
std::vector<std::string> browse_keys(const Options& options) {
    return std::vector<std::string>(static_cast<std::size_t>(options.keys), "n");
}

std::vector<std::string> typing_keys(const Options& options) {
    std::vector<std::string> typing;
    for (int k = 0; k < options.keys / 2; ++k) {
        typing.push_back(std::to_string(1 + k % 9));
        typing.push_back("\x7f");  // Backspace as xterm sends it
    }
    return typing;
}

// Runs the editor's core in-process on the session's keys and writes, for each key
// of the session, the terminal cells its frame changes and the cursor, for the floor.
class FrameRecorder : public lf::Presenter {
public:
    FrameRecorder(std::vector<lf::Key> keys, std::ofstream& out)
        : keys_(std::move(keys)),
          out_(out),
          cells_(static_cast<std::size_t>(lf::page_rows * lf::text_columns)) {}
    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen& screen, lf::KeyQueue& queue,
                                 lf::WaitingFor) override {
        const std::vector<lf::TerminalCell> before = cells_;
        lf::render_rows(screen, lf::TerminalLook{}, std::nullopt, cells_);
        if (next_ > 0 && !keys_[next_ - 1].is('e')) write_frame(before, screen);
        if (next_ == keys_.size()) return lf::input_closed;
        queue.push(keys_[next_++]);
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}

private:
    void write_frame(const std::vector<lf::TerminalCell>& before, const lf::Screen& screen) {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (!(cells_[i] == before[i])) changed.push_back(i);
        const auto cursor = screen.input_cursor();
        out_ << changed.size() << ' ' << (cursor ? cursor->row : 0) << ' '
             << (cursor ? cursor->column : 0) << '\n';
        for (const std::size_t i : changed)
            out_ << i / lf::text_columns + 1 << ' ' << i % lf::text_columns + 1 << ' '
                 << static_cast<unsigned>(cells_[i].character) << ' '
                 << unsigned{cells_[i].foreground} << ' ' << unsigned{cells_[i].background} << '\n';
    }

    std::vector<lf::Key> keys_;
    std::ofstream& out_;
    std::vector<lf::TerminalCell> cells_;
    std::size_t next_ = 0;
};

lf::Key key_of(const std::string& typed) {
    return typed == "\x7f" ? lf::character_key(lf::key_backspace)
                           : lf::character_key(static_cast<std::uint8_t>(typed[0]));
}

std::filesystem::path write_floor_frames(const Options& options,
                                         const std::filesystem::path& folder) {
    std::vector<lf::Key> keys;
    for (const std::string& key : browse_keys(options)) keys.push_back(key_of(key));
    keys.push_back(lf::character_key('e'));
    for (const std::string& key : typing_keys(options)) keys.push_back(key_of(key));
    const auto path = folder / "floor-frames.txt";
    std::ofstream out(path);
    FrameRecorder recorder(std::move(keys), out);
    lf::run_editor(recorder, folder);
    if (!out) lf::bench::fail("cannot write the floor's frames");
    return path;
}

// A program on the slave side of a pseudo-terminal; the benchmark is its terminal.
class EditorOnTerminal {
public:
    EditorOnTerminal(const std::filesystem::path& folder, const char* program,
                     const char* argument) {
        winsize size{};
        size.ws_row = 30;
        size.ws_col = 80;
        const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid < 0) lf::bench::fail("forkpty: " + std::string(std::strerror(errno)));
        if (pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("LINES");
            ::unsetenv("COLUMNS");
            ::execl(program, program, argument, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        child_.emplace(pid);
    }
    ~EditorOnTerminal() {
        child_.reset();
        if (master_ >= 0) ::close(master_);
    }
    EditorOnTerminal(const EditorOnTerminal&) = delete;
    EditorOnTerminal& operator=(const EditorOnTerminal&) = delete;

    Child& process() { return *child_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                lf::bench::fail("writing to the terminal failed");
            }
        }
    }

    // Reads until `quiet` passes without output, waiting at most `first` for the first
    // byte; returns how many bytes came.
    std::size_t read_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds first) {
        std::size_t bytes = 0;
        auto deadline = Clock::now() + first;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return bytes;
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[8192];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                bytes += static_cast<std::size_t>(n);
                deadline = Clock::now() + quiet;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                return bytes;  // the editor closed the terminal
            }
        }
    }

    // Drains the output for a fixed length of time.
    std::size_t read_for(std::chrono::milliseconds length) {
        std::size_t bytes = 0;
        const auto end = Clock::now() + length;
        while (Clock::now() < end) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
            bytes += read_until_quiet(left, left);
        }
        return bytes;
    }

private:
    int master_ = -1;
    std::optional<Child> child_;
};

struct KeyRun {
    double cpu_us_per_key = 0;
    double bytes_per_key = 0;
    int silent_keys = 0;  // keys after which no output came
};

// Sends the keys one by one, each after the output of the one before has settled.
KeyRun run_keys(EditorOnTerminal& editor, const std::vector<std::string>& keys,
                std::chrono::milliseconds quiet) {
    KeyRun run;
    std::size_t bytes = 0;
    const auto cpu_before = editor.process().cpu_time();
    for (const std::string& key : keys) {
        editor.send(key);
        const std::size_t got = editor.read_until_quiet(quiet, 1000ms);
        if (got == 0) ++run.silent_keys;
        bytes += got;
    }
    const double cpu = lf::bench::seconds_of(editor.process().cpu_time() - cpu_before);
    const auto count = static_cast<double>(keys.size());
    run.cpu_us_per_key = 1e6 * cpu / count;
    run.bytes_per_key = static_cast<double>(bytes) / count;
    return run;
}

struct SessionFigures {
    KeyRun browse;
    KeyRun typing;
};

SessionFigures run_session(const Options& options, const std::filesystem::path& folder) {
    const auto quiet = std::chrono::milliseconds(options.quiet_ms);
    EditorOnTerminal editor(folder, LF_EDITOR_BINARY, "--terminal");
    editor.read_until_quiet(300ms, 5000ms);

    SessionFigures figures;
    figures.browse = run_keys(editor, browse_keys(options), quiet);

    // The first field's hint stays about a second before the line input waits.
    editor.send("e");
    editor.read_for(1500ms);
    figures.typing = run_keys(editor, typing_keys(options), quiet);

    if (editor.process().wait_for(0ms)) lf::bench::fail("the editor ended during the session");
    editor.send("\x03");
    editor.read_for(200ms);
    editor.process().stop(SIGTERM);
    return figures;
}

// The floor's session: the same keys but E, whose hint is no key's frame.
SessionFigures run_floor_session(const Options& options, const std::filesystem::path& folder,
                                 const std::filesystem::path& frames) {
    const auto quiet = std::chrono::milliseconds(options.quiet_ms);
    EditorOnTerminal floor(folder, LF_STEP_FLOOR_BINARY, frames.c_str());
    floor.read_until_quiet(100ms, 5000ms);
    SessionFigures figures;
    figures.browse = run_keys(floor, browse_keys(options), quiet);
    figures.typing = run_keys(floor, typing_keys(options), quiet);
    floor.send("\x03");
    floor.read_for(100ms);
    floor.process().stop(SIGTERM);
    return figures;
}

void print_figure(const char* what, const std::vector<KeyRun>& runs, double KeyRun::*field,
                  const char* unit, double goal) {
    std::vector<double> values;
    for (const KeyRun& run : runs) values.push_back(run.*field);
    const double value = lf::bench::median(values);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("  %-34s %9.2f %-5s (runs %.2f .. %.2f)", what, value, unit, *low, *high);
    if (goal > 0)
        std::printf("   goal <= %.0f %s: %s, ratio to goal %.2f", goal, unit,
                    value <= goal ? "within goal" : "OVER GOAL", value / goal);
    std::printf("\n");
}

// The editor's figure over the floor's, session by session, with the median of the ratios.
void print_ratio(const char* what, const std::vector<KeyRun>& editor,
                 const std::vector<KeyRun>& floor, double goal) {
    std::vector<double> ratios;
    for (std::size_t s = 0; s < editor.size() && s < floor.size(); ++s)
        ratios.push_back(editor[s].cpu_us_per_key / floor[s].cpu_us_per_key);
    const double ratio = lf::bench::median(ratios);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  CPU ratio to the floor, %-13s %6.2f (sessions %.2f .. %.2f)", what, ratio, *low,
                *high);
    if (goal > 0) std::printf("   goal ratio <= %.1f: %s", goal, ratio <= goal ? "met" : "NOT met");
    std::printf("\n");
}

void run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    lf::bench::ScratchFolder folder;
    // Browsing must not reach the end of the roster, where N changes nothing.
    lf::bench::write_long_roster(LF_SAMPLE_BINARY, folder.roster(),
                                 static_cast<std::size_t>(options.keys) + 40);
    const auto records = std::filesystem::file_size(folder.roster()) / lf::bench::record_size;

    std::printf(
        "Terminal editor on an 80 x 30 xterm-256color pty (C.UTF-8), roster of %ju, "
        "%d sessions, one key at a time (quiet %d ms)\n",
        static_cast<std::uintmax_t>(records), options.sessions, options.quiet_ms);
    const auto frames = write_floor_frames(options, folder.path());
    std::vector<KeyRun> browse;
    std::vector<KeyRun> typing;
    std::vector<KeyRun> floor_browse;
    std::vector<KeyRun> floor_typing;
    int silent = 0;
    // The editor's session and the floor's take turns, so that both see the same load.
    for (int s = 0; s < options.sessions; ++s) {
        const SessionFigures figures = run_session(options, folder.path());
        browse.push_back(figures.browse);
        typing.push_back(figures.typing);
        silent += figures.browse.silent_keys + figures.typing.silent_keys;
        const SessionFigures floor = run_floor_session(options, folder.path(), frames);
        floor_browse.push_back(floor.browse);
        floor_typing.push_back(floor.typing);
    }
    std::printf("Medians over the sessions:\n");
    char label[64];
    std::snprintf(label, sizeof label, "CPU per browse step (n x %d)", options.keys);
    print_figure(label, browse, &KeyRun::cpu_us_per_key, "us", key_goal_us);
    std::snprintf(label, sizeof label, "CPU per typed key (digit/BS x %d)", options.keys);
    print_figure(label, typing, &KeyRun::cpu_us_per_key, "us", key_goal_us);
    print_figure("bytes sent per browse step", browse, &KeyRun::bytes_per_key, "bytes", 0);
    print_figure("bytes sent per typed key", typing, &KeyRun::bytes_per_key, "bytes", 0);
    std::printf("The floor (printf of each frame's changed cells), the same sessions:\n");
    print_figure("floor CPU per browse step", floor_browse, &KeyRun::cpu_us_per_key, "us", 0);
    print_figure("floor CPU per typed key", floor_typing, &KeyRun::cpu_us_per_key, "us", 0);
    print_figure("floor bytes per browse step", floor_browse, &KeyRun::bytes_per_key, "bytes", 0);
    print_ratio("browse step", browse, floor_browse, browse_goal_ratio);
    print_ratio("typed key", typing, floor_typing, 0);
    if (silent > 0) std::printf("  (%d keys brought no output within 1 s)\n", silent);
}

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] { run(argc, argv); });
}
