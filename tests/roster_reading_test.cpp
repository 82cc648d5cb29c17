// leatherfist-roster's reading commands through the built program: list, show,
// export, diff and check on made-up rosters, their formats and exit statuses.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "roster/roster_changes.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScratchFolder;

// Builds one complete record. Fields left out of the spec keep their defaults, which are the ones
// `usual` spells out, so a test names just the field it is about.
Bytes boxer(BoxerSpec fields = {}) {
    return test::make_record(fields);
}

// Sets raw cells by their index from 0, for values a BoxerSpec field is not used for here. The
// record comes in by value, so the caller's copy stays as it was. The index is not checked and
// must lie within the record.
Bytes with_cells(Bytes record, std::initializer_list<std::pair<int, std::uint8_t>> cells) {
    for (const auto& [index, value] : cells) record[static_cast<std::size_t>(index)] = value;
    return record;
}

// Keeps the first `length` bytes, which is how the tests make a roster whose last record is torn:
// 208 + 100 leaves record 1 whole and 100 bytes of record 2. A length beyond the roster would pad
// it with zeros instead.
Bytes cut(Bytes roster, std::size_t length) {
    roster.resize(length);
    return roster;
}

// Splits at `end` and treats it as a terminator: "a\nb\n" gives two lines, not a third empty one,
// and empty text gives none. A last line without its terminator still counts. Comparing the result
// with a list therefore does not show whether the output's last line was ended.
std::vector<std::string> lines_of(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        // When no terminator is left, `next` is npos and the length becomes larger than the text;
        // substr then stops at the end of the text.
        lines.push_back(text.substr(at, next - at));
        at = next == std::string::npos ? text.size() : next + end.size();
    }
    return lines;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character.
