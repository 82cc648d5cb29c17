// What LibreOffice, pandas and csvkit write back of an export imports with exactly
// the changes made to it: the programs themselves write the files, and a test whose
// program is missing is skipped. The forms those programs write are then each tried
// alone, from files written here, beside the ones that stay refused.

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "roster/boxer_record.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// Reads the file as bytes and copies them one for one, so the \r\n line ends that the tests search
// for are still there.
std::string text_of(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = test::read_bytes(file);
    return {bytes.begin(), bytes.end()};
}

// Names a spreadsheet would take for formulas, and a speed of 0, out of its range,
// that an import of the roster's own export must take back as it is.
const std::vector<BoxerSpec> boxers{
    {.name = "Alpha Ace", .rank = 5, .money = 1250000},
    {.name = "=1+1", .rank = 3, .money = 16777215},
    {.name = "-Ace", .speed = 0, .money = 0},
    {.name = "'=x", .rank = 51},
    {.name = "@Home", .rank = 9},
};

// Gives each test its own folder with a roster of the five boxers, and keeps the same bytes in
// `original`. A test exports the roster, lets another program or a literal rewrite the rows,
// imports the result, and compares the whole roster file with `original` plus the cells it names.
class SpreadsheetRoundTrip : public ::testing::Test {
protected:
    SpreadsheetRoundTrip() {
        std::vector<std::uint8_t> all;
        // The records go in one after another, so record N of the roster is boxers[N - 1]; the
        // record numbers in the tests' rows and expected cells depend on this order.
        for (const BoxerSpec& b : boxers) {
            const std::vector<std::uint8_t> record = test::make_record(b);
            all.insert(all.end(), record.begin(), record.end());
        }
        original = all;
        test::write_bytes(folder.roster(), original);
    }

    // Puts the program and -C with the test's folder before the arguments, so a test gives just
    // the command and its options. `input` becomes the program's standard input, which the import
    // of - reads.
    test::ProgramRun roster_tool(std::vector<std::string> arguments,
                                 const std::string& input = {}) const {
        arguments.insert(arguments.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        return run_program(arguments, {}, test::RunAs::me, input);
    }
    // A failed export is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the caller then goes on with the path regardless. Two calls with the same
    // format write to the same path.
    std::filesystem::path exported(const std::string& format) const {
        const std::filesystem::path path = folder.path() / ("export." + format);
        const test::ProgramRun run =
            roster_tool({"export", "--format", format, "-o", path.string()});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        return path;
    }
    // The command goes to sh unchanged, which gives the tests cd, && and redirection. Quoting is
    // left to the caller, which is why paths are put in single quotes there.
    static test::ProgramRun shell(const std::string& command) {
        return run_program({"/bin/sh", "-c", command});
    }
    // Imports `file` and expects the roster to be the original with `changed` cells.
    void expect_import(const std::filesystem::path& file,
                       const std::vector<std::array<int, 3>>& changed) const {
        // The file's ending is the sole hint of its format here: both .csv and .json files come
        // through without --format.
        const test::ProgramRun run = roster_tool({"import", "--no-backup", file.string()});
        EXPECT_EQ(run.exit_status, 0) << run.err << text_of(file);
        std::vector<std::uint8_t> expected = original;
        // Records count from 1 and cells are byte offsets within a record: {2, cell::rank, 4} sets
        // the byte at record_size + cell::rank to 4. Because the whole file is compared, a change
        // in a cell that was not named fails as well.
        for (const auto& [record, cell, value] : changed)
            expected[static_cast<std::size_t>((record - 1) * record_size + cell)] =
                static_cast<std::uint8_t>(value);
        EXPECT_EQ(test::read_bytes(folder.roster()), expected) << run.out << run.err;
    }

    ScratchFolder folder;
    // The roster before any import. expect_import builds on it, so a test that imports twice must
    // write it back to the folder in between.
    std::vector<std::uint8_t> original;
};

// The revisions a file holds, in order, wherever they stand in it.
std::vector<std::string> revisions_in(const std::string& text) {
    // Static, so the pattern is compiled once. It matches an r and twelve lowercase hexadecimal
    // digits, whatever quotes or separators stand around them, and so serves for CSV and JSON
    // alike.
    static const std::regex revision("r[0-9a-f]{12}");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), revision);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// Tests one exact path and does not search PATH.
