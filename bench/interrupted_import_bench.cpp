// Interrupts `leatherfist-roster import` with SIGKILL, SIGINT and SIGTERM at random
// moments over its whole run (100,000 records, 10,000 of them changed), and counts
// what the roster holds afterwards: the old file, the new one, or a half-done import,
// which must never happen. Whenever the roster is new, the newest backup must be the
// old roster; after one more write no temporary file may be left.

#include <csignal>
#include <random>

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Launch;

// Sizes of the benchmark, each replaceable from the command line; by default 300 + 100 + 100 = 500
// imports are interrupted.
struct Options {
    std::size_t records = 100000;
    int kills = 300;
    int interrupts = 100;
    int terminations = 100;
};

// Reads the arguments as pairs of a name and a number. An unknown name is skipped with its value,
// a last name without a value is ignored, and text that is no number counts as 0.
Options options_from(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::max(0, std::atoi(argv[i + 1]));
        // At least 20 records, so that the changed export has rows 10 and 20 to change.
        if (name == "--records") options.records = static_cast<std::size_t>(std::max(value, 20));
        if (name == "--kills") options.kills = value;
        if (name == "--interrupts") options.interrupts = value;
        if (name == "--terminations") options.terminations = value;
    }
    return options;
}

// The export's CSV with every tenth boxer's rank moved by one.
std::string changed_export(const std::string& csv) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < csv.size();) {
        std::size_t end = csv.find('\n', at);
        // Keeps the newline with its row; a last row without one runs to the end of the text, so
        // unchanged rows are copied byte for byte.
        end = end == std::string::npos ? csv.size() : end + 1;
        std::string row = csv.substr(at, end - at);
        if (line > 0 && line % 10 == 0) {
            // record,name,height,weight,rank,...: the rank is the fifth field, and the
            // made-up names hold no comma.
            std::size_t comma = 0;
            // Each step lands just after the next comma. In "1,Name,70,150,12,..." the positions
            // are 2, 7, 10 and 14, where the rank 12 starts.
            for (int field = 0; field < 4; ++field) comma = row.find(',', comma) + 1;
            const std::size_t rank_end = row.find(',', comma);
            const int rank = std::stoi(row.substr(comma, rank_end - comma));
            // Gives 1 to 51 and never the old rank: 12 becomes 13, 50 becomes 51 and 51 wraps to
            // 1. Each chosen row is thus a real change.
            row.replace(comma, rank_end - comma, std::to_string(rank % 51 + 1));
        }
        out += row;
        at = end;
        ++line;
    }
    return out;
}

// Picks the backup with the highest number, or an empty path when there is none. Numbers are
// compared as numbers, so ~10~ is newer than ~9~.
std::filesystem::path newest_backup(const std::filesystem::path& folder) {
    std::filesystem::path newest;
    unsigned long highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("BCDATA1.DAT.~", 0) != 0 || name.back() != '~') continue;
        // The prefix is 13 characters long and strtoul stops at the closing tilde:
        // "BCDATA1.DAT.~12~" gives 12.
        const unsigned long number = std::strtoul(name.c_str() + 13, nullptr, 10);
        if (number > highest) {
            highest = number;
            newest = entry.path();
        }
    }
    return newest;
}

int temporaries_in(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
    return count;
}

// Removes everything except the roster, temporary files included, so that whatever is found after
// a try comes from that try.
void clear_backups(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "BCDATA1.DAT") std::filesystem::remove(entry.path());
}