// An omega takes two bytes and counts once. This equals the width on screen as long as each
// character fills one column.
std::size_t display_width(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Each test gets its own scratch folder and runs the built program as a separate process, so what
// is checked is the exit status, the two output streams and the files left behind.
class RosterReadingTest : public ::testing::Test {
protected:
    // Puts the program and -C with the scratch folder in front of the arguments. A test that wants
    // --roster alone, or -C after the command, has to call run_program itself.
    test::ProgramRun roster(std::vector<std::string> args) {
        args.insert(args.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        return test::run_program(args);
    }
    void write(const Bytes& bytes) { test::write_bytes(folder.roster(), bytes); }
    // The names as a set, so that the order in which the folder is read does not matter. Tests
    // compare it whole to show that no backup, temporary or output file was left over.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    ScratchFolder folder;
};

// The column order is part of what is tested: it is the first line of the CSV, and split at its
// commas it must also equal the order of the JSON keys.
constexpr const char* header =
    "record,name,height,weight,rank,total_fights,wins,losses,kos,tkos,disqualified,speed,"
    "power,stamina,overall,money,complete,revision";
// The fields of BoxerSpec's default boxer after its name.
constexpr const char* usual = ",70,147,5,30,20,10,5,3,1,200,128,51,255,1000000,true";

// The revision a row carries: r and the top 48 bits of the digest of the bytes the
// file holds of its record.
std::string revision_of(const Bytes& roster, std::size_t record_index) {
    // The record's bytes end at 208 or at the end of the file, whichever comes first. For record
    // index 1 of a 308-byte roster that is start 208 and length 100. The index must be that of a
    // record the file at least begins, or the subtraction would wrap around.
    const std::size_t start = record_index * record_size;
    const std::size_t length = std::min<std::size_t>(record_size, roster.size() - start);
    // Room for the r, 12 digits and the closing zero, 14 bytes in all. Shifting a 64-bit digest
    // right by 16 leaves 48 bits, which are 12 hex digits, and %012 keeps leading zeros so that
    // the length never varies.
    char text[16];
    std::snprintf(text, sizeof text, "r%012llx",
                  static_cast<unsigned long long>(digest_of(roster.data() + start, length) >> 16));
    return text;
}

// One roster and the rows it must give. The rows stop at the complete column; the test adds the
// revision itself, computed from the roster's bytes, so that no digest has to be written out here.
struct RowsCase {
    const char* what;
    Bytes roster;
    std::vector<std::string> rows;  // CSV, after the header
};

std::vector<RowsCase> rows_cases() {
    // A name ends at the first zero after cell 2, so the loop starts at 3. Cells that hold a value
    // already keep it, which is why the row expected below differs from the usual one in its name
    // alone.
    Bytes no_zero = boxer();
    for (std::size_t i = 3; i < no_zero.size(); ++i)
        if (no_zero[i] == 0) no_zero[i] = 1;
    // Fills cells 2 to 28, from the start of the name through height and weight, with 'L' and ends
    // the name at cell 29. That gives a name of 27 letters, height 76 (the code of 'L') and weight
    // 106.
    Bytes long_name = boxer();
    for (int i = cell::name_start; i <= cell::weight; ++i)
        long_name[static_cast<std::size_t>(i)] = 'L';
    long_name[29] = 0;
    Bytes weights;
    // The expected weights are 102 plus the cell's two hex digits read as a decimal number, up to
    // the first letter. 0x45 gives 102 + 45 = 147 and 0x99 gives 201; 0x1E counts as 1 and gives
    // 103, while 0x0A and 0xA0 count as 0 and give 102.
    for (const int cell : {0x00, 0x09, 0x0A, 0x10, 0x45, 0x99, 0x1E, 0xA0}) {
        const Bytes record = boxer({.weight_cell = cell});
        weights.insert(weights.end(), record.begin(), record.end());
    }
    // Money takes three cells, lowest first. 5, 3, 0 is 5 + 3 * 256 = 773; 64, 66, 15 is 64 +
    // 16896 + 983040 = 1000000, the default boxer's; three times 255 is the largest amount,
    // 16777215.
    const auto money = [](std::uint8_t low, std::uint8_t middle, std::uint8_t high) {
        return with_cells(
            boxer(),
            {{cell::money_low, low}, {cell::money_middle, middle}, {cell::money_high, high}});
    };
    const auto weight_row = [](int number, int pounds) {
        return std::to_string(number) + ",Test Boxer,70," + std::to_string(pounds) +
               ",5,30,20,10,5,3,1,200,128,51,255,1000000,true";
    };
    // Names with control bytes are given with an explicit length, because a string made from a
    // plain literal would end at its first zero. "\0Zed" also shows that a zero in the name's
    // first cell does not end the name but is pictured like the other control bytes.
    return {
        {"control bytes as pictures",
         test::join({boxer({.name = std::string("A\x01\x1b\x7f", 4)}),
                     boxer({.name = std::string("\0Zed", 4)})}),
         {"1,A\u263A\u2190\u2302" + std::string(usual), "2,\u2400Zed" + std::string(usual)}},
        {"no zero after cell 2: no name", no_zero, {"1," + std::string(usual)}},
        {"a long name runs over height and weight",
         long_name,
         {"1," + std::string(27, 'L') + ",76,106,5,30,20,10,5,3,1,200,128,51,255,1000000,true"}},
        {"packed-decimal weights",
         weights,
         {weight_row(1, 102), weight_row(2, 111), weight_row(3, 102), weight_row(4, 112),
          weight_row(5, 147), weight_row(6, 201), weight_row(7, 103), weight_row(8, 102)}},
        {"money",
         test::join({money(5, 3, 0), money(64, 66, 15), money(255, 255, 255)}),
         {"1,Test Boxer,70,147,5,30,20,10,5,3,1,200,128,51,255,773,true",
          "2,Test Boxer" + std::string(usual),
          "3,Test Boxer,70,147,5,30,20,10,5,3,1,200,128,51,255,16777215,true"}},
        {"an incomplete last record reads its missing cells as 0",
         cut(test::join({boxer(), boxer()}), 208 + 100),
         {"1,Test Boxer" + std::string(usual),
          "2,Test Boxer,70,147,5,0,0,0,0,0,0,200,128,51,255,0,false"}},
        {"quoted names",
         test::join({boxer({.name = "Lee, Jr"}), boxer({.name = "Kid \"Ace\""}),
                     boxer({.name = " Lead"}), boxer({.name = "Trail "})}),
         {"1,\"Lee, Jr\"" + std::string(usual), "2,\"Kid \"\"Ace\"\"\"" + std::string(usual),
          "3,\" Lead\"" + std::string(usual), "4,\"Trail \"" + std::string(usual)}},
        {"an empty roster", {}, {}},
    };
}

// export and list (not on a terminal) write the same CSV, and the JSON holds the
// same values.
TEST_F(RosterReadingTest, RowsOfListAndExport) {
    // An empty roster goes through the same checks: its CSV is the header alone and its JSON an
    // empty array.
    for (const RowsCase& c : rows_cases()) {
        SCOPED_TRACE(c.what);
        write(c.roster);
        const auto exported = roster({"export"});
        ASSERT_EQ(exported.exit_status, 0) << exported.err;
        // Row i of the case belongs to record i + 1, while revision_of counts records from 0, so
        // the same i serves for both.
        std::vector<std::string> expected{header};
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            expected.push_back(c.rows[i] + "," + revision_of(c.roster, i));
        // The CSV ends its lines with CR LF. The other forms of the command are then compared with
        // this output byte for byte, so only one of them needs checking in detail.
        EXPECT_EQ(lines_of(exported.out, "\r\n"), expected);
        EXPECT_EQ(roster({"list"}).out, exported.out);
        EXPECT_EQ(roster({"list", "--format", "csv"}).out, exported.out);

        const auto json = roster({"export", "--format", "json"});
        ASSERT_EQ(json.exit_status, 0) << json.err;
        EXPECT_EQ(roster({"list", "--format", "json"}).out, json.out);
        // The ordered variant of the parser keeps the keys as they stand in the file. The plain
        // one would sort them, and the values joined below would no longer follow the columns.
        const auto rows = nlohmann::ordered_json::parse(json.out);
        ASSERT_TRUE(rows.is_array());
        // This has to stop the test on a mismatch, because the loop below uses the index of a JSON
        // row to look into the expected rows.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Joins the row's values with commas in key order, strings without their JSON quotes
            // and numbers and booleans as dumped, which rebuilds the CSV line.
            std::string csv_values;
            for (const auto& [key, value] : rows[i].items())
                csv_values += (csv_values.empty() ? "" : ",") +
                              (value.is_string() ? value.get<std::string>() : value.dump());
            // The quoted names are the one place where CSV and JSON text differ.
            if (c.rows[i].find('"') == std::string::npos) {
                // The header is element 0 of `expected`, so row i is found at i + 1.
                EXPECT_EQ(csv_values, expected[i + 1]);
            }
        }
    }
}

TEST_F(RosterReadingTest, JsonKeysAndTypes) {
    // 300 bytes hold record 1 and 92 bytes of record 2, which makes the second row an incomplete
    // one. The first name has a backslash and quotes, which the JSON must escape so that they
    // parse back unchanged.
    write(cut(test::join({boxer({.name = "Ace \\ \"Q\""}), boxer()}), 300));
    const auto rows = nlohmann::ordered_json::parse(roster({"export", "--format", "json"}).out);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, lines_of(header, ","));
    for (const auto& row : rows) {
        // Both rows are checked, so the types must also hold for the incomplete record, whose
        // missing cells read as 0 and not as null.
        for (const auto& [key, value] : row.items()) {
            if (key == "name")
                EXPECT_TRUE(value.is_string());
            else if (key == "complete")
                EXPECT_TRUE(value.is_boolean());
            else if (key == "revision")
                EXPECT_TRUE(value.is_string());
            else
                EXPECT_TRUE(value.is_number_unsigned()) << key;
        }
    }
    EXPECT_EQ(rows[0]["name"], "Ace \\ \"Q\"");
    EXPECT_EQ(rows[0]["money"], 1000000);
    EXPECT_EQ(rows[1]["complete"], false);
}