bool has_program(const char* path) {
    return std::filesystem::exists(path);
}

// LibreOffice opens the export with special numbers detected, as its dialog offers,
// and saves it as CSV: true becomes TRUE, 3 of rank stays 3, and the guarded names
// keep their '. Record 2's rank is changed first, as a user would in the sheet.
TEST_F(SpreadsheetRoundTrip, LibreOfficeSavesAnExportThatImportsBack) {
    if (!has_program("/usr/bin/soffice"))
        GTEST_SKIP() << "soffice is missing (Debian's libreoffice-calc-nogui)";
    const std::filesystem::path csv = exported("csv");
    std::string text = text_of(csv);
    // The line end in the search makes sure that the 2 begins a row and is not the end of some
    // other value.
    const std::size_t row = text.find("\r\n2,");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string old_row = "2,'=1+1,70,147,3,";
    // row + 2 steps over the \r\n. Checking the whole start of the row first ensures that the
    // replacement changes the rank from 3 to 4 and nothing else; the rest of the row, its revision
    // included, stays as exported.
    ASSERT_EQ(text.substr(row + 2, old_row.size()), old_row) << text;
    text.replace(row + 2, old_row.size(), "2,'=1+1,70,147,4,");
    const std::filesystem::path edited = folder.path() / "edited.csv";
    test::write_bytes(edited, {text.begin(), text.end()});

    // A profile of its own keeps the run apart from the user's settings and from an office already
    // running on the user's profile.
    const std::filesystem::path profile = folder.path() / "office-profile";
    // The converted file keeps the name edited.csv, so it needs another folder than the file it is
    // made from.
    const std::filesystem::path saved = folder.path() / "saved";
    // In the filter's options 44 and 34 are the character codes of the comma and the double quote.
    const test::ProgramRun office =
        shell("cd '" + folder.path().string() +
              "' && HOME=. soffice -env:UserInstallation=file://" + profile.string() +
              " --headless --infilter=CSV:44,34,76,1,,1033,false,true --convert-to csv"
              " --outdir '" +
              saved.string() + "' '" + edited.string() + "'");
    ASSERT_EQ(office.exit_status, 0) << office.out << office.err;
    std::filesystem::remove_all(profile);
    const std::filesystem::path written = saved / "edited.csv";
    // An exit status of 0 does not prove that a file was written, so its presence is checked
    // separately.
    ASSERT_TRUE(std::filesystem::exists(written)) << office.out << office.err;
    // The export writes true; TRUE shows that LibreOffice took the value for a boolean and wrote
    // its own form, which is what the import below has to accept.
    EXPECT_NE(text_of(written).find(",TRUE"), std::string::npos);
    // The revisions come back as the text they were, not as numbers.
    EXPECT_EQ(revisions_in(text_of(written)), revisions_in(text)) << text_of(written);
    // Without this count, two empty lists would pass the comparison above.
    EXPECT_EQ(revisions_in(text).size(), boxers.size());
    expect_import(written, {{2, cell::rank, 4}});
}

