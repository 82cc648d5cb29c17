// Browsing benchmark: steps with N through made-up rosters of 1,000, 100,000 and
// 1,000,000 records and prints the CPU time of one browse step (the median over
// batches of steps) and the peak memory of each roster size, with their ratios to
// the smallest. Every run is a child process of its own, so that each peak is its
// own. Sizes may be given on the command line instead.
//
// Then, counted in instructions under callgrind (the same program started again),
// the core's work for one step (from N to the next menu wait) beside its floor from
// the same run: writing exactly the page cells and pixels that the step changes.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu_clock.hpp"
#include "floors/page_step_floor.hpp"
#include "floors/terminal_counting.hpp"
#include "interaction/program_flow.hpp"
#include "made_up_roster.hpp"

namespace {

constexpr int steps_per_batch = 100;
constexpr int runs = 3;
// Small rosters are browsed again until there are this many batches.
constexpr std::size_t min_batches = 200;
constexpr double goal_microseconds = 15.0;
constexpr int counted_steps_per_run = 200;
constexpr int counted_runs = 6;
constexpr double goal_ratio = 2.0;

// Types N until the last record is on screen, then ends the run. Every wait after
// the first ends one browse step (with its menu), so the waits are the clock's ticks.
class SteppingPresenter : public lf::Presenter {
public:
    SteppingPresenter(int steps, std::vector<double>& batch_step_times)
        : steps_left_(steps), batch_step_times_(batch_step_times) {}
    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen&, lf::KeyQueue& keys, lf::WaitingFor) override {
        if (timing_ && ++steps_in_batch_ == steps_per_batch) {
            batch_step_times_.push_back((lf::bench::cpu_seconds() - batch_start_) /
                                        steps_per_batch);
            timing_ = false;
        }
        if (steps_left_-- == 0) return lf::input_closed;
        keys.push(lf::character_key('n'));
        if (!timing_) {
            timing_ = true;
            steps_in_batch_ = 0;
            batch_start_ = lf::bench::cpu_seconds();
        }
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}

private:
    int steps_left_;
    bool timing_ = false;
    int steps_in_batch_ = 0;
    double batch_start_ = 0;
    std::vector<double>& batch_step_times_;
};

struct Figures {
    double median_microseconds = 0;
    double low_microseconds = 0;   // 10th percentile
    double high_microseconds = 0;  // 90th percentile
    long batches = 0;
    long peak_kib = 0;
    bool ok = false;
};

double percentile(std::vector<double> values, double share) {
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

Figures browse(const std::filesystem::path& folder, int records) {
    std::vector<double> batch_step_times;
    batch_step_times.reserve(static_cast<std::size_t>(records / steps_per_batch) + min_batches);
    Figures f;
    f.ok = true;
    do {
        SteppingPresenter presenter(records - 1, batch_step_times);
        if (lf::run_editor(presenter, folder).ending != lf::Ending::closed) f.ok = false;
    } while (f.ok && batch_step_times.size() < min_batches);
    if (batch_step_times.empty()) f.ok = false;
    if (!f.ok) return f;
    f.median_microseconds = percentile(batch_step_times, 0.5) * 1e6;
    f.low_microseconds = percentile(batch_step_times, 0.1) * 1e6;
    f.high_microseconds = percentile(batch_step_times, 0.9) * 1e6;
    f.batches = static_cast<long>(batch_step_times.size());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    f.peak_kib = usage.ru_maxrss;
    return f;
}

// A child process of its own for every run, so that each peak is its own.
Figures measure_in_child(const std::filesystem::path& folder, int records) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        ::close(pipe_fds[0]);
        const Figures f = browse(folder, records);
        if (::write(pipe_fds[1], &f, sizeof f) != sizeof f) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    Figures f{};
    if (::read(pipe_fds[0], &f, sizeof f) != sizeof f) f.ok = false;
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    return f;
}

// The run with the median step time of `runs` runs, with the highest peak of them all.
Figures measure(int records, std::vector<double>& run_medians) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("lf-browse-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    lf::bench::write_made_up_roster(folder / "BCDATA1.DAT", records);
    std::vector<Figures> all;
    for (int run = 0; run < runs; ++run) {
        all.push_back(measure_in_child(folder, records));
        if (!all.back().ok) break;
    }
    std::filesystem::remove_all(folder);
    if (!all.back().ok) return all.back();
    std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) {
        return a.median_microseconds < b.median_microseconds;
    });
    Figures median = all[all.size() / 2];
    run_medians.clear();
    for (const Figures& f : all) {
        run_medians.push_back(f.median_microseconds);
        median.peak_kib = std::max(median.peak_kib, f.peak_kib);
    }
    return median;
}

