// Where a run begins: --record N and --find NAME of the replay and the editor. A
// run begun at a record shows the page that stepping there with N shows, and goes
// on from there as stepping would; a bad start is a usage error that opens nothing
// for writing and creates nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process_support.hpp"
#include "testing/roster_files.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// Four boxers whose values shrink from one to the next, so that any leftover of a
// longer value or bar shows, the last record cut short. Code page 437 0x90 is É.
std::vector<std::uint8_t> shrinking_roster() {
    struct Shrinking {
        const char* name;
        int rank;
        int rating;
        int fights;
        std::uint32_t money;
    };
    const Shrinking boxers[] = {{"Maximilian Longname-Hurst", 51, 255, 255, 16777215},
                                {"Bo Tuna", 9, 90, 20, 4500},
                                {"\x90mile Brisard", 1, 1, 0, 0},
                                {"Big Tuna Okoro", 5, 128, 30, 1000000}};
    std::vector<std::uint8_t> roster;
    for (const Shrinking& b : boxers) {
        const auto record = test::make_record({.name = b.name,
                                               .rank = b.rank,
                                               .speed = b.rating,
                                               .power = b.rating - 1,
                                               .stamina = b.rating / 2 + 1,
                                               .overall = b.rating,
                                               .total_fights = b.fights,
                                               .wins = b.fights / 2,
                                               .losses = b.fights / 4,
                                               .money = b.money});
        roster.insert(roster.end(), record.begin(), record.end());
    }
    roster.resize(roster.size() - 60);
    return roster;
}

struct Replayed {
    int exit_status = -1;
    std::string err;
    std::vector<std::uint8_t> page;
    std::string report;
    std::vector<std::uint8_t> roster;
};

