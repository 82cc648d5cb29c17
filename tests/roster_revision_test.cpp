// The revision the rows carry: an import refuses a row whose record changed after
// its file was exported, unless --force; a row without one imports as before.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "roster/boxer_record.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;
using Bytes = std::vector<std::uint8_t>;

// Keeps what follows the last separator, even when it is empty: "a\r\n" gives "a" and "". Joining
// the parts again therefore restores the text exactly, its last line end included. Empty text
// gives one empty part.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + separator.size();
    }
}

// A cell of the roster: record from 1, cell index, value.
struct CellValue {
    int record;
    int cell;
    int value;
};

// A value of the exported file: record from 1, column, new value.
struct RowEdit {
    int record;
    std::string column;
    int value;
};

enum class FileFormat { csv, json };

// Serves both as the argument of --format and as the extension of the file to import.
const char* name_of(FileFormat format) {
    return format == FileFormat::csv ? "csv" : "json";
}

// The export with `edits` made, as a spreadsheet user or a script would.
std::string edited(const std::string& exported, FileFormat format,
                   const std::vector<RowEdit>& edits) {
    if (format == FileFormat::csv) {
        std::vector<std::string> lines = split(exported, "\r\n");
        const std::vector<std::string> header = split(lines[0], ",");
        for (const RowEdit& edit : edits) {
            // Cutting at every comma is enough here because the names in this fixture's roster
            // contain neither commas nor quotes.
            std::vector<std::string> cells =
                split(lines[static_cast<std::size_t>(edit.record)], ",");
            // The column is found by its name in the header. The revision cell is not touched, so
            // an edited row still carries the revision of the record as it was exported.
            for (std::size_t i = 0; i < header.size(); ++i)
                if (header[i] == edit.column) cells[i] = std::to_string(edit.value);
            std::string line;
            // The comma is left out only while the line is still empty. This works because the
            // first cell, the record number, is never empty.
            for (const std::string& cell : cells) line += (line.empty() ? "" : ",") + cell;
            lines[static_cast<std::size_t>(edit.record)] = line;
        }
        std::string text;
        // Goes by index rather than by whether the text is empty, so the empty last part puts the
        // closing line end back.
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
        return text;
    }
    // Parsed with the order of the keys kept, so that the file differs from the export in the
    // edited values only.
    nlohmann::ordered_json rows = nlohmann::ordered_json::parse(exported);
    for (const RowEdit& edit : edits)
        rows[static_cast<std::size_t>(edit.record - 1)][edit.column] = edit.value;
    // One row a line, as export writes them, so that each keeps its line number.
    std::string text = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i > 0 ? ",\n" : "") + rows[i].dump();
    return text + "\n]\n";
}

// Each test starts with the same three-record roster on disk. `original` stays unchanged
// throughout, so tests that run several cases write it back before each one.
class RosterRevisionTest : public ::testing::Test {
protected:
    // The body runs after all members are made, so the folder and the bytes are ready although
    // they are declared further down.
    RosterRevisionTest() { test::write_bytes(folder.roster(), original); }

    test::ProgramRun roster_tool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        return run_program(arguments);
    }
    std::string exported(FileFormat format) const {
        const test::ProgramRun run = roster_tool({"export", "--format", name_of(format)});
        // An EXPECT and not an ASSERT, because the latter returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_EQ(run.exit_status, 0) << run.err;
        return run.out;
    }
    // There is one path for each format, so every call replaces the file of the case before it.
    std::filesystem::path file(FileFormat format, const std::string& text) const {
        const std::filesystem::path path = folder.path() / (std::string("rows.") + name_of(format));
        test::write_bytes(path, {text.begin(), text.end()});
        return path;
    }
    // The roster on disk with `cells` changed, as another program would.
    // The original roster exported into a file with `edits`, then changed on disk by
    // `later`: the file, and the roster's bytes now.
    std::pair<std::filesystem::path, Bytes> exported_then_changed(
        FileFormat format, const std::vector<RowEdit>& edits,
        const std::vector<CellValue>& later) const {
        // The previous case left its changes in the roster. The export must start from the
        // original again, so that its revisions are those of unchanged records.
        test::write_bytes(folder.roster(), original);
        // The export has to come before the change on disk: the other way round, its revisions
        // would match the changed records and no row would be stale.
        const std::filesystem::path rows = file(format, edited(exported(format), format, edits));
        return {rows, changed_on_disk(later)};
    }
    Bytes changed_on_disk(const std::vector<CellValue>& cells) const {
        Bytes bytes = test::read_bytes(folder.roster());
        // Records count from 1 and cells from 0. Record 3 and cell 31 give the offset 2 * 208 + 31
        // = 447.
        for (const CellValue& c : cells)
            bytes[static_cast<std::size_t>((c.record - 1) * record_size + c.cell)] =
                static_cast<std::uint8_t>(c.value);
        test::write_bytes(folder.roster(), bytes);
        return bytes;
    }

    ScratchFolder folder;
    Bytes original =
        test::join({test::make_record({.name = "Ay Ace"}), test::make_record({.name = "Bee Bold"}),
                    test::make_record({.name = "Cee Cole"})});
};