// A user who shows the money with thousands separators and saves the sheet as CSV
// with the cells as shown (LibreOffice's default) writes "1,250,000": it imports as
// the amount. Record 3's money is changed in the sheet.
TEST_F(SpreadsheetRoundTrip, LibreOfficeSavesMoneyAsShownWithThousandsSeparators) {
    if (!has_program("/usr/bin/soffice") || !has_program("/usr/bin/python3"))
        GTEST_SKIP() << "soffice or python3 is missing (Debian's libreoffice-calc-nogui)";
    const std::filesystem::path csv = exported("csv");
    const std::string at = folder.path().string();
    // The last two arguments are the record and its new money. Record 3 starts with 0, so the new
    // amount has to show up in all three money bytes.
    const test::ProgramRun sheet =
        run_program({"/usr/bin/python3", std::string(LF_SOURCE_DIR) + "/tests/csv_to_fods.py",
                     csv.string(), at + "/shown.fods", "3", "2500000"});
    ASSERT_EQ(sheet.exit_status, 0) << sheet.err;
    const std::filesystem::path profile = folder.path() / "office-profile";
    const test::ProgramRun office =
        shell("cd '" + at + "' && HOME=. soffice -env:UserInstallation=file://" + profile.string() +
              " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,"
              "false,true,true' --outdir saved shown.fods");
    ASSERT_EQ(office.exit_status, 0) << office.out << office.err;
    std::filesystem::remove_all(profile);
    const std::filesystem::path written = folder.path() / "saved" / "shown.csv";
    ASSERT_TRUE(std::filesystem::exists(written)) << office.out << office.err;
    const std::string text = text_of(written);
    // These three make sure that the separators really are in the file; with plain digits the
    // import would succeed without trying them. The first two amounts are unchanged, the third is
    // the one set in the sheet.
    EXPECT_NE(text.find(",\"1,250,000\","), std::string::npos) << text;
    EXPECT_NE(text.find(",\"16,777,215\","), std::string::npos) << text;
    EXPECT_NE(text.find(",\"2,500,000\","), std::string::npos) << text;
    // 2500000 is 0x2625A0.
    expect_import(
        written,
        {{3, cell::money_low, 0xA0}, {3, cell::money_middle, 0x25}, {3, cell::money_high, 0x26}});
}

// pandas reads the export, changes a rank, turns speed into floats as a missing value
// would, adds an empty column and writes CSV and JSON records.
TEST_F(SpreadsheetRoundTrip, PandasWritesAnExportBackThatImports) {
    // The second check runs only if the interpreter exists, and asks the same interpreter that the
    // test uses below.
    if (!has_program("/usr/bin/python3") ||
        shell("/usr/bin/python3 -c 'import pandas'").exit_status != 0)
        GTEST_SKIP() << "pandas is missing (Debian's python3-pandas)";
    const std::filesystem::path csv = exported("csv");
    const std::string folder_text = folder.path().string();
    // The script stands in double quotes for sh, so it must use single quotes itself and avoid $
    // and backquotes. keep_default_na=False leaves empty cells as empty text instead of missing
    // values. As floats, a speed of 0 is written 0.0 and a money of 1250000 is written 1250000.0.
    // The column without a name goes into the CSV but is dropped for the JSON.
    const test::ProgramRun python =
        shell("cd '" + folder_text +
              "' && /usr/bin/python3 -c \"\nimport pandas as pd\n"
              "d = pd.read_csv('export.csv', keep_default_na=False)\n"
              "d.loc[d.record == 1, 'rank'] = 7\n"
              "d['speed'] = d['speed'].astype(float)\n"
              "d['money'] = d['money'].astype(float)\n"
              "d[''] = ''\n"
              "d.to_csv('pandas.csv', index=False)\n"
              "d.drop(columns=['']).to_json('pandas.json', orient='records')\n\"");
    ASSERT_EQ(python.exit_status, 0) << python.err;
    // pandas' own spelling of a boolean shows that the column was parsed and not copied as text.
    EXPECT_NE(text_of(folder.path() / "pandas.csv").find("True"), std::string::npos);
    const std::vector<std::string> revisions = revisions_in(text_of(csv));
    EXPECT_EQ(revisions.size(), boxers.size());
    EXPECT_EQ(revisions_in(text_of(folder.path() / "pandas.csv")), revisions);
    EXPECT_EQ(revisions_in(text_of(folder.path() / "pandas.json")), revisions);
    expect_import(folder.path() / "pandas.csv", {{1, cell::rank, 7}});
    // The CSV import has already set the rank to 7. Without the original back in place, the JSON
    // import could change nothing and still pass.
    test::write_bytes(folder.roster(), original);
    expect_import(folder.path() / "pandas.json", {{1, cell::rank, 7}});
}

