// leatherfist-roster's import of hostile files, run as the real program under a small
// memory limit: whatever the file holds, each problem is one visible line, what is
// kept of the file stays small, and the roster is left as it was.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::ScratchFolder;
using namespace std::string_literals;

// The roster each test starts from. Records are numbered from 1, so boxers[0] is record 1. The
// expected messages quote the names, the height of 66 and the ranks from here, so a change to
// these values has to be carried into them.
const std::vector<BoxerSpec> boxers{
    {.name = "Dora Quill", .height = 66, .weight_cell = packed_weight(131), .rank = 12},
    {.name = "Egon Brass", .height = 73, .weight_cell = packed_weight(188), .rank = 3},
    {.name = "Fay Lumen", .height = 69, .weight_cell = packed_weight(150), .rank = 40},
};

// Far more than the tool needs, far less than any of the files below would take
// if it kept them whole.
constexpr const char* memory_limit = "--as=67108864";
// An absolute path, because SetUp looks for exactly this file and skips the tests where it is
// absent. The --as limit is in bytes, 64 * 1048576 = 67108864, and bounds the address space, so
// memory that is mapped but not touched counts too.
constexpr const char* prlimit = "/usr/bin/prlimit";

// The command that runs the tool under the limit.
std::vector<std::string> under_the_limit() {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer maps terabytes of shadow memory, which no limit of the address
    // space allows; the normal build runs these under the limit.
    return {};
#else
    // prlimit sets the limit and then runs the command that follows its options, so these two
    // words have to stand before the tool's own arguments. The test program itself is not limited
    // and can build inputs of tens of megabytes.
    return {prlimit, memory_limit};
#endif
}
// 1048576 bytes, not a million: a row with 20 * megabyte commas has 20971520 of them and therefore
// 20971521 fields, the number its message must show.
constexpr std::uint64_t megabyte = 1 << 20;

// The end of the message for a name that is no column; the tests put the name as shown and a colon
// before it. All 18 columns are listed in order, so a new or renamed column changes this text and
// also the one case below that spells the list out.
constexpr const char* columns_are =
    "not a column; the columns are record, name, height, weight, rank, total_fights, wins, "
    "losses, kos, tkos, disqualified, speed, power, stamina, overall, money, complete, revision";

// What a terminal could take for a command or could not show: a control byte but
// the line break, DEL, a C1 character, or a byte of invalid UTF-8. Empty when none.
std::string raw_byte_in(const std::string& text) {
    // Goes forward one whole character at a time, so that a continuation byte is judged with its
    // lead byte and not as a character of its own.
    for (std::size_t at = 0; at < text.size();) {
        // Reads as 0 past the end of the text. As 0 is no continuation byte, a character cut off
        // by the end fails the test for wholeness instead of being read out of bounds.
        const auto byte = [&](std::size_t k) {
            return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
        };
        const unsigned lead = byte(0);
        // The length in bytes that the lead byte promises. 0 stands for bytes that cannot start a
        // character: 0x80 to 0xBF only continue one, 0xC0 and 0xC1 could only begin overlong
        // forms, and those above 0xF4 would lie past U+10FFFF.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        bool whole = length > 0;
        // Continuation bytes have the top bits 10. In E2 82 20 the third byte gives 0x20 & 0xC0 =
        // 0, so the character is not whole.
        for (std::size_t k = 1; k < length; ++k) whole = whole && (byte(k) & 0xC0) == 0x80;
        const bool control = (lead < 0x20 && lead != '\n') || lead == 0x7F;
        // U+0080 to U+009F are well-formed UTF-8, encoded as C2 80 to C2 9F, so the test for
        // wholeness lets them through and they need one of their own. U+009B, for instance, is C2
        // 9B and can start a terminal command just as ESC [ does.
        const bool c1 = lead == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F;
        if (!whole || control || c1)
            return "byte " + std::to_string(byte(0)) + " at " + std::to_string(at) + " of:\n" +
                   text.substr(0, 200);
        // A length of 0 never gets here, since whole is then false and the function has returned;
        // the loop therefore moves on in each round.
        at += length;
    }
    return {};
}

// The file's bytes: `head`, then `count` times `fill`, then `tail`.
struct Contents {
    // The defaults let a case give only what it needs: {"text"} is a file of just that text, and
    // {"", '[', 16 * megabyte} one of brackets alone.
    std::string head{};
    char fill = '\0';
    std::uint64_t count = 0;
    std::string tail{};
};

