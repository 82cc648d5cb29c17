// The programs' command lines as shell users meet them: unknown words named,
// record numbers of any length, -q, - for standard input and output, the list that
// fits a terminal, and every error line under the program's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process_support.hpp"
#include "testing/roster_files.hpp"

namespace lf {
namespace {

using test::ProgramRun;
using test::run_program;

// Returns the lines that end in a newline, without it. Text after the last newline is not
// returned: "a\nb" gives just "a", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Counts the characters of UTF-8 text by skipping continuation bytes, those of the form 10xxxxxx.
// An ellipsis is three bytes and counts as one, so padded columns can be compared by width.
std::size_t display_width(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

class RosterCommandLine : public ::testing::Test {
protected:
    // The members declared below are already built when this body runs, so folder and roster can
    // be used here.
    RosterCommandLine() { test::write_bytes(folder.roster(), roster); }
    // Puts the program and its -C folder in front of the given words, so each case lists just what
    // a user would type after them. The input text becomes the program's standard input.
    ProgramRun tool(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        return run_program(args, {}, test::RunAs::me, input);
    }
    test::ScratchFolder folder;
    // Kept unchanged as the reference that tests compare the file with. Names aside, the three
    // records share the same default values, among them rank 5 and 20 wins, which the expected
    // messages below rely on.
    const std::vector<std::uint8_t> roster =
        test::join({test::make_record({.name = "Alpha Ace"}), test::make_record({.name = "Bo"}),
                    test::make_record({.name = "Cy"})});
};

// Also used by the replay program's test further down, which puts its own program name before the
// error.
struct UsageCase {
    std::vector<std::string> args;
    std::string error;  // after "leatherfist-roster: ", before " (see --help)"
};

// Each is status 2 and one line, and opens nothing.
TEST_F(RosterCommandLine, BadWordsAreNamedForWhatTheyAre) {
    // The cases include near misses: --dry-run and -q are real options but not for list, 000
    // counts as record 0, and the repeated money field is caught even with another field between
    // the two.
    const UsageCase cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"frobnicate", "list"}, "unknown command 'frobnicate'"},
        {{"--frob", "list"}, "unknown option '--frob'"},
        {{"list", "--frob=3"}, "unknown option '--frob' for list"},
        {{"list", "--dry-run"}, "unknown option '--dry-run' for list"},
        {{"list", "-q"}, "unknown option '-q' for list"},
        {{"check", "extra"}, "unexpected argument 'extra' for check"},
        {{"show", "1", "2"}, "unexpected argument '2' for show"},
        {{}, "no command given: list, show, export, import, set, undo, backups, diff or check"},
        {{"show", "0"}, "there is no record 0: records are numbered from 1"},
        {{"set", "000", "rank=3"}, "there is no record 0: records are numbered from 1"},
        {{"show", "-1"}, "'-1' is not a record number; records are numbered from 1"},
        {{"show", "one"}, "'one' is not a record number; records are numbered from 1"},
        {{"show", "1.5"}, "'1.5' is not a record number; records are numbered from 1"},
        {{"set", "1", "rank=3", "rank=4"}, "rank is given twice; give each field once"},
        {{"set", "1", "money=5", "wins=1", "money=max"},
         "money is given twice; give each field once"},
        {{"set", "1", "rank=3", "--no-backup", "--backups", "3"},
         "--no-backup and --backups cannot both be given"},
        {{"undo", "--backups", "0"},
         "--backups: '0' is not a number of backups from 1 to 999999999"},
        {{"import", "-"},
         "standard input (-) has no name to tell its format by: give --format csv or --format "
         "json"},
    };
    for (const UsageCase& c : cases) {
        // Serves only to name the failing case in the test's output.
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ProgramRun run = tool(c.args);
        EXPECT_EQ(run.exit_status, 2);
        // Compares the whole of standard error, so an extra line of any kind fails the case.
        EXPECT_EQ(run.err, "leatherfist-roster: " + c.error + " (see --help)\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(test::read_bytes(folder.roster()), roster);
    }
}

// Past the roster's end, however long the number, in the words of any missing record.
TEST_F(RosterCommandLine, HugeRecordNumbersAreMissingRecords) {
    // 4 is the first number past the three records. 18446744073709551615 is the largest 64-bit
    // unsigned value and the next one no longer fits, so a plain conversion would overflow or wrap
    // round to some other record. The last number adds leading zeros.
    for (const char* number : {"4", "18446744073709551615", "18446744073709551616",
                               "99999999999999999999", "0099999999999999999999999999999999"}) {
        SCOPED_TRACE(number);
        // The message gives the number without its leading zeros, so 0099... is expected as 99...
        const std::string digits =
            std::string(number).substr(std::string(number).find_first_not_of('0'));
        // Reading and changing must answer alike, with status 1; status 2 is kept for words that
        // are wrong in themselves, such as record 0.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", number},
              std::vector<std::string>{"set", number, "rank=2"}}) {
            const ProgramRun run = tool(args);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.err, "leatherfist-roster: there is no record " + digits + " in " +
                                   folder.roster().string() +
                                   ", which holds 3 records; nothing was written\n");
        }
    }
    // Leading zeros are accepted when the record exists: 03 is record 3.
    EXPECT_EQ(tool({"show", "03"}).exit_status, 0);
}

