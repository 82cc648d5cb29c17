// The replay tool as users and other tests call it: its arguments, key scripts
// and the three outputs.

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// Gives each test its own scratch folder with a roster of one record, and runs the real replay
// binary on it as a separate process. Tests that need other boxers overwrite the roster before
// their first run.
class ReplayToolTest : public ::testing::Test {
protected:
    ReplayToolTest() {
        test::write_bytes(folder.roster(), test::make_record({.name = "Replayed", .speed = 3}));
    }
    // The binary and its -C folder go in front of args, so a test lists just its own options and
    // keys. input becomes the program's standard input, which the tests use with "--keys-file -".
    test::ProgramRun replay(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {LF_REPLAY_BINARY, "-C", folder.path().string()});
        return run_program(args, {}, test::RunAs::me, input);
    }
    ScratchFolder folder;
};

TEST_F(ReplayToolTest, ReportWhileWaitingAtTheMenu) {
    // Without keys the replay stops at the first wait for input. That is a normal result for the
    // tool, so it exits with 0.
    const auto run = replay({});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["ended"], false);
    // This is the exit status of the replayed program, null while it has not ended;
    // run.exit_status is that of the tool itself.
    EXPECT_TRUE(report["exit_status"].is_null());
    EXPECT_EQ(report["waiting_for"], "menu");
    EXPECT_EQ(report["screen"], "graphics");
    EXPECT_EQ(report["cursor"]["row"], 23);
    EXPECT_EQ(report["cursor"]["column"], 1);
    EXPECT_EQ(report["colour"], 7);
    EXPECT_EQ(report["bells"], 0);
    ASSERT_EQ(report["rows"].size(), 30u);
    ASSERT_EQ(report["colours"].size(), 30u);
    // The label takes 14 columns and the colon with its space two more, so the name starts at
    // column index 16 and its 8 letters end at 24.
    EXPECT_EQ(report["rows"][3].get<std::string>().substr(0, 24), "Name          : Replayed");
    // One hex digit stands for the colour of each cell: 15 cells of label and colon in 3, the
    // space in 0, the name in b.
    EXPECT_EQ(report["colours"][3].get<std::string>().substr(0, 24), "3333333333333330bbbbbbbb");
    for (const auto& row : report["colours"]) EXPECT_EQ(row.get<std::string>().size(), 80u);
}

TEST_F(ReplayToolTest, ReportAfterTheFarewell) {
    const auto run = replay({"<esc>"});
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["ended"], true);
    // Here the replayed program has ended, so exit_status holds a number and waiting_for is null,
    // the reverse of the report at the menu.
    EXPECT_EQ(report["exit_status"], 0);
    EXPECT_TRUE(report["waiting_for"].is_null());
    EXPECT_EQ(report["screen"], "text");
    ASSERT_EQ(report["rows"].size(), 25u);
    EXPECT_EQ(report["rows"][0].get<std::string>().substr(9, 17), "No Changes Saved.");
    EXPECT_EQ(report["cursor"]["row"], 2);
}

TEST_F(ReplayToolTest, ControlBytesOfANameAppearAsTheirPictures) {
    test::write_bytes(folder.roster(),
                      test::make_record({.name = std::string("A\x01\x1b\x7f", 4)}));
    const auto report = nlohmann::json::parse(replay({}).out);
    // substr counts bytes, not characters: one for the A and three for each of the three pictures
    // in UTF-8, 10 in all.
    EXPECT_EQ(report["rows"][3].get<std::string>().substr(16, 10), "A\u263A\u2190\u2302");
}