// csvkit's csvjson turns the export into JSON, writing every number with a fraction.
TEST_F(SpreadsheetRoundTrip, CsvjsonTurnsAnExportIntoJsonThatImports) {
    if (!has_program("/usr/bin/csvjson")) GTEST_SKIP() << "csvjson is missing (Debian's csvkit)";
    const std::filesystem::path csv = exported("csv");
    std::string text = text_of(csv);
    const std::string old_row = "\r\n3,'-Ace,70,147,5,";
    const std::size_t row = text.find(old_row);
    ASSERT_NE(row, std::string::npos) << text;
    // The searched text ends in "5,", so its size less 2 is the place of the rank's digit, which
    // goes from 5 to 6.
    text.replace(row + old_row.size() - 2, 1, "6");
    test::write_bytes(csv, {text.begin(), text.end()});
    const std::filesystem::path json = folder.path() / "csvkit.json";
    const test::ProgramRun run = shell("csvjson '" + csv.string() + "' > '" + json.string() + "'");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Makes sure that the record numbers do have a fraction, so that the import below meets 1.0
    // where the export had 1.
    EXPECT_NE(text_of(json).find("\"record\": 1.0"), std::string::npos) << text_of(json);
    EXPECT_EQ(revisions_in(text_of(json)), revisions_in(text));
    EXPECT_EQ(revisions_in(text).size(), boxers.size());
    expect_import(json, {{3, cell::rank, 6}});
}

// One file's text and the bytes its import should change; an empty `changed` means that the roster
// must stay as it was.
struct FormCase {
    const char* what;
    std::string text;
    std::vector<std::array<int, 3>> changed;  // record, cell, value
};