// One import of a file that was exported before the roster changed. `problems` holds the expected
// error lines without the closing summary and stays empty where the import is accepted.
struct StaleCase {
    const char* what;
    std::vector<CellValue> on_disk;  // changed after the export
    std::vector<RowEdit> in_file;    // changed in the exported file
    std::vector<std::string> problems;
};

TEST_F(RosterRevisionTest, AStaleRowIsRefusedNamingWhatChangedUnlessForced) {
    // The named field is the first in column order that differs, so speed comes before money.
    // Where the change lies in a cell no column shows, the message names the field the row wants
    // to change, with its value on disk: rank, still 5. Rows the user never edited are refused as
    // well, because they would put the old value back.
    const StaleCase cases[] = {
        {"the row changes the field that changed",
         {{3, cell::rank, 9}},
         {{3, "rank", 11}},
         {"leatherfist-roster: line 4: record 3 was changed since this file was exported (rank is "
          "now 9); nothing "
          "was written"}},
        {"the row would put back a field it does not change",
         {{2, cell::wins, 21}},
         {{1, "rank", 6}},
         {"leatherfist-roster: line 3: record 2 was changed since this file was exported (wins is "
          "now 21); nothing "
          "was written"}},
        {"the first field that differs is named",
         {{2, cell::money_high, 0}, {2, cell::speed, 7}},
         {},
         {"leatherfist-roster: line 3: record 2 was changed since this file was exported (speed is "
          "now 7); nothing "
          "was written"}},
        {"a change outside the writable fields, and the row changes a field",
         {{1, 40, 0x11}},
         {{1, "rank", 6}},
         {"leatherfist-roster: line 2: record 1 was changed since this file was exported (rank is "
          "now 5); nothing "
          "was written"}},
        {"every stale row is listed",
         {{1, cell::power, 1}, {3, cell::losses, 2}},
         {},
         {"leatherfist-roster: line 2: record 1 was changed since this file was exported (power is "
          "now 1); nothing "
          "was written",
          "leatherfist-roster: line 4: record 3 was changed since this file was exported (losses "
          "is now 2); nothing "
          "was written"}},
    };
    // Both formats run through the same cases with the same expected line numbers.
    for (const FileFormat format : {FileFormat::csv, FileFormat::json}) {
        for (const StaleCase& c : cases) {
            SCOPED_TRACE(std::string(name_of(format)) + ": " + c.what);
            // `stale` is the roster after the later change. A refused import must leave exactly
            // these bytes, including the records whose rows were fine.
            const auto [rows, stale] = exported_then_changed(format, c.in_file, c.on_disk);

            const test::ProgramRun refused = roster_tool({"import", rows.string()});
            EXPECT_EQ(refused.exit_status, 1);
            std::vector<std::string> expected = c.problems;
            // After the problems comes one summary line with their number, in the singular for
            // one.
            expected.push_back("leatherfist-roster: " + rows.string() + " was refused for " +
                               std::to_string(c.problems.size()) +
                               (c.problems.size() == 1 ? " problem" : " problems") +
                               "; nothing was written");
            // The error output ends with a line end, so splitting it gives an empty last part,
            // which the expected lines need too.
            EXPECT_EQ(split(refused.err, "\n"), [&] {
                std::vector<std::string> lines = expected;
                lines.push_back("");
                return lines;
            }());
            EXPECT_EQ(test::read_bytes(folder.roster()), stale);

            // --force writes the file's values over the later ones.
            const test::ProgramRun forced =
                roster_tool({"import", "--force", "--no-backup", rows.string()});
            EXPECT_EQ(forced.exit_status, 0) << forced.err;
            // The file holds the exported value of every writable field, so forcing it brings
            // those back to the original and undoes the later changes. The expected roster
            // therefore starts from `original`, not from `stale`.
            Bytes expected_roster = original;
            // Cell 40 is in no column, so an import cannot set it back and the change made on disk
            // stays.
            for (const CellValue& d : c.on_disk)
                if (d.cell == 40)
                    expected_roster[static_cast<std::size_t>((d.record - 1) * record_size +
                                                             d.cell)] =
                        static_cast<std::uint8_t>(d.value);
            // The edits made in the file are applied even to a stale row. Rank is the only column
            // these cases edit.
            for (const RowEdit& e : c.in_file)
                if (e.column == "rank")
                    expected_roster[static_cast<std::size_t>((e.record - 1) * record_size +
                                                             cell::rank)] =
                        static_cast<std::uint8_t>(e.value);
            EXPECT_EQ(test::read_bytes(folder.roster()), expected_roster) << forced.out;
        }
    }
}

