#pragma once
// Instruction counts for the benchmarks whose figures are in instructions, since
// this machine's processor counters cannot be read. A benchmark starts itself again
// under callgrind with counting off; its counted process switches counting on
// around the work of a figure only, dumps each run under a name and the first
// process reads the dumps back. Without valgrind the figures are left out.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LF_HAS_CALLGRIND 1
#else
#define LF_HAS_CALLGRIND 0
#endif

namespace lf::bench {

// Whether this process is the counted one, under callgrind.
inline bool counted() {
#if LF_HAS_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Counts the instructions of `work` into the run under way.
template <class Work>
void count(Work&& work) {
#if LF_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    work();
    CALLGRIND_TOGGLE_COLLECT;
#else
    work();
#endif
}

// Switches counting on or off where the counted work is not one call.
inline void toggle_counting() {
#if LF_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// Ends a run: what was counted since the last dump is kept under `name`.
inline void end_run(const std::string& name) {
#if LF_HAS_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(name.c_str());
#else
    (void)name;
#endif
}

// Every run's count by the name it was dumped under, in the order of the runs.
using RunCounts = std::map<std::string, std::vector<std::uint64_t>>;

// Runs `program` with `arguments` under callgrind and reads its dumps; none when
// valgrind is not there or the run failed.
inline std::optional<RunCounts> counts_under_callgrind(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
    if (!LF_HAS_CALLGRIND) return std::nullopt;
    const auto folder =
        std::filesystem::temp_directory_path() / ("lf-counts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string out_file = "--callgrind-out-file=" + (folder / "counts").string();
    std::vector<std::string> words{"valgrind", "--tool=callgrind", "--collect-atstart=no",
                                   "-q",       out_file,           program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp("valgrind", argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::filesystem::remove_all(folder);
        return std::nullopt;
    }
    // Dumps are numbered in the order they were made; the count at exit has no name.
    std::vector<std::pair<int, std::filesystem::path>> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension.size() > 1 && entry.path().stem() == "counts")
            dumps.emplace_back(std::atoi(extension.c_str() + 1), entry.path());
    }
    std::sort(dumps.begin(), dumps.end());
    RunCounts counts;
    for (const auto& [number, path] : dumps) {
        std::ifstream in(path);
        std::string name;
        std::uint64_t total = 0;
        for (std::string line; std::getline(in, line);) {
            constexpr std::string_view trigger = "desc: Trigger: Client Request: ";
            if (line.starts_with(trigger)) name = line.substr(trigger.size());
            if (line.starts_with("totals: ")) total = std::stoull(line.substr(8));
        }
        if (!name.empty()) counts[name].push_back(total);
    }
    std::filesystem::remove_all(folder);
    return counts;
}

// The median and the spread (lowest to highest) of some runs' figures.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

inline double ratio_of(const Spread& figure, const Spread& floor) {
    return floor.median > 0 ? figure.median / floor.median : 0;
}

// One line: the figure against its floor of the same runs, and the goal beside them.
inline void print_against_floor(const char* what, const Spread& figure, const Spread& floor,
                                const char* unit, const char* goal, bool met) {
    std::printf(
        "  %-24s %10.0f %s (runs %.0f .. %.0f)  floor %9.0f (runs %.0f .. %.0f)  ratio %6.2f"
        "   goal %s: %s\n",
        what, figure.median, unit, figure.low, figure.high, floor.median, floor.low, floor.high,
        ratio_of(figure, floor), goal, met ? "met" : "NOT met");
}

}  // namespace lf::bench
