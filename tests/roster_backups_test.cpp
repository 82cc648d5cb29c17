// The roster tool's whole-file writes as the real program runs them: numbered
// backups and undo, what interrupted writes leave and the next one removes, rosters
// reached through links (the user's own, planted ones, dangling ones), the wait for
// another program's lock and signals held back until the write is done.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "roster/numbered_backups.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

std::vector<std::uint8_t> three_boxers() {
    return test::join({test::make_record({.name = "Amos Oak", .rank = 5}),
                       test::make_record({.name = "Bela Birch", .rank = 6}, 0x3C),
                       test::make_record({.name = "Cyd Cedar", .rank = 7}, 0x5A)});
}

std::vector<std::uint8_t> with_rank(std::vector<std::uint8_t> bytes, int record, int rank) {
    bytes[static_cast<std::size_t>((record - 1) * record_size + cell::rank)] =
        static_cast<std::uint8_t>(rank);
    return bytes;
}

std::vector<std::uint64_t> backup_numbers(const std::filesystem::path& roster) {
    std::vector<std::uint64_t> numbers;
    for (const NumberedBackup& b : numbered_backups_of(roster)) numbers.push_back(b.number);
    return numbers;
}

class RosterBackupsTest : public ::testing::Test {
protected:
    RosterBackupsTest() { test::write_bytes(folder.roster(), original); }

    test::ProgramRun tool(std::vector<std::string> arguments,
                          const std::vector<std::string>& wrapper = {}) const {
        arguments.insert(arguments.begin(), {LF_ROSTER_BINARY, "-C", folder.path().string()});
        arguments.insert(arguments.begin(), wrapper.begin(), wrapper.end());
        // The leak check cannot run under a tracer such as strace.
        return run_program(arguments, {"ASAN_OPTIONS=detect_leaks=0"});
    }
    std::filesystem::path backup(std::uint64_t number) const {
        return numbered_backup_path(folder.roster(), number);
    }

    ScratchFolder folder;
    const std::vector<std::uint8_t> original = three_boxers();
};

// Each write keeps the roster it replaced as the next backup; undo puts the newest
// back and keeps the one it replaces, so a second undo undoes the first.
TEST_F(RosterBackupsTest, UndoPutsTheNewestBackupBackAndCanItselfBeUndone) {
    const auto first = with_rank(original, 1, 9);
    const auto second = with_rank(first, 3, 2);
    ASSERT_EQ(tool({"set", "1", "rank=9"}).exit_status, 0);
    ASSERT_EQ(tool({"set", "3", "rank=2"}).exit_status, 0);
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(test::read_bytes(backup(1)), original);
    EXPECT_EQ(test::read_bytes(backup(2)), first);

    const auto listed = tool({"backups"});
    EXPECT_EQ(listed.exit_status, 0);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            split.push_back(text.substr(at, end - at));
        }
        return split;
    };
    const std::vector<std::string> rows = lines(listed.out);
    ASSERT_EQ(rows.size(), 3u) << listed.out;
    EXPECT_EQ(rows[0].rfind("backup", 0), 0u);
    EXPECT_EQ(rows[1].rfind("BCDATA1.DAT.~1~  20", 0), 0u) << rows[1];
    EXPECT_EQ(rows[1].substr(rows[1].size() - 3), "  2");  // records 1 and 3 differ
    EXPECT_EQ(rows[2].substr(rows[2].size() - 3), "  1");

    const auto undone = tool({"undo"});
    ASSERT_EQ(undone.exit_status, 0) << undone.err;
    EXPECT_EQ(undone.out, "put " + backup(2).string() + " back as " + folder.roster().string() +
                              "; the roster it replaced is in " + backup(3).string() + "\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), first);
    EXPECT_EQ(test::read_bytes(backup(3)), second);
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{1, 3}));

    ASSERT_EQ(tool({"undo"}).exit_status, 0);
    EXPECT_EQ(test::read_bytes(folder.roster()), second);
    EXPECT_EQ(test::read_bytes(backup(4)), first);
}

