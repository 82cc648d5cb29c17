// The terminal presenter's own work, without the terminal. After each key the
// editor's run hands over, the changed cells are rendered into terminal cells and the
// frame writer makes the bytes that bring an xterm-256color up to date: timed in
// CPU time per key for browse steps and for keys typed into the line input.
//
// The roster is the sample's boxers over and over, as terminal_cpu_bench browses.
//
// Then, counted in instructions under callgrind (the same program started again),
// each beside its floor from the same run: the work per browse step and per typed
// digit against a printf of the cells it changes with their moves and colours, and
// the first frame
// (the terminal's codes looked up, the page placed, every row rendered, the frame
// made) against the shortest escape sequences for its 2,400 cells. What the kernel
// then spends on the pseudo-terminal is terminal_cpu_bench's to show.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "bench_process.hpp"
#include "cpu_clock.hpp"
#include "floors/terminal_counting.hpp"
#include "floors/terminal_floor_writing.hpp"
#include "interaction/program_flow.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"
#include "presenters/terminal/private/frame_writer.hpp"
#include "presenters/terminal/private/rendered_page.hpp"
#include "presenters/terminal/private/terminal_codes.hpp"

namespace {

constexpr double goal_microseconds = 50.0;
constexpr double digit_goal_ratio = 5.0;
constexpr double browse_goal_ratio = 1.5;
constexpr double first_frame_goal = 3e6;
constexpr int steps = 2000;
constexpr int keys_per_run = 200;
constexpr int first_frame_runs = 5;

enum class KeyKind { other, browse, digit, backspace };

using lf::bench::ratio_of;
using Changes = std::vector<lf::bench::ChangedCell>;

// What a key asks of the terminal: its changed cells and the cursor, if any.
struct KeyFrame {
    Changes cells;
    std::optional<lf::InputCursor> cursor;
};

Changes changed_cells(const std::vector<lf::TerminalCell>& before,
                      std::span<const lf::TerminalCell> after) {
    Changes changes;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (!(before[i] == after[i]))
            changes.push_back({static_cast<int>(i) / lf::text_columns + 1,
                               static_cast<int>(i) % lf::text_columns + 1, after[i].character,
                               after[i].foreground, after[i].background});
    return changes;
}

// Feeds the keys one at a time and times, or counts, the terminal's part after each.
class KeyPresenter : public lf::Presenter {
public:
    KeyPresenter(lf::TerminalCodes codes, std::vector<lf::Key> keys, bool counting)
        : writer_(std::move(codes), lf::TerminalLook{}),
          keys_(std::move(keys)),
          counting_(counting) {}

    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen& screen, lf::KeyQueue& queue,
                                 lf::WaitingFor) override {
        const bool counted = counting_ && (last_ == KeyKind::browse || last_ == KeyKind::digit);
        if (counted) before_.assign(rendered_.cells().begin(), rendered_.cells().end());
        if (counted) lf::bench::toggle_counting();
        const double start = lf::bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const lf::ChangedColumns& changed = rendered_.update(screen, lf::TerminalLook{});
        bytes_ += writer_.frame(rendered_.cells(), changed, screen.input_cursor()).size();
        const double spent = lf::bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        if (counted) {
            lf::bench::toggle_counting();
            end_run_when_full(last_);
        }
        if (last_ == KeyKind::browse) browsing_.push_back(spent);
        if (last_ == KeyKind::digit || last_ == KeyKind::backspace) typing_.push_back(spent);
        if (counted)
            (last_ == KeyKind::digit ? digit_frames_ : browse_frames_)
                .push_back({changed_cells(before_, rendered_.cells()), screen.input_cursor()});
        if (next_ == keys_.size()) return lf::input_closed;
        const lf::Key key = keys_[next_++];
        last_ = key.is('n')                 ? KeyKind::browse
                : key.is(lf::key_backspace) ? KeyKind::backspace
                : key.is('e')               ? KeyKind::other
                                            : KeyKind::digit;
        queue.push(key);
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}

