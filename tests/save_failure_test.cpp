// Saves that cannot be completed: the error trap ends the run with status 1, and
// nothing is reported as saved.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// Keys that edit the first record and save it.
constexpr const char* save_keys = "e9<CR>0<CR>0<CR>0<CR>0<CR>0<CR>0<CR>9<CR>9<CR>9<CR>9<CR>yy";

class SaveFailureTest : public ::testing::Test {
protected:
    SaveFailureTest() { test::write_bytes(folder.roster(), original); }
    // The record as save_keys leave it.
    std::vector<std::uint8_t> saved() const {
        auto bytes = original;
        bytes[cell::rank] = 9;
        for (int c : {cell::total_fights, cell::wins, cell::losses, cell::kos, cell::tkos,
                      cell::disqualified})
            bytes[static_cast<std::size_t>(c)] = 0;
        for (int c : {cell::speed, cell::power, cell::stamina, cell::overall})
            bytes[static_cast<std::size_t>(c)] = 9;
        for (int c : {cell::money_low, cell::money_middle, cell::money_high})
            bytes[static_cast<std::size_t>(c)] = 255;
        return bytes;
    }
    ScratchFolder folder;
    std::vector<std::uint8_t> original = test::make_record({.name = "Fragile"});
};

TEST_F(SaveFailureTest, ReadOnlyRosterBrowsesButCannotSave) {
    // Root ignores file modes, so the replay runs as an ordinary user.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::filesystem::permissions(folder.roster(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    const test::ProgramForNobody replay(LF_REPLAY_BINARY);
    if (!replay.why_not().empty()) GTEST_SKIP() << replay.why_not();
    const auto run = run_program({replay.path().string(), "-C", folder.path().string(), save_keys},
                                 {}, test::RunAs::nobody);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exit_status"], 1);
    // The trap's end leaves the cleared text screen; the message is on standard error.
    EXPECT_EQ(report["screen"], "text");
    EXPECT_EQ(report["cursor"]["row"], 1);
    EXPECT_EQ(report["cursor"]["column"], 1);
    for (const auto& row : report["rows"])
        EXPECT_EQ(row.get<std::string>().find_first_not_of(std::string(" \0", 2)),
                  std::string::npos);
    EXPECT_NE(run.err.find("Unknown Error. Oh Well."), std::string::npos);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos);
    EXPECT_NE(run.err.find("may only be read; nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(test::read_bytes(folder.roster()), original);
}

enum class FileAfter { old, saved };

struct FaultCase {
    const char* what;
    const char* fault;  // the libfiu failure point
    int error;          // the errno it gives
    int status;         // the exit status the report gives
    const char* cause;  // a line on standard error; empty for none
    FileAfter file;
};

// Each fault ends in the old record or the whole new one, and the cause line says which.
TEST_F(SaveFailureTest, EachFaultLeavesTheOldOrTheNewRecordAndSaysWhich) {
#ifdef __SANITIZE_ADDRESS__
    // libfiu's preloaded wrappers and the sanitizer's interceptors do not mix; the
    // normal build runs this, and the read-only test covers the path here.
    GTEST_SKIP() << "fault injection by preloading is not possible under AddressSanitizer";
#endif
    const FaultCase cases[] = {
        {"an I/O error on the write", "posix/io/rw/pwrite", EIO, 1,
         "cannot write {}: Input/output error; nothing was written", FileAfter::old},
        {"a full disk on the write", "posix/io/rw/pwrite", ENOSPC, 1,
         "cannot write {}: No space left on device; nothing was written", FileAfter::old},
        {"fsync failing", "posix/io/sync/fsync", EIO, 1,
         "cannot flush {}: Input/output error; the new values were written but could not be "
         "confirmed on disk",
         FileAfter::saved},
        {"close failing", "posix/io/oc/close", EIO, 1,
         "cannot close {}: Input/output error; the new values were written but could not be "
         "confirmed on disk",
         FileAfter::saved},
        {"close interrupted after fsync", "posix/io/oc/close", EINTR, 0, "", FileAfter::saved},
    };
    const auto roster_name = (folder.path() / "BCDATA1.DAT").string();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(folder.roster(), original);
        const auto run = run_program(
            {"/usr/bin/fiu-run", "-x", "-c",
             std::string("enable name=") + c.fault + ",failinfo=" + std::to_string(c.error),
             LF_REPLAY_BINARY, "-C", folder.path().string(), save_keys},
            {"ASAN_OPTIONS=verify_asan_link_order=0"});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const auto report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["exit_status"], c.status);
        std::string cause = c.cause;
        if (const auto at = cause.find("{}"); at != std::string::npos)
            cause.replace(at, 2, roster_name);
        if (cause.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err, "leatherfist-replay: Unknown Error. Oh Well.\nleatherfist-replay: " +
                                   cause + "\n");
        }
        EXPECT_EQ(test::read_bytes(folder.roster()), c.file == FileAfter::old ? original : saved());
    }
}

// A record that must grow past what the file may hold: the write goes out in part,
// and is undone, length and all.
TEST_F(SaveFailureTest, AGrowthCutShortIsUndone) {
    // The limit holds for every file the replay writes, its report too: the roster
    // before the incomplete record is larger than that.
    std::vector<std::uint8_t> incomplete;
    for (int i = 0; i < 100; ++i) {
        const auto record = test::make_record({.name = "Filler"}, static_cast<std::uint8_t>(i));
        incomplete.insert(incomplete.end(), record.begin(), record.end());
    }
    incomplete.insert(incomplete.end(), original.begin(), original.begin() + 100);
    test::write_bytes(folder.roster(), incomplete);
    const std::string limit = "--fsize=" + std::to_string(incomplete.size() + 20);
    const auto run = run_program({"/usr/bin/prlimit", limit, LF_REPLAY_BINARY, "-C",
                                  folder.path().string(), std::string(100, 'n') + save_keys});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["exit_status"], 1);
    EXPECT_NE(run.err.find("File too large; nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(test::read_bytes(folder.roster()), incomplete);
}

// A disk with no room for the growth an incomplete record needs: refused before any
// write. The disk is a small tmpfs, which only root may mount.
TEST_F(SaveFailureTest, AFullDiskRefusesTheGrowthBeforeWriting) {
    ScratchFolder disk;
    if (::geteuid() != 0 || ::mount("lf-test", disk.path().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const auto roster = disk.path() / "BCDATA1.DAT";
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 19; ++i) {
        const auto record = test::make_record({.name = "Filler"}, static_cast<std::uint8_t>(i));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.insert(bytes.end(), original.begin(), original.begin() + 100);
    test::write_bytes(roster, bytes);
    // Fill the rest of the disk.
    std::vector<std::uint8_t> block(4096, 0xEE);
    for (int i = 0; i < 16; ++i) {
        std::ofstream filler(disk.path() / ("filler" + std::to_string(i)), std::ios::binary);
        filler.write(reinterpret_cast<const char*>(block.data()),
                     static_cast<std::streamsize>(block.size()));
    }
    const std::string keys = std::string(19, 'n') + save_keys;
    const auto run = run_program({LF_REPLAY_BINARY, "-C", disk.path().string(), keys});
    const auto after = test::read_bytes(roster);
    ::umount(disk.path().c_str());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["exit_status"], 1);
    EXPECT_NE(run.err.find("No space left on device; nothing was written"), std::string::npos)
        << run.err;
    EXPECT_EQ(after, bytes);
}

}  // namespace
}  // namespace lf
