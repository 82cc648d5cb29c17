// Kills the replay with SIGKILL at random moments around its save, 3,000 times, and
// counts what the roster holds afterwards: the old record, the whole new one, or a
// torn mix, which must never happen.

#include <random>
#include <thread>

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Launch;

// Edits the second boxer (every field) and saves it.
constexpr const char* save_keys = "ne9<CR>1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>yy";

int tries_from(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--tries") return std::max(1, std::atoi(argv[i + 1]));
    return 3000;
}

Launch replay_in(const std::filesystem::path& folder) {
    return Launch({LF_REPLAY_BINARY, "-C", folder.string(), save_keys});
}

}  // namespace

int main(int argc, char** argv) try {
    const int tries = tries_from(argc, argv);
    lf::bench::ScratchFolder folder;
    const auto roster = folder.path() / "BCDATA1.DAT";
    lf::bench::write_sample_roster(LF_SAMPLE_BINARY, roster);
    const std::string old_bytes = lf::bench::read_file(roster);

    // The whole new record, and how long a run takes.
    std::vector<double> run_seconds;
    for (int i = 0; i < 21; ++i) {
        lf::bench::write_file(roster, old_bytes);
        const auto start = Clock::now();
        lf::bench::Child child(replay_in(folder.path()));
        if (!child.wait().clean()) lf::bench::fail("the replay did not save");
        run_seconds.push_back(lf::bench::seconds_of(Clock::now() - start));
    }
    const std::string new_bytes = lf::bench::read_file(roster);
    if (new_bytes == old_bytes) lf::bench::fail("the save changed nothing");
    const double run = lf::bench::median(run_seconds);

    // Kills fall anywhere from the first third of a run to just past its end, where
    // the save is.
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> moment(run / 3, run * 1.05);
    int old_count = 0;
    int new_count = 0;
    int torn = 0;
    for (int i = 0; i < tries; ++i) {
        lf::bench::write_file(roster, old_bytes);
        lf::bench::Child child(replay_in(folder.path()));
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        child.signal(SIGKILL);
        child.wait();
        const std::string after = lf::bench::read_file(roster);
        if (after == old_bytes) {
            ++old_count;
        } else if (after == new_bytes) {
            ++new_count;
        } else {
            ++torn;
        }
    }
    std::printf("SIGKILL during saves: %d tries around a run of %.2f ms\n", tries, run * 1e3);
    std::printf("  old record kept   %5d\n", old_count);
    std::printf("  new record whole  %5d\n", new_count);
    std::printf("  torn records      %5d   (goal: 0: %s)\n", torn, torn == 0 ? "met" : "MISSED");
    return torn == 0 ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "kill_save_bench: %s\n", e.what());
    return 1;
}