    std::vector<double> browsing_, typing_;
    std::vector<KeyFrame> digit_frames_;
    std::vector<KeyFrame> browse_frames_;
    std::size_t bytes_ = 0;

private:
    void end_run_when_full(KeyKind kind) {
        int& in_run = kind == KeyKind::browse ? browse_in_run_ : digits_in_run_;
        if (++in_run < keys_per_run) return;
        lf::bench::end_run(kind == KeyKind::browse ? "browse step" : "typed digit");
        in_run = 0;
    }

    lf::FrameWriter writer_;
    lf::RenderedPage rendered_;
    std::vector<lf::TerminalCell> before_;
    std::vector<lf::Key> keys_;
    std::size_t next_ = 0;
    KeyKind last_ = KeyKind::other;
    bool counting_;
    int browse_in_run_ = 0;
    int digits_in_run_ = 0;
};

// The editor's first page, as its first frame shows it.
class FirstPage : public lf::Presenter {
public:
    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen& screen, lf::KeyQueue&, lf::WaitingFor) override {
        page = screen;
        return lf::input_closed;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}
    lf::Screen page;
};

// Browsing must not reach the end of the roster, where N changes nothing.
void write_roster(const lf::bench::ScratchFolder& folder) {
    lf::bench::write_long_roster(LF_SAMPLE_BINARY, folder.roster(),
                                 static_cast<std::size_t>(steps) + 40);
}

std::vector<lf::Key> session_keys() {
    std::vector<lf::Key> keys(steps, lf::character_key('n'));
    keys.push_back(lf::character_key('e'));
    for (int i = 0; i < steps; ++i)
        keys.push_back(i % 2 == 0 ? lf::character_key('5') : lf::character_key(lf::key_backspace));
    return keys;
}

std::optional<lf::TerminalCodes> xterm_codes(int terminal) {
    auto codes = lf::load_terminal_codes("xterm-256color", terminal);
    if (!codes) {
        std::fprintf(stderr, "terminal_frame_bench: %s\n", codes.error().c_str());
        return std::nullopt;
    }
    return std::move(*codes);
}

// The first frame as the terminal presenter makes it on opening.
std::size_t first_frame(const lf::Screen& page, int terminal) {
    auto codes = lf::load_terminal_codes("xterm-256color", terminal);
    if (!codes) return 0;
    lf::FrameWriter writer(std::move(*codes), lf::TerminalLook{});
    writer.place(lf::place_on_terminal(writer.codes(), 0, 0, lf::page_rows, lf::text_columns));
    lf::RenderedPage rendered;
    const lf::ChangedColumns& changed = rendered.update(page, lf::TerminalLook{});
    return writer.frame(rendered.cells(), changed, page.input_cursor()).size();
}

// Its floor: a clear, then every cell that is not a blank on black, printed.
std::size_t first_frame_floor(const std::vector<lf::TerminalCell>& cells, char* out) {
    char* end = out + std::sprintf(out, "\x1b[0m\x1b[40m\x1b[H\x1b[2J");
    lf::bench::FloorTerminal terminal{1, 1, -1, 0};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const lf::TerminalCell& cell = cells[i];
        if (cell.character == U' ' && cell.background == 0) continue;
        const lf::bench::ChangedCell changed{static_cast<int>(i) / lf::text_columns + 1,
                                             static_cast<int>(i) % lf::text_columns + 1,
                                             cell.character, cell.foreground, cell.background};
        end = lf::bench::write_changed_cells(end, std::span(&changed, 1), terminal);
    }
    return static_cast<std::size_t>(end - out);
}