// Replaces the file at path. The inner block closes the stream before resize_file runs: text still
// buffered would otherwise be missing from the file when its size is set, and be written only
// afterwards.
void write_contents(const std::filesystem::path& path, const Contents& contents) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents.head;
        // NULs at the end cost nothing: the file is made sparse.
        if (contents.fill != '\0' || !contents.tail.empty()) {
            // One block of a megabyte is written over and over, so the test needs no string as
            // long as the file. The last part may be shorter than a block, which is what the min
            // is for.
            const std::string block(megabyte, contents.fill);
            for (std::uint64_t left = contents.count; left > 0;) {
                const std::uint64_t part = std::min<std::uint64_t>(left, block.size());
                out.write(block.data(), static_cast<std::streamsize>(part));
                left -= part;
            }
            out << contents.tail;
        }
    }
    // Growing a file this way fills it with NULs. The gigabyte case has a head of 15 bytes and
    // ends up 1073741839 bytes long with only the head written. With a count of 0 the size stays
    // that of the head.
    if (contents.fill == '\0' && contents.tail.empty())
        std::filesystem::resize_file(path, contents.head.size() + contents.count);
}

// Reserving the full length first avoids copies as the string grows: "true," taken 4 * megabyte
// times is already 20 MB.
std::string repeated(std::string_view text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// A line break ends a line and does not start another, so "a\nb\n" gives two lines, as does
// "a\nb". An empty line in between is kept as an empty string, so a stray blank line in the output
// makes a comparison fail.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // find gives npos when no line break is left; min turns that into the end of the text, and
        // at then passes the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Rows of records the roster does not hold, one problem each.
Contents unknown_records(int rows) {
    // The numbers start at 100, well above the 3 records of the roster, and do not repeat, so a
    // row can fail for one reason only.
    Contents contents{"record,rank\n"};
    for (int i = 0; i < rows; ++i) contents.head += std::to_string(100 + i) + ",5\n";
    return contents;
}

std::vector<std::string> unknown_record_lines(int rows) {
    std::vector<std::string> lines;
    for (int i = 0; i < rows; ++i)
        lines.push_back("leatherfist-roster: line " + std::to_string(i + 2) +
                        ": record: there is no record " + std::to_string(100 + i) +
                        " in the roster of 3 records");
    return lines;
}

class HostileInputTest : public ::testing::Test {
protected:
    // Writes the three boxers and reads the file back, so that later comparisons are between two
    // states of the file on disk.
    HostileInputTest() {
        test::write_bytes(folder.roster(),
                          test::join({test::make_record(boxers[0]), test::make_record(boxers[1]),
                                      test::make_record(boxers[2])}));
        original = test::read_bytes(folder.roster());
    }
    void SetUp() override {
        // GTEST_SKIP has to be called from SetUp to keep the test body from running; in the
        // constructor it would not. With the sanitizer the limit is empty, so prlimit is not
        // needed and nothing is skipped.
        if (!under_the_limit().empty() && !std::filesystem::exists(prlimit))
            GTEST_SKIP() << prlimit << " is not installed";
    }

    // The tool under the memory limit.
    test::ProgramRun roster_tool(std::vector<std::string> arguments) const {
        // Both insertions go to the front, so the limit is added second to come first: prlimit,
        // --as, the tool, -C and the folder, then the arguments given. With an empty limit the
        // tool itself is the first word.
        arguments.insert(arguments.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        const std::vector<std::string> limit = under_the_limit();
        arguments.insert(arguments.begin(), limit.begin(), limit.end());
        return test::run_program(arguments);
    }
    // The line that closes standard error after a refused import. The count is passed as text
    // because it can be "1 problem", "2 problems" or "more than 100 problems".
    std::string refusal(const std::string& shown_file, const std::string& count) const {
        return "leatherfist-roster: " + shown_file + " was refused for " + count +
               "; nothing was written";
    }

    ScratchFolder folder;
    std::vector<std::uint8_t> original;
};

// One file to import and what the tool must say about it. The problems are complete lines in the
// order printed; the refusal is left out, since the loops add it from the file's name and count.
struct HostileCase {
    const char* what;
    std::string file_name;  // in the scratch folder, or an absolute path used as it is
    Contents contents;
    std::vector<std::string> problems;  // standard error's lines before the refusal
    std::string count;                  // of the refusal: "1 problem", ...
    std::vector<std::string> options{};
    std::string shown_name{};  // the file's name as the refusal shows it, when not as given
};

// Standard error must match line for line, so an extra, absent or reordered message fails. As
// raw_byte_in looks at the same text afterwards, it also catches an expected line that itself
// holds a control byte. The output is cut to 2000 bytes to keep a failure readable.
void expect_refused(const test::ProgramRun& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.exit_status, 1) << run.err.substr(0, 2000);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), lines);
    EXPECT_EQ(raw_byte_in(run.out), "");
    EXPECT_EQ(raw_byte_in(run.err), "");
}

