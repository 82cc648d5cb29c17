// The completion scripts: bash's, sourced in bash and asked as bash asks them, each
// registering its program; and zsh's, loaded by compinit and asked on a pseudo-terminal.
// Both complete the commands, options and values.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/process_support.hpp"
#include "testing/roster_files.hpp"

namespace lf {
namespace {

struct CompletionCase {
    const char* program;
    std::vector<std::string> words;  // the command line so far, the last being completed
    std::string replies;             // COMPREPLY, one a line
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The function a script registers: _ and the program's name, - as _.
std::string function_of(std::string program) {
    for (char& c : program)
        if (c == '-') c = '_';
    return "_" + program;
}

test::ProgramRun complete_in_bash(const std::string& program,
                                  const std::vector<std::string>& words) {
    const std::string script = std::string(LF_SOURCE_DIR) + "/packaging/completions/" + program;
    std::string array;
    for (const std::string& word : words) array += " " + quoted(word);
    const std::string function = function_of(program);
    const std::string commands = "source " + quoted(script) + " && complete -p " + program +
                                 " && COMP_WORDS=(" + program + array +
                                 ") && COMP_CWORD=" + std::to_string(words.size()) + " && " +
                                 function + " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    return test::run_program({"/bin/bash", "--norc", "-c", commands});
}

TEST(ShellCompletion, CompletesCommandsOptionsAndValues) {
    const CompletionCase cases[] = {
        {"leatherfist-roster",
         {""},
         "list\nshow\nexport\nimport\nset\nundo\nbackups\ndiff\ncheck\n-C\n--roster\n-h\n--help\n"
         "--version\n"},
        {"leatherfist-roster", {"ba"}, "backups\n"},
        {"leatherfist-roster", {"-C", "/tmp", "im"}, "import\n"},
        {"leatherfist-roster", {"list", "--"}, "--roster\n--format\n--wide\n--help\n"},
        {"leatherfist-roster", {"list", "--format", ""}, "table\ncsv\njson\n"},
        {"leatherfist-roster", {"show", "1", "--format", ""}, "text\njson\n"},
        {"leatherfist-roster", {"export", "--format", ""}, "csv\njson\n"},
        {"leatherfist-roster",
         {"import", "-"},
         "-C\n--roster\n--format\n--dry-run\n-q\n--quiet\n--ignore-names\n--force\n--no-backup\n"
         "--backups\n-h\n--help\n"},
        {"leatherfist-roster", {"set", "1", "s"}, "speed=\nstamina=\n"},
        {"leatherfist-roster", {"set", "1", "--q"}, "--quiet\n"},
        {"leatherfist-roster", {"undo", "--no"}, "--no-backup\n"},
        {"leatherfist-replay", {"--p"}, "--png\n--page\n"},
        {"leatherfist-replay", {"--v"}, "--version\n"},
        {"leatherfist-replay", {"--r"}, "--report\n--record\n"},
        // No reply at all prints one empty line.
        {"leatherfist-replay", {"--find", ""}, "\n"},
        {"leatherfist-editor",
         {"--"},
         "--window\n--terminal\n--record\n--find\n--help\n--version\n"},
        // A record number or a part of a name: no folder or file is offered.
        {"leatherfist-editor", {"--record", ""}, "\n"},
        {"leatherfist-editor", {"--find", "tu"}, "\n"},
        {"leatherfist-editor", {"--find", "tuna", "--w"}, "--window\n"},
    };
    for (const CompletionCase& c : cases) {
        std::string line = c.program;
        for (const std::string& word : c.words) line += " " + word;
        SCOPED_TRACE(line);
        const test::ProgramRun run = complete_in_bash(c.program, c.words);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::string registered =
            "complete -F " + function_of(c.program) + " " + c.program + "\n";
        ASSERT_EQ(run.out.substr(0, registered.size()), registered);
        EXPECT_EQ(run.out.substr(registered.size()), c.replies);
    }
}

// Folders after -C, and the files in a folder for the files a command reads.
TEST(ShellCompletion, CompletesFoldersAndFiles) {
    const test::ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "game");
    test::write_bytes(folder.path() / "changes.csv", {});
    const std::string at = folder.path().string() + "/";
    const CompletionCase cases[] = {
        {"leatherfist-roster", {"-C", at}, at + "game\n"},
        {"leatherfist-roster", {"import", at + "ch"}, at + "changes.csv\n"},
        {"leatherfist-replay", {"-C", at}, at + "game\n"},
        {"leatherfist-replay", {"--png", at + "c"}, at + "changes.csv\n"},
        {"leatherfist-editor", {at}, at + "game\n"},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.words.front());
        const test::ProgramRun run = complete_in_bash(c.program, c.words);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.out.find("\n" + c.replies), std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), c.replies);
    }
    // Beside the folders, the editor takes the roster file, in any letter case.
    test::write_bytes(folder.path() / "bcdata1.dat", {});
    const test::ProgramRun run = complete_in_bash("leatherfist-editor", {at});
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), at + "game\n" + at + "bcdata1.dat\n");
}

