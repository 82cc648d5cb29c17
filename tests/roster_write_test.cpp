// leatherfist-roster's import and set, run as the real program on made-up rosters:
// refused imports write nothing, accepted ones change exactly the cells they name and
// keep the old roster as the backup.

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "roster/numbered_backups.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// The expected messages and summaries below spell out these values, so a change here breaks
// strings far from it. Fields that are not given take the defaults of BoxerSpec. The three boxers
// also cover the edges: a name with a comma, a name with quotes, rank 51, speed 1, and money at 0
// and at 16777215.
const std::vector<BoxerSpec> boxers{
    {.name = "Alpha Ace", .height = 70, .weight_cell = packed_weight(147), .rank = 5},
    {.name = "Bravo, Jr.", .height = 68, .weight_cell = packed_weight(160), .rank = 1, .money = 0},
    {.name = "Charlie \"C\" Day",
     .height = 75,
     .weight_cell = packed_weight(201),
     .rank = 51,
     .speed = 1,
     .money = 16777215},
};
// Runs parallel to `boxers`: entry i is the weight in pounds behind that boxer's packed weight
// cell. The export shows pounds, not the packed value, so both lists must be changed together.
constexpr std::array<int, 3> pounds{147, 160, 201};

// The column order is shared by hand with row_cells and with the list of names in json_export. The
// tests address cells by position from 0, so rank is column 4 and money is column 15; a column
// added in the middle shifts them all.
constexpr const char* header =
    "record,name,height,weight,rank,total_fights,wins,losses,kos,tkos,disqualified,speed,power,"
    "stamina,overall,money,complete";

using Cells = std::vector<std::string>;

// The row export writes for boxer `i`, as its cells.
Cells row_cells(std::size_t i) {
    // Records are numbered from 1 in the export, while `boxers` is indexed from 0, hence i + 1.
    // The last cell is a fixed true because the rows built here stand for records that are whole.
    const BoxerSpec& b = boxers[i];
    return {std::to_string(i + 1),
            b.name,
            std::to_string(b.height),
            std::to_string(pounds[i]),
            std::to_string(b.rank),
            std::to_string(b.total_fights),
            std::to_string(b.wins),
            std::to_string(b.losses),
            std::to_string(b.kos),
            std::to_string(b.tkos),
            std::to_string(b.disqualified),
            std::to_string(b.speed),
            std::to_string(b.power),
            std::to_string(b.stamina),
            std::to_string(b.overall),
            std::to_string(b.money),
            "true"};
}

// RFC 4180: a cell with a comma, a quote or a line break is quoted, quotes doubled.
std::string csv_line(const Cells& cells) {
    // Joins the cells with commas and ends the line with CR LF. The name of the third boxer,
    // Charlie "C" Day, goes out as "Charlie ""C"" Day", and Bravo, Jr. is wrapped in quotes so
    // that its comma does not start a new field.
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& cell = cells[i];
        // A cell with none of the special characters goes out as it is, the empty cell included,
        // so an emptied number becomes two commas side by side.
        if (cell.find_first_of(",\"\r\n") == std::string::npos) {
            line += cell;
            continue;
        }
        line += '"';
        // Both branches have to be strings for the conditional to have one type; a quote becomes
        // two quotes and another character a string of length one.
        for (char c : cell) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line + "\r\n";
}

// The whole export, with `edit` applied to the rows' cells first.
std::string csv_export(const std::function<void(std::vector<Cells>&)>& edit = {}) {
    // The edit sees plain cell values, before any quoting. A test can therefore put a comma or a
    // line break into a cell and still get well-formed CSV, because csv_line quotes it afterwards.
    std::vector<Cells> rows;
    for (std::size_t i = 0; i < boxers.size(); ++i) rows.push_back(row_cells(i));
    // The default argument is an empty std::function, which tests as false; calling it would throw
    // std::bad_function_call.
    if (edit) edit(rows);
    std::string text = std::string(header) + "\r\n";
    for (const Cells& row : rows) text += csv_line(row);
    return text;
}