// The counted process: every figure's runs, each dumped under its name.
int count_runs() {
    const int terminal = ::open("/dev/null", O_RDWR);
    const lf::bench::ScratchFolder folder;
    write_roster(folder);
    auto codes = xterm_codes(terminal);
    if (!codes) return 1;
    KeyPresenter presenter(std::move(*codes), session_keys(), true);
    lf::run_editor(presenter, folder.path());

    // The floors, over the same frames in runs of the same length.
    std::vector<char> out(1 << 16);
    std::size_t floor_bytes = 0;
    const auto count_floor = [&](const std::vector<KeyFrame>& frames, const std::string& name) {
        lf::bench::FloorTerminal floor_terminal;
        int in_run = 0;
        for (const KeyFrame& frame : frames) {
            lf::bench::count([&] {
                char* end = lf::bench::write_changed_cells(out.data(), frame.cells, floor_terminal);
                if (frame.cursor)
                    end = lf::bench::write_cursor(end, frame.cursor->row, frame.cursor->column,
                                                  floor_terminal);
                floor_bytes += static_cast<std::size_t>(end - out.data());
            });
            if (++in_run == keys_per_run) {
                lf::bench::end_run(name);
                in_run = 0;
            }
        }
    };
    count_floor(presenter.browse_frames_, "browse step floor");
    count_floor(presenter.digit_frames_, "typed digit floor");

    FirstPage first;
    lf::run_editor(first, folder.path());
    std::vector<lf::TerminalCell> cells(static_cast<std::size_t>(lf::page_rows * lf::text_columns));
    lf::render_rows(first.page, lf::TerminalLook{}, std::nullopt, cells);
    for (int run = 0; run < first_frame_runs; ++run) {
        lf::bench::count([&] { floor_bytes += first_frame(first.page, terminal); });
        lf::bench::end_run("first frame");
        lf::bench::count([&] { floor_bytes += first_frame_floor(cells, out.data()); });
        lf::bench::end_run("first frame floor");
    }
    return floor_bytes > 0 ? 0 : 1;
}

double median_us(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds.empty() ? 0 : seconds[seconds.size() / 2] * 1e6;
}

void report(const char* what, const std::vector<double>& seconds) {
    const double us = median_us(seconds);
    std::printf("  %-38s %8.2f us median over %zu keys   goal <= %.0f us: %s\n", what, us,
                seconds.size(), goal_microseconds, us <= goal_microseconds ? "met" : "OVER GOAL");
}

// Each run's count divided by what it counted.
lf::bench::Spread per_item(const lf::bench::RunCounts& counts, const std::string& name,
                           double items) {
    std::vector<double> values;
    if (const auto found = counts.find(name); found != counts.end())
        for (const std::uint64_t count : found->second)
            values.push_back(static_cast<double>(count) / items);
    return lf::bench::spread_of(values);
}

void report_counts(const char* self) {
    std::printf(
        "\nInstructions (callgrind), each figure beside its floor from the same run, "
        "median and spread of the runs:\n");
    const auto counts = lf::bench::counts_under_callgrind(self, {"--counted"});
    if (!counts) {
        std::printf("  not counted: valgrind is not installed or its run failed\n");
        return;
    }
    const auto digit = per_item(*counts, "typed digit", keys_per_run);
    const auto digit_floor = per_item(*counts, "typed digit floor", keys_per_run);
    lf::bench::print_against_floor("per typed digit", digit, digit_floor, "instr", "ratio <= 5",
                                   ratio_of(digit, digit_floor) <= digit_goal_ratio);
    const auto step = per_item(*counts, "browse step", keys_per_run);
    const auto step_floor = per_item(*counts, "browse step floor", keys_per_run);
    lf::bench::print_against_floor("per browse step", step, step_floor, "instr", "ratio <= 1.5",
                                   ratio_of(step, step_floor) <= browse_goal_ratio);
    const auto first = per_item(*counts, "first frame", 1);
    const auto first_floor = per_item(*counts, "first frame floor", 1);
    lf::bench::print_against_floor("first frame", first, first_floor, "instr", "<= 3 M instr",
                                   first.median <= first_frame_goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--counted") == 0) return count_runs();
    const int terminal = ::open("/dev/null", O_RDWR);
    auto codes = xterm_codes(terminal);
    if (!codes) return 1;
    KeyPresenter presenter(std::move(*codes), session_keys(), false);
    {
        const lf::bench::ScratchFolder folder;
        write_roster(folder);
        lf::run_editor(presenter, folder.path());
    }

    std::printf(
        "The terminal presenter's own work per key (render the changed cells, make the "
        "frame), CPU time:\n");
    report("browse step (n)", presenter.browsing_);
    report("typed key in the line input", presenter.typing_);
    report_counts(std::filesystem::read_symlink("/proc/self/exe").c_str());
    return 0;
}
