// Saves that meet another program: the editor runs on a pseudo-terminal up to its
// save question, then the file is changed under it. Each save refuses with status 1
// and a cause line, and leaves the file as the other program left it.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "terminal_session.hpp"

namespace lf {
namespace {

using namespace std::chrono_literals;
using test::TerminalSession;

// Edits the first boxer (Rank 9, everything else kept or set) and answers the
// money question, so that the editor waits at "Save (Y/n):".
constexpr const char* edit_keys = "e9\r0\r0\r0\r0\r0\r0\r99\r99\r99\r99\rn";

// The keys edit the first record alone; the second is there so that a comparison of the whole file
// also covers bytes the edit has no business with.
std::vector<std::uint8_t> two_boxers() {
    return test::join(
        {test::make_record({.name = "Contested"}, 1), test::make_record({.name = "Bystander"}, 2)});
}

// Leaves the editor waiting with the question unanswered, so the caller can change the file or
// take the lock before typing the deciding "y". False means the menu or the question did not
// appear in time; callers assert on it, since a later "y" would then answer something else.
bool reach_save_question(TerminalSession& session) {
    if (!session.wait_for_menu()) return false;
    session.editor().type(edit_keys);
    return session.wait_for_text("Save (Y/n):", 40s);
}

struct ConflictCase {
    // Also becomes the last part of the test's name, so it must be unique and hold just letters,
    // digits and underscores.
    const char* what;
    std::function<void(const std::filesystem::path& roster)> meddle;
    // Looked for as a substring of standard error, so the text around it, such as the roster's
    // path, is free to vary.
    const char* cause;
};

class SaveConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(SaveConflict, TheSaveRefusesAndTheOtherProgramsFileStays) {
    const ConflictCase& c = GetParam();
    TerminalSession session(two_boxers());
    ASSERT_TRUE(reach_save_question(session));
    const auto roster = session.folder().roster();
    c.meddle(roster);
    // Read after the meddling, because the file to be preserved is the other program's. In the
    // truncated case that is an empty file, and the save must not fill it again.
    const auto meddled = test::read_bytes(roster);
    session.editor().type("y");
    EXPECT_EQ(session.editor().wait_exit(15s), 1);
    const std::string errors = session.editor().error_output();
    EXPECT_NE(errors.find("Unknown Error. Oh Well."), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
    EXPECT_EQ(test::read_bytes(roster), meddled);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveConflict,
    ::testing::Values(
        ConflictCase{"ChangedByAnotherWriter",
                     [](const std::filesystem::path& roster) {
                         auto bytes = test::read_bytes(roster);
                         // Differs from the 9 typed as Rank, so a save that went ahead would show
                         // in this byte.
                         bytes[cell::rank] = 50;
                         test::write_bytes(roster, bytes);
                     },
                     "was changed by another program since this boxer was read; nothing was "
                     "written"},
        ConflictCase{
            "Truncated",
            [](const std::filesystem::path& roster) { std::filesystem::resize_file(roster, 0); },
            "was changed by another program since this boxer was read; nothing was "
            "written"},
        ConflictCase{"ReplacedByANewFile",
                     [](const std::filesystem::path& roster) {
                         // Built beside the roster, so the rename stays within one file system and
                         // swaps the file in one step. The contents come from the same
                         // two_boxers() call as the original, so comparing bytes would find no
                         // change: what differs is which file the path now names.
                         const auto other = roster.parent_path() / "BCDATA1.NEW";
                         test::write_bytes(other, two_boxers());
                         std::filesystem::rename(other, roster);
                     },
                     "was replaced by another program since it was opened; nothing was "
                     "written"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(SaveLock, ALockHeldByAnotherProcessRefusesAfterAShortWait) {
    TerminalSession session(two_boxers());
    ASSERT_TRUE(reach_save_question(session));
    const auto roster = session.folder().roster();
    const auto before = test::read_bytes(roster);
    // Held until the end of the test, so the editor has to give up by itself within the 15 seconds
    // allowed below.
    test::HeldLock other(roster);
    ASSERT_TRUE(other.held());
    session.editor().type("y");
    EXPECT_EQ(session.editor().wait_exit(15s), 1);
    const std::string errors = session.editor().error_output();
    EXPECT_NE(errors.find("is being saved by another program; nothing was written"),
              std::string::npos)
        << errors;
    EXPECT_EQ(test::read_bytes(roster), before);
}

// The save waits for the lock; a SIGTERM then is held until the save is done, and
// ends the run after the saved farewell, as the signal would have.
TEST(SaveLock, ASignalDuringTheSaveEndsTheRunOnceTheSaveIsDone) {
    TerminalSession session(two_boxers());
    ASSERT_TRUE(reach_save_question(session));
    const auto roster = session.folder().roster();
    test::HeldLock other(roster);
    ASSERT_TRUE(other.held());
    session.editor().type("y");
    // Gives the editor time to take the "y" and start waiting for the lock. This pause and the
    // next, 800 ms together, must stay shorter than the editor's own wait, or it would refuse with
    // status 1 before the release.
    session.editor().read_for(500ms);
    session.editor().send_signal(SIGTERM);
    session.editor().read_for(300ms);
    other.release();
    // The shell's convention for a run ended by a signal: SIGTERM is 15, so 143. An immediate
    // death could give the same status; the farewell and the saved Rank below show that the save
    // came first.
    EXPECT_EQ(session.editor().wait_exit(15s), 128 + SIGTERM);
    EXPECT_TRUE(session.terminal().screen_contains("Changes Saved."));
    EXPECT_EQ(test::read_bytes(roster)[cell::rank], 9);
}

TEST(SaveLock, OfTwoEditorsOnOneRecordTheSecondRefusesAndTheFirstsValuesStay) {
    TerminalSession first(two_boxers());
    // Opened on the first session's folder, so both editors work on one roster. Declared second,
    // it is also destroyed before the session whose folder it uses.
    TerminalSession second(first.folder().path());
    // Both editors go through the edit pass at the same time.
    ASSERT_TRUE(first.wait_for_menu());
    ASSERT_TRUE(second.wait_for_menu());
    first.editor().type(edit_keys);
    second.editor().type(edit_keys);
    ASSERT_TRUE(first.wait_for_text("Save (Y/n):", 40s));
    ASSERT_TRUE(second.wait_for_text("Save (Y/n):", 40s));
    first.editor().type("y");
    // Waiting for the exit puts the saves in order: the second editor then meets a finished
    // change, not a held lock.
    ASSERT_EQ(first.editor().wait_exit(15s), 0);
    const auto saved = test::read_bytes(first.folder().roster());
    EXPECT_EQ(saved[cell::rank], 9);
    EXPECT_EQ(saved[cell::speed], 99);

    // The second editor typed the same values the file now holds and is refused all the same: what
    // counts is that the record is no longer the one it read.
    second.editor().type("y");
    EXPECT_EQ(second.editor().wait_exit(15s), 1);
    EXPECT_NE(second.editor().error_output().find("was changed by another program"),
              std::string::npos)
        << second.editor().error_output();
    EXPECT_EQ(test::read_bytes(first.folder().roster()), saved);
}

// A roster that may only be read is told at once, in the terminal's title where it
// has one, before anything is typed; the page itself stays as it is.
TEST(ReadOnlyRoster, IsToldInTheTerminalsTitleAtOnce) {
    const test::ProgramForNobody editor_copy(LF_EDITOR_BINARY);
    if (!editor_copy.why_not().empty()) GTEST_SKIP() << editor_copy.why_not();
    for (const char* term : {"tmux-256color", "xterm-256color"}) {
        SCOPED_TRACE(term);
        test::ScratchFolder folder;
        test::write_bytes(folder.roster(), two_boxers());
        // The other user must be able to enter the folder; only the roster's own mode, read for
        // everyone and write for no one, is to stand in the way.
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        std::filesystem::permissions(folder.roster(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
        test::PtyRun run;
        run.folder = folder.path();
        run.term = term;
        run.user = test::PtyUser::nobody;
        run.program = editor_copy.path();
        test::EditorOnPty editor(run);
        std::string sent;
        // Collects the raw output, since a title is set by an escape sequence and is not part of
        // the page's text.
        editor.set_sink([&](std::string_view bytes) { sent += bytes; });
        ASSERT_TRUE(editor.read_until([&] { return sent.find("ESC>ape") != std::string::npos; }));
        // The terminfo entry for tmux-256color describes how to set a title, and the one for
        // xterm-256color does not, so the second pass expects the sequence to be absent.
        const bool has_title = std::string(term) == "tmux-256color";
        EXPECT_EQ(
            sent.find("\x1b]0;Leatherfist Character Editor (read only)\x07") != std::string::npos,
            has_title);
        editor.type("\x1b");
        EXPECT_EQ(editor.wait_exit(), 0);
    }
}

// Uses the terminal type that does get a title above, so its absence here comes from the roster
// being writable. The search is for the start of the sequence alone, so a title with any wording
// fails the test.
TEST(ReadOnlyRoster, AWritableRosterLeavesTheTitleAlone) {
    test::ScratchFolder folder;
    test::write_bytes(folder.roster(), two_boxers());
    test::PtyRun run;
    run.folder = folder.path();
    run.term = "tmux-256color";
    test::EditorOnPty editor(run);
    std::string sent;
    editor.set_sink([&](std::string_view bytes) { sent += bytes; });
    ASSERT_TRUE(editor.read_until([&] { return sent.find("ESC>ape") != std::string::npos; }));
    EXPECT_EQ(sent.find("\x1b]0;"), std::string::npos);
    editor.type("\x1b");
    EXPECT_EQ(editor.wait_exit(), 0);
}

}  // namespace
}  // namespace lf