// A stale row that would change nothing cannot undo anything: it is taken, so that the
// same file imported twice, or a change made on both sides, is "nothing to change".
TEST_F(RosterRevisionTest, AStaleRowThatChangesNothingIsTaken) {
    // In the first case the revision differs but every value in the row matches the disk. In the
    // second, the file and the disk both went from rank 5 to 9. Neither import has anything to
    // write.
    const StaleCase cases[] = {
        {"a change outside the writable fields", {{1, 40, 0x11}}, {}, {}},
        {"the same change on both sides", {{3, cell::rank, 9}}, {{3, "rank", 9}}, {}},
    };
    for (const FileFormat format : {FileFormat::csv, FileFormat::json}) {
        for (const StaleCase& c : cases) {
            SCOPED_TRACE(std::string(name_of(format)) + ": " + c.what);
            const auto [rows, stale] = exported_then_changed(format, c.in_file, c.on_disk);
            const test::ProgramRun run = roster_tool({"import", rows.string()});
            EXPECT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(run.out, "nothing to change; nothing was written\n");
            // The bytes must be those with the later change, not the original ones.
            EXPECT_EQ(test::read_bytes(folder.roster()), stale);
        }
    }
    // The same edited export imported twice: the second finds nothing to change.
    test::write_bytes(folder.roster(), original);
    const std::filesystem::path rows = file(
        FileFormat::csv, edited(exported(FileFormat::csv), FileFormat::csv, {{2, "rank", 12}}));
    // This import writes rank 12 and so changes record 2, which makes the revision in the very
    // same file out of date for the next run.
    ASSERT_EQ(roster_tool({"import", "--no-backup", rows.string()}).exit_status, 0);
    const Bytes imported = test::read_bytes(folder.roster());
    const test::ProgramRun again = roster_tool({"import", rows.string()});
    EXPECT_EQ(again.exit_status, 0) << again.err;
    EXPECT_EQ(again.out, "nothing to change; nothing was written\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), imported);
}

// `text` is the whole file to import, written by hand rather than taken from an export.
struct PlainCase {
    const char* what;
    FileFormat format;
    std::string text;
};

// Hand-made files, and rows whose revision was cleared, are imported as they always
// were, even after the roster changed.
TEST_F(RosterRevisionTest, RowsWithoutARevisionImportAsBefore) {
    // A revision made of blanks counts as empty. In the JSON case record 3 has no rank key, so its
    // rank is left alone and stays at the 9 on disk.
    const PlainCase cases[] = {
        {"no revision column", FileFormat::csv, "record,rank\r\n1,6\r\n3,5\r\n"},
        {"an empty revision", FileFormat::csv, "record,rank,revision\r\n1,6,\r\n3,5, \r\n"},
        {"no revision key", FileFormat::json, "[{\"record\": 1, \"rank\": 6}, {\"record\": 3}]"},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(folder.roster(), original);
        // Record 3 is changed before the import, so a check that treated a missing revision as a
        // stale one would refuse the file.
        Bytes expected = changed_on_disk({{3, cell::rank, 9}});
        const test::ProgramRun run =
            roster_tool({"import", "--no-backup", file(c.format, c.text).string()});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        expected[cell::rank] = 6;
        // Record 3's rank 5 in a file without revisions is taken as the user's.
        if (c.format == FileFormat::csv) expected[2 * record_size + cell::rank] = 5;
        EXPECT_EQ(test::read_bytes(folder.roster()), expected) << run.out;
    }
}

// One way of writing the revision in an otherwise valid row that sets record 1's rank to 6.
struct FormCase {
    const char* what;
    FileFormat format;
    std::string text;
    std::string problem;  // empty when the row imports
};

TEST_F(RosterRevisionTest, ARevisionIsReadInTheFormsExportAndSpreadsheetsWrite) {
    // Taken from a real export: the last cell of the line after the header, which is record 1.
    const std::string revision = split(split(exported(FileFormat::csv), "\r\n")[1], ",").back();
    ASSERT_EQ(revision.size(), 13u) << revision;
    std::string upper = revision;
    // The cast is needed because toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const FormCase cases[] = {
        {"as exported", FileFormat::csv, "record,rank,revision\r\n1,6," + revision + "\r\n", ""},
        {"in capitals", FileFormat::csv, "record,rank,revision\r\n1,6," + upper + "\r\n", ""},
        {"with blanks around", FileFormat::csv,
         "record,rank,revision\r\n1,6, " + revision + " \r\n", ""},
        {"a JSON string", FileFormat::json,
         "[{\"record\": 1, \"rank\": 6, \"revision\": \"" + revision + "\"}]", ""},
        {"too short", FileFormat::csv, "record,rank,revision\r\n1,6,r12ab\r\n",
         "leatherfist-roster: line 2: revision: 'r12ab' is not a revision as export writes it: r "
         "and 12 hex digits"},
        {"no letter first", FileFormat::csv,
         "record,rank,revision\r\n1,6," + revision.substr(1) + "0\r\n",
         "leatherfist-roster: line 2: revision: '" + revision.substr(1) +
             "0' is not a revision as export writes it: r and 12 hex digits"},
        {"not hex", FileFormat::csv, "record,rank,revision\r\n1,6,r0123456789ag\r\n",
         "leatherfist-roster: line 2: revision: 'r0123456789ag' is not a revision as export writes "
         "it: r and 12 hex "
         "digits"},
        {"a JSON number", FileFormat::json, "[{\"record\": 1, \"rank\": 6, \"revision\": 5}]",
         "leatherfist-roster: line 1: revision: '5' is not a revision as export writes it: r and "
         "12 hex digits"},
        {"in the header twice", FileFormat::csv,
         "record,revision,revision\r\n1," + revision + "," + revision + "\r\n",
         "leatherfist-roster: line 1: revision: is in the header twice"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Record 1 must be as exported, or a well-formed revision would be refused as stale and
        // not for its form.
        test::write_bytes(folder.roster(), original);
        const test::ProgramRun run =
            roster_tool({"import", "--no-backup", file(c.format, c.text).string()});
        Bytes expected = original;
        if (c.problem.empty()) {
            EXPECT_EQ(run.exit_status, 0) << run.err;
            expected[cell::rank] = 6;
        } else {
            EXPECT_EQ(run.exit_status, 1);
            // Only the first error line is compared, as the summary line follows it.
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.problem) << run.err;
        }
        EXPECT_EQ(test::read_bytes(folder.roster()), expected);
    }
}

