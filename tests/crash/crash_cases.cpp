/*
 * Builds the list of crash cases: each builder makes a scratch folder with a sample roster, runs
 * roster commands there when the case needs a history, and records the command to try with what
 * must hold afterwards. make_cases calls the builders in turn, and a setup command that fails
 * throws, so no case starts from a half-made folder. case_command and follow_up_command later turn
 * a case into the argument list for one run's folder, which is a copy of the start folder.
 */
#include "tests/crash/crash_cases.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/roster_files.hpp"
#include "tests/crash/spawned_run.hpp"

namespace lf::crash {
namespace {

// Edits every field of the second boxer and saves.
constexpr const char* save_keys = "ne9<CR>1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>yy";
// The first record starts at offset 0 of the roster, so rank_cell, an offset within a record, is
// also where the first boxer's rank lies in the file.
constexpr std::size_t record_size = 208;
constexpr std::size_t rank_cell = 31;

// The exception carries the whole command line and its standard error, since a setup failure ends
// the test program and this text is what is left to explain it.
void run_or_throw(const std::vector<std::string>& argv) {
    const lf::test::ProgramRun run = run_spawned(argv);
    if (run.exit_status != 0) {
        std::string line;
        for (const std::string& a : argv) line += " " + a;
        throw std::runtime_error("setting up:" + line + " ended with " +
                                 std::to_string(run.exit_status) + ": " + run.err);
    }
}

// The folder option goes ahead of the command's own words: {"set", "2"} becomes the program, -C,
// the folder, set, 2.
std::vector<std::string> roster_tool(const Programs& programs, const std::filesystem::path& folder,
                                     std::vector<std::string> arguments) {
    std::vector<std::string> argv = {programs.roster, "-C", folder.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The folder is shared because a CrashCase is copied into the list of cases, and each copy must
// refer to the same folder, which has to live until the last run has copied it.
std::shared_ptr<lf::test::ScratchFolder> sample_folder(const Programs& programs) {
    auto folder = std::make_shared<lf::test::ScratchFolder>();
    run_or_throw({programs.sample, folder->roster().string()});
    return folder;
}

// A value for a field unlike the one it holds.
std::string unlike(const std::string& now, int wanted) {
    // With 42 wanted, "42" gives "43" and "17" gives "42", so the cell changes either way.
    return std::to_string(now == std::to_string(wanted) ? wanted + 1 : wanted);
}

// Quotes are not understood, and an empty cell after a last comma is lost: "a,,b" gives three
// cells but "a,b," only two. edit_export compares the count with the header's to catch such a
// line.
std::vector<std::string> split_commas(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

// The roster's export with rank, speed and money changed in boxers 2, 7 and 11:
// records apart from one another, so that a write of each in turn shows.
void edit_export(const std::filesystem::path& csv) {
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() < 12) throw std::runtime_error("the export has fewer than 11 boxers");
    const std::vector<std::string> header = split_commas(lines[0]);
    // Finding a column by its name keeps the edit independent of the export's column order; an
    // unknown name throws.
    const auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        throw std::runtime_error("the export has no column " + name);
    };
    const std::size_t rank = column("rank");
    const std::size_t speed = column("speed");
    const std::size_t money = column("money");
    for (const std::size_t record : {std::size_t{2}, std::size_t{7}, std::size_t{11}}) {
        // The sample's names hold no commas or quotes, so the cells split plainly.
        std::vector<std::string> cells = split_commas(lines[record]);
        if (cells.size() != header.size() || lines[record].find('"') != std::string::npos)
            throw std::runtime_error("cannot split line " + std::to_string(record) + " of " +
                                     csv.string());
        cells[rank] = unlike(cells[rank], 42);
        cells[speed] = unlike(cells[speed], 77);
        cells[money] = unlike(cells[money], 123456);
        std::string joined;
        for (std::size_t i = 0; i < cells.size(); ++i) joined += (i > 0 ? "," : "") + cells[i];
        lines[record] = joined;
    }
    std::ofstream out(csv, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    // Flushing here brings out a write error that the stream's destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + csv.string());
}

// Looks for undo at the start of an indented help line. The newline and spaces in the pattern keep
// the word from matching inside another command's description.
bool has_undo(const Programs& programs) {
    const lf::test::ProgramRun help = run_spawned({programs.roster, "--help"});
    return help.out.find("\n  undo ") != std::string::npos;
}

// Backups and follow-up keep their defaults, so check_backup returns at once and leftovers are
// looked for straight after the run.
CrashCase editor_save(const Programs& programs) {
    CrashCase c;
    c.name = "editor save";
    c.program = Program::editor;
    c.arguments = {save_keys};
    c.start = sample_folder(programs);
    return c;
}

// A set before the one tried leaves an older backup, which must not pass for the
// newest.
CrashCase set_case(const Programs& programs) {
    CrashCase c;
    c.name = "set";
    c.arguments = {"set", "2", "rank=5", "speed=9"};
    c.backups = Backups::newest_holds_old;
    c.follow_up = FollowUp::set_first_boxer;
    c.start = sample_folder(programs);
    // Makes the older backup. It holds the roster from before this set, so it differs from what
    // the newest one must hold after the case's own set.
    run_or_throw(roster_tool(programs, c.start->path(), {"set", "5", "wins=20"}));
    return c;
}

// The same where the folder's file system makes no hard links: the backup is a copy,
// written as the new roster is, and must be whole whenever the roster is new.
CrashCase set_copying_backup_case(const Programs& programs) {
    CrashCase c = set_case(programs);
    c.name = "set, copy";
    c.hard_links = HardLinks::refused;
    return c;
}

// The export is taken after the set, so importing it changes just the three boxers that
// edit_export altered. The file is part of the start folder and is copied with it, and being in
// kept it does not count as left over.
CrashCase import_case(const Programs& programs) {
    CrashCase c;
    c.name = "import";
    c.arguments = {"import", "{}/changes.csv"};
    c.backups = Backups::newest_holds_old;
    c.follow_up = FollowUp::set_first_boxer;
    c.kept = {"changes.csv"};
    c.start = sample_folder(programs);
    run_or_throw(roster_tool(programs, c.start->path(), {"set", "5", "wins=20"}));
    const std::filesystem::path csv = c.start->path() / "changes.csv";
    run_or_throw(roster_tool(programs, c.start->path(), {"export", "-o", csv.string()}));
    edit_export(csv);
    return c;
}

// Two sets first: the undo puts back the roster before the second.
CrashCase undo_case(const Programs& programs) {
    CrashCase c;
    c.name = "undo";
    c.arguments = {"undo"};
    // prepare_case compares the roster after the clean undo with the newest backup read before it.
    c.new_content = NewContent::newest_backup;
    // An undo replaces the roster too, so the roster it replaces must be in the newest backup
    // afterwards.
    c.backups = Backups::newest_holds_old;
    c.follow_up = FollowUp::set_first_boxer;
    c.start = sample_folder(programs);
    run_or_throw(roster_tool(programs, c.start->path(), {"set", "5", "wins=20"}));
    run_or_throw(roster_tool(programs, c.start->path(), {"set", "2", "rank=5", "speed=9"}));
    return c;
}

// The target holds an export of the roster before a set changed it.
CrashCase export_case(const Programs& programs) {
    CrashCase c;
    c.name = "export -o";
    c.arguments = {"export", "-o", "{}/boxers.csv"};
    c.subject = "boxers.csv";
    c.follow_up = FollowUp::export_again;
    c.kept = {"boxers.csv"};
    c.start = sample_folder(programs);
    const std::filesystem::path csv = c.start->path() / "boxers.csv";
    run_or_throw(roster_tool(programs, c.start->path(), {"export", "-o", csv.string()}));
    // Without this change a second export would write the same bytes, and prepare_case would throw
    // because the clean run changed nothing.
    run_or_throw(roster_tool(programs, c.start->path(), {"set", "3", "rank=9"}));
    return c;
}

}  // namespace

std::vector<CrashCase> make_cases(const Programs& programs, std::vector<std::string>& notes) {
    std::vector<CrashCase> cases;
    cases.push_back(editor_save(programs));
    cases.push_back(import_case(programs));
    cases.push_back(set_case(programs));
    cases.push_back(set_copying_backup_case(programs));
    if (has_undo(programs)) {
        cases.push_back(undo_case(programs));
    } else {
        notes.push_back("undo: skipped, " + programs.roster + " has no undo command yet");
    }
    cases.push_back(export_case(programs));
    return cases;
}

std::vector<std::string> case_command(const CrashCase& c, const Programs& programs,
                                      const std::filesystem::path& folder) {
    std::vector<std::string> arguments;
    // The folder is put in only at the very start of an argument: for the folder /tmp/x,
    // "{}/boxers.csv" becomes "/tmp/x/boxers.csv". rfind from position 0 tests just the prefix.
    for (const std::string& a : c.arguments)
        arguments.push_back(a.rfind("{}", 0) == 0 ? folder.string() + a.substr(2) : a);
    if (c.program == Program::editor) {
        std::vector<std::string> argv = {programs.replay, "-C", folder.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    return roster_tool(programs, folder, arguments);
}

std::vector<std::string> follow_up_command(const CrashCase& c, const Programs& programs,
                                           const std::filesystem::path& folder) {
    switch (c.follow_up) {
        case FollowUp::none:
            return {};
        case FollowUp::export_again:
            return case_command(c, programs, folder);
        case FollowUp::set_first_boxer:
            break;
    }
    // A rank unlike the first boxer's, so that the set has something to write.
    const std::vector<std::uint8_t> roster = lf::test::read_bytes(folder / roster_name);
    // A roster cut short of one record counts as rank 0, so nothing is read past its end. The set
    // then asks for rank 1, and whether it succeeds is left to check_leftovers.
    const int rank = roster.size() >= record_size ? roster[rank_cell] : 0;
    return roster_tool(programs, folder, {"set", "1", rank == 1 ? "rank=2" : "rank=1"});
}

}  // namespace lf::crash