TEST_F(RosterReadingTest, TableColumnsLineUpByDisplayWidth) {
    // The second name begins with three characters that take 2, 3 and 2 bytes in UTF-8. Padding by
    // bytes would shift that line's later columns against the others.
    write(test::join({boxer({.name = "Al"}), boxer({.name = "\xEA\x01\x82 Long Name Here"}),
                      boxer({.name = "Bo", .money = 5})}));
    const auto run = roster({"list", "--format", "table", "--wide"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 12), "record  name");
    EXPECT_NE(lines[2].find("\u03A9\u263A\u00E9 Long Name Here"), std::string::npos);
    // Every column starts at the same place; the last one is "complete".
    for (const std::string& line : lines) {
        // The position after the last blank is where the last column's value starts. All that
        // stands before it must be as wide as the header without its last word, "complete", which
        // is 8 characters long. A blank at the end of a line would break this too.
        const std::size_t last = line.rfind(' ') + 1;
        EXPECT_EQ(display_width(line.substr(0, last)), display_width(lines[0]) - 8) << line;
    }
    // Money is aligned to the right: the 5 of this row stands under the last digit of the longer
    // amounts, two blanks before the next column.
    EXPECT_NE(lines[3].find("        5  true"), std::string::npos) << lines[3];
}

TEST_F(RosterReadingTest, ShowFieldsAndCells) {
    // Two records, so that a wrong offset would show: everything expected below comes from the
    // second one.
    const Bytes file = test::join({boxer({.name = "One"}), boxer({.name = "Two"})});
    write(file);
    const auto text = roster({"show", "2"});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    const auto lines = lines_of(text.out);
    EXPECT_EQ(lines[0], "record        2 of 2");
    EXPECT_EQ(lines[1], "name          Two");
    EXPECT_EQ(lines[16], "complete      true");
    // The name, height and weight cells are marked +, the editable ones *.
    const auto at =
        std::find(lines.begin(), lines.end(),
                  "  0  a5  a4  54+ 77+ 6f+ 00  00  00  00  00  00  00  00  00  00  00");
    // The next check reads the line after the one found, so the test must stop here if there is
    // none.
    ASSERT_NE(at, lines.end()) << text.out;
    // The line for cells 16 to 31 ends with height 0x46 = 70 at cell 27, weight 0x45 at cell 28
    // and rank 5 at cell 31.
    EXPECT_EQ(*(at + 1), " 16  00  00  00  00  00  00  00  00  00  00  00  46+ 45+ b8  bb  05*");
    EXPECT_NE(text.out.find("fields by cell: name 2..4, height 27, weight 28, rank 31,"),
              std::string::npos);

    const auto json = nlohmann::json::parse(roster({"show", "2", "--format", "json"}).out);
    EXPECT_EQ(json["name"], "Two");
    EXPECT_EQ(json["complete"], true);
    // The JSON gives the raw cells as numbers; for record 2 they are the file's bytes from 208 on.
    EXPECT_EQ(json["cells"].get<Bytes>(), Bytes(file.begin() + 208, file.end()));
}