// Counts the core's work for each step, N to the next menu wait, and keeps what the
// step changed on the page for the floor.
class CountingPresenter : public lf::Presenter {
public:
    explicit CountingPresenter(int steps) : steps_left_(steps) {}
    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen& screen, lf::KeyQueue& keys,
                                 lf::WaitingFor) override {
        if (stepping_) {
            lf::bench::toggle_counting();
            changes.push_back(lf::bench::page_changes(before_, screen));
            if (changes.size() % counted_steps_per_run == 0) lf::bench::end_run("browse step");
        }
        if (steps_left_-- == 0) return lf::input_closed;
        before_ = screen;
        keys.push(lf::character_key('n'));
        stepping_ = true;
        lf::bench::toggle_counting();
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&, std::span<const std::string>) override {}

    std::vector<lf::bench::PageChanges> changes;

private:
    int steps_left_;
    bool stepping_ = false;
    lf::Screen before_;
};

// The counted process: the steps' runs, then their floor's over the same changes.
int count_runs() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("lf-browse-count-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const int steps = counted_steps_per_run * counted_runs;
    lf::bench::write_made_up_roster(folder / "BCDATA1.DAT", steps + 10);
    CountingPresenter presenter(steps);
    const bool closed = lf::run_editor(presenter, folder).ending == lf::Ending::closed;
    std::filesystem::remove_all(folder);
    std::vector<lf::TextCell> cells(static_cast<std::size_t>(lf::page_rows * lf::text_columns));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(lf::page_width * lf::page_height));
    for (std::size_t i = 0; i < presenter.changes.size(); ++i) {
        lf::bench::count([&] {
            lf::bench::write_page_changes(presenter.changes[i], cells.data(), pixels.data());
        });
        if ((i + 1) % counted_steps_per_run == 0) lf::bench::end_run("browse step floor");
    }
    return closed && !presenter.changes.empty() ? 0 : 1;
}

void report_counts() {
    std::printf(
        "\nInstructions per browse step (callgrind), the core's work from N to the next menu\n"
        "wait, beside its floor from the same run (writing the page cells and pixels the\n"
        "step changes), median and spread of %d runs of %d steps:\n",
        counted_runs, counted_steps_per_run);
    const auto counts = lf::bench::counts_under_callgrind(
        std::filesystem::read_symlink("/proc/self/exe"), {"--counted"});
    if (!counts) {
        std::printf("  not counted: valgrind is not installed or its run failed\n");
        return;
    }
    const auto per_step = [&](const char* name) {
        std::vector<double> values;
        if (const auto found = counts->find(name); found != counts->end())
            for (const std::uint64_t count : found->second)
                values.push_back(static_cast<double>(count) / counted_steps_per_run);
        return lf::bench::spread_of(values);
    };
    const auto step = per_step("browse step");
    const auto floor = per_step("browse step floor");
    lf::bench::print_against_floor("core browse step", step, floor, "instr", "ratio <= 2",
                                   lf::bench::ratio_of(step, floor) <= goal_ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--counted") == 0) return count_runs();
    std::vector<int> sizes{1000, 100000, 1000000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::max(2, std::atoi(argv[i])));
    }
    std::printf(
        "Browse step (N): CPU time per step, the median of batches of %d steps, in each\n"
        "of %d runs (a child process each); the run with the median figure is shown,\n"
        "with the highest peak memory of the runs\n",
        steps_per_batch, runs);
    std::printf("goal: median <= %.0f us, flat in time and peak memory over the sizes\n\n",
                goal_microseconds);
    std::printf("%10s  %9s  %9s  %9s  %7s  %-20s  %9s  %10s  %9s\n", "records", "median us",
                "p10 us", "p90 us", "batches", "medians of the runs", "peak KiB", "time ratio",
                "mem ratio");
    std::vector<Figures> all;
    bool met = true;
    for (int records : sizes) {
        std::vector<double> run_medians;
        const Figures f = measure(records, run_medians);
        if (!f.ok) {
            std::printf("%10d  the run failed\n", records);
            return 1;
        }
        all.push_back(f);
        const Figures& first = all.front();
        std::string medians;
        for (const double m : run_medians) {
            char one[16];
            std::snprintf(one, sizeof one, "%s%.2f", medians.empty() ? "" : " ", m);
            medians += one;
        }
        std::printf("%10d  %9.2f  %9.2f  %9.2f  %7ld  %-20s  %9ld  %10.2f  %9.2f\n", records,
                    f.median_microseconds, f.low_microseconds, f.high_microseconds, f.batches,
                    medians.c_str(), f.peak_kib, f.median_microseconds / first.median_microseconds,
                    static_cast<double>(f.peak_kib) / static_cast<double>(first.peak_kib));
        std::fflush(stdout);
        met = met && f.median_microseconds <= goal_microseconds;
    }
    std::printf("\nstep goal %s\n", met ? "met" : "NOT met");
    report_counts();
    return 0;
}
