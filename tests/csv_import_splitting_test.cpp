// A CSV import reads the same whether a row without a quote is split by hand or every
// row goes through libcsv: the same problems on the same lines, the same changes kept.
// Tricky files from a table, then many made up at random from the bytes that matter.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tools/roster/import_rows.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/stream_sink.hpp"

namespace lf {
namespace {

using test::ScratchFolder;

// What an import made of a file: its problems as printed and the changes it kept.
struct Reading {
    std::string problems;
    std::uint64_t problem_count = 0;
    bool stopped = false;
    // Kept as text so that one comparison covers every change and a mismatch prints readably.
    std::string changes;  // one line a change: its record, digest and new cells
};

// The cases below rely on this number: 3000 is the last record there is, and 3001 the first past
// the end.
constexpr std::size_t record_count = 3000;

std::vector<std::uint8_t> made_up_roster() {
    std::vector<std::uint8_t> roster;
    const char* const names[] = {"Dora Quill", "Egon Brass", "Ada, \"The\" Fist", "Bo"};
    for (std::size_t i = 0; i < record_count; ++i) {
        // Names repeat every 4 records and ranks every 51, within 1 to 51. Record 1 (i = 0) is
        // Dora Quill with rank 1; record 53 (i = 52) is Dora Quill again with rank 2.
        const std::vector<std::uint8_t> record = test::make_record(
            {.name = names[i % 4], .rank = static_cast<int>(i % 51) + 1, .speed = 100});
        roster.insert(roster.end(), record.begin(), record.end());
    }
    return roster;
}

// All tests share one folder and one roster, made before the first test and deleted after the
// last. That works because each reading opens the roster read-only and writes rows.csv anew, so no
// test sees what another did.
class CsvImportSplitting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        test::write_bytes(folder_->roster(), made_up_roster());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // Checks the text as an import into the shared roster would, with the chosen way of splitting,
    // and turns the outcome into plain values to compare. The changes are only collected in the
    // check and never written back here, so a second reading of the same text starts from the same
    // roster.
    static Reading read(const std::string& text, CsvSplitting splitting) {
        const std::filesystem::path file = folder_->path() / "rows.csv";
        test::write_bytes(file, {text.begin(), text.end()});
        RosterChoice choice;
        choice.file = folder_->roster();
        RosterFile roster;
        open_chosen_roster(roster, choice, RosterAccess::read_only);
        std::ostringstream err;
        StreamSink err_sink(err);
        ImportCheck check(roster, NameCheck::match, err_sink);
        read_csv_rows(file, check, splitting);
        Reading reading{err.str(), check.problems, check.stopped, {}};
        for (const RecordChange& change : check.changes) {
            reading.changes +=
                std::to_string(change.record_number) + " " + std::to_string(change.digest) + ":";
            // Cells are bytes, turned into decimal numbers so that they stay readable: a cell of 7
            // is added as " 7".
            for (std::uint8_t cell : change.new_cells)
                reading.changes += " " + std::to_string(cell);
            reading.changes += "\n";
        }
        return reading;
    }

    // Both ways give the same; returns what they gave, for a case to look at too.
    static Reading same_both_ways(const std::string& text) {
        // Expectations rather than assertions: a function that returns a value cannot use gtest's
        // fatal ones, and this way every part that differs is reported. Agreement is all that is
        // checked, so a file misread alike both ways passes here.
        const Reading by_hand = read(text, CsvSplitting::plain_rows_by_hand);
        const Reading by_libcsv = read(text, CsvSplitting::libcsv_alone);
        EXPECT_EQ(by_hand.problems, by_libcsv.problems);
        EXPECT_EQ(by_hand.problem_count, by_libcsv.problem_count);
        EXPECT_EQ(by_hand.stopped, by_libcsv.stopped);
        EXPECT_EQ(by_hand.changes, by_libcsv.changes);
        return by_hand;
    }