// The digest is part of every file exported: a new one would refuse them all.
TEST_F(RosterRevisionTest, TheRevisionOfARecordStaysTheSame) {
    // The values are fixed on purpose and not computed with the digest function, which would
    // change along with them. Half a record has another revision than a whole one although both
    // are all zeros, because the digest covers just the bytes the file holds.
    const struct {
        const char* what;
        Bytes roster;
        std::string revision;
    } cases[] = {
        {"a record of zeros", Bytes(record_size, 0), "rf91ece2e8a0b"},
        {"half a record of zeros", Bytes(record_size / 2, 0), "re97628553bb1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(folder.roster(), c.roster);
        const std::vector<std::string> lines = split(exported(FileFormat::csv), "\r\n");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(split(lines[1], ",").back(), c.revision) << lines[1];
    }
}

// list writes the export's rows, revision and all, but its table keeps to the fields.
TEST_F(RosterRevisionTest, ListCarriesTheRevisionOutsideItsTable) {
    const test::ProgramRun csv = roster_tool({"list", "--format", "csv"});
    EXPECT_EQ(csv.out, exported(FileFormat::csv));
    // The offset is searched in the whole output but falls within the header, which comes first,
    // so it can be used on the header line alone.
    EXPECT_EQ(split(csv.out, "\r\n")[0].substr(csv.out.find(",complete")), ",complete,revision");
    const test::ProgramRun json = roster_tool({"list", "--format", "json"});
    EXPECT_EQ(json.out, exported(FileFormat::json));
    const test::ProgramRun table = roster_tool({"list", "--format", "table", "--wide"});
    EXPECT_EQ(table.exit_status, 0) << table.err;
    EXPECT_EQ(table.out.find("revision"), std::string::npos) << table.out;
    // Looks for record 1's revision itself as well, so a column under another heading would also
    // be noticed.
    EXPECT_EQ(table.out.find(split(split(csv.out, "\r\n")[1], ",").back()), std::string::npos);
}

}  // namespace
}  // namespace lf
