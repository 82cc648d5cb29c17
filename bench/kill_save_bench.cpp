// Kills the replay with SIGKILL at moments spread over its save, 5,000 times, and
// counts what the roster holds afterwards: the old record, the whole new one, or a
// torn mix, which must never happen. Clean runs find when the save happens and how
// long it lasts: while a file of the folder is locked for writing (a save holds its
// lock from start to end) and when the folder changes (inotify). Each killed run is
// stopped first, so that the lock tells whether the kill landed during the save,
// and the folder's changes tell before it from after it.

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <utility>

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Launch;

// Edits the second boxer (every field) and saves it.
constexpr const char* save_keys = "ne9<CR>1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>yy";
constexpr int clean_runs = 21;

// What a write does to the folder's entries; opening, reading and closing are left
// out, as a run does them whether it saves or not.
constexpr std::uint32_t save_events =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;

int tries_from(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--tries") return std::max(1, std::atoi(argv[i + 1]));
    return 5000;
}

Launch replay_in(const std::filesystem::path& folder) {
    return Launch({LF_REPLAY_BINARY, "-C", folder.string(), save_keys});
}

// When something was first and last seen.
struct Seen {
    Clock::time_point first{};
    Clock::time_point last{};

    bool ever() const { return first != Clock::time_point{}; }
    void at(Clock::time_point moment) {
        if (!ever()) first = moment;
        last = moment;
    }
};

// The changes to the folder, as they are seen.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), save_events) < 0)
            lf::bench::fail("cannot watch " + folder.string() + ": " + std::strerror(errno));
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Forgets what came before: the benchmark's own writes.
    void clear() {
        read_ready();
        seen_ = {};
    }
    // Takes what comes until `deadline`.
    void watch_until(Clock::time_point deadline) {
        for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
            const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                                static_cast<long>(left.count() % 1000000000)};
            pollfd ready{fd_, POLLIN, 0};
            if (::ppoll(&ready, 1, &wait, nullptr) > 0) read_ready();
        }
    }
    void read_ready() {
        alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
        while (::read(fd_, buffer.data(), buffer.size()) > 0) seen_.at(Clock::now());
    }
    const Seen& changes() const { return seen_; }

private:
    int fd_;
    Seen seen_;
};

// Whether a file of the folder is locked for writing: a save is under way.
bool save_lock_held(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK;
        ::close(fd);
        if (held) return true;
    }
    return false;
}

// The folder as each try starts: the old roster alone, no backups of earlier saves.
void reset(const std::filesystem::path& folder, const std::filesystem::path& roster,
           const std::string& bytes) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
    lf::bench::write_file(roster, bytes);
}

double milliseconds(Clock::duration d) {
    return lf::bench::seconds_of(d) * 1e3;
}

Clock::duration of_milliseconds(double ms) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
}

enum class Landed { before, during, after };
enum class Held { old_record, new_record, torn };

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] {
        const int tries = tries_from(argc, argv);
        lf::bench::ScratchFolder folder;
        const auto roster = folder.path() / "BCDATA1.DAT";
        lf::bench::write_sample_roster(LF_SAMPLE_BINARY, roster);
        const std::string old_bytes = lf::bench::read_file(roster);
        FolderWatch watch(folder.path());

        // Clean runs: the whole new record, and when the save begins and ends.
        std::vector<double> run_ms, first_ms, last_ms;
        std::string new_bytes;
        for (int i = 0; i < clean_runs; ++i) {
            reset(folder.path(), roster, old_bytes);
            watch.clear();
            Seen locked;
            lf::bench::Child child(replay_in(folder.path()));
            while (!child.wait_for(std::chrono::milliseconds(0))) {
                if (save_lock_held(folder.path())) locked.at(Clock::now());
                watch.read_ready();
            }
            watch.read_ready();
            if (!child.wait().clean()) lf::bench::fail("the replay did not save");
            const Seen& changed = watch.changes();
            if (!changed.ever()) lf::bench::fail("the save changed nothing in the folder");
            if (!locked.ever()) locked = changed;
            run_ms.push_back(milliseconds(Clock::now() - child.started()));
            first_ms.push_back(
                milliseconds(std::min(locked.first, changed.first) - child.started()));
            last_ms.push_back(milliseconds(std::max(locked.last, changed.last) - child.started()));
            new_bytes = lf::bench::read_file(roster);
        }
        if (new_bytes == old_bytes) lf::bench::fail("the save changed nothing");
        const double save_start = lf::bench::median(first_ms);
        const double save_ms = std::max(lf::bench::median(last_ms) - save_start, 0.2);

        // Each kill is aimed at a moment from one save's length before the save to
        // two after its start. A run's start varies by more than a save lasts, so a
        // kill in the save or after it waits for this run's save to begin.
        std::mt19937 random(20261221);
        std::uniform_real_distribution<double> moment(-save_ms, 2 * save_ms);
        std::map<Landed, std::map<Held, int>> counts;
        for (int i = 0; i < tries; ++i) {
            reset(folder.path(), roster, old_bytes);
            watch.clear();
            const double aim = moment(random);
            lf::bench::Child child(replay_in(folder.path()));
            if (aim < 0) {
                watch.watch_until(child.started() + of_milliseconds(save_start + aim));
            } else {
                const auto give_up =
                    child.started() + of_milliseconds(3 * lf::bench::median(run_ms));
                while (!save_lock_held(folder.path()) && !watch.changes().ever() &&
                       Clock::now() < give_up)
                    watch.read_ready();
                watch.watch_until(Clock::now() + of_milliseconds(aim));
            }
            // Stopped, it holds what it held at the kill; the wait leaves it to be reaped.
            child.signal(SIGSTOP);
            siginfo_t state{};
            ::waitid(P_PID, static_cast<id_t>(child.pid()), &state, WSTOPPED | WEXITED | WNOWAIT);
            const bool saving = save_lock_held(folder.path());
            child.signal(SIGKILL);
            child.wait();
            watch.read_ready();
            const Landed landed = saving                    ? Landed::during
                                  : !watch.changes().ever() ? Landed::before
                                                            : Landed::after;
            const std::string after =
                std::filesystem::exists(roster) ? lf::bench::read_file(roster) : std::string();
            const Held held = after == old_bytes   ? Held::old_record
                              : after == new_bytes ? Held::new_record
                                                   : Held::torn;
            ++counts[landed][held];
        }

        std::printf(
            "SIGKILL aimed at the save: %d tries, from %.2f ms before it to %.2f ms into it\n",
            tries, save_ms, 2 * save_ms);
        std::printf("  a clean run: %.2f ms, its save %.2f ms long from %.2f ms after the start\n",
                    lf::bench::median(run_ms), save_ms, save_start);
        std::printf("  %-16s %6s %9s %10s %6s\n", "kill landed", "tries", "old kept", "new whole",
                    "torn");
        int torn = 0;
        const std::pair<Landed, const char*> rows[] = {{Landed::before, "before the save"},
                                                       {Landed::during, "during it"},
                                                       {Landed::after, "after it"}};
        for (const auto& [landed, name] : rows) {
            auto& held = counts[landed];
            const int total = held[Held::old_record] + held[Held::new_record] + held[Held::torn];
            std::printf("  %-16s %6d %9d %10d %6d\n", name, total, held[Held::old_record],
                        held[Held::new_record], held[Held::torn]);
            torn += held[Held::torn];
        }
        std::printf("  torn records %d (goal: 0: %s)\n", torn, torn == 0 ? "met" : "MISSED");
        if (torn != 0) lf::bench::fail("a kill tore the record");
    });
}