TEST_F(RosterReadingTest, ShowAnIncompleteRecord) {
    write(cut(boxer(), 100));
    const auto text = roster({"show", "1"});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_NE(text.out.find("-- not in the file"), std::string::npos);
    // The file ends after cell 99, so the line that starts at cell 96 shows four values and then
    // dashes.
    EXPECT_NE(text.out.find(" 96  c5  c4  c7  c6  --  --"), std::string::npos) << text.out;
    const auto json = nlohmann::json::parse(roster({"show", "1", "--format", "json"}).out);
    EXPECT_EQ(json["complete"], false);
    // Unlike the text, the JSON gives all 208 cells, with 0 for the 108 the file lacks. Only its
    // "complete" value tells these from zeros that are stored.
    const Bytes cells = json["cells"].get<Bytes>();
    EXPECT_EQ(Bytes(cells.begin(), cells.begin() + 100), cut(boxer(), 100));
    EXPECT_EQ(Bytes(cells.begin() + 100, cells.end()), Bytes(108, 0));
}

TEST_F(RosterReadingTest, ShowBeyondTheRosterIsOneLine) {
    write(test::join({boxer(), boxer()}));
    const auto run = roster({"show", "3"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.out.empty());
    // Counting line ends shows that the message is a single, finished line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("holds 2 records"), std::string::npos) << run.err;
}

// Starts each test with the same three-record roster in place. The base class, and with it the
// scratch folder, is built before the constructor's body and before `other_path`, so both can use
// the folder.
class RosterDiffTest : public RosterReadingTest {
protected:
    RosterDiffTest() {
        write(
            test::join({boxer({.name = "One"}), boxer({.name = "Two"}), boxer({.name = "Three"})}));
    }
    // Replaces the other file on every call, so one test can compare several rosters in turn. The
    // scratch roster is the old side and `other` the new one.
    test::ProgramRun diff_with(const Bytes& other, const std::string& format) {
        test::write_bytes(other_path, other);
        return roster({"diff", other_path.string(), "--format", format});
    }
    std::filesystem::path other_path = folder.path() / "other.dat";
};

TEST_F(RosterDiffTest, ChangedAddedAndMissingRecords) {
    // Changes two fields of record 2 and adds a fourth record. Each changed field gets a row of
    // its own, labelled with the old name, while an added or missing record gets one row without
    // field and values.
    const Bytes changed = test::join({boxer({.name = "One"}), boxer({.name = "Twice", .wins = 21}),
                                      boxer({.name = "Three"}), boxer({.name = "Four"})});
    const std::string head = "record,name,change,field,old,new";
    const struct {
        const char* what;
        Bytes other;
        std::vector<std::string> lines;
    } cases[] = {
        {"changed and added",
         changed,
         {head, "2,Two,changed,name,Two,Twice", "2,Two,changed,wins,20,21", "4,Four,added,,,"}},
        {"missing",
         test::join({boxer({.name = "One"}), boxer({.name = "Two"})}),
         {head, "3,Three,missing,,,"}},
        {"incomplete",
         cut(test::join({boxer({.name = "One"}), boxer({.name = "Two"}), boxer({.name = "Three"})}),
             2 * 208 + 155),
         {head, "3,Three,changed,disqualified,1,0", "3,Three,changed,complete,true,false"}},
    };
    // Status 1 means here that the rosters differ. A comparison that could not be made ends with
    // 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = diff_with(c.other, "csv");
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_EQ(lines_of(run.out, "\r\n"), c.lines);
    }

    // In JSON an added record has no field, old or new key at all, where the CSV has empty cells.
    // Old and new values keep their type: wins are numbers, names are strings.
    const auto json = nlohmann::json::parse(diff_with(changed, "json").out);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0], nlohmann::json::parse(R"({"record":2,"name":"Two","change":"changed",
                                                 "field":"name","old":"Two","new":"Twice"})"));
    EXPECT_EQ(json[1]["old"], 20);
    EXPECT_EQ(json[1]["new"], 21);
    EXPECT_EQ(json[2], nlohmann::json::parse(R"({"record":4,"name":"Four","change":"added"})"));

    const auto table = lines_of(diff_with(changed, "table").out);
    EXPECT_EQ(table, (std::vector<std::string>{
                         "record  field         old -> new", "     2  name          Two -> Twice",
                         "     2  wins          20 -> 21", "     4  added         Four"}));
}