// Export's JSON: numbers as numbers, complete as a boolean.
nlohmann::json json_export() {
    // The rows reuse row_cells, so the CSV and JSON exports describe the same values.
    // nlohmann::json keeps the keys of an object sorted by name, so the dumped rows list complete
    // first and rank before record. An import of this text thus meets the fields in another order
    // than that of the CSV header.
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t i = 0; i < boxers.size(); ++i) {
        const Cells cells = row_cells(i);
        nlohmann::json row = nlohmann::json::object();
        // Steps through the cells in time with the names below; the two must have the same length
        // and order, or values land under the wrong key.
        std::size_t column = 0;
        for (std::string_view name : {"record", "name", "height", "weight", "rank", "total_fights",
                                      "wins", "losses", "kos", "tkos", "disqualified", "speed",
                                      "power", "stamina", "overall", "money", "complete"}) {
            const std::string& cell = cells[column++];
            if (name == "name") {
                row[std::string(name)] = cell;
            } else if (name == "complete") {
                row[std::string(name)] = true;
            } else {
                // Cells other than name and complete are plain decimal digits, so stoul parses
                // them whole and the JSON holds an unsigned number rather than a string. The
                // import refuses a string in a number's place, as the refused cases show.
                row[std::string(name)] = std::stoul(cell);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// a roster of three whole records. Tests that run several cases in one body have to put the roster
// back themselves where a case may write.
class RosterWriteTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so both the folder and the original bytes
    // are ready to be written out.
    RosterWriteTest() { test::write_bytes(folder.roster(), original); }

    // The caller gives just the subcommand and what follows it. The program's path, -C and the
    // scratch folder go in front, which makes the run work on this test's roster; the vector is
    // taken by value so that the insert leaves the caller's list alone.
    test::ProgramRun roster_tool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        return run_program(arguments);
    }
    std::filesystem::path file(const std::string& name, const std::string& text) const {
        // The full path is returned so that it can be passed straight on as an import argument. A
        // second call with the same name reuses the same path, as the refused cases do with a.csv
        // and a.json.
        const std::filesystem::path path = folder.path() / name;
        test::write_bytes(path, {text.begin(), text.end()});
        return path;
    }
    // The newest numbered backup, or the name the first one would have.
    std::filesystem::path backup() const {
        // The fallback lets one call serve both kinds of check. With no backup the path returned
        // does not exist, so exists(backup()) is false; as soon as there is one, the last of the
        // list is returned and the same expression finds it.
        const auto backups = numbered_backups_of(folder.roster());
        return backups.empty() ? numbered_backup_path(folder.roster(), 1) : backups.back().path;
    }
    // The original roster with cell `c` of record `record` set to `value`.
    static void put(std::vector<std::uint8_t>& bytes, int record, int c, int value) {
        // Changes the given bytes in place. Records count from 1, so cell c of record 2 is at byte
        // record_size + c. The bytes must already reach that far, since the index is not checked,
        // and the value must be from 0 to 255 to survive the cast.
        bytes[static_cast<std::size_t>((record - 1) * record_size + c)] =
            static_cast<std::uint8_t>(value);
    }

    ScratchFolder folder;
    std::vector<std::uint8_t> original =
        test::join({test::make_record(boxers[0]), test::make_record(boxers[1], 0x3C),
                    test::make_record(boxers[2], 0x5A)});
};

// The ending of file_name goes with the format of the text, .csv or .json. The problems are whole
// lines without their line break, in the order in which the program prints them.
struct RefusedCase {
    const char* what;
    const char* file_name;
    std::string text;
    std::vector<std::string> problems;  // lines expected on standard error
};

// Each case must end with status 1, list its problems first on standard error and leave standard
// output empty. The cases cover single values, rows, the header and the syntax of both formats.
TEST_F(RosterWriteTest, RefusedImportsNameEveryProblemAndWriteNothing) {
    const auto set_cell = [](std::size_t row, std::size_t column, std::string value) {
        return csv_export([=](std::vector<Cells>& rows) { rows[row][column] = value; });
    };
    const RefusedCase cases[] = {
        {"out of range",
         "a.csv",
         set_cell(1, 4, "52"),
         {"leatherfist-roster: line 3: rank: 52 is outside the range from 1 to 51"}},
        {"money out of range",
         "a.csv",
         set_cell(0, 15, "16777216"),
         {"leatherfist-roster: line 2: money: 16777216 is outside the range from 0 to 16777215 or "
          "max"}},
        {"not a number",
         "a.csv",
         set_cell(0, 6, "1.5"),
         {"leatherfist-roster: line 2: wins: '1.5' is not a whole number from 0 to 255"}},
        {"a space in a number",
         "a.csv",
         set_cell(2, 11, "9 9"),
         {"leatherfist-roster: line 4: speed: '9 9' is not a whole number from 1 to 255"}},
        {"empty",
         "a.csv",
         set_cell(2, 12, ""),
         {"leatherfist-roster: line 4: power: '' is not a whole number from 1 to 255"}},
        {"name mismatch",
         "a.csv",
         set_cell(0, 1, "Bravo, Jr."),
         {"leatherfist-roster: line 2: name: 'Bravo, Jr.' is not the name of record 1, 'Alpha Ace' "
          "(--ignore-names matches rows by record alone)"}},
        {"read-only height",
         "a.csv",
         set_cell(1, 2, "69"),
         {"leatherfist-roster: line 3: height: is read only: the roster holds 68, the file says "
          "69"}},
        {"read-only weight",
         "a.csv",
         set_cell(2, 3, "200"),
         {"leatherfist-roster: line 4: weight: is read only: the roster holds 201, the file says "
          "200"}},
        {"read-only complete",
         "a.csv",
         set_cell(0, 16, "false"),
         {"leatherfist-roster: line 2: complete: is read only: the roster holds true, the file "
          "says false"}},
        {"unknown record",
         "a.csv",
         set_cell(2, 0, "4"),
         {"leatherfist-roster: line 4: record: there is no record 4 in the roster of 3 records"}},
        {"duplicate record",
         "a.csv",
         set_cell(2, 0, "1"),
         {"leatherfist-roster: line 4: record: record 1 is on an earlier row too"}},
        {"every problem of a file, after a name over two lines",
         "a.csv",
         csv_export([](std::vector<Cells>& rows) {
             rows[0][1] = "Alpha\nAce";
             rows[1][5] = "x";
             // Column 14 is overall, whose range starts at 1, so 0 is a number but not an allowed
             // one. All three rows are reported in one run, which shows that the first problem
             // does not end the reading.
             rows[2][14] = "0";
         }),
         {"leatherfist-roster: line 2: name: 'Alpha\u25D9Ace' is not the name of record 1, 'Alpha "
          "Ace' (--ignore-names "
          "matches rows by record alone)",
          "leatherfist-roster: line 4: total_fights: 'x' is not a whole number from 0 to 255",
          "leatherfist-roster: line 5: overall: 0 is outside the range from 1 to 255"}},
        {"unknown column",
         "a.csv",
         "record,rank,colour\n1,5,red\n",
         {"leatherfist-roster: line 1: colour: not a column; the columns are record, name, height, "
          "weight, rank, "
          "total_fights, wins, losses, kos, tkos, disqualified, speed, power, stamina, overall, "
          "money, complete, revision"}},
        {"no record column",
         "a.csv",
         "rank\n5\n",
         {"leatherfist-roster: line 1: record: the header has no record column, which matches rows "
          "to boxers"}},
        {"wrong number of fields",
         "a.csv",
         "record,rank\n1,5\n2,5,7\n",
         {"leatherfist-roster: line 3: row: has 3 fields, the header 2"}},
        {"unterminated quote",
         "a.csv",
         "record,name,rank\n1,Alpha Ace,5\n2,\"Bravo, Jr.,1\n",
         {"leatherfist-roster: line 3: row: a quoted value is not closed before the end of the "
          "file"}},
        {"quote inside a value",
         "a.csv",
         "record,name\n1,Al\"pha\n",
         {"leatherfist-roster: line 2: row: not CSV as export writes it: a quote inside an "
          "unquoted value, or text "
          "after a closing quote"}},
        {"empty file",
         "a.csv",
         "",
         {"leatherfist-roster: line 1: header: the file is empty: it needs a header of column "
          "names"}},
        {"JSON string for a number",
         "a.json",
         "[\n{\"record\": 1,\n \"rank\": \"5\"}\n]",
         {"leatherfist-roster: line 3: rank: \"5\" is a string, not a number"}},
        {"JSON negative and fractional numbers",
         "a.json",
         "[{\"record\": 1, \"wins\": -1},\n {\"record\": 2, \"money\": 1.5}]",
         {"leatherfist-roster: line 1: wins: '-1' is not a whole number from 0 to 255",
          "leatherfist-roster: line 2: money: '1.5' is not a whole number from 0 to 16777215 or "
          "max"}},
        {"JSON nested value",
         "a.json",
         "[{\"record\": 1,\n\n \"rank\": [5]}]",
         {"leatherfist-roster: line 3: rank: an array is nested here; fields take single values"}},
        {"JSON not an array",
         "a.json",
         "{\"record\": 1}",
         {"leatherfist-roster: line 1: file: not an array of objects, as export writes"}},
        {"JSON row not an object",
         "a.json",
         "[\n 1]",
         {"leatherfist-roster: line 2: row: 1 is not an object of fields"}},
        {"JSON name not a string, complete not a boolean",
         "a.json",
         "[{\"record\": 3, \"name\": 7,\n \"complete\": \"true\"}]",
         {"leatherfist-roster: line 1: name: 7 is not a name",
          "leatherfist-roster: line 2: complete: 'true' is not true or false"}},
        {"JSON unknown key and duplicate record",
         "a.json",
         "[{\"record\": 1, \"colour\": 2},\n {\"record\": 1}]",
         {"leatherfist-roster: line 1: colour: not a column; the columns are record, name, height, "
          "weight, rank, "
          "total_fights, wins, losses, kos, tkos, disqualified, speed, power, stamina, overall, "
          "money, complete, revision",
          "leatherfist-roster: line 2: record: record 1 is on an earlier row too"}},
        {"JSON duplicate record with a bad value: both listed",
         "a.json",
         "[{\"record\": 2},\n {\"record\": 2, \"rank\": 0}]",
         {"leatherfist-roster: line 2: record: record 2 is on an earlier row too",
          "leatherfist-roster: line 2: rank: 0 is outside the range from 1 to 51"}},
        {"JSON syntax",
         "a.json",
         "[{\"record\": 1},\n {\"record\" 2}]",
         {"leatherfist-roster: line 2: file: not JSON as export writes it: syntax error while "
          "parsing object "
          "separator - unexpected number literal; expected ':'"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = roster_tool({"import", file(c.file_name, c.text).string()});
        EXPECT_EQ(run.exit_status, 1);
        std::string expected;
        // The line breaks are added here, so the comparison below also checks that the problems
        // are separate lines in the given order with nothing in front of them.
        for (const std::string& problem : c.problems) expected += problem + "\n";
        // Just the beginning is compared, because more text follows the list. The next check looks
        // for the closing words anywhere in the output, and a failure prints the whole of it.
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The roster is not put back between these cases, so a byte changed by one case would also
        // fail the ones after it.
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
        EXPECT_FALSE(std::filesystem::exists(backup()));
    }
}

// `change` turns a copy of the original bytes into the expected roster, so whatever it does not
// touch is checked to have stayed the same. `out` is the beginning of standard output, up to the
// summary. With a file_name, the path of the file is added after the arguments; without one, the
// arguments are run as they stand.
struct WriteCase {
    const char* what;
    std::vector<std::string> arguments;  // {} for the file, written first
    std::string file_name;
    std::string text;
    std::function<void(std::vector<std::uint8_t>&)> change;
    std::string out;
};

// Each write changes exactly the cells it names, keeps the old roster as the backup
// (replacing an older one, never following a link planted at its name) and says what
// changed.
TEST_F(RosterWriteTest, WritesChangeExactlyTheNamedCellsAndKeepTheOldRoster) {
    nlohmann::json json = json_export();
    // Index 0 is record 1, whose rank goes from 5 to 6. The edits happen before the table is
    // built, because the table stores the dumped text and not the JSON value.
    json[0]["rank"] = 6;
    json[2]["money"] = 0;
    // A value equal to the one in the roster is not reported: speed=200 in the first case is
    // already the speed of record 2, and rank 5 in the last case is already the rank of record 1.
    // That last case also has a blank line, which is skipped, and its rows come as record 3, then
    // 1.
    const WriteCase cases[] = {
        {"set",
         {"set", "2", "rank=7", "money=max", "speed=200"},
         "",
         "",
         [](auto& bytes) {
             put(bytes, 2, cell::rank, 7);
             // Money is spread over three one-byte cells. The word max means 16777215, which is
             // 255 + 255 * 256 + 255 * 65536, so all three cells become 255.
             for (int c : {cell::money_low, cell::money_middle, cell::money_high})
                 put(bytes, 2, c, 255);
         },
         "record 2 (Bravo, Jr.): rank 1 -> 7\nrecord 2 (Bravo, Jr.): money 0 -> 16777215\n"},
        {"CSV import",
         {"import"},
         "changes.csv",
         csv_export([](std::vector<Cells>& rows) {
             // These are the rank of record 3, the money of record 1 and the disqualified count of
             // record 2. The report lists them by record, not in the order of the edits here.
             rows[2][4] = "2";
             rows[0][15] = "max";
             rows[1][10] = "0";
         }),
         [](auto& bytes) {
             put(bytes, 3, cell::rank, 2);
             for (int c : {cell::money_low, cell::money_middle, cell::money_high})
                 put(bytes, 1, c, 255);
             // The default for disqualified is 1, as the expected report shows, so writing 0 is a
             // real change.
             put(bytes, 2, cell::disqualified, 0);
         },
         "record 1 (Alpha Ace): money 1000000 -> 16777215\n"
         "record 2 (Bravo, Jr.): disqualified 1 -> 0\n"
         "record 3 (Charlie \"C\" Day): rank 51 -> 2\n"},
        {"JSON import",
         {"import"},
         "changes.json",
         json.dump(2),
         [](auto& bytes) {
             put(bytes, 1, cell::rank, 6);
             for (int c : {cell::money_low, cell::money_middle, cell::money_high})
                 put(bytes, 3, c, 0);
         },
         "record 1 (Alpha Ace): rank 5 -> 6\nrecord 3 (Charlie \"C\" Day): money 16777215 -> 0\n"},
        {"some columns, rows in any order, other names ignored",
         {"import", "--ignore-names"},
         "few.csv",
         "name,rank,record\nSomeone,9,3\n\nElse,5,1\n",
         [](auto& bytes) { put(bytes, 3, cell::rank, 9); },
         "record 3 (Charlie \"C\" Day): rank 51 -> 9\n"},
    };
    // The planted links point at this file. If the program opened a backup name and wrote through
    // the link, these three bytes would change.
    const std::filesystem::path victim = folder.path() / "victim";
    bool plant_link = true;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The roster starts afresh in each case, but the backups and links of earlier cases stay
        // in the folder. The backup numbers therefore go on rising from case to case.
        test::write_bytes(folder.roster(), original);
        test::write_bytes(victim, {'o', 'l', 'd'});
        // Every other case finds a link planted at the next backup's name, which is
        // passed over, never followed.
        const auto newest = numbered_backups_of(folder.roster());
        // One past the last number listed, or 1 in a folder without backups, which is the name the
        // program would be expected to take next.
        const std::filesystem::path planted =
            numbered_backup_path(folder.roster(), newest.empty() ? 1 : newest.back().number + 1);
        if (plant_link) std::filesystem::create_symlink(victim, planted);
        std::vector<std::string> arguments = c.arguments;
        if (!c.file_name.empty()) arguments.push_back(file(c.file_name, c.text).string());
        const auto run = roster_tool(arguments);
        // An ASSERT ends the test at once, since after a failed run the later checks and the next
        // cases would have nothing sound to build on.
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        std::vector<std::uint8_t> expected = original;
        c.change(expected);
        EXPECT_EQ(test::read_bytes(folder.roster()), expected);
        // With a link in the way the backup must have gone to another name, while its content,
        // checked next, must still be the whole old roster.
        if (plant_link) {
            EXPECT_NE(backup(), planted);
        }
        EXPECT_EQ(test::read_bytes(backup()), original);
        EXPECT_NE(run.out.find("; the old roster is in " + backup().string() + "\n"),
                  std::string::npos)
            << run.out;
        // Covers both kinds of case. A planted link must still be a link, neither replaced nor
        // removed, and without one whatever is at that name must not be a link.
        EXPECT_EQ(std::filesystem::is_symlink(planted), plant_link);
        EXPECT_EQ(test::read_bytes(victim), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // The first case has a link, the second has none, and so on, so set and the CSV import are
        // each tried in one of the two situations.
        plant_link = !plant_link;
    }
    // No temporary file is left beside the roster.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}

// A dry run prints what would change and touches nothing; --no-backup writes without
// a copy; values equal to the old ones, or an unchanged export, write nothing at all.
TEST_F(RosterWriteTest, DryRunsNoBackupsAndUnchangedValues) {
    // Written once and shared by a dry run and the real import further down, so the two reports
    // differ in their summary line and not in the change they describe.
    const std::string changed =
        file("changed.csv", csv_export([](std::vector<Cells>& rows) { rows[1][4] = "3"; }))
            .string();
    nlohmann::json same_json = json_export();
    // Here `out` is the whole of standard output, unlike in WriteCase. `writes` says which of the
    // two rosters, the original or the changed one, must be in the file afterwards.
    struct Case {
        std::vector<std::string> arguments;
        bool writes;
        std::string out;
    };
    const Case cases[] = {
        {{"import", "--dry-run", changed},
         false,
         "record 2 (Bravo, Jr.): rank 1 -> 3\n"
         "would change 1 field of 1 boxer; nothing was written (dry run)\n"},
        {{"set", "--dry-run", "2", "rank=3"},
         false,
         "record 2 (Bravo, Jr.): rank 1 -> 3\n"
         "would change 1 field of 1 boxer; nothing was written (dry run)\n"},
        {{"set", "2", "rank=1", "money=0"}, false, "nothing to change; nothing was written\n"},
        {{"import", file("same.csv", csv_export()).string()},
         false,
         "nothing to change; nothing was written\n"},
        {{"import", file("same.json", same_json.dump()).string()},
         false,
         "nothing to change; nothing was written\n"},
        {{"import", "--no-backup", changed},
         true,
         "record 2 (Bravo, Jr.): rank 1 -> 3\nchanged 1 field of 1 boxer in " +
             folder.roster().string() + "\n"},
    };
    // The one change that these cases can make: rank 3 for record 2.
    std::vector<std::uint8_t> written = original;
    put(written, 2, cell::rank, 3);
    for (const Case& c : cases) {
        // The label uses the first two arguments, so a case needs at least two.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        test::write_bytes(folder.roster(), original);
        const auto run = roster_tool(c.arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(test::read_bytes(folder.roster()), c.writes ? written : original);
        // Holds for the writing case as well, because it runs with --no-backup.
        EXPECT_FALSE(std::filesystem::exists(backup()));
    }
}

// Names with control bytes and code page 437 letters, a name that starts with a 0 and
// an incomplete last record come back from their export unchanged: nothing is written.
TEST_F(RosterWriteTest, AnUnchangedExportOfUnusualRecordsWritesNothing) {
    // The first name is split into two literals because a hex escape takes all the hex digits that
    // follow it, and A and c are hex digits. The second name is given its length, since a string
    // built from a plain literal would end at the zero byte and be empty.
    std::vector<std::uint8_t> unusual =
        test::join({test::make_record({.name = "\x01"
                                               "Ac\x82\x7f"}),
                    test::make_record({.name = std::string("\0Z", 2)})});
    // Keeps 100 bytes of the second record, which makes it incomplete while its name, weight and
    // rank are still there.
    unusual.resize(record_size + 100);
    test::write_bytes(folder.roster(), unusual);
    // Bytes 1, 0x82, 0x7F and 0 appear as the signs that stand for them in the export, and the
    // import has to map them back for the names to match. The cut record shows 0 for its fight
    // counts and its money, where the first one shows 30, 20, 10 and so on, and is marked false.
    // Taking those zeros as changes would make the file grow.
    const std::string csv = std::string(header) +
                            "\n1,\u263A"
                            "Ac\u00E9\u2302,70,147,5,30,20,10,5,3,1,200,128,51,255,"
                            "1000000,true\n2,\u2400Z,70,147,5,0,0,0,0,0,0,200,128,51,255,0,false\n";
    // Names a single record and a few of its columns. The read-only weight and complete are
    // accepted because they equal what the roster holds.
    const std::string json =
        "[{\"record\": 2, \"name\": \"\u2400Z\", \"weight\": 147, \"money\": 0, "
        "\"complete\": false}]";
    for (const auto& [name, text] : {std::pair{"unusual.csv", csv}, {"unusual.json", json}}) {
        SCOPED_TRACE(name);
        const auto run = roster_tool({"import", file(name, text).string()});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, "nothing to change; nothing was written\n");
        EXPECT_EQ(test::read_bytes(folder.roster()), unusual);
        EXPECT_FALSE(std::filesystem::exists(backup()));
    }
}

// An incomplete last record grows to its last editable cell, as the editor's save does.
TEST_F(RosterWriteTest, SetOnAnIncompleteLastRecordGrowsIt) {
    // Cuts the last 150 bytes, so two whole records and the beginning of the third remain.
    std::vector<std::uint8_t> short_roster(original.begin(), original.end() - 150);
    test::write_bytes(folder.roster(), short_roster);
    const auto run = roster_tool({"set", "3", "rank=4", "wins=9"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::uint8_t> expected = short_roster;
    // Two whole records, then the third up to and including disqualified; the + 1 turns the
    // position of that cell into a size. The bytes between the old end and the new one are
    // expected to be 0, except for those set below.
    expected.resize(2 * record_size + cell::disqualified + 1, 0);
    put(expected, 3, cell::rank, 4);
    put(expected, 3, cell::wins, 9);
    EXPECT_EQ(test::read_bytes(folder.roster()), expected);
    // The backup has the short length of the old file, not the grown one.
    EXPECT_EQ(test::read_bytes(backup()), short_roster);
}

TEST_F(RosterWriteTest, SetBeyondTheRosterFails) {
    // The argument itself is well formed, and only the roster shows that record 4 is not there.
    // The status is therefore 1, while a badly written assignment gives 2.
    const auto run = roster_tool({"set", "4", "rank=4"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "leatherfist-roster: there is no record 4 in " + folder.roster().string() +
                           ", which holds 3 records; nothing was written\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), original);
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

// Bad FIELD=VALUE arguments are usage errors, before the roster is opened.
TEST_F(RosterWriteTest, SetRefusesBadAssignmentsAsUsageErrors) {
    // Pairs of an argument and the message for it, without the program's name and the hint at the
    // end, which the loop adds. A sign, a hex prefix, an exponent or an empty text is not a number
    // here; a long run of digits is one, and is refused for its range even though it fits no
    // integer type. The word max is taken for money but not for rank.
    const std::pair<const char*, const char*> cases[] = {
        {"rank=52", "rank: 52 is outside the range from 1 to 51"},
        {"rank=+5", "rank: '+5' is not a whole number from 1 to 51"},
        {"wins=0x10", "wins: '0x10' is not a whole number from 0 to 255"},
        {"wins=1e3", "wins: '1e3' is not a whole number from 0 to 255"},
        {"speed=", "speed: '' is not a whole number from 1 to 255"},
        {"rank=max", "rank: 'max' is not a whole number from 1 to 51"},
        {"money=99999999999999999999999",
         "money: 99999999999999999999999 is outside the range from 0 to 16777215 or max"},
        {"rank", "'rank' is not FIELD=VALUE"},
        {"height=70",
         "height is read only; the writable fields are rank, total_fights, wins, "
         "losses, kos, tkos, disqualified, speed, power, stamina, overall, money"},
        {"colour=1",
         "'colour' is not a field; the writable ones are rank, total_fights, wins, "
         "losses, kos, tkos, disqualified, speed, power, stamina, overall, money"},
    };
    for (const auto& [argument, message] : cases) {
        SCOPED_TRACE(argument);
        const auto run = roster_tool({"set", "1", argument});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
        EXPECT_EQ(run.err, std::string("leatherfist-roster: ") + message + " (see --help)\n");
    }
}

// The command line is the wrapper, then the program with its import arguments, then the options,
// so the last word of a wrapper must be one that lets a command follow. `cause` leaves out the
// program's name and holds PATH once, to be replaced by the real path.
struct FaultCase {
    const char* what;
    std::vector<std::string> wrapper;  // runs the program with the fault
    std::vector<std::string> options;
    std::string cause;  // the line on standard error, PATH for the roster's
    bool written;       // the new values are in the roster
};

// A write that fails leaves the old roster whole and the failure line says so.
TEST_F(RosterWriteTest, AFailedWriteLeavesTheOldRosterAndSaysSo) {
    // 19 boxers and a last one cut short, whose span crosses 4096 bytes, where a file
    // size limit of 4 KiB stops the write half way, after two other runs went out.
    std::vector<std::uint8_t> roster;
    // Twenty whole records first; the resize after the loop then cuts the last one to 100 bytes.
    for (int i = 0; i < 20; ++i) {
        const auto record = test::make_record(boxers[0], static_cast<std::uint8_t>(i));
        roster.insert(roster.end(), record.begin(), record.end());
    }
    roster.resize(19 * record_size + 100);
    std::string changes = "record,rank\n";
    // The boxers all have rank 5, so 9 is a change in each of the three. Record 20 is the one cut
    // short, so writing it also has to make the file longer.
    for (int record : {2, 10, 20}) changes += std::to_string(record) + ",9\n";
    // This file and the roster are the two entries that the count at the end of the test expects
    // in the folder.
    const std::string csv = file("changes.csv", changes).string();
    // Builds a fiu-run command that makes one POSIX call fail, with failinfo as the errno the
    // caller sees. For EIO, which is 5 on Linux, the text is "enable
    // name=posix/io/rw/pwrite,failinfo=5".
    const auto fault = [](const char* point, int error) {
        return std::vector<std::string>{
            "/usr/bin/fiu-run", "-x", "-c",
            std::string("enable name=") + point + ",failinfo=" + std::to_string(error)};
    };
    // bash counts ulimit -f in units of 1024 bytes, so 4 is 4096 bytes. Passing the limit normally
    // kills a process with SIGXFSZ; an ignored signal stays ignored across exec, so the write
    // fails with "File too large" instead. After -c and the script, the next argument is $0, here
    // the roster program, and the rest are "$@".
    const std::vector<std::string> size_limit{"/bin/bash", "-c",
                                              "ulimit -f 4; trap '' XFSZ; exec \"$0\" \"$@\""};
    const FaultCase cases[] = {
        {"a write stopped half way",
         size_limit,
         {"--no-backup"},
         "cannot write PATH: File too large; nothing was written",
         false},
        {"an I/O error on the write",
         fault("posix/io/rw/pwrite", EIO),
         {"--no-backup"},
         "cannot write PATH: Input/output error; nothing was written",
         false},
        {"a full disk",
         fault("posix/io/rw/pwrite", ENOSPC),
         {},
         "cannot write PATH: No space left on device; nothing was written",
         false},
        {"fsync failing, with a backup",
         fault("posix/io/sync/fsync", EIO),
         {},
         "cannot flush PATH: Input/output error; nothing was written",
         false},
        {"fsync failing, without a backup",
         fault("posix/io/sync/fsync", EIO),
         {"--no-backup"},
         "cannot flush PATH: Input/output error; nothing was written",
         false},
    };
    std::vector<std::uint8_t> changed = roster;
    // The change to the cut record makes it reach up to its disqualified cell, with zeros in the
    // bytes that were not there.
    changed.resize(19 * record_size + cell::disqualified + 1, 0);
    for (int record : {2, 10, 20}) put(changed, record, cell::rank, 9);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef __SANITIZE_ADDRESS__
        // libfiu's preloaded wrappers and the sanitizer's interceptors do not mix; the
        // normal build runs these.
        if (c.wrapper.front() == "/usr/bin/fiu-run") continue;
#endif
        // Puts the roster back before each case, so that a case is judged by its own fault alone.
        test::write_bytes(folder.roster(), roster);
        std::vector<std::string> arguments = c.wrapper;
        for (const std::string& a : {std::string(LF_ROSTER_BINARY), std::string("-C"),
                                     folder.path().string(), std::string("import"), csv})
            arguments.push_back(a);
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = run_program(arguments, {"ASAN_OPTIONS=verify_asan_link_order=0"});
        EXPECT_EQ(run.exit_status, 1);
        std::string cause = c.cause;
        // The replace relies on PATH being in the text; without it, find would return npos and
        // replace would throw.
        cause.replace(cause.find("PATH"), 4, folder.roster().string());
        EXPECT_EQ(run.err, "leatherfist-roster: " + cause + "\n");
        EXPECT_EQ(test::read_bytes(folder.roster()), c.written ? changed : roster);
        // Also checked for the cases without --no-backup: after a failed write no backup may be
        // left, since the old roster is still in its place.
        EXPECT_FALSE(std::filesystem::exists(backup()));
    }
    // No temporary copy is left beside the roster.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// More changes than are held in memory go through a temporary file: a write that fails
// leaves the roster as it was and says what it would have changed, record by record in
// order, though the rows came last to first; the same import then writes them all, and
// a dry run says them in the file's order.
TEST_F(RosterWriteTest, AnImportOfManyChangesInAnyOrderIsAllOrNothing) {
    constexpr int count = 5000;
    std::vector<std::uint8_t> many;
    std::vector<std::uint8_t> changed;
    std::string csv = "record,name,rank\n";
    std::vector<std::string> lines(count);
    // Runs from the last record to the first, so the CSV has its rows in falling order, while
    // `lines` is filled by record number and ends up in rising order.
    for (int i = count; i >= 1; --i) {
        const BoxerSpec boxer{.name = "Boxer " + std::to_string(i), .rank = 1 + i % 51};
        // The new rank stays from 1 to 51 and differs from the old one, so each row is a real
        // change. Record 1 goes from 2 to 3, and record 50 goes from 51 to 51 % 51 + 1 = 1.
        const int rank = boxer.rank % 51 + 1;
        csv += std::to_string(i) + "," + boxer.name + "," + std::to_string(rank) + "\n";
        lines[static_cast<std::size_t>(i - 1)] = "record " + std::to_string(i) + " (" + boxer.name +
                                                 "): rank " + std::to_string(boxer.rank) + " -> " +
                                                 std::to_string(rank) + "\n";
    }
    // The roster's bytes have to be in rising order, so they are built in a second loop. The rank
    // formulas are repeated from the loop above and must stay the same as there, or the reports
    // and the bytes will disagree.
    for (int i = 1; i <= count; ++i) {
        const auto record =
            test::make_record({.name = "Boxer " + std::to_string(i), .rank = 1 + i % 51});
        many.insert(many.end(), record.begin(), record.end());
        changed.insert(changed.end(), record.begin(), record.end());
        put(changed, i, cell::rank, (1 + i % 51) % 51 + 1);
    }
    std::string in_order;
    for (const std::string& line : lines) in_order += line;
    // The same lines from last to first, which is the order of the rows in the CSV.
    std::string given_order;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) given_order += *line;
    const std::string changes = file("many.csv", csv).string();
    test::write_bytes(folder.roster(), many);

    // A file size limit of 512 KiB stops the new roster of 1 MB, not the changes' file.
    std::vector<std::string> limited{
        "/bin/bash",      "-c",          "ulimit -f 512; trap '' XFSZ; exec \"$0\" \"$@\"",
        LF_ROSTER_BINARY, "-C",          folder.path().string(),
        "import",         "--no-backup", changes};
    // Started directly and not through roster_tool, because bash has to set the limit before it
    // turns into the roster program.
    const auto failed = run_program(limited);
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(failed.err, "leatherfist-roster: cannot write " + folder.roster().string() +
                              ": File too large; nothing was written\n");
    // The list of changes is printed even though the write failed, with a summary that says "would
    // change". It is in record order, so the changes had been sorted by then.
    EXPECT_EQ(failed.out, in_order + "would change 5000 fields of 5000 boxers; the write failed\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), many);

    const auto dry_run = roster_tool({"import", "--dry-run", changes});
    EXPECT_EQ(dry_run.exit_status, 0) << dry_run.err;
    // A dry run prints the lines in the order of the rows, from record 5000 down to 1, unlike the
    // two runs that try to write.
    EXPECT_EQ(dry_run.out, given_order +
                               "would change 5000 fields of 5000 boxers; nothing was written "
                               "(dry run)\n");

    // Uses the same file on the same roster. All 5000 changes must be reported again, which could
    // not happen if the failed run or the dry run had already written some of them.
    const auto written = roster_tool({"import", "--no-backup", changes});
    EXPECT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(written.out, in_order + "changed 5000 fields of 5000 boxers in " +
                               folder.roster().string() + "\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), changed);
}

}  // namespace
}  // namespace lf