// The replay on a fresh copy of the roster, with `options` before the key script.
Replayed replay(const std::vector<std::string>& options, const std::string& keys) {
    ScratchFolder folder;
    test::write_bytes(folder.roster(), shrinking_roster());
    std::vector<std::string> argv{LF_REPLAY_BINARY,
                                  "-C",
                                  folder.path().string(),
                                  "--page",
                                  (folder.path() / "page").string(),
                                  "--report",
                                  (folder.path() / "report.json").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", keys});
    const test::ProgramRun run = run_program(argv);
    const auto report = test::read_bytes(folder.path() / "report.json");
    return {run.exit_status, run.err, test::read_bytes(folder.path() / "page"),
            std::string(report.begin(), report.end()), test::read_bytes(folder.roster())};
}

struct StartCase {
    const char* name;
    std::vector<std::string> options;
    std::string keys;      // typed once the run has begun
    std::string stepping;  // the same run from the first record
};

const std::string edit_and_save =
    "e7<CR>8<CR>9<CR>10<CR>11<CR>12<CR>13<CR>14<CR>15<CR>16<CR>17<CR>yy";

class StartAtRecord : public ::testing::TestWithParam<StartCase> {};

// The page, the report (rows, colours, cursor, bells, the wait) and the roster
// after a save are those of the same run stepped there from the first record.
TEST_P(StartAtRecord, IsStepping) {
    const StartCase& c = GetParam();
    const Replayed started = replay(c.options, c.keys);
    const Replayed stepped = replay({}, c.stepping);
    ASSERT_EQ(started.exit_status, 0) << started.err;
    ASSERT_EQ(stepped.exit_status, 0) << stepped.err;
    ASSERT_EQ(started.page.size(), 640u * 480u);
    EXPECT_TRUE(started.page == stepped.page);
    EXPECT_EQ(started.report, stepped.report);
    EXPECT_TRUE(started.roster == stepped.roster);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, StartAtRecord,
    ::testing::Values(
        StartCase{"First", {"--record", "1"}, "", ""},
        StartCase{"LeadingZeros", {"--record", "002"}, "", "N"},
        StartCase{"Third", {"--record", "3"}, "", "NN"},
        StartCase{"ThirdThenNext", {"--record", "3"}, "n", "NNn"},
        StartCase{"IncompleteLast", {"--record", "4"}, "", "NNN"},
        StartCase{"JustPastTheEnd", {"--record", "5"}, "", "NNNN"},
        StartCase{"FarPastTheEndThenE", {"--record", "40"}, "eN", std::string(39, 'N') + "eN"},
        StartCase{"PastAnyRoster", {"--record", "99999999999999999999999"}, "", "NNNN"},
        StartCase{"SecondSaved", {"--record", "2"}, edit_and_save, "N" + edit_and_save},
        StartCase{"IncompleteLastSaved", {"--record", "4"}, edit_and_save, "NNN" + edit_and_save},
        StartCase{"FindPartOfAName", {"--find", "tuna"}, "", "N"},
        StartCase{"FindInAnyLetterCase", {"--find", "OKORO"}, "", "NNN"},
        StartCase{"FindAnAccentedCapital", {"--find", "émile"}, "", "NN"},
        StartCase{
            "FindAcrossBlanks", {"--find", "g tuna o"}, edit_and_save, "NNN" + edit_and_save}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct RefusedStart {
    const char* name;
    std::vector<std::string> options;
    std::string line;  // the whole of standard error, after the program's name
};

const std::vector<RefusedStart> refused_starts{
    {"RecordZero",
     {"--record", "0"},
     "--record: there is no record 0: records are numbered from 1 (see --help)"},
    {"RecordNotANumber",
     {"--record", "3rd"},
     "--record: '3rd' is not a record number; records are numbered from 1 (see --help)"},
    {"RecordNegative",
     {"--record", "-1"},
     "--record: '-1' is not a record number; records are numbered from 1 (see --help)"},
    {"RecordAndFind",
     {"--record", "2", "--find", "tuna"},
     "--record and --find cannot both be given (see --help)"},
    {"FindEmpty", {"--find", ""}, "--find needs part of a boxer's name"},
    {"FindNoMatch", {"--find", "Zed"}, "no boxer's name contains 'Zed' in DIR/BCDATA1.DAT"},
};

// The editor takes its folder last; the replay takes it with -C, then a key script.
enum class Program { editor, replay };

// The program's one line and status 2, nothing on standard output, the roster as it was.
void expect_refused(Program program, const RefusedStart& c) {
    ScratchFolder folder;
    test::write_bytes(folder.roster(), shrinking_roster());
    const std::string name =
        program == Program::editor ? "leatherfist-editor" : "leatherfist-replay";
    std::vector<std::string> argv;
    if (program == Program::editor)
        argv = {LF_EDITOR_BINARY, "--terminal"};
    else
        argv = {LF_REPLAY_BINARY, "-C", folder.path().string()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    if (program == Program::editor)
        argv.push_back(folder.path().string());
    else
        argv.insert(argv.end(), {"--", "N"});
    const test::ProgramRun run = run_program(argv);
    std::string line = c.line;
    if (const auto dir = line.find("DIR"); dir != std::string::npos)
        line.replace(dir, 3, folder.path().string());
    EXPECT_EQ(run.exit_status, 2) << name << ": " << c.name;
    EXPECT_EQ(run.err, name + ": " + line + "\n") << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_TRUE(test::read_bytes(folder.roster()) == shrinking_roster()) << c.name;
}

TEST(RefusedStart, EditorSaysWhyInOneLine) {
    for (const RefusedStart& c : refused_starts) expect_refused(Program::editor, c);
}

TEST(RefusedStart, ReplaySaysWhyInOneLine) {
    for (const RefusedStart& c : refused_starts) expect_refused(Program::replay, c);
}

// --find reads the roster as the editor finds it, in any letter case of its name,
// and creates none where there is none.
TEST(FindStart, LooksUpTheRosterWithoutCreatingOne) {
    ScratchFolder empty;
    const test::ProgramRun none =
        run_program({LF_EDITOR_BINARY, "--terminal", "--find", "tuna", empty.path().string()});
    EXPECT_EQ(none.exit_status, 2);
    EXPECT_EQ(none.err, "leatherfist-editor: cannot open " + empty.roster().string() +
                            ": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));

    ScratchFolder lower;
    test::write_bytes(lower.path() / "bcdata1.dat", shrinking_roster());
    const test::ProgramRun missed =
        run_program({LF_EDITOR_BINARY, "--terminal", "--find", "Zed", lower.path().string()});
    EXPECT_EQ(missed.err, "leatherfist-editor: no boxer's name contains 'Zed' in " +
                              (lower.path() / "bcdata1.dat").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(lower.roster()));
}

}  // namespace
}  // namespace lf
