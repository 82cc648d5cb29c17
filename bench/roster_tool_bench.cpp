// leatherfist-roster benchmark: the time of `export --format csv` of a made-up
// roster of 1,000,000 records against bench/export_roster.py (Python with struct
// and csv) doing the same export, with both outputs compared; the time of
// `export --format json` against its floor (bench/floors/export_json_floor.cpp),
// turn about, with both outputs compared; then the peak memory of export, list,
// check and diff at 1,000 and 1,000,000 records, which must not grow with the
// roster. Sizes may be given on the command line instead.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.hpp"
#include "made_up_roster.hpp"

namespace {

using namespace lf::bench;

// The goals decide the printed verdicts only: a missed one is reported as NOT met and the run goes
// on.
constexpr double goal_seconds = 2.0;
constexpr double goal_ratio = 10.0;
constexpr long goal_peak_kib = 20 * 1024;
constexpr int timed_runs = 3;
constexpr double json_ratio_goal = 1.3;
constexpr int json_runs = 7;

// One child's wall time, from just before its start until it has been waited for, and its peak
// resident memory.
struct Run {
    double seconds = 0;
    long peak_kib = 0;
};

// Runs a program with its standard output going to `output`; diff and check end
// with 1 when they found something, which is no failure here.
Run run_into(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    // O_TRUNC matters because callers use one output path for run after run: without it a shorter
    // output would keep the tail of a longer one before it. Opening comes before the clock starts,
    // so emptying a large old file is not timed.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create " + output.string());
    Launch launch{argv};
    launch.stdout_fd = fd;
    const auto start = Clock::now();
    Child child(launch);
    const Exit& exit = child.wait();
    const double seconds = seconds_of(Clock::now() - start);
    ::close(fd);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a child
    // ended by a signal fails the benchmark, as does a status of 2 or more.
    if (!WIFEXITED(exit.status) || WEXITSTATUS(exit.status) > 1) fail(argv[0] + " failed");
    return {seconds, exit.peak_rss_kib()};
}

// Compares in blocks of 64 KiB, so large exports are never held whole. A file that cannot be
// opened sets no end-of-file flag, so the result is false even when both are missing.
bool same_files(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> one(1 << 16), two(1 << 16);
    while (first && second) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        // The counts are compared first: a short last block leaves older bytes behind it in the
        // buffer, and only the first gcount() bytes belong to this read. Files of exactly 65536
        // bytes take a second round that reads 0 bytes from each and sets both end flags.
        if (first.gcount() != second.gcount() ||
            !std::equal(one.begin(), one.begin() + first.gcount(), two.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

// The roster with the wins of every hundredth boxer changed, for diff.
void write_changed_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> record(record_size);
    // A read that gets less than a whole record ends the loop, so the copy holds whole records
    // only.
    for (long n = 0; in.read(record.data(), static_cast<std::streamsize>(record.size())); ++n) {
        // Byte 140 is the wins cell. Records 0, 100, 200 and so on change, which makes 10
        // differences in 1,000 records and 10,000 in 1,000,000. A cell of 255 wraps to 0 and so
        // still differs.
        if (n % 100 == 0) record[140] = static_cast<char>(record[140] + 1);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    if (!out) fail("cannot write " + to.string());
}

struct Command {
    const char* label;
    std::vector<std::string> arguments;  // after the roster
};

void measure(const std::vector<int>& sizes) {
    ScratchFolder folder;
    const auto roster = folder.path() / "BCDATA1.DAT";
    const auto other = folder.path() / "other.dat";
    const auto output = folder.path() / "out";
    // The list can be built once, before any roster exists: diff's argument is a path, and the
    // file behind it is rewritten for each size.
    const std::vector<Command> commands{{"export csv", {"export", "--format", "csv"}},
                                        {"export json", {"export", "--format", "json"}},
                                        {"list table", {"list", "--format", "table"}},
                                        {"list csv", {"list", "--format", "csv"}},
                                        {"check", {"check"}},
                                        {"diff", {"diff", other.string()}}};
    // One row per command, one entry per size in the order of `sizes`; front() and back() below
    // rely on that order.
    std::vector<std::vector<long>> peaks(commands.size());
    for (const int records : sizes) {
        // The seed is the default for each size, so a longer roster begins with the very records
        // of a shorter one and the sizes differ in length alone.
        write_made_up_roster(roster, records);
        write_changed_copy(roster, other);
        for (std::size_t c = 0; c < commands.size(); ++c) {
            std::vector<std::string> argv{LF_ROSTER_BINARY, "--roster", roster.string()};
            argv.insert(argv.end(), commands[c].arguments.begin(), commands[c].arguments.end());
            peaks[c].push_back(run_into(argv, output).peak_kib);
        }
    }
    std::printf("\npeak RSS in KiB by roster size (a child process each)\n%-12s", "command");
    for (const int records : sizes) std::printf("  %12d", records);
    std::printf("  %9s\n", "ratio");
    bool flat = true;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::printf("%-12s", commands[c].label);
        for (const long peak : peaks[c]) std::printf("  %12ld", peak);
        // Last size against first: 8,000 KiB at both gives 1.00, as does a single size. The ratio
        // is printed for the reader and takes no part in the verdict.
        const double ratio =
            static_cast<double>(peaks[c].back()) / static_cast<double>(peaks[c].front());
        std::printf("  %9.2f\n", ratio);
        // Only the peak at the last size is held against the limit of 20,480 KiB, so the largest
        // size belongs at the end of the list.
        flat = flat && peaks[c].back() < goal_peak_kib;
    }
    std::printf("memory goal (every peak under %ld KiB at %d records) %s\n", goal_peak_kib,
                sizes.back(), flat ? "met" : "NOT met");
}

void time_export(int records) {
    ScratchFolder folder;
    const auto roster = folder.path() / "BCDATA1.DAT";
    const auto ours = folder.path() / "ours.csv";
    const auto theirs = folder.path() / "theirs.csv";
    write_made_up_roster(roster, records);
    std::vector<double> seconds;
    long peak = 0;
    for (int run = 0; run < timed_runs; ++run) {
        const Run r = run_into({LF_ROSTER_BINARY, "--roster", roster.string(), "export"}, ours);
        seconds.push_back(r.seconds);
        // The time is judged by its median but the memory by its worst run.
        peak = std::max(peak, r.peak_kib);
    }
    const double median_seconds = median(seconds);
    // The script takes the output path as an argument, so its standard output is thrown away. It
    // runs once, and its single time is divided by the tool's median: 30 s against 1.5 s gives a
    // ratio of 20.
    const Run python =
        run_into({"python3", LF_EXPORT_SCRIPT, roster.string(), theirs.string()}, "/dev/null");
    // Each run empties `ours` first, so this compares the output of the last one.
    const bool same = same_files(ours, theirs);
    const double ratio = python.seconds / median_seconds;
    std::printf("export --format csv of %d records (%.0f MB), standard output to a file\n", records,
                static_cast<double>(records) * record_size / 1e6);
    std::printf("  leatherfist-roster  %7.3f s (median of %d runs)  peak %ld KiB\n", median_seconds,
                timed_runs, peak);
    std::printf("  export_roster.py    %7.3f s  peak %ld KiB\n", python.seconds, python.peak_kib);
    std::printf("  ratio %.1f; the outputs are %s\n", ratio, same ? "the same" : "DIFFERENT");
    std::printf("goal: under %.0f s, at least %.0f times faster, peak under %ld KiB: %s\n",
                goal_seconds, goal_ratio, goal_peak_kib,
                median_seconds < goal_seconds && ratio >= goal_ratio && peak < goal_peak_kib && same
                    ? "met"
                    : "NOT met");
}

std::string spread_of(const std::vector<double>& seconds) {
    // The iterators are dereferenced below, so `seconds` must not be empty.
    const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.3f s, spread %.3f to %.3f s over %zu runs",
                  median(seconds), *low, *high, seconds.size());
    return text;
}

void time_json_export(int records) {
    ScratchFolder folder;
    const auto roster = folder.path() / "BCDATA1.DAT";
    const auto ours = folder.path() / "ours.json";
    const auto floor = folder.path() / "floor.json";
    write_made_up_roster(roster, records);
    std::vector<double> tool_seconds;
    std::vector<double> floor_seconds;
    // Turn about, so that a busy machine slows both alike.
    for (int run = 0; run < json_runs; ++run) {
        tool_seconds.push_back(
            run_into({LF_ROSTER_BINARY, "--roster", roster.string(), "export", "--format", "json"},
                     ours)
                .seconds);
        floor_seconds.push_back(
            run_into({LF_EXPORT_JSON_FLOOR_BINARY, roster.string()}, floor).seconds);
    }
    const bool same = same_files(ours, floor);
    // A ratio of the two medians, not a median of ratios by pair, so one slow run on either side
    // hardly moves it.
    const double ratio = median(tool_seconds) / median(floor_seconds);
    std::printf("\nexport --format json of %d records, standard output to a file\n", records);
    std::printf("  leatherfist-roster  %s\n", spread_of(tool_seconds).c_str());
    std::printf("  export_json_floor   %s\n", spread_of(floor_seconds).c_str());
    std::printf("  ratio to the floor %.2f (goal at most %.1f); the outputs are %s: %s\n", ratio,
                json_ratio_goal, same ? "the same" : "DIFFERENT",
                ratio <= json_ratio_goal && same ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    return run_main([&] {
        // The order counts: the two timed exports use the last size, and measure() takes its ratio
        // from the first to the last.
        std::vector<int> sizes{1000, 1000000};
        if (argc > 1) {
            sizes.clear();
            // atoi gives 0 for text that is no number, which becomes a roster of one record; an
            // empty roster is never measured.
            for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
        }
        time_export(sizes.back());
        time_json_export(sizes.back());
        measure(sizes);
    });
}