TEST_F(HostileInputTest, ControlBytesAndLongValuesAreShownVisiblyAndShortened) {
    // Long values are shown as their first 80 characters and "...". In the case that uses this,
    // the escape comes after 200 characters and so must not appear.
    const std::string eighty_x(80, 'x');
    const HostileCase cases[] = {
        {"a column name that sets the terminal's title",
         "a.csv",
         {"record,\x1b]0;pwned\x07\n1\n"},
         {std::string("leatherfist-roster: line 1: \u2190]0;pwned\u2022: ") + columns_are},
         "1 problem"},
        {"a JSON key that writes the clipboard, by \\u escapes",
         "a.json",
         {R"([{"record": 1, "\u001b]52;c;cHduZWQ=\u0007": 2}])"},
         {std::string("leatherfist-roster: line 1: \u2190]52;c;cHduZWQ=\u2022: ") + columns_are},
         "1 problem"},
        {"a JSON string with ESC, a C1 control and NUL",
         "a.json",
         {R"([{"record": 2, "rank": "\u001b[2J\u009b\u0000"}])"},
         {"leatherfist-roster: line 1: rank: \"\u2190[2J\\xc2\\x9b\u2400\" is a string, not a "
          "number"},
         "1 problem"},
        {"CSI, DEL, NUL and CR in a CSV value",
         "a.csv",
         {"record,wins\n1,\"\xc2\x9b"
          "31m\x7f\0\r\"\n"s},
         {"leatherfist-roster: line 2: wins: '\\xc2\\x9b31m\u2302\u2400\u266a' is not a whole "
          "number from 0 to 255"},
         "1 problem"},
        {"invalid UTF-8: a stray byte, a cut character, an overlong NUL, a surrogate",
         "a.csv",
         {"record,name\n1,Do\xffra \xe2\x82 \xc0\x80 \xed\xa0\x80\n"},
         {"leatherfist-roster: line 2: name: 'Do\\xffra \\xe2\\x82 \\xc0\\x80 \\xed\\xa0\\x80' is "
          "not the name of "
          "record 1, 'Dora Quill' (--ignore-names matches rows by record alone)"},
         "1 problem"},
        {"printable UTF-8 stays as it is",
         "a.csv",
         {"record,name\n2,Zo\xc3\xab \xc3\x9cnal \xe2\x80\x94 \xf0\x9f\xa5\x8a\n"},
         {"leatherfist-roster: line 2: name: 'Zo\xc3\xab \xc3\x9cnal \xe2\x80\x94 "
          "\xf0\x9f\xa5\x8a' is not the name "
          "of record 2, 'Egon Brass' (--ignore-names matches rows by record alone)"},
         "1 problem"},
        {"a long value: 80 characters of it, the escape beyond them never shown",
         "a.csv",
         {"record,wins\n3," + std::string(200, 'x') + "\x1b[2J" + std::string(3000, 'x') + "\n"},
         {"leatherfist-roster: line 2: wins: '" + eighty_x +
          "...' is not a whole number from 0 to 255"},
         "1 problem"},
        {"a long column name, shortened",
         "a.json",
         {"[{\"record\": 1, \"" + std::string(500, 'k') + "\": 1}]"},
         {"leatherfist-roster: line 1: " + std::string(80, 'k') + "...: " + columns_are},
         "1 problem"},
        {"a long read-only value and a long record number, shortened",
         "a.csv",
         {"record,height\n1," + std::string(99, '7') + "\n" + std::string(90, '9') + ",1\n"},
         {"leatherfist-roster: line 2: height: is read only: the roster holds 66, the file says " +
              std::string(80, '7') + "...",
          "leatherfist-roster: line 3: record: there is no record " + std::string(80, '9') +
              "... in the roster of 3 records"},
         "2 problems"},
        {"a JSON literal of DEL and C1 bytes",
         "a.json",
         {"[{\"record\": 1, \"rank\": \x7f\xc2\x9b}]"},
         {"leatherfist-roster: line 1: file: not JSON as export writes it: syntax error while "
          "parsing value - "
          "invalid literal; last read: '\"rank\": \u2302'"},
         "1 problem"},
        {"invalid UTF-8 in a JSON string",
         "a.json",
         {"[{\"record\": 1, \"name\": \"Do\xff\xfe\"}]"},
         {"leatherfist-roster: line 1: file: not JSON as export writes it: syntax error while "
          "parsing value - "
          "invalid string: ill-formed UTF-8 byte; last read: '\"Do\\xff'"},
         "1 problem"},
        {"a file name with an escape, in the refusal too",
         "evil\x1b]0;x\x07.csv",
         {"record,rank\n9,1\n"},
         {"leatherfist-roster: line 2: record: there is no record 9 in the roster of 3 records"},
         "1 problem",
         {},
         "evil\u2190]0;x\u2022.csv"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / c.file_name;
        write_contents(file, c.contents);
        std::vector<std::string> lines = c.problems;
        // The refusal names the file, and a file name can carry control bytes too. shown_name
        // gives its visible form, so the line expected differs from the path passed to the tool.
        lines.push_back(
            refusal((folder.path() / (c.shown_name.empty() ? c.file_name : c.shown_name)).string(),
                    c.count));
        expect_refused(roster_tool({"import", file.string()}), lines);
        // Compared after each case, so that a write is blamed on the case that caused it, which
        // SCOPED_TRACE names.
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
        std::filesystem::remove(file);
    }
}

TEST_F(HostileInputTest, HugeAndEndlessFilesAreRefusedWithinTheMemoryLimit) {
    // Shared by the header, CSV values and JSON values. Reading stops there, so the good row after
    // the value of 4097 bytes brings no further message, and the count stays at one problem.
    const std::string too_long =
        "longer than 4096 bytes, which no export writes; the rest of the file was not read";
    // The counterpart for JSON stretches with neither a string nor a number. No field can be named
    // for these, so the message says "file" instead.
    const std::string too_long_file =
        "leatherfist-roster: line 1: file: more than 4096 bytes without a string or a number, "
        "which no export "
        "writes; the rest of the file was not read";
    // The limit is tested from both sides. In CSV a value of 4096 bytes is read and one of 4097
    // refused. In JSON the 7 bytes of "name": and 4089 spaces make 4096 and are read, while 4090
    // spaces are one too many. /dev/zero has no end, so those cases finish only if the tool stops
    // by itself. Where two problems are expected, the first is found before the limit is reached.
    const HostileCase cases[] = {
        {"a value of exactly 4096 bytes is still read",
         "a.csv",
         {"record,name\n1,\"" + std::string(4096, 'a') + "\"\n"},
         {"leatherfist-roster: line 2: name: '" + std::string(80, 'a') +
          "...' is not the name of record 1, 'Dora Quill' (--ignore-names matches rows by "
          "record alone)"},
         "1 problem"},
        {"a value of 4097 bytes is not",
         "a.csv",
         {"record,name\n1," + std::string(4097, 'a') + "\n2,Egon Brass\n"},
         {"leatherfist-roster: line 2: name: " + too_long},
         "1 problem"},
        {"a quoted CSV value of a gigabyte",
         "a.csv",
         {"record,name\n1,\"", '\0', 1024 * megabyte},
         {"leatherfist-roster: line 2: name: " + too_long},
         "1 problem"},
        {"a file of NULs as CSV",
         "zeros.csv",
         {"", '\0', 50 * megabyte},
         {"leatherfist-roster: line 1: header: " + too_long},
         "1 problem"},
        {"/dev/zero as CSV",
         "/dev/zero",
         {},
         {"leatherfist-roster: line 1: header: " + too_long},
         "1 problem",
         {"--format", "csv"}},
        {"/dev/zero as JSON",
         "/dev/zero",
         {},
         {"leatherfist-roster: line 1: file: a NUL byte outside a string, which no JSON file "
          "holds"},
         "1 problem",
         {"--format", "json"}},
        // The library keeps every byte from the start of the key "name" to the next
        // string: 7 bytes and the spaces.
        {"a JSON value and the spaces before it within the limit are read",
         "a.json",
         {"[{\"record\": 1, \"name\":" + std::string(4089, ' ') + "\"ab\"}]"},
         {"leatherfist-roster: line 1: name: 'ab' is not the name of record 1, 'Dora Quill' "
          "(--ignore-names "
          "matches rows by record alone)"},
         "1 problem"},
        {"one byte more is not",
         "a.json",
         {"[{\"record\": 1, \"name\":" + std::string(4090, ' ') + "\"ab\"}]"},
         {"leatherfist-roster: line 1: name: " + too_long},
         "1 problem"},
        {"a NUL byte after the array",
         "a.json",
         {"[{\"record\": 1, \"rank\": 5}]\0trailing"s},
         {"leatherfist-roster: line 1: file: a NUL byte outside a string, which no JSON file "
          "holds"},
         "1 problem"},
        {"a JSON string of 32 MB",
         "a.json",
         {"[{\"record\": 1, \"name\": \"", 'a', 32 * megabyte, "\"}]"},
         {"leatherfist-roster: line 1: name: " + too_long},
         "1 problem"},
        {"32 MB of spaces before the array",
         "a.json",
         {"", ' ', 32 * megabyte, "[]"},
         {too_long_file},
         "1 problem"},
        // Brackets, commas and the words true, false and null are kept as well, up to
        // the next string or number.
        {"a value of 20 MB of true, true, ...",
         "a.json",
         {"[{\"record\": 1, \"complete\": [" + repeated("true,", 4 * megabyte) + "true]}]"},
         {"leatherfist-roster: line 1: complete: an array is nested here; fields take single "
          "values",
          too_long_file},
         "2 problems"},
        {"24 MB of empty arrays and objects in a row",
         "a.json",
         {"[{\"record\": 1, \"x\": [" + repeated("[],{},", 4 * megabyte) + "null]}]"},
         {"leatherfist-roster: line 1: x: not a column; the columns are record, name, height, "
          "weight, rank, "
          "total_fights, wins, losses, kos, tkos, disqualified, speed, power, stamina, "
          "overall, money, complete, revision",
          too_long_file},
         "2 problems"},
        {"16 MB of opening brackets",
         "a.json",
         {"", '[', 16 * megabyte},
         {"leatherfist-roster: line 1: row: an array is not an object of fields",
          "leatherfist-roster: line 1: file: nested more than 16 deep; the rest of the file was "
          "not read"},
         "2 problems"},
        {"a header of 20 MB of commas",
         "a.csv",
         {"", ',', 20 * megabyte, "\n1\n"},
         {"leatherfist-roster: line 1: header: more than 64 columns, where export writes 18; the "
          "rest of the file "
          "was not read"},
         "1 problem"},
        {"a row of 20 MB of commas",
         "a.csv",
         {"record,rank\n1", ',', 20 * megabyte, "\n"},
         {"leatherfist-roster: line 2: row: has 20971521 fields, the header 2"},
         "1 problem"},
        {"exactly as many problems as are listed", "a.csv", unknown_records(100),
         unknown_record_lines(100), "100 problems"},
        {"more problems than are listed: the reading stops", "a.csv", unknown_records(50000),
         [] {
             std::vector<std::string> lines = unknown_record_lines(100);
             lines.push_back(
                 "leatherfist-roster: ... more problems from line 102 on are not listed: the "
                 "reading stopped "
                 "after 100");
             return lines;
         }(),
         "more than 100 problems"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / c.file_name;
        // An absolute name is a device of the system, which must be neither written here nor
        // removed below. Joining it to the folder above gives the absolute path alone, so one
        // expression serves both kinds.
        if (c.file_name.front() != '/') write_contents(file, c.contents);
        std::vector<std::string> lines = c.problems;
        lines.push_back(refusal(file.string(), c.count));
        std::vector<std::string> arguments{"import", file.string()};
        // The options follow the file. /dev/zero has no extension that tells its format, so its
        // cases name it with --format.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        expect_refused(roster_tool(arguments), lines);
        EXPECT_EQ(test::read_bytes(folder.roster()), original);
        // A refused import must not leave a backup behind either, as nothing was to be written.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "BCDATA1.DAT.bak"));
        // Removed at once, so that the large files do not pile up on the disk from case to case.
        if (c.file_name.front() != '/') std::filesystem::remove(file);
    }
}

// The look-through that bounds what the JSON library keeps follows strings and
// their escapes across the pieces the file is read in.
TEST_F(HostileInputTest, AnEscapedQuoteAcrossTwoPiecesReadIsPartOfItsString) {
    // Record 3 gets a name with a quote in it, which JSON has to write as a backslash and a quote.
    // The name in the file must match the roster's, or the import would be refused.
    test::write_bytes(folder.roster(),
                      test::join({test::make_record(boxers[0]), test::make_record(boxers[1]),
                                  test::make_record({.name = "Fay \"Lux Lumen",
                                                     .height = 69,
                                                     .weight_cell = packed_weight(150),
                                                     .rank = 40})}));
    // A run of spaces after every comma and colon, so that each stretch from one
    // string or number to the next holds one run within the limit, the first piece
    // read filled up to the name's backslash as its last byte. Taken for a string's
    // end, the quote after it would join the spaces after the name into one run past
    // the limit. The unchanged fields of record 3 only make room for more runs.
    const std::vector<std::string> tokens{"[",
                                          "{",
                                          "\"record\"",
                                          ":",
                                          "1",
                                          "}",
                                          ",",
                                          "{",
                                          "\"record\"",
                                          ":",
                                          "2",
                                          "}",
                                          ",",
                                          "{",
                                          "\"record\"",
                                          ":",
                                          "3",
                                          ",",
                                          "\"height\"",
                                          ":",
                                          "69",
                                          ",",
                                          "\"rank\"",
                                          ":",
                                          "41",
                                          ",",
                                          "\"speed\"",
                                          ":",
                                          "200",
                                          ",",
                                          "\"power\"",
                                          ":",
                                          "128",
                                          ",",
                                          "\"stamina\"",
                                          ":",
                                          "51",
                                          ",",
                                          "\"overall\"",
                                          ":",
                                          "255",
                                          ",",
                                          "\"total_fights\"",
                                          ":",
                                          "30",
                                          ",",
                                          "\"losses\"",
                                          ":",
                                          "10",
                                          ",",
                                          "\"kos\"",
                                          ":",
                                          "5",
                                          ",",
                                          "\"tkos\"",
                                          ":",
                                          "3",
                                          ",",
                                          "\"disqualified\"",
                                          ":",
                                          "1",
                                          ",",
                                          "\"money\"",
                                          ":",
                                          "1000000",
                                          ",",
                                          "\"name\"",
                                          ":"};
    // The name as JSON text, 17 bytes with its quotes. The backslash is at index 5, the figure
    // used below to place it.
    const std::string name = "\"Fay \\\"Lux Lumen\"";
    // The size of the pieces the file is taken to be read in. It has to agree with the reader, or
    // the backslash no longer falls on the edge between two pieces and the case is not tested.
    constexpr std::size_t piece = 1 << 16;
    // Joins the tokens with pad spaces after each comma and colon but the last colon, whose run
    // has a length of its own, last_pad.
    const auto padded = [&](std::size_t pad) {
        std::string text;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            text += tokens[i] + (tokens[i] == ":" || tokens[i] == "," ? std::string(pad, ' ') : "");
        return text + tokens.back();
    };
    // One space more per run makes the text longer by the number of runs, here 30, so the tokens
    // can change without a count to keep up to date.
    const std::size_t runs = padded(1).size() - padded(0).size();
    // Shares the piece out among the runs and leaves about 1000 bytes for the last one. Without
    // padding the tokens take 199 bytes, so pad is (65536 - 1000 - 199) / 30 = 2144.
    const std::size_t pad = (piece - 1000 - padded(0).size()) / runs;
    // The 20 bytes allow for the key and punctuation kept along with a run. One run of 2144 fits
    // the limit, but two make 4288 and do not, which is how a misread quote shows.
    ASSERT_LT(pad + 20, 4096u);
    std::string json = padded(pad);
    ASSERT_LT(json.size() + 5, piece);
    // Fills the piece up to the name. The text is 199 + 30 * 2144 = 64519 bytes long by now, so
    // 65536 - 1 - 64519 - 5 = 1011 spaces put the backslash at index 65535.
    const std::size_t last_pad = piece - 1 - json.size() - 5;
    ASSERT_LE(last_pad + name.size(), 4096u);
    const std::string space(pad, ' ');
    // The closing part falls into the next piece. It has three more runs, after the comma, the
    // colon and the brace, each parted from the next by a string or a number.
    json +=
        std::string(last_pad, ' ') + name + "," + space + "\"wins\":" + space + "20}" + space + "]";
    // The point of the whole layout: the backslash is the last byte of the first piece and the
    // quote it escapes the first byte of the second.
    ASSERT_EQ(json[piece - 1], '\\');
    write_contents(folder.path() / "a.json", {json});
    const auto run = roster_tool({"import", "--dry-run", (folder.path() / "a.json").string()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Only the rank differs from the roster. Rows 1 and 2 give no fields besides the record, and
    // the other fields of row 3 hold what the roster already has, so they add nothing to the
    // count.
    EXPECT_EQ(run.out,
              "record 3 (Fay \"Lux Lumen): rank 40 -> 41\nwould change 1 field of 1 boxer; "
              "nothing was written (dry run)\n");
}

// The records given are kept by the rows, not by the roster's size.
TEST_F(HostileInputTest, ATerabyteRosterImportsWithinTheMemoryLimit) {
    // The shift needs a 64-bit operand, as 1 << 40 does not fit an int.
    constexpr std::uint64_t terabyte = std::uint64_t{1} << 40;
    std::error_code error;
    // The overload with an error code does not throw, so a file system without room for such a
    // file leads to a skip and not to a failure. The three boxers stay at the start, and the rest
    // reads as zeros.
    std::filesystem::resize_file(folder.roster(), terabyte, error);
    if (error)
        GTEST_SKIP() << "the file system of " << folder.path()
                     << " does not hold a sparse file of 1 TB: " << error.message();
    // Rounded up, because an incomplete last record counts. 2^40 bytes are 5286113595 whole
    // records and 16 bytes more, so there are 5286113596, too many for 32 bits. Even one bit for
    // each would take about 660 MB, nearly ten times the memory limit.
    const std::uint64_t records = (terabyte + record_size - 1) / record_size;
    const std::string far = std::to_string(records - 1);  // whole, and all zeros

    write_contents(folder.path() / "a.csv", {"record,rank\n1,7\n" + far + ",9\n2,3\n"});
    const auto dry_run = roster_tool({"import", "--dry-run", (folder.path() / "a.csv").string()});
    EXPECT_EQ(dry_run.exit_status, 0) << dry_run.err;
    EXPECT_EQ(dry_run.err, "");
    EXPECT_EQ(dry_run.out,
              "record 1 (Dora Quill): rank 12 -> 7\nrecord " + far +
                  " (\u2400): rank 0 -> 9\nwould change 2 fields of 2 boxers; nothing was "
                  "written (dry run)\n");

    write_contents(folder.path() / "b.csv", {"record,rank\n" + far + ",9\n2,3\n" + far + ",9\n" +
                                             std::to_string(records + 1) + ",1\n"});
    const auto refused = roster_tool({"import", (folder.path() / "b.csv").string()});
    expect_refused(
        refused,
        {"leatherfist-roster: line 4: record: record " + far + " is on an earlier row too",
         "leatherfist-roster: line 5: record: there is no record " + std::to_string(records + 1) +
             " in the roster of " + std::to_string(records) + " records",
         refusal((folder.path() / "b.csv").string(), "2 problems")});
    // Only the size is compared here, as reading the roster back would mean holding a terabyte in
    // memory.
    EXPECT_EQ(std::filesystem::file_size(folder.roster()), terabyte);
}

// Out of order, far apart and side by side, every record given twice is found.
TEST_F(HostileInputTest, RecordsGivenInAnyOrderAreFoundTwice) {
    write_contents(folder.path() / "a.csv", {"record\n3\n1\n2\n1\n3\n2\n"});
    const auto run = roster_tool({"import", (folder.path() / "a.csv").string()});
    // The problems are expected in the order of the rows, 1, 3, 2, and not sorted by record
    // number.
    expect_refused(run, {"leatherfist-roster: line 5: record: record 1 is on an earlier row too",
                         "leatherfist-roster: line 6: record: record 3 is on an earlier row too",
                         "leatherfist-roster: line 7: record: record 2 is on an earlier row too",
                         refusal((folder.path() / "a.csv").string(), "3 problems")});
}

}  // namespace
}  // namespace lf