    static ScratchFolder* folder_;
};

ScratchFolder* CsvImportSplitting::folder_ = nullptr;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST_F(CsvImportSplitting, TrickyFilesReadTheSameEitherWay) {
    using namespace std::string_literals;
    const std::string header = "record,name,rank,speed\n";
    // 63 commas after the name make 64 fields; the case with 65 columns adds one more comma.
    const std::string fields_64 = "record" + repeated(",", 63);
    // Several cases come in pairs one step apart, such as values of 4096 and 4097 bytes or 64 and
    // 65 fields, to compare both sides of an edge. The case with zero bytes needs its s suffix:
    // without it the text would end at the first zero byte.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"plain rows", header + "1,Dora Quill,7,101\n2,Egon Brass,9,102\n"},
        {"CR LF", "record,rank\r\n1,12\r\n2,99\r\n"},
        {"CR alone", "record,rank\r1,12\r2,99\r"},
        {"empty lines and blank rows", header + "\n\n1,Dora Quill,7,101\n , ,\t,\n,,,\n\r\n"},
        {"no line end at the end", header + "1,Dora Quill,7,101"},
        {"a comma last", "record,rank,\n1,7,\n2,8,x\n"},
        {"too few and too many fields", header + "1,Dora Quill\n2,Egon Brass,9,102,5\n"},
        {"a quote inside an unquoted value", header + "1,Do\"ra,7,101\n2,Egon Brass,3,1\n"},
        {"a quote last in a row", header + "1,Dora Quill,7,101\"\n"},
        {"quoted values", header + "1,\"Dora Quill\",\"7\",101\n3,\"Ada, \"\"The\"\" Fist\",1,1\n"},
        {"a line break in a quoted value",
         "record,name,rank\n1,\"Dora\nQuill\",12\r2,Egon,99\n3,Ada,4\n"},
        {"text after a closing quote", header + "1,\"Dora\"x,7,101\n"},
        {"an unclosed quote", header + "1,\"Dora Quill,7,101\n2,Egon Brass,9,102\n"},
        {"a byte order mark", "\xEF\xBB\xBF" + header + "1,Dora Quill,7,101\n"},
        {"blanks around numbers", header + "1 ,Dora Quill, 7,\t101 \n 2,Egon Brass,9 ,102\n"},
        {"numbers in other forms",
         header + "1.0,Dora Quill,7e0,1,0\n2,Egon Brass,9.00,\"1,000\"\n"},
        {"zero bytes", header + "1,Dora\0Quill,7,1\n2\0,x,1,1\n"s},
        {"bytes past ASCII", header + "1,D\xC3\xB6ra,7,101\n2,\xFF\xFE,1,1\n"},
        {"an unknown column", "record,rank,colour\n1,7,red\n"},
        {"a column named twice", "record,rank,rank\n1,7,8\n"},
        {"no record column", "name,rank\nDora Quill,7\n"},
        {"empty columns after the table", "record,rank,,\n1,7,,\n2,8,,x\n3,9\n"},
        {"only a header", header},
        {"empty file", ""},
        {"only line ends", "\n\r\n\r"},
        {"a record twice", header + "1,Dora Quill,7,101\n1,Dora Quill,8,101\n"},
        {"a record past the roster", header + "3001,Bo,7,101\n0,Bo,1,1\n"},
        {"a value of 4096 bytes", "record,name\n1," + std::string(4096, 'n') + "\n"},
        {"a value of 4097 bytes", "record,name\n1," + std::string(4097, 'n') + "\n"},
        {"a value of 4300 bytes", "record,name\n1," + std::string(4300, 'n') + ",\n"},
        {"a value of 4224 bytes last", "record,name\n1," + std::string(4224, 'n')},
        {"a long header value", std::string(5000, 'h') + "\n1\n"},
        {"64 header columns", fields_64 + "\n1" + repeated(",", 63) + "\n"},
        {"65 header columns", fields_64 + ",\n1\n"},
        {"a row of 64 and of 65 fields", "record,,\n1" + repeated(",", 63) + "\n2" +
                                             repeated(",", 64) + "\n3" + repeated(",x", 64) + "\n"},
        {"a revision", "record,rank,revision\n1,7,r000000000000\n2,8,nonsense\n3,9, \n"},
        {"read-only columns", "record,height,weight,complete\n1,70,147,true\n2,71,1,maybe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        same_both_ways(c.text);
    }
}

TEST_F(CsvImportSplitting, AGoodFileChangesTheSameRecordsEitherWay) {
    // Pins down the result itself, since two ways that both refused every file would agree too.
    // Records 1 and 2 start with ranks 1 and 2 and speed 100, so both rows change something.
    const Reading reading =
        same_both_ways("record,name,rank,speed\n1,Dora Quill,7,101\n2,Egon Brass,9,102\n");
    EXPECT_EQ(reading.problems, "");
    // Each change ends in one line break, so counting these counts the changes.
    EXPECT_EQ(std::count(reading.changes.begin(), reading.changes.end(), '\n'), 2);
}

// Rows of every record, long enough that the reads end inside rows, some of them quoted.
TEST_F(CsvImportSplitting, RowsAcrossTheReadsReadTheSameEitherWay) {
    // A fixed seed makes a failure repeatable. The generator runs on through the three line ends,
    // so each gets other numbers.
    std::mt19937 random(7);
    for (const char* line_end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(line_end);
        std::string text = std::string("record,name,rank,speed,money") + line_end;
        for (std::size_t record = 1; record <= record_count; ++record) {
            // The roster's names moved round by one, because records count from 1: record 1 takes
            // index 1, Dora Quill, and record 4 takes index 0, Bo. Every row must name its record
            // rightly for the test to end without problems.
            const char* const names[] = {"Bo", "Dora Quill", "Egon Brass",
                                         "\"Ada, \"\"The\"\" Fist\""};
            const std::string name = names[record % 4];
            // Ranks run from 1 to 51, speeds from 1 to 255 and money from 0 to 99999. About one
            // row in nine gets up to 599 blanks before its money, which varies where rows fall in
            // the reads.
            text += std::to_string(record) + "," + name + "," + std::to_string(random() % 51 + 1) +
                    "," + std::to_string(random() % 255 + 1) + "," +
                    (random() % 9 == 0 ? std::string(random() % 600, ' ') : "") +
                    std::to_string(random() % 100000) + line_end;
        }
        // Asks for more than 131072 bytes. Rows average about 62 bytes, some 185000 in all;
        // without the blanks they would come to about 85000 and fall short.
        ASSERT_GT(text.size(), 2u << 16);
        const Reading reading = same_both_ways(text);
        EXPECT_EQ(reading.problems, "");
        EXPECT_GT(reading.changes.size(), 0u);
    }
}

// Files made up of the bytes that CSV gives a meaning, among values of a few kinds.
TEST_F(CsvImportSplitting, MadeUpFilesReadTheSameEitherWay) {
    std::mt19937 random(1234);
    // A piece listed more than once is drawn more often: the comma has 3 chances in 26 and LF 2.
    // The zero byte is built by length, since a literal would give an empty string.
    const std::vector<std::string> pieces = {",",
                                             ",",
                                             ",",
                                             "\"",
                                             "\"\"",
                                             "\n",
                                             "\n",
                                             "\r",
                                             "\r\n",
                                             " ",
                                             "\t",
                                             "1",
                                             "2",
                                             "7",
                                             "42",
                                             "3000",
                                             "x",
                                             "max",
                                             "true",
                                             "Bo",
                                             "Dora Quill",
                                             std::string(1, '\0'),
                                             "\xEF\xBB\xBF",
                                             "1.0",
                                             "1,000",
                                             std::string(300, 'z')};
    // The empty header leaves the random pieces to form the first row, so that made-up headers are
    // tried too.
    const std::vector<std::string> headers = {"record,name,rank,speed\n",
                                              "record,rank\r\n",
                                              "record,name,rank,,\n",
                                              "record,money,revision\n",
                                              "rank,record\r",
                                              "record,\"name\",rank\n",
                                              ""};
    for (int file = 0; file < 600; ++file) {
        std::string text = headers[random() % headers.size()];
        const std::size_t length = random() % 60;
        for (std::size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        // The whole file is the trace message, so a failure shows the text that caused it.
        SCOPED_TRACE(text);
        same_both_ways(text);
        // The expectations do not end the test by themselves; stopping at the first file that
        // differs keeps its report from being buried under later ones.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace lf