// Outcomes for one signal. Each try adds to exactly one of the first three; wrong_backup counts
// among the new rosters, and left_after_next_write is independent of both.
struct Tally {
    int old_roster = 0;
    int new_roster = 0;
    int half_done = 0;
    int wrong_backup = 0;
    int left_after_next_write = 0;
};

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] {
        const Options options = options_from(argc, argv);
        // A shell starts a job in the background with SIGINT and SIGQUIT ignored, and
        // the imports would inherit that; they must meet each signal as a user's would.
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(signal_number, SIG_DFL);
        lf::bench::ScratchFolder scratch;
        const auto folder = scratch.path() / "game";
        std::filesystem::create_directory(folder);
        const auto roster = folder / "BCDATA1.DAT";
        lf::bench::write_long_roster(LF_SAMPLE_BINARY, roster, options.records);
        const std::string old_bytes = lf::bench::read_file(roster);
        const auto exported =
            lf::bench::run_and_capture(Launch{{LF_ROSTER_BINARY, "-C", folder.string(), "export"}});
        if (!exported.exit.clean()) lf::bench::fail("export failed");
        const auto changes = scratch.path() / "changes.csv";
        // The changes lie beside the game folder, not in it, or clear_backups would delete them
        // before the first import.
        lf::bench::write_file(changes, changed_export(exported.output));
        const auto error_file = scratch.path() / "errors.txt";
        const Launch import{{LF_ROSTER_BINARY, "-C", folder.string(), "import", changes.string()}};

        // The new roster, and how long an import takes.
        std::vector<double> run_seconds;
        // Each run starts from the old roster, so the import has the same work every time; the
        // roster left by the last run becomes the reference for a complete import.
        for (int i = 0; i < 3; ++i) {
            lf::bench::write_file(roster, old_bytes);
            clear_backups(folder);
            const auto started = Clock::now();
            lf::bench::Child child(import);
            if (!child.wait().clean()) lf::bench::fail("the import failed");
            run_seconds.push_back(lf::bench::seconds_of(Clock::now() - started));
        }
        const std::string new_bytes = lf::bench::read_file(roster);
        // With equal bytes the tries could not tell an untouched roster from an imported one.
        if (new_bytes == old_bytes) lf::bench::fail("the import changed nothing");
        const double run = lf::bench::median(run_seconds);
        std::printf("import of %zu records, every tenth changed: %.3f s (median of 3)\n",
                    options.records, run);

        // The fixed seed gives the same sequence of random numbers every time; the moments still
        // scale with the measured run.
        std::mt19937 random(20261221);
        // Reaches a tenth past the median run, so that some signals come around or after the end:
        // a 2 s import is interrupted between 0 and 2.2 s.
        std::uniform_real_distribution<double> moment(0.0, run * 1.1);
        int failures = 0;
        for (const auto& [signal_number, tries] : {std::pair{SIGKILL, options.kills},
                                                   {SIGINT, options.interrupts},
                                                   {SIGTERM, options.terminations}}) {
            Tally tally;
            for (int i = 0; i < tries; ++i) {
                lf::bench::write_file(roster, old_bytes);
                clear_backups(folder);
                lf::bench::Child child(import);
                std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
                child.signal(signal_number);
                // The exit status is ignored, since an interrupted import may well fail; the
                // roster is read only once the process has ended.
                child.wait();
                const std::string now = lf::bench::read_file(roster);
                // Whole files are compared, so a roster that is cut short or mixes old and new
                // records matches neither and counts as half done.
                if (now == old_bytes) {
                    ++tally.old_roster;
                } else if (now == new_bytes) {
                    ++tally.new_roster;
                    const auto backup = newest_backup(folder);
                    if (backup.empty() || lf::bench::read_file(backup) != old_bytes)
                        ++tally.wrong_backup;
                } else {
                    ++tally.half_done;
                }
                // One more write clears what the interrupted one left.
                lf::bench::Child next(Launch{{LF_ROSTER_BINARY, "-C", folder.string(), "set", "1",
                                              "rank=50", "--no-backup"}});
                // A failed write is not counted by itself; it only explains the message when a
                // temporary file remains. The roster was judged before this write, and the next
                // try restores it.
                const bool wrote = next.wait().clean();
                if (temporaries_in(folder) != 0) {
                    ++tally.left_after_next_write;
                    std::printf("left after the next write (%s):",
                                wrote ? "it wrote" : "it failed");
                    for (const auto& entry : std::filesystem::directory_iterator(folder))
                        std::printf(" %s", entry.path().filename().c_str());
                    std::printf("\n");
                }
            }
            std::printf(
                "%-8s %4d tries: old roster %d, new roster %d, half done %d, wrong backup %d, "
                "temporary left after the next write %d\n",
                strsignal(signal_number), tries, tally.old_roster, tally.new_roster,
                tally.half_done, tally.wrong_backup, tally.left_after_next_write);
            // An old or a new roster is a good outcome; one try can add more than one failure, for
            // instance a wrong backup and a leftover file.
            failures += tally.half_done + tally.wrong_backup + tally.left_after_next_write;
        }
        std::printf("interrupted imports: %d failures (must be 0)\n", failures);
        // Fails only after all three signals have been tried and their counts printed.
        if (failures != 0) lf::bench::fail("an interrupted import left a damaged roster");
    });
}