TEST_F(RosterBackupsTest, OnlyTheNewestBackupsAreKept) {
    for (int rank = 10; rank < 16; ++rank)
        ASSERT_EQ(tool({"set", "2", "rank=" + std::to_string(rank), "--backups", "3"}).exit_status,
                  0);
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{4, 5, 6}));
    EXPECT_EQ(test::read_bytes(backup(6)), with_rank(original, 2, 14));
    ASSERT_EQ(tool({"set", "2", "rank=20", "--no-backup"}).exit_status, 0);
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{4, 5, 6}));
    for (int rank = 21; rank < 33; ++rank)
        ASSERT_EQ(tool({"set", "2", "rank=" + std::to_string(rank)}).exit_status, 0);
    EXPECT_EQ(numbered_backups_of(folder.roster()).size(), 10u);
    EXPECT_EQ(tool({"set", "2", "rank=3", "--backups", "0"}).exit_status, 2);
}

// Undo refuses, writing nothing, when there is nothing to put back or when the
// roster was changed since the newest backup was made (here by the editor's save).
TEST_F(RosterBackupsTest, UndoRefusesWhatWouldLoseAChange) {
    const auto nothing = tool({"undo"});
    EXPECT_EQ(nothing.exit_status, 1);
    EXPECT_EQ(nothing.err, "leatherfist-roster: " + folder.roster().string() +
                               " has no numbered backup to put back; nothing was written\n");

    ASSERT_EQ(tool({"set", "1", "rank=9"}).exit_status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto saved = run_program({LF_REPLAY_BINARY, "-C", folder.path().string(),
                                    "e2<CR>1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>ny"});
    ASSERT_EQ(saved.exit_status, 0) << saved.err;
    const auto edited = test::read_bytes(folder.roster());
    ASSERT_NE(edited, with_rank(original, 1, 9));

    const auto refused = tool({"undo"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "leatherfist-roster: " + folder.roster().string() +
                               " was changed since BCDATA1.DAT.~1~ was made, so putting that "
                               "back would lose the change; nothing was written\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), edited);
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{1}));
}

// A write that was killed leaves a temporary file, and may leave a backup that is a
// link to the roster itself; check names the first, the next write removes both, and
// a temporary that a running write holds is left alone.
TEST_F(RosterBackupsTest, TheNextWriteRemovesWhatAKilledWriteLeft) {
    const auto leftover = folder.path() / "BCDATA1.DAT.tmp-Ab12Cd";
    const auto older = folder.path() / "BCDATA1.DAT.bak.Zz9yX8";
    const auto held = folder.path() / "BCDATA1.DAT.tmp-Held01";
    const auto other = folder.path() / "BCDATA1.DAT.tmp-notmine";
    for (const auto& path : {leftover, older, held, other}) test::write_bytes(path, {1, 2, 3});
    std::filesystem::create_hard_link(folder.roster(), backup(4));
    test::HeldLock lock(held);
    ASSERT_TRUE(lock.held());

    const auto checked = tool({"check"});
    EXPECT_EQ(checked.exit_status, 1);
    EXPECT_EQ(checked.out, older.string() +
                               ": left by a write that was interrupted; the next write removes "
                               "it\n" +
                               leftover.string() +
                               ": left by a write that was interrupted; the next write removes "
                               "it\n");

    ASSERT_EQ(tool({"set", "1", "rank=9"}).exit_status, 0);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_FALSE(std::filesystem::exists(backup(4)));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(other));  // not of the pattern
    EXPECT_EQ(backup_numbers(folder.roster()), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(test::read_bytes(backup(1)), original);
}

// The user's own link to a roster elsewhere stays a link: the file it leads to is
// replaced, keeping its mode, and the backups are kept beside that file.
TEST_F(RosterBackupsTest, ARosterReachedThroughTheUsersLinkIsReplacedWhereTheLinkLeads) {
    const auto elsewhere = folder.path() / "games";
    std::filesystem::create_directory(elsewhere);
    const auto real = elsewhere / "LEAGUE.DAT";
    test::write_bytes(real, original);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::filesystem::remove(folder.roster());
    std::filesystem::create_symlink(real, folder.roster());

    const auto run = tool({"set", "2", "rank=3"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.roster()));
    EXPECT_EQ(test::read_bytes(real), with_rank(original, 2, 3));
    EXPECT_EQ(test::read_bytes(numbered_backup_path(real, 1)), original);
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// In a folder others may write, a link that neither the user nor the folder's owner
// made is refused by the tool and the editor alike; a link to a missing file is
// never followed to create one.
TEST_F(RosterBackupsTest, PlantedAndDanglingLinksAreRefused) {
    const auto victim = folder.path() / "victim";
    test::write_bytes(victim, original);
    std::filesystem::remove(folder.roster());
    std::filesystem::create_symlink(victim, folder.roster());
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(folder.roster().c_str(), test::nobody_id, test::nobody_id), 0);
        const std::string refusal = "will not open " + folder.roster().string() +
                                    ": it is a link made by another user in a folder others "
                                    "can write";
        const auto set = tool({"set", "1", "rank=9"});
        EXPECT_EQ(set.exit_status, 1);
        EXPECT_EQ(set.err, "leatherfist-roster: " + refusal + "\n");
        const auto edit =
            run_program({LF_REPLAY_BINARY, "-C", folder.path().string(),
                         "e9<CR>1<CR>2<CR>3<CR>4<CR>5<CR>6<CR>7<CR>8<CR>9<CR>10<CR>ny"});
        EXPECT_NE(edit.err.find(refusal), std::string::npos) << edit.err;
        EXPECT_EQ(test::read_bytes(victim), original);
        // The same link in a folder only its owner writes is the owner's business.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        ASSERT_EQ(::lchown(folder.roster().c_str(), 0, 0), 0);
    }
    EXPECT_EQ(tool({"set", "1", "rank=9"}).exit_status, 0);
    EXPECT_EQ(test::read_bytes(victim), with_rank(original, 1, 9));

    const auto missing = folder.path() / "missing";
    std::filesystem::remove(folder.roster());
    std::filesystem::create_symlink(missing, folder.roster());
    const auto browse = run_program({LF_REPLAY_BINARY, "-C", folder.path().string(), "<ESC>"});
    EXPECT_NE(browse.err.find("cannot open " + folder.roster().string() +
                              ": it is a link to a file that does not exist"),
              std::string::npos)
        << browse.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(missing)));
}