TEST_F(ReplayToolTest, PageAndPngFiles) {
    const auto page = folder.path() / "page.bin";
    const auto png = folder.path() / "shot.png";
    const auto report_file = folder.path() / "report.json";
    const auto run =
        replay({"--page", page.string(), "--png", png.string(), "--report", report_file.string()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // With --report the report goes to the file alone, so standard output must stay empty.
    EXPECT_TRUE(run.out.empty());
    const auto pixels = test::read_bytes(page);
    // One byte for each pixel of the 640 x 480 page; the pixel at row r and column c is at r * 640
    // + c.
    ASSERT_EQ(pixels.size(), 307200u);
    // Speed 3: light blue over 320..322, blue from 323 on, on pixel rows 212..217.
    EXPECT_EQ(pixels[214 * 640 + 322], 9);
    EXPECT_EQ(pixels[214 * 640 + 323], 1);
    // Row 211 is the one just above the bar, so the column that is blue at row 214 is still black
    // here.
    EXPECT_EQ(pixels[211 * 640 + 323], 0);
    const auto png_bytes = test::read_bytes(png);
    ASSERT_GT(png_bytes.size(), 8u);
    // A PNG file starts with a byte that is not a letter; its name follows in bytes 1 to 3.
    EXPECT_EQ(std::string(png_bytes.begin() + 1, png_bytes.begin() + 4), "PNG");
    EXPECT_EQ(nlohmann::json::parse(test::read_bytes(report_file))["waiting_for"], "menu");
}

// The end of the program after the trap shows the cleared text screen, in the
// report and the picture alike; the message and its cause go to standard error.
TEST_F(ReplayToolTest, AfterTheErrorTrapTheClearedTextScreenIsShown) {
    // A folder of its own, because the fixture's folder already holds a roster that opens.
    ScratchFolder trapped;
    std::filesystem::create_directory(trapped.roster());  // cannot be opened as the roster
    const auto png = folder.path() / "trap.png";
    const auto run =
        run_program({LF_REPLAY_BINARY, "-C", trapped.path().string(), "--png", png.string()});
    // The tool succeeds even though the program it replayed ended with 1: that status is told in
    // the report.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exit_status"], 1);
    EXPECT_EQ(report["screen"], "text");
    EXPECT_EQ(report["cursor"]["row"], 1);
    EXPECT_EQ(report["cursor"]["column"], 1);
    ASSERT_EQ(report["rows"].size(), 25u);
    for (const auto& row : report["rows"]) EXPECT_EQ(row, std::string(80, ' '));
    // The 44 characters are the whole first line with its newline, so the trap's message must come
    // before the cause that names the roster.
    EXPECT_EQ(run.err.substr(0, 44), "leatherfist-replay: Unknown Error. Oh Well.\n");
    EXPECT_NE(run.err.find("BCDATA1.DAT"), std::string::npos) << run.err;
    // The PNG header's width and height: the 640 x 400 text screen, not the page.
    const auto png_bytes = test::read_bytes(png);
    ASSERT_GT(png_bytes.size(), 24u);
    // PNG numbers are four bytes, the highest first. The width starts at byte 16, after the 8-byte
    // signature and the header chunk's length and type, and the height at byte 20. A width of 640
    // is stored as 0, 0, 2, 128, which is 2 * 256 + 128.
    const auto big_endian = [&](std::size_t at) {
        return png_bytes[at] << 24 | png_bytes[at + 1] << 16 | png_bytes[at + 2] << 8 |
               png_bytes[at + 3];
    };
    EXPECT_EQ(big_endian(16), 640);
    EXPECT_EQ(big_endian(20), 400);
}

TEST_F(ReplayToolTest, KeysFromAFileOrStandardInputWithLineBreaksIgnored) {
    const auto keys = folder.path() / "keys.txt";
    // The unnamed stream is closed at the end of this statement, so the keys are on disk before
    // the tool reads them.
    std::ofstream(keys) << "n\n<Esc>\n";
    auto report = nlohmann::json::parse(replay({"--keys-file", keys.string()}).out);
    EXPECT_EQ(report["screen"], "text");
    // A lone "-" stands for standard input. The key is spelled in capitals here, as names are
    // matched in either case.
    report = nlohmann::json::parse(replay({"--keys-file", "-"}, "<ESC>").out);
    EXPECT_EQ(report["ended"], true);
}

TEST_F(ReplayToolTest, BadArgumentsExitTwoBeforeAnythingRuns) {
    // Kept to show at the end that none of the refused runs touched the roster.
    const auto before = test::read_bytes(folder.roster());
    // A key file is refused whole before the editor runs, even where its fault comes late.
    const auto late_fault = folder.path() / "late_fault.txt";
    std::ofstream(late_fault) << std::string(200000, 'x') << "<Nope>";
    // An unknown option, a key file with a late fault, a key name that does not exist, a name
    // without its closing bracket, a character that is no key, a key file that is missing, and
    // keys given both by file and as an argument.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--keys-file", late_fault.string()},
        {"<Nope>"},
        {"<Esc"},
        {"\u4e2d"},
        {"--keys-file", (folder.path() / "missing.txt").string()},
        {"--keys-file", "-", "n"},
    };
    for (const auto& args : bad) {
        const auto run = replay(args);
        EXPECT_EQ(run.exit_status, 2) << args[0];
        // Counting newlines holds the error to exactly one line, with no usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << args[0];
    }
    // Called without the fixture's replay, which would put its own -C with an existing folder in
    // front. The missing folder must be refused, not created.
    const auto run = run_program({LF_REPLAY_BINARY, "-C", (folder.path() / "nowhere").string()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
    EXPECT_EQ(test::read_bytes(folder.roster()), before);
}

// Each option apart from its value is read without CLI11, joined to it by CLI11:
// both give the same run and the same outputs.
TEST_F(ReplayToolTest, AnOptionApartFromItsValueAndJoinedToItAreOne) {
    test::write_bytes(folder.roster(), test::join({test::make_record({.name = "First"}),
                                                   test::make_record({.name = "Second"})}));
    // Runs one command line in the given form and returns what can be compared: exit status,
    // standard output, standard error, then the bytes of the picture, the page and the report.
    // Each word is split at its first space; a word without one, such as a key script, is passed
    // as it is in both forms.
    const auto outputs_of = [&](const std::string& form, const std::vector<std::string>& words) {
        ScratchFolder out;
        std::vector<std::string> args;
        for (const std::string& word : words) {
            const auto at = word.find(' ');
            if (at == std::string::npos) {
                args.push_back(word);
            } else if (form == "apart") {
                args.push_back(word.substr(0, at));
                args.push_back(word.substr(at + 1));
            } else {
                // CLI11 joins a short option to its value without '='.
                const std::string_view joint = word.starts_with("--") ? "=" : "";
                args.push_back(word.substr(0, at) + std::string(joint) + word.substr(at + 1));
            }
        }
        // OUT/ is replaced after the words are split or joined, so it is found inside
        // "--png=OUT/shot.png" as well as on its own. Each run has a fresh folder, so it cannot
        // pick up files written by the run before.
        for (std::string& arg : args)
            if (const auto at = arg.find("OUT/"); at != std::string::npos)
                arg.replace(at, 4, out.path().string() + "/");
        args.insert(args.begin(), LF_REPLAY_BINARY);
        const auto run = run_program(args);
        std::vector<std::string> files{std::to_string(run.exit_status), run.out, run.err};
        for (const char* name : {"shot.png", "page.bin", "report.json"}) {
            const auto bytes = test::read_bytes(out.path() / name);
            files.emplace_back(bytes.begin(), bytes.end());
        }
        return files;
    };
    const std::vector<std::vector<std::string>> lines = {
        {"--png OUT/shot.png", "--page OUT/page.bin", "--report OUT/report.json", "n"},
        {"--record 2", "--report OUT/report.json", "e"},
        {"--find second", "--png OUT/shot.png"},
        {"--report OUT/report.json", "--keys-file -"},
    };
    for (std::vector<std::string> words : lines) {
        // words is a copy, so the folder can be put in front without changing lines. Joined, this
        // word becomes -C with the path directly behind it.
        words.insert(words.begin(), "-C " + folder.path().string());
        SCOPED_TRACE(words[1]);
        const auto apart = outputs_of("apart", words);
        EXPECT_EQ(apart[0], "0") << apart[2];
        // Two runs that wrote nothing would also be equal. Each line asks for a picture or a
        // report, so index 3 or index 5 must hold bytes.
        EXPECT_FALSE(apart[3].empty() && apart[5].empty());
        EXPECT_EQ(apart, outputs_of("joined", words));
    }
}

TEST(KeyScript, PiecesOfAnySizeGiveTheKeysOfTheWholeScript) {
    // Mixes named keys, plain letters, a line break and characters of two and three bytes in
    // UTF-8, so that small pieces cut through the middle of names and characters.
    const std::string script = "n<Esc>\u00e9<C-Left>ab\r\n<lt>\u2591<F10>z";
    const auto whole = parse_key_script(script);
    ASSERT_TRUE(whole.ok());
    for (std::size_t size = 1; size <= script.size(); ++size) {
        // A new parser for each size, as it carries a half-read name or character from one feed to
        // the next. At size 1 each byte comes alone; at the last size the script is one piece.
        KeyScriptParser parser;
        std::vector<Key> keys;
        for (std::size_t at = 0; at < script.size(); at += size)
            ASSERT_TRUE(parser.feed(std::string_view(script).substr(at, size), keys).ok()) << size;
        // The script ends between two keys, so finish must find nothing left half read.
        EXPECT_TRUE(parser.finish().ok()) << size;
        // The pieces add their keys to a vector while the whole script gives a deque, so one is
        // converted for the comparison.
        EXPECT_EQ(std::deque<Key>(keys.begin(), keys.end()), *whole) << size;
    }
}

// The key text of an extended key.
std::string text_of(std::uint8_t scan_code) {
    return extended_key(scan_code).text();
}

TEST(KeyScript, NamesAndCharacters) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"aZ", {"a", "Z"}},
        {"<lt><esc><CR><Enter><return><bs><Tab><Space>",
         {"<", "\x1b", "\r", "\r", "\r", "\b", "\t", " "}},
        {"<Left><Right><Up><Down><Home><End><PageUp><PageDown><Ins><Insert><Del>",
         {text_of(75), text_of(77), text_of(72), text_of(80), text_of(71), text_of(79), text_of(73),
          text_of(81), text_of(82), text_of(82), text_of(83)}},
        {"<C-Left><C-Right><C-Home><C-End>",
         {text_of(115), text_of(116), text_of(119), text_of(117)}},
        {"<F1><F10><F11><F12>", {text_of(59), text_of(68), text_of(133), text_of(134)}},
        {"<C-a><C-Z>", {"\x01", "\x1a"}},
        {"\u00e9\u2591", {"\x82", "\xb0"}},
    };
    for (const auto& [script, keys] : cases) {
        auto parsed = parse_key_script(script);
        ASSERT_TRUE(parsed.ok()) << script;
        std::vector<std::string> got;
        for (const Key key : *parsed) got.push_back(key.text());
        EXPECT_EQ(got, keys) << script;
    }
}

}  // namespace
}  // namespace lf