// What zsh offers, one a line, for a command line ending where Tab is pressed.
test::ProgramRun complete_in_zsh(const std::string& line) {
    const std::string capture = std::string(LF_SOURCE_DIR) + "/tests/zsh_completion_capture.zsh";
    const std::string functions = std::string(LF_SOURCE_DIR) + "/packaging/completions/zsh";
    return test::run_program({"/usr/bin/timeout", "20", "zsh", "-f", capture, functions, line});
}

TEST(ShellCompletion, ZshCompletesCommandsOptionsValuesAndFiles) {
    if (!std::filesystem::exists("/usr/bin/zsh")) GTEST_SKIP() << "zsh is not installed";
    const test::ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "game");
    test::write_bytes(folder.path() / "changes.csv", {});
    const std::string at = folder.path().string() + "/";
    const std::pair<std::string, std::string> cases[] = {
        {"leatherfist-roster ", "list\nshow\nexport\nimport\nset\nundo\nbackups\ndiff\ncheck\n"},
        {"leatherfist-roster ba", "backups\n"},
        {"leatherfist-roster -C /tmp im", "import\n"},
        {"leatherfist-roster list --format ", "table\ncsv\njson\n"},
        {"leatherfist-roster show 1 --format ", "text\njson\n"},
        {"leatherfist-roster import --f", "--format\n--force\n"},
        {"leatherfist-roster set 1 s", "speed=\nstamina=\n"},
        {"leatherfist-roster set 1 --q", "--quiet\n"},
        {"leatherfist-roster -C " + at, "game\n"},
        {"leatherfist-roster import " + at + "ch", "changes.csv\n"},
        {"leatherfist-replay --p", "--png\n--page\n"},
        {"leatherfist-replay --v", "--version\n"},
        {"leatherfist-replay --png " + at + "c", "changes.csv\n"},
        {"leatherfist-replay --r", "--report\n--record\n"},
        {"leatherfist-editor --", "--window\n--terminal\n--record\n--find\n--help\n--version\n"},
        // --record and --find exclude each other, and take no file.
        {"leatherfist-editor --find x --", "--window\n--terminal\n--help\n--version\n"},
        {"leatherfist-editor --record " + at, ""},
        // The editor takes the game's folder, or the roster file in it.
        {"leatherfist-editor " + at, "game\n"},
    };
    for (const auto& [line, replies] : cases) {
        SCOPED_TRACE(line);
        const test::ProgramRun run = complete_in_zsh(line);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, replies);
    }
    test::write_bytes(folder.path() / "bcdata1.dat", {});
    EXPECT_EQ(complete_in_zsh("leatherfist-editor " + at).out, "bcdata1.dat\ngame\n");
}

}  // namespace
}  // namespace lf
