// Browsing benchmark: replays N through generated rosters of 1,000 and 100,000
// records and prints the time per browse step and the peak memory of each run.
// Memory must not grow with the roster, so the two peaks should be about equal.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "interaction/program_flow.hpp"
#include "roster/boxer_record.hpp"

namespace {

// Types N a given number of times without holding the keys, then ends the run.
class BrowsingPresenter : public lf::Presenter {
public:
    explicit BrowsingPresenter(int steps) : steps_left_(steps) {}
    lf::Result<> open_graphics() override { return {}; }
    lf::InputState wait_for_keys(const lf::Screen&, lf::KeyQueue& keys, lf::WaitingFor) override {
        if (steps_left_-- == 0) return lf::input_closed;
        keys.push(lf::character_key('n'));
        return lf::input_open;
    }
    lf::InputState pause(const lf::Screen&, lf::KeyQueue&, std::chrono::milliseconds) override {
        return lf::input_open;
    }
    void finish(const lf::Screen&) override {}

private:
    int steps_left_;
};

void write_roster(const std::filesystem::path& path, int records) {
    std::vector<char> record(lf::record_size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int n = 0; n < records; ++n) {
        for (int j = 0; j < lf::record_size; ++j)
            record[static_cast<std::size_t>(j)] = static_cast<char>((n * 31 + j * 7) | 1);
        std::snprintf(record.data() + 2, 20, "Boxer %d", n);  // ends the name with a 0
        out.write(record.data(), lf::record_size);
    }
}

struct Figures {
    double microseconds_per_step;
    long peak_kib;
};

// Runs in a child process so that each peak is its own.
Figures measure(int records) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        const auto folder =
            std::filesystem::temp_directory_path() / ("lf-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        write_roster(folder / "BCDATA1.DAT", records);
        BrowsingPresenter presenter(records);
        const auto start = std::chrono::steady_clock::now();
        const auto result = lf::run_editor(presenter, folder);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::filesystem::remove_all(folder);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        Figures f{std::chrono::duration<double, std::micro>(elapsed).count() / records,
                  usage.ru_maxrss};
        if (result.ending != lf::Ending::closed) f.microseconds_per_step = -1;
        if (::write(pipe_fds[1], &f, sizeof f) != sizeof f) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    Figures f{};
    if (::read(pipe_fds[0], &f, sizeof f) != sizeof f) std::exit(1);
    ::waitpid(child, nullptr, 0);
    return f;
}

}  // namespace

int main() {
    const Figures small = measure(1000);
    const Figures large = measure(100000);
    std::printf("browse step, 1,000 records:   %8.2f us   peak memory %ld KiB\n",
                small.microseconds_per_step, small.peak_kib);
    std::printf("browse step, 100,000 records: %8.2f us   peak memory %ld KiB\n",
                large.microseconds_per_step, large.peak_kib);
    std::printf("peak memory ratio 100,000 / 1,000 records: %.2f\n",
                static_cast<double>(large.peak_kib) / static_cast<double>(small.peak_kib));
    return 0;
}