TEST_F(RosterCommandLine, QuietLeavesOutTheFieldLines) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::string path = folder.roster().string();
    // The quiet cases print the summary line alone, and the cases without -q show the field lines
    // it drops. Both spellings, -q and --quiet, are tried, and also options placed before the
    // record number.
    const Case cases[] = {
        {{"set", "2", "rank=3", "wins=1", "-q", "--no-backup"},
         "changed 2 fields of 1 boxer in " + path + "\n"},
        {{"set", "--quiet", "--dry-run", "2", "rank=3"},
         "would change 1 field of 1 boxer; nothing was written (dry run)\n"},
        {{"set", "2", "rank=3", "--no-backup"},
         "record 2 (Bo): rank 5 -> 3\nchanged 1 field of 1 boxer in " + path + "\n"},
        {{"import", "-", "--format", "csv", "-q", "--no-backup"},
         "changed 2 fields of 2 boxers in " + path + "\n"},
        {{"import", "-", "--format", "csv", "--no-backup"},
         "record 1 (Alpha Ace): rank 5 -> 9\nrecord 3 (Cy): wins 20 -> 7\n"
         "changed 2 fields of 2 boxers in " +
             path + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        // Each case starts from the original roster, because the ones before it have changed the
        // file.
        test::write_bytes(folder.roster(), roster);
        // The same CSV goes to every run, though it matters just to the import cases. Record 1 has
        // 20 wins already, so only its rank changes, and record 3 has rank 5 already, so only its
        // wins change: 2 fields of 2 boxers.
        const ProgramRun run = tool(c.args, "record,rank,wins\n1,9,20\n3,5,7\n");
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.out);
    }
}

// A write that fails prints what it would have changed, after which the failure says
// what the file holds.
TEST_F(RosterCommandLine, AFailedWriteSaysWhatItWouldHaveChanged) {
    // Six records pass a file size limit of 1 KiB, which the output stays within.
    const std::vector<std::uint8_t> longer = test::join({roster, roster});
    test::write_bytes(folder.roster(), longer);
    // Bash sets the limit in units of 1024 bytes and then replaces itself with the program.
    // Ignoring XFSZ matters: otherwise the signal would kill the program at the limit, while an
    // ignored signal stays ignored across exec and the write fails with an error instead. The
    // first word after the script becomes $0, the program to run, and the rest become its
    // arguments.
    const std::vector<std::string> size_limit{"/bin/bash", "-c",
                                              "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\""};
    std::vector<std::string> args = size_limit;
    // Built by hand because tool() puts the roster program first, and here the shell has to come
    // first.
    for (const std::string& a :
         {std::string(LF_ROSTER_BINARY), std::string("-C"), folder.path().string(),
          std::string("set"), std::string("2"), std::string("rank=3"), std::string("--no-backup")})
        args.push_back(a);
    const ProgramRun run = run_program(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out,
              "record 2 (Bo): rank 5 -> 3\nwould change 1 field of 1 boxer; the write failed\n");
    // rfind with position 0 can match only at the start, so this tests how the line begins; the
    // rest of the message is left open.
    EXPECT_EQ(run.err.rfind("leatherfist-roster: cannot write ", 0), 0u) << run.err;
    // The failed write must leave the old file whole, neither cut short nor partly replaced.
    EXPECT_EQ(test::read_bytes(folder.roster()), longer);
}

