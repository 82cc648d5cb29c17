// The import of a whole roster: a 1,000,000-record roster (the sample's boxers over
// and over) and its CSV in export's format with every boxer's rank changed, imported
// by leatherfist-roster with --no-backup. Prints the wall time and the peak memory
// of each run and their medians against the goals.

#include "bench_process.hpp"

namespace {

using lf::bench::Clock;
using lf::bench::Launch;

constexpr double time_goal_seconds = 5.0;
constexpr double memory_goal_mib = 64.0;

struct Options {
    std::size_t records = 1000000;
    int runs = 3;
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
        // this one holds no roster while the imports run.
        std::vector<double> seconds;
        std::vector<double> peaks;
        for (int run = 0; run < options.runs; ++run) {
            std::filesystem::copy_file(kept, folder.roster(),
                                       std::filesystem::copy_options::overwrite_existing);
            const auto start = Clock::now();
            lf::bench::Child child(Launch({LF_ROSTER_BINARY, "-C", folder.path().string(), "import",
                                           "--no-backup", csv.string()}));
            const lf::bench::Exit& exit = child.wait();
            seconds.push_back(lf::bench::seconds_of(Clock::now() - start));
            peaks.push_back(static_cast<double>(exit.peak_rss_kib()) / 1024.0);
            if (!exit.clean()) lf::bench::fail("the import failed");
            std::printf("run %d: %.2f s, peak RSS %.1f MiB\n", run + 1, seconds.back(),
                        peaks.back());
        }
        const std::string old_roster = lf::bench::read_file(kept);
        const std::string new_roster = lf::bench::read_file(folder.roster());
        for (std::size_t i = 0; i * lf::bench::record_size < old_roster.size(); ++i) {
            const std::size_t rank = i * lf::bench::record_size + 31;
            const auto old_rank = static_cast<unsigned char>(old_roster[rank]);
            if (static_cast<unsigned char>(new_roster[rank]) != new_rank(old_rank))
                lf::bench::fail("record " + std::to_string(i + 1) + " did not get its new rank");
        }

        const double time = lf::bench::median(seconds);
        const double peak = lf::bench::median(peaks);
        std::printf(
            "import of %zu records, every rank changed: %.2f s (goal under %.1f s), "
            "peak RSS %.1f MiB (goal under %.0f MiB): %s\n",
            options.records, time, time_goal_seconds, peak, memory_goal_mib,
            time < time_goal_seconds && peak < memory_goal_mib ? "met" : "MISSED");
    });
}