// Each form alone, as those programs write it, against the header's columns.
TEST_F(SpreadsheetRoundTrip, NumbersBooleansAndEmptyColumnsInTheirWrittenForms) {
    // Money is spread over three bytes: 1.0e6 is 1000000, 0x0F4240, so low 0x40, middle 0x42, high
    // 0x0F; 1.25E+06 is 1250000, 0x1312D0. For "1,250", 0x04E2, the high byte is not listed
    // because record 3 already has 0 there. Values that match the roster are not listed either: in
    // the booleans case the ranks 3, 5 and 51 are those records' own, and just record 1 goes from
    // 5 to 6.
    const FormCase cases[] = {
        {"3.0 and 1.0 for whole numbers",
         "record,rank,wins\r\n1.0,6.0,20.0\r\n",
         {{1, cell::rank, 6}}},
        {"exponents",
         "record,money\r\n1,1.0e6\r\n2,1.25E+06\r\n",
         {{1, cell::money_low, 0x40},
          {1, cell::money_middle, 0x42},
          {1, cell::money_high, 0x0F},
          {2, cell::money_low, 0xD0},
          {2, cell::money_middle, 0x12},
          {2, cell::money_high, 0x13}}},
        {"blanks around", "record,rank,height\r\n 1 , 4 ,\t70 \r\n", {{1, cell::rank, 4}}},
        {"thousands separators",
         "record,money\r\n1,\"1,000,000\"\r\n3,\"1,250\"\r\n",
         {{1, cell::money_low, 0x40},
          {1, cell::money_middle, 0x42},
          {1, cell::money_high, 0x0F},
          {3, cell::money_low, 0xE2},
          {3, cell::money_middle, 0x04}}},
        {"booleans in any case, and 1 and 0",
         "record,complete,rank\r\n1,TRUE,6\r\n2,True,3\r\n3,1,5\r\n4,true,51\r\n",
         {{1, cell::rank, 6}}},
        {"an unchanged value out of its range",
         "record,speed,rank\r\n3,0,6\r\n",
         {{3, cell::rank, 6}}},
        {"empty columns and rows after the table",
         "record,rank,,,\r\n1,6,,,\r\n,,,,\r\n  ,,\r\n\r\n",
         {{1, cell::rank, 6}}},
        {"names in their guarded forms", "record,name\r\n2,'=1+1\r\n3,'-Ace\r\n4,''=x\r\n", {}},
        {"names as written", "record,name\r\n2,=1+1\r\n3,-Ace\r\n4,'=x\r\n5,@Home\r\n", {}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases set the same rank of 6, so each must start from the original; otherwise an
        // earlier import could hide one that did nothing.
        test::write_bytes(folder.roster(), original);
        const std::filesystem::path file = folder.path() / "forms.csv";
        test::write_bytes(file, {c.text.begin(), c.text.end()});
        expect_import(file, c.changed);
    }
}

// `problem` is the first line of standard error in full, program name included.
struct RefusedForm {
    const char* what;
    std::string text;
    std::string problem;
};

TEST_F(SpreadsheetRoundTrip, FormsThatStayRefusedAreNamed) {
    const RefusedForm cases[] = {
        {"a fraction", "record,rank\r\n1,3.5\r\n",
         "leatherfist-roster: line 2: rank: '3.5' is not a whole number from 1 to 51"},
        {"a changed value out of range in another form", "record,rank\r\n1,6.0e1\r\n",
         "leatherfist-roster: line 2: rank: 6.0e1 is outside the range from 1 to 51"},
        {"other separators", "record,money\r\n1,\"1,25,000\"\r\n",
         "leatherfist-roster: line 2: money: '1,25,000' is not a whole number from 0 to 16777215 "
         "or max"},
        {"a changed read-only value", "record,complete\r\n1,FALSE\r\n",
         "leatherfist-roster: line 2: complete: is read only: the roster holds true, the file says "
         "FALSE"},
        {"not a boolean", "record,complete\r\n1,yes\r\n",
         "leatherfist-roster: line 2: complete: is read only: the roster holds true, the file says "
         "yes"},
        {"a value in a column without a name", "record,rank,\r\n1,6,\r\n2,3,x\r\n",
         "leatherfist-roster: line 3: row: field 3 has a value, but the header gives its column no "
         "name"},
        {"a guarded form of another name", "record,name\r\n3,'=1+1\r\n",
         "leatherfist-roster: line 2: name: ''=1+1' is not the name of record 3, '-Ace' "
         "(--ignore-names matches "
         "rows by record alone)"},
    };
    // The roster is not written back between cases, since each refusal must leave it untouched, as
    // the last check in the loop confirms.
    for (const RefusedForm& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / "refused.csv";
        test::write_bytes(file, {c.text.begin(), c.text.end()});
        const test::ProgramRun run = roster_tool({"import", file.string()});
        EXPECT_EQ(run.exit_status, 1);
        // Only the first line is compared; the rest of standard error is shown if the check fails.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.problem) << run.err;
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
    }
}

// The names a spreadsheet takes for formulas are exported with a ' before them.
TEST_F(SpreadsheetRoundTrip, ExportGuardsNamesThatLookLikeFormulas) {
    const std::string text = text_of(exported("csv"));
    // A plain name gets no guard. The name '=x, which already begins with a ', gets a second one,
    // so that it differs from the guarded form of a name =x.
    for (const char* row :
         {"\r\n1,Alpha Ace,", "\r\n2,'=1+1,", "\r\n3,'-Ace,", "\r\n4,''=x,", "\r\n5,'@Home,"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    // With no cells named, the import of an untouched export must leave the roster the same byte
    // for byte, the speed of 0 included.
    expect_import(exported("csv"), {});
}

TEST_F(SpreadsheetRoundTrip, ADashReadsStandardInput) {
    // Also tries plain \n line ends, and a row with no more than the record and the one column to
    // change.
    const std::string rows = "record,rank\n2,8\n";
    const test::ProgramRun run =
        roster_tool({"import", "--no-backup", "--format", "csv", "-"}, rows);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Worked out here because expect_import takes a file and passes no standard input. Record 2
    // begins at record_size.
    std::vector<std::uint8_t> expected = original;
    expected[record_size + cell::rank] = 8;
    EXPECT_EQ(test::read_bytes(folder.roster()), expected);
    // Standard input has no file name to show a format, so without --format the command is a usage
    // error, status 2, where a file with bad contents gives 1.
    const test::ProgramRun refused = roster_tool({"import", "-"}, rows);
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_NE(refused.err.find("give --format csv or --format json"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace lf
