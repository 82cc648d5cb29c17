// Saves that cannot be completed: the error trap ends the run with status 1, and
// nothing is reported as saved.

#include <nlohmann/json.hpp>

#include "process_support.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::run_program;
using test::ScratchFolder;

// Keys that edit the first record and save it.
constexpr const char* save_keys = "e9<CR>0<CR>0<CR>0<CR>0<CR>0<CR>0<CR>9<CR>9<CR>9<CR>9<CR>yy";

class SaveFailureTest : public ::testing::Test {
protected:
    SaveFailureTest() { test::write_bytes(folder.roster(), original); }
    ScratchFolder folder;
    std::vector<std::uint8_t> original = test::make_record({.name = "Fragile"});
};

TEST_F(SaveFailureTest, ReadOnlyRosterBrowsesButCannotSave) {
    // Root ignores file modes, so the replay runs as an ordinary user.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::filesystem::permissions(folder.roster(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    const auto run = run_program({LF_REPLAY_BINARY, "-C", folder.path().string(), save_keys}, {},
                                 test::RunAs::nobody);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exit_status"], 1);
    EXPECT_EQ(report["screen"], "graphics");
    EXPECT_NE(run.err.find("Unknown Error. Oh Well."), std::string::npos);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos);
    EXPECT_NE(run.err.find("may only be read"), std::string::npos) << run.err;
    EXPECT_EQ(test::read_bytes(folder.roster()), original);
}

TEST_F(SaveFailureTest, FailedWritesFlushOrCloseEndInTheErrorTrap) {
#ifdef __SANITIZE_ADDRESS__
    // libfiu's preloaded wrappers and the sanitizer's interceptors do not mix; the
    // normal build runs this, and the read-only test covers the path here.
    GTEST_SKIP() << "fault injection by preloading is not possible under AddressSanitizer";
#endif
    struct Case {
        const char* fault;
        const char* message;
    };
    const Case cases[] = {{"posix/io/rw/pwrite", "cannot write"},
                          {"posix/io/sync/fsync", "cannot flush"},
                          {"posix/io/oc/close", "cannot close"}};
    for (const Case& c : cases) {
        test::write_bytes(folder.roster(), original);
        const auto run =
            run_program({"/usr/bin/fiu-run", "-x", "-c", std::string("enable name=") + c.fault,
                         LF_REPLAY_BINARY, "-C", folder.path().string(), save_keys},
                        {"ASAN_OPTIONS=verify_asan_link_order=0"});
        ASSERT_EQ(run.exit_status, 0) << c.fault << run.err;
        const auto report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["exit_status"], 1) << c.fault;
        EXPECT_EQ(report["screen"], "graphics") << c.fault;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.fault << ": " << run.err;
        if (std::string(c.fault).starts_with("posix/io/rw/")) {
            EXPECT_EQ(test::read_bytes(folder.roster()), original) << c.fault;
        }
    }
}

}  // namespace
}  // namespace lf