// The table fits 80 columns, whatever the names; --wide shows them whole.
TEST_F(RosterCommandLine, TheListFitsEightyColumns) {
    const std::string long_name(24, 'L');
    std::vector<std::uint8_t> bytes =
        test::join({test::make_record({.name = "Al"}), test::make_record({.name = long_name}),
                    test::make_record({.name = "\xEA\x01 Omega", .money = 16777215})});
    // Cuts 100 bytes off the last record, which makes it the incomplete one the closing note
    // speaks of.
    bytes.resize(bytes.size() - 100);
    test::write_bytes(folder.roster(), bytes);
    const ProgramRun fit = tool({"list", "--format", "table"});
    ASSERT_EQ(fit.exit_status, 0) << fit.err;
    const std::vector<std::string> lines = lines_of(fit.out);
    // The heading, three records and the note on the incomplete record.
    ASSERT_EQ(lines.size(), 5u) << fit.out;
    EXPECT_EQ(lines[0].substr(0, 8), "# name  ");
    EXPECT_NE(lines[0].find("ht  wt rk fts won lst"), std::string::npos) << lines[0];
    // The first four lines are the table. The note after them is not part of it and need not match
    // its width.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_LE(display_width(lines[i]), 80u) << lines[i];
        // Equal widths show that cut names, multi-byte characters and the large money value keep
        // the columns in line.
        EXPECT_EQ(display_width(lines[i]), display_width(lines[0])) << lines[i];
    }
    // The name is shortened to fit and ends in an ellipsis; at least ten of its letters must
    // remain.
    EXPECT_NE(lines[2].find(std::string(10, 'L') + "\u2026"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find(long_name), std::string::npos) << lines[2];
    // The bytes 0xEA and 0x01 are printed as the characters they stand for in code page 437, an
    // omega and a smiling face. The control byte must not reach the terminal as it is.
    EXPECT_NE(lines[3].find("\u03A9\u263A Omega"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4],
              "record 3 is incomplete: the file ends inside it, and its missing cells "
              "read as 0");

    const ProgramRun wide = tool({"list", "--format", "table", "--wide"});
    ASSERT_EQ(wide.exit_status, 0) << wide.err;
    const std::vector<std::string> wide_lines = lines_of(wide.out);
    // One line fewer than in the narrow table: there is no closing note here, and record 3's own
    // row carries the word false instead.
    ASSERT_EQ(wide_lines.size(), 4u);
    EXPECT_EQ(wide_lines[0].substr(0, 12), "record  name");
    // Shows that the 80-column limit is really lifted, and not just that the names happened to
    // fit.
    EXPECT_GT(display_width(wide_lines[0]), 80u);
    EXPECT_NE(wide_lines[2].find(long_name), std::string::npos);
    EXPECT_NE(wide_lines[3].find("false"), std::string::npos);
    // csv and json know no widths.
    EXPECT_EQ(tool({"list", "--format", "csv", "--wide"}).out,
              tool({"list", "--format", "csv"}).out);
}

// The roster's export read back from standard input writes nothing.
TEST_F(RosterCommandLine, AnExportComesBackThroughStandardInput) {
    // Runs export and import as a pair for both formats. Any value that the export words
    // differently from what the import reads would show up as a change.
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const ProgramRun exported = tool({"export", "--format", format, "-o", "-"});
        ASSERT_EQ(exported.exit_status, 0) << exported.err;
        // The format is named because standard input has no file name to tell it by.
        const ProgramRun run = tool({"import", "-", "--format", format}, exported.out);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, "nothing to change; nothing was written\n");
        // Compares the bytes as well as the message, so a rewrite that the program did not report
        // would be caught.
        EXPECT_EQ(test::read_bytes(folder.roster()), roster);
    }
}

// Runs the replay program on a folder whose roster holds a single record.
class ReplayCommandLine : public ::testing::Test {
protected:
    ReplayCommandLine() {
        test::write_bytes(folder.roster(), test::make_record({.name = "Replayed"}));
    }
    // Does for the replay program what tool() does for the roster program, without any standard
    // input.
    ProgramRun replay(std::vector<std::string> args) {
        args.insert(args.begin(), {LF_REPLAY_BINARY, "-C", folder.path().string()});
        return run_program(args);
    }
    test::ScratchFolder folder;
};