TEST_F(RosterDiffTest, TheSameRosterHasNoDifferences) {
    // The roster is compared with itself, so not finding a difference must give status 0 and still
    // well-formed output: an empty array, or the CSV header alone.
    const auto run = roster({"diff", folder.roster().string(), "--format", "json"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_EQ(lines_of(roster({"diff", folder.roster().string()}).out, "\r\n"),
              std::vector<std::string>{"record,name,change,field,old,new"});
}

TEST_F(RosterReadingTest, CheckFindsWhatTheEditorWouldRefuse) {
    write(boxer());
    auto run = roster({"check"});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.empty());

    // Records 2 and 3 hold values just outside their ranges, and the last is torn after 100 bytes.
    // The findings come in record order, then in field order. The torn record gives one line about
    // its length and none for the fields that read as 0.
    write(cut(
        test::join({boxer({.name = "One"}), boxer({.name = "Two", .rank = 0, .speed = 0}),
                    boxer({.name = "Three", .rank = 52, .overall = 0}), boxer({.name = "Four"})}),
        3 * 208 + 100));
    run = roster({"check"});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(
        lines_of(run.out),
        (std::vector<std::string>{
            "record 2 \"Two\": rank 0, allowed 1..51", "record 2 \"Two\": speed 0, allowed 1..255",
            "record 3 \"Three\": rank 52, allowed 1..51",
            "record 3 \"Three\": overall 0, allowed 1..255",
            "record 4 \"Four\": complete false, the file holds 100 of its 208 bytes (the "
            "rest read as 0)"}));
}

// A missing roster is one line and status 1 for every command (2 for diff, whose 1
// says the rosters differ), and nothing is created.
TEST_F(RosterReadingTest, AMissingRosterIsOneLineAndNothingIsCreated) {
    // Only a path: the file is not made, so that the check for an empty folder below holds for
    // every command.
    const std::string other = (folder.path() / "other.dat").string();
    const std::vector<std::vector<std::string>> commands{
        {"list"},        {"show", "1"}, {"export"},
        {"diff", other}, {"check"},     {"export", "-o", (folder.path() / "x.csv").string()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        // Each command is tried with the roster looked up in a folder and with a file named
        // outright, since both ways must fail alike.
        for (const bool by_file : {false, true}) {
            std::vector<std::string> args{LF_ROSTER_BINARY};
            if (by_file)
                args.insert(args.end(), {"--roster", (folder.path() / "none.dat").string()});
            else
                args.insert(args.end(), {"-C", folder.path().string()});
            args.insert(args.end(), command.begin(), command.end());
            const auto run = test::run_program(args);
            EXPECT_EQ(run.exit_status, command.front() == "diff" ? 2 : 1);
            EXPECT_TRUE(run.out.empty());
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // Searching backwards from position 0 can match at the start only, so 0 means that the
            // message begins with the program's name.
            EXPECT_EQ(run.err.rfind("leatherfist-roster: ", 0), 0u) << run.err;
            // This covers the export with -o as well: it must not leave an x.csv when there is
            // nothing to read.
            EXPECT_TRUE(files().empty());
        }
    }
    // The other file of diff is needed as well.
    write(boxer());
    // The roster is there now, so the failure can only come from the other file, and the message
    // must name it.
    const auto run = roster({"diff", other});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find("other.dat"), std::string::npos) << run.err;
}

TEST_F(RosterReadingTest, TheRosterByFolderVariantOrFile) {
    // The file has the lower-case name only, so -C has to find it as a variant of BCDATA1.DAT.
    test::write_bytes(folder.path() / "bcdata1.dat", boxer({.name = "Lower"}));
    const std::string lower =
        "1,Lower" + std::string(usual) + "," + revision_of(boxer({.name = "Lower"}), 0);
    EXPECT_EQ(lines_of(roster({"list"}).out, "\r\n")[1], lower);
    const auto file = folder.path() / "elsewhere.dat";
    test::write_bytes(file, boxer({.name = "Elsewhere"}));
    const std::string elsewhere =
        "1,Elsewhere" + std::string(usual) + "," + revision_of(boxer({.name = "Elsewhere"}), 0);
    // The option is accepted both before and after the command.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {LF_ROSTER_BINARY, "--roster", file.string(), "list"},
             {LF_ROSTER_BINARY, "list", "--roster", file.string()}}) {
        const auto run = test::run_program(args);
        EXPECT_EQ(lines_of(run.out, "\r\n")[1], elsewhere);
    }
    const auto after = test::run_program({LF_ROSTER_BINARY, "list", "-C", folder.path().string()});
    EXPECT_EQ(lines_of(after.out, "\r\n")[1], lower);
    // The variant's backup goes by either name.
    for (const char* backup : {"bcdata1.dat.bak", "BCDATA1.DAT.bak"})
        EXPECT_EQ(roster({"export", "-o", (folder.path() / backup).string()}).exit_status, 1);
    // Neither refused export may leave a file under a backup name.
    EXPECT_EQ(files(), (std::set<std::string>{"bcdata1.dat", "elsewhere.dat"}));
}

