// The terminal presenter's own work for one key, without the terminal: after each key
// the editor's run hands over, the changed rows are rendered into terminal cells and
// the frame writer makes the bytes that bring an xterm-256color up to date. Timed in
// CPU time per key for browse steps and for keys typed into the line input; what the
// kernel then spends on the pseudo-terminal is terminal_cpu_bench's to show.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "cpu_clock.hpp"
#include "interaction/program_flow.hpp"
#include "presenters/terminal/private/cell_rendering.hpp"
#include "presenters/terminal/private/frame_writer.hpp"
#include "presenters/terminal/private/terminal_codes.hpp"
#include "roster/boxer_spec.hpp"

namespace {

constexpr double goal_microseconds = 50.0;
constexpr int steps = 2000;

// Feeds the keys one at a time and times the terminal's part after each of them.
class TimingPresenter : public lf::Presenter {
public:
    TimingPresenter(lf::TerminalCodes codes, std::vector<lf::Key> keys)
        : writer_(std::move(codes), lf::TerminalLook{}),
          cells_(static_cast<std::size_t>(lf::page_rows * lf::text_columns)),
          keys_(std::move(keys)) {}

    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen& screen, lf::KeyQueue& queue,
                                 lf::WaitingFor what) override {
        const double start = lf::bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        lf::render_rows(screen, lf::TerminalLook{}, rendered_, cells_);
        rendered_ = screen.version();
        bytes_ += writer_.frame(cells_, screen.input_cursor()).size();
        const double spent = lf::bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        if (next_ > 0) (what == lf::WaitingFor::line ? typing_ : browsing_).push_back(spent);
        if (next_ == keys_.size()) return lf::input_closed;
        queue.push(keys_[next_++]);
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}

    std::vector<double> browsing_, typing_;
    std::size_t bytes_ = 0;

private:
    lf::FrameWriter writer_;
    std::vector<lf::TerminalCell> cells_;
    std::optional<std::uint64_t> rendered_;
    std::vector<lf::Key> keys_;
    std::size_t next_ = 0;
};

double median_us(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds.empty() ? 0 : seconds[seconds.size() / 2] * 1e6;
}

void report(const char* what, const std::vector<double>& seconds) {
    const double us = median_us(seconds);
    std::printf("  %-38s %8.2f us median over %zu keys   goal <= %.0f us: %s\n", what, us,
                seconds.size(), goal_microseconds, us <= goal_microseconds ? "met" : "OVER GOAL");
}

}  // namespace

int main() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("lf-frame-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "BCDATA1.DAT", std::ios::binary);
        for (int n = 0; n <= steps; ++n) {
            lf::BoxerSpec boxer;
            boxer.name = "Boxer " + std::to_string(n);
            boxer.speed = 1 + n % 255;
            boxer.power = 255 - n % 255;
            boxer.money = static_cast<std::uint32_t>(n) * 7919u;
            const lf::RecordBytes record = lf::make_record(boxer, lf::RecordBytes{});
            out.write(reinterpret_cast<const char*>(record.data()), lf::record_size);
        }
    }
    const int terminal = ::open("/dev/null", O_RDWR);
    auto codes = lf::load_terminal_codes("xterm-256color", terminal);
    if (!codes) {
        std::fprintf(stderr, "terminal_frame_bench: %s\n", codes.error().c_str());
        return 1;
    }
    std::vector<lf::Key> keys(steps, lf::character_key('n'));
    keys.push_back(lf::character_key('e'));
    for (int i = 0; i < steps; ++i)
        keys.push_back(i % 2 == 0 ? lf::character_key('5') : lf::character_key(lf::key_backspace));
    TimingPresenter presenter(std::move(*codes), std::move(keys));
    lf::run_editor(presenter, folder);
    std::filesystem::remove_all(folder);

    std::printf(
        "The terminal presenter's own work per key (render the changed rows, make the "
        "frame), CPU time:\n");
    report("browse step (n)", presenter.browsing_);
    report("typed key in the line input", presenter.typing_);
    return 0;
}
