// The import of a whole roster: a 1,000,000-record roster (the sample's boxers over
// and over) and its CSV in export's format with every boxer's rank changed, imported
// by leatherfist-roster with --no-backup and by its floor (bench/floors/import_floor.cpp),
// turn about, each on a fresh copy of the roster. The floor splits the rows by hand,
// as the goal's C loop does and as the tool splits every row without a quote; the
// same floor with libcsv (which the tool reads the other rows with) shows what the
// library alone would cost. Prints the wall time and peak memory of every run, then
// each one's median and spread, the ratios of the medians and the goals beside them;
// all must leave the same roster.

#include <malloc.h>

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Launch;

constexpr double ratio_goal = 2.0;
constexpr double memory_goal_mib = 16.0;

struct Options {
    std::size_t records = 1000000;
    int runs = 5;
};

Options options_from(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--records") options.records = std::strtoul(argv[i + 1], nullptr, 10);
        if (name == "--runs") options.runs = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

using Record = const unsigned char*;

// The weight cell holds two decimal digits over 102 pounds, one a nibble.
int pounds_of(unsigned char weight_cell) {
    const int high = weight_cell >> 4;
    const int low = weight_cell & 15;
    if (high > 9 || low > 9) lf::bench::fail("a sample weight the bench cannot write");
    return 102 + high * 10 + low;
}

// The name as export writes it, for the sample's plain ASCII names.
std::string name_of(Record record) {
    std::string name;
    for (std::size_t i = 2; i < lf::bench::record_size && record[i] != 0; ++i) {
        if (record[i] < 32 || record[i] > 126) lf::bench::fail("a sample name that is not ASCII");
        name += static_cast<char>(record[i]);
    }
    if (name.find_first_of(",\"") == std::string::npos) return name;
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

int new_rank(int rank) {
    return rank % 51 + 1;
}

// Every record's row, its rank changed: the columns and cells export writes.
void write_csv(const std::string& roster, const std::filesystem::path& path) {
    constexpr int cells[] = {31, 138, 140, 142, 150, 152, 158, 32, 33, 34, 35};
    std::string text =
        "record,name,height,weight,rank,total_fights,wins,losses,kos,tkos,disqualified,speed,"
        "power,stamina,overall,money,complete\n";
    text.reserve(roster.size() / 2);
    for (std::size_t i = 0; i * lf::bench::record_size < roster.size(); ++i) {
        const auto* record = reinterpret_cast<Record>(roster.data() + i * lf::bench::record_size);
        text += std::to_string(i + 1) + ',' + name_of(record) + ',' + std::to_string(record[27]) +
                ',' + std::to_string(pounds_of(record[28]));
        for (int cell : cells) {
            const int value = cell == 31 ? new_rank(record[cell]) : record[cell];
            text += ',' + std::to_string(value);
        }
        const unsigned money = record[146] + 256u * record[147] + 65536u * record[148];
        text += ',' + std::to_string(money) + ",true\n";
    }
    lf::bench::write_file(path, text);
}

// The runs of one program: wall seconds, processor seconds and peak memory in MiB.
struct Runs {
    std::vector<double> seconds;
    std::vector<double> cpu;
    std::vector<double> peaks;
};

void run_once(const std::vector<std::string>& argv, const std::filesystem::path& kept,
              const std::filesystem::path& roster, Runs& runs, const char* label, int run) {
    std::filesystem::copy_file(kept, roster, std::filesystem::copy_options::overwrite_existing);
    // A child's peak counts the pages it shares with this process until its exec.
    ::malloc_trim(0);
    const auto start = Clock::now();
    lf::bench::Child child{Launch(argv)};
    const lf::bench::Exit& exit = child.wait();
    runs.seconds.push_back(lf::bench::seconds_of(Clock::now() - start));
    runs.cpu.push_back(exit.cpu_seconds());
    runs.peaks.push_back(static_cast<double>(exit.peak_rss_kib()) / 1024.0);
    if (!exit.clean()) lf::bench::fail(std::string(label) + " failed");
    std::printf("run %d, %-12s %.3f s, peak RSS %.1f MiB\n", run + 1, label, runs.seconds.back(),
                runs.peaks.back());
}

void check_new_ranks(const std::filesystem::path& kept, const std::filesystem::path& roster,
                     const char* label) {
    const std::string old_roster = lf::bench::read_file(kept);
    const std::string new_roster = lf::bench::read_file(roster);
    if (new_roster.size() != old_roster.size())
        lf::bench::fail(std::string(label) + " changed the roster's length");
    for (std::size_t i = 0; i * lf::bench::record_size < old_roster.size(); ++i) {
        const std::size_t at = i * lf::bench::record_size;
        std::string expected = old_roster.substr(at, lf::bench::record_size);
        expected[31] = static_cast<char>(new_rank(static_cast<unsigned char>(expected[31])));
        if (new_roster.compare(at, lf::bench::record_size, expected) != 0)
            lf::bench::fail(std::string(label) + ": record " + std::to_string(i + 1) +
                            " is not the old one with its new rank");
    }
}

std::string spread_of(const std::vector<double>& values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.3f %s, spread %.3f to %.3f over %zu runs",
                  lf::bench::median(values), unit, *low, *high, values.size());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    return lf::bench::run_main([&] {
        const Options options = options_from(argc, argv);
        lf::bench::ScratchFolder folder;
        lf::bench::write_long_roster(LF_SAMPLE_BINARY, folder.roster(), options.records);
        const std::filesystem::path csv = folder.path() / "roster.csv";
        const std::filesystem::path kept = folder.path() / "original.DAT";
        {
            std::string roster = lf::bench::read_file(folder.roster());
            roster.resize(options.records * lf::bench::record_size);
            lf::bench::write_file(kept, roster);
            write_csv(roster, csv);
        }
        std::printf("roster: %zu records, %.0f MB; CSV: %.0f MB\n", options.records,
                    static_cast<double>(std::filesystem::file_size(kept)) / 1e6,
                    static_cast<double>(std::filesystem::file_size(csv)) / 1e6);

        // The child's peak counts what it shares with this process until its exec, so
        // this one holds no roster while the imports run. Tool and floor take turns,
        // so that a busy machine slows both alike.
        const std::vector<std::string> tool{LF_ROSTER_BINARY, "-C",          folder.path().string(),
                                            "import",         "--no-backup", csv.string()};
        const std::vector<std::string> floor{LF_IMPORT_FLOOR_BINARY, folder.roster().string(),
                                             csv.string()};
        const std::vector<std::string> libcsv_floor{LF_IMPORT_FLOOR_BINARY, "--libcsv",
                                                    folder.roster().string(), csv.string()};
        Runs tool_runs;
        Runs floor_runs;
        Runs libcsv_runs;
        for (int run = 0; run < options.runs; ++run) {
            run_once(tool, kept, folder.roster(), tool_runs, "tool", run);
            if (run == 0) check_new_ranks(kept, folder.roster(), "the tool");
            run_once(floor, kept, folder.roster(), floor_runs, "floor", run);
            if (run == 0) check_new_ranks(kept, folder.roster(), "the floor");
            run_once(libcsv_floor, kept, folder.roster(), libcsv_runs, "libcsv floor", run);
            if (run == 0) check_new_ranks(kept, folder.roster(), "the libcsv floor");
        }

        const double time = lf::bench::median(tool_runs.seconds);
        const double ratio = time / lf::bench::median(floor_runs.seconds);
        const double libcsv_ratio = time / lf::bench::median(libcsv_runs.seconds);
        const double peak = *std::max_element(tool_runs.peaks.begin(), tool_runs.peaks.end());
        std::printf("import of %zu records, every rank changed (--no-backup):\n", options.records);
        for (const auto& [label, runs] : {std::pair{"leatherfist-roster ", &tool_runs},
                                          {"import_floor       ", &floor_runs},
                                          {"  the same, libcsv ", &libcsv_runs}})
            std::printf("  %s %s; processor %s; peak RSS %s\n", label,
                        spread_of(runs->seconds, "s").c_str(), spread_of(runs->cpu, "s").c_str(),
                        spread_of(runs->peaks, "MiB").c_str());
        std::printf("  ratio to the floor %.2f (goal at most %.1f): %s\n", ratio, ratio_goal,
                    ratio <= ratio_goal ? "met" : "MISSED");
        std::printf("  ratio to the floor parsing with libcsv %.2f\n", libcsv_ratio);
        // The tool's time is mostly processor time and the floor's mostly the wait for
        // fsync, so a busy machine stretches the first more: this ratio blurs less.
        std::printf("  processor time ratio to the floor %.2f, to the libcsv floor %.2f\n",
                    lf::bench::median(tool_runs.cpu) / lf::bench::median(floor_runs.cpu),
                    lf::bench::median(tool_runs.cpu) / lf::bench::median(libcsv_runs.cpu));
        std::printf("  highest peak RSS %.1f MiB (goal at most %.0f MiB): %s\n", peak,
                    memory_goal_mib, peak <= memory_goal_mib ? "met" : "MISSED");
    });
}