// A write that meets another program's lock says once what it waits for, then goes
// ahead when the lock is let go.
TEST_F(RosterBackupsTest, AWriteWaitsForAnotherProgramsLock) {
    test::HeldLock lock(folder.roster());
    ASSERT_TRUE(lock.held());
    std::thread release([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        lock.release();
    });
    const auto run = tool({"set", "1", "rank=9"});
    release.join();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "leatherfist-roster: " + folder.roster().string() +
                           " is being saved by another program; waiting up to 10 s\n");
    EXPECT_EQ(test::read_bytes(folder.roster()), with_rank(original, 1, 9));
}

// A signal that comes while the new roster is being put in place is held back: the
// write completes, then the program ends with 128 + the signal.
TEST_F(RosterBackupsTest, ASignalDuringTheWriteEndsTheProgramOnceItIsDone) {
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    for (const auto& [signal_name, status] : {std::pair{"INT", 130}, {"TERM", 143}, {"HUP", 129}}) {
        SCOPED_TRACE(signal_name);
        test::write_bytes(folder.roster(), original);
        // strace sends the signal as the program enters rename(2), the call that puts
        // the new roster in place.
        const auto run = tool({"set", "1", "rank=9", "--no-backup"},
                              {"/usr/bin/strace", "-o", "/dev/null", "-e",
                               std::string("inject=rename:signal=") + signal_name});
        EXPECT_EQ(run.exit_status, status) << run.err;
        EXPECT_EQ(test::read_bytes(folder.roster()), with_rank(original, 1, 9));
    }
}

}  // namespace
}  // namespace lf