TEST_F(ReplayCommandLine, VersionAndHelp) {
    const ProgramRun version = replay({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, std::string("leatherfist-replay ") + LF_VERSION + "\n");
    const ProgramRun help = replay({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    for (const char* wanted : {"Exit status:", "  2  a bad argument", "--png FILE", "-C DIR",
                               "--version", "standard output"})
        EXPECT_NE(help.out.find(wanted), std::string::npos) << wanted;
    // These are type words that must not stand in the help in place of a real name such as FILE or
    // DIR. The blanks on both sides keep a word from matching inside a longer one, as INT would
    // inside UINT.
    for (const char* placeholder : {"TEXT", "UINT", "INT", "[KEYS]"})
        EXPECT_EQ(help.out.find(std::string(" ") + placeholder + " "), std::string::npos)
            << placeholder;
}

// "--" ends the options, so that a script may start with '-'.
TEST_F(ReplayCommandLine, AScriptAfterTwoDashes) {
    // The script n works with or without the dashes; -n would be taken for an option without them.
    for (const std::string script : {"n", "-n"}) {
        SCOPED_TRACE(script);
        const ProgramRun run = replay({"--", script});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        // With no output option given, the report goes to standard output as JSON.
        EXPECT_EQ(nlohmann::json::parse(run.out)["waiting_for"], "menu");
    }
}

TEST_F(ReplayCommandLine, OneOutputCanGoToStandardOutput) {
    const ProgramRun png = replay({"--png", "-"});
    ASSERT_EQ(png.exit_status, 0) << png.err;
    // The eight bytes that start every PNG file. They hold a carriage return and line feeds, so
    // any translation of line ends on the way out would show here.
    EXPECT_EQ(png.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const ProgramRun report = replay({"--report", "-"});
    ASSERT_EQ(report.exit_status, 0) << report.err;
    EXPECT_EQ(nlohmann::json::parse(report.out)["waiting_for"], "menu");
    // The report is sent to a file so that standard output carries the page alone.
    const ProgramRun page =
        replay({"--page", "-", "--report", (folder.path() / "r.json").string()});
    ASSERT_EQ(page.exit_status, 0) << page.err;
    // One byte per pixel with no header: 640 times 480 is 307200 bytes.
    EXPECT_EQ(page.out.size(), 640u * 480u);
    // Two outputs on one stream would run into each other, so that is refused before anything is
    // printed. The last two cases show that a second script word is an error with or without the
    // dashes.
    const UsageCase refused[] = {
        {{"--png", "-", "--report", "-"},
         "only one of --png, --page and --report can write to standard output"},
        {{"--png", "-", "--page", "-"},
         "only one of --png, --page and --report can write to standard output"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"n", "e"}, "unexpected argument 'e': give the key script as one"},
        {{"--", "n", "e"}, "unexpected argument 'e': give the key script as one"},
    };
    for (const UsageCase& c : refused) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun run = replay(c.args);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.err, "leatherfist-replay: " + c.error + " (see --help)\n");
        EXPECT_EQ(run.out, "");
    }
}

// Every line on standard error, the editor's own among them, starts with the name.
TEST(ProgramErrorLines, StartWithTheProgramsName) {
    test::ScratchFolder trapped;
    // A folder stands where the roster file should be, so it cannot be read as a file whatever the
    // user's permissions.
    std::filesystem::create_directory(trapped.roster());
    // Both programs are made to fail, in different ways: a roster that is a folder, a key script
    // with an unknown key, and a roster path that does not exist.
    const std::vector<std::vector<std::string>> runs = {
        {LF_REPLAY_BINARY, "-C", trapped.path().string()},
        {LF_REPLAY_BINARY, "-C", trapped.path().string(), "<nope>"},
        {LF_ROSTER_BINARY, "-C", trapped.path().string(), "list"},
        {LF_ROSTER_BINARY, "--roster", (trapped.path() / "none").string(), "show", "1"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.back());
        const ProgramRun run = run_program(args);
        // The expected name comes from the program's own path, so one loop serves both programs.
        const std::string name = std::filesystem::path(args.front()).filename().string();
        const std::vector<std::string> lines = lines_of(run.err);
        // Without this check, a run that printed nothing would pass, as the loop below would have
        // no lines to test.
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) EXPECT_EQ(line.rfind(name + ": ", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace lf