// A bad argument is status 2 and one line, before the roster is opened.
TEST_F(RosterReadingTest, UsageErrorsOpenNothing) {
    write(boxer());
    // The roster is there and valid, so status 2 can come from the arguments alone. The last entry
    // gives --roster on top of the -C that roster() puts in front.
    const std::vector<std::vector<std::string>> commands{{"list", "--format", "xml"},
                                                         {"show", "0"},
                                                         {"show", "one"},
                                                         {"show", "1", "--format", "csv"},
                                                         {"export", "--format", "table"},
                                                         {"diff"},
                                                         {"check", "extra"},
                                                         {"--roster", "x", "list"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front() + " " + command.back());
        const auto run = roster(command);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The format's name is taken in any letter case, so this is not a usage error.
    EXPECT_EQ(roster({"list", "--format", "JSON"}).exit_status, 0);
}

TEST_F(RosterReadingTest, ExportToAFileReplacesItWhole) {
    write(test::join({boxer({.name = "One"}), boxer({.name = "Two"})}));
    const auto target = folder.path() / "roster.json";
    // The old content is longer than the export of two records. Writing over it in place would
    // leave a tail of x, which the comparison with the standard output would find.
    test::write_bytes(target, Bytes(5000, 'x'));
    const auto run = roster({"export", "--format", "json", "-o", target.string()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const auto bytes = test::read_bytes(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), roster({"export", "--format", "json"}).out);
    // The set also shows that no temporary file stays beside the target.
    EXPECT_EQ(files(), (std::set<std::string>{"BCDATA1.DAT", "roster.json"}));
}

// However the roster or its backup is named, an export never writes over it.
TEST_F(RosterReadingTest, ExportRefusesTheRosterAndItsBackup) {
    const Bytes original = test::join({boxer({.name = "One"}), boxer({.name = "Two"})});
    write(original);
    std::filesystem::create_hard_link(folder.roster(), folder.path() / "hard.dat");
    std::filesystem::create_symlink(folder.roster(), folder.path() / "soft.dat");
    // The same file under its own name, through both links and by a path with a dot in it. The
    // backup does not exist yet at this point and is refused by its name alone.
    const std::vector<std::filesystem::path> refused{
        folder.roster(), folder.path() / "hard.dat", folder.path() / "soft.dat",
        folder.path() / "." / "BCDATA1.DAT", folder.path() / "BCDATA1.DAT.bak"};
    for (const auto& target : refused) {
        SCOPED_TRACE(target);
        const auto run = roster({"export", "-o", target.string()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
    }
    EXPECT_EQ(files(), (std::set<std::string>{"BCDATA1.DAT", "hard.dat", "soft.dat"}));
    // An existing backup, by its own name or a link to it.
    test::write_bytes(folder.path() / "BCDATA1.DAT.bak", original);
    // With a backup in place, a link under an unrelated name must be followed to it before
    // anything is written.
    std::filesystem::create_symlink(folder.path() / "BCDATA1.DAT.bak", folder.path() / "b.lnk");
    EXPECT_EQ(roster({"export", "-o", (folder.path() / "b.lnk").string()}).exit_status, 1);
    EXPECT_EQ(test::read_bytes(folder.path() / "BCDATA1.DAT.bak"), original);
    // A folder that is not there.
    const auto run = roster({"export", "-o", (folder.path() / "no" / "x.csv").string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Every byte value in names and any bytes elsewhere, with a torn last record: no
// command fails on them and none lets a control character through.
TEST_F(RosterReadingTest, NoRosterByteReachesOutputAsAControlCharacter) {
    Bytes all;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The arithmetic
    // wraps at 32 bits, and the top byte is taken because the low bits of such a generator repeat
    // after short periods.
    std::uint32_t seed = 99;
    for (int value = 0; value < 256; ++value) {
        Bytes record(208);
        for (auto& byte : record) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        // Cells 2 to 11 all hold the record's byte value, and the zero at cell 12 ends the name.
        // Over the 256 records every value thus appears in a name.
        for (int i = cell::name_start; i < 12; ++i)
            record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        record[12] = 0;
        all.insert(all.end(), record.begin(), record.end());
    }
    // Takes 77 bytes off the last record and leaves 131 of its 208, so the last one is incomplete.
    all.resize(all.size() - 77);
    write(all);
    const auto other = folder.path() / "empty.dat";
    // Against an empty roster every record is missing, which makes diff print all 256 names.
    test::write_bytes(other, {});
    const std::vector<std::vector<std::string>> commands{
        {"list", "--format", "table"},
        {"list", "--format", "csv"},
        {"export", "--format", "json"},
        {"show", "2"},
        {"show", "256"},
        {"check"},
        {"diff", other.string()},
        {"diff", other.string(), "--format", "table"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front() + " " + command.back());
        const auto run = roster(command);
        // Both 0 and 1 are fine, since check and diff report their findings with 1. A diff that
        // failed would end with 2.
        EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 1) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_GT(run.out.size(), 100u);
        // Line ends are the only bytes allowed below 0x20. Bytes from 0x80 up belong to UTF-8
        // characters and pass; without the cast they could be negative and fail the comparison.
        for (const char c : run.out)
            EXPECT_TRUE(c == '\n' || c == '\r' ||
                        (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f))
                << static_cast<int>(c);
    }
    // The torn record counts as a row too, so there are still 256.
    EXPECT_EQ(nlohmann::json::parse(roster({"export", "--format", "json"}).out).size(), 256u);
}

}  // namespace
}  // namespace lf
