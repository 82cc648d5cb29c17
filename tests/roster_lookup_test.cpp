// Finding the roster in a folder unpacked from a DOS archive, where its name may
// be in any letter case: the editor and the replay share the lookup.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::cells_at;
using test::ScratchFolder;

// Keys that edit the first boxer and save it.
constexpr const char* save_keys = "e9<CR>0<CR>0<CR>0<CR>0<CR>0<CR>0<CR>9<CR>9<CR>9<CR>9<CR>yy";

struct LookupCase {
    const char* what;
    std::vector<std::string> files;  // each holds one boxer named after its file
    std::string opened;              // the file edited; empty when the trap ends the run
    bool created;                    // BCDATA1.DAT is made, empty
};

std::string boxer_of(const std::string& file) {
    return "Of " + file;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class RosterLookup : public ::testing::TestWithParam<LookupCase> {
protected:
    ScratchFolder folder;
};

// The boxer shown and the file a save writes are the chosen one's; every other file stays.
TEST_P(RosterLookup, OpensTheExactNameOrItsOneCaseVariant) {
    const LookupCase& c = GetParam();
    for (const std::string& file : c.files)
        test::write_bytes(folder.path() / file, test::make_record({.name = boxer_of(file)}));
    std::set<std::string> expected_names(c.files.begin(), c.files.end());
    if (c.created) expected_names.insert("BCDATA1.DAT");

    const auto shown = test::replay(folder.path(), "");
    if (c.created) {
        ASSERT_EQ(shown.waiting_for, WaitingFor::menu);
        EXPECT_EQ(std::filesystem::file_size(folder.roster()), 0u);
    } else if (!c.opened.empty()) {
        ASSERT_EQ(shown.waiting_for, WaitingFor::menu);
        const std::string name = boxer_of(c.opened);
        EXPECT_EQ(cells_at(shown.screen, 4, 17, static_cast<int>(name.size())), name);
        const auto saved = test::replay(folder.path(), save_keys);
        EXPECT_EQ(saved.result.ending, Ending::saved);
    } else {
        EXPECT_EQ(shown.result.ending, Ending::error_trap);
    }
    EXPECT_EQ(names_in(folder.path()), expected_names);
    for (const std::string& file : c.files) {
        const auto original = test::make_record({.name = boxer_of(file)});
        const auto now = test::read_bytes(folder.path() / file);
        if (file == c.opened) {
            EXPECT_NE(now, original) << file;
            EXPECT_EQ(now[cell::rank], 9) << file;
        } else {
            EXPECT_EQ(now, original) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RosterLookup,
    ::testing::Values(
        LookupCase{"ExactName", {"BCDATA1.DAT"}, "BCDATA1.DAT", false},
        LookupCase{"LowerCaseOnly", {"bcdata1.dat"}, "bcdata1.dat", false},
        LookupCase{"MixedCaseOnly", {"Bcdata1.Dat"}, "Bcdata1.Dat", false},
        LookupCase{"TwoVariants", {"bcdata1.dat", "Bcdata1.DAT"}, "", false},
        LookupCase{"ExactWinsOverAVariant", {"bcdata1.dat", "BCDATA1.DAT"}, "BCDATA1.DAT", false},
        LookupCase{"OtherNamesAreNoVariant", {"bcdata2.dat", "bcdata1.dat.bak"}, "", true},
        LookupCase{"None", {}, "", true}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The cause line names every variant, so that the user knows what to rename.
TEST(RosterLookupTrap, TwoVariantsAreNamedOnStandardError) {
    ScratchFolder folder;
    for (const char* file : {"bcdata1.dat", "Bcdata1.DAT", "BCDATA1.dat"})
        test::write_bytes(folder.path() / file, test::make_record({}));
    const auto run = test::run_program({LF_REPLAY_BINARY, "-C", folder.path().string(), ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exit_status"], 1);
    const std::string dir = folder.path().string() + "/";
    EXPECT_EQ(
        run.err,
        "leatherfist-replay: Unknown Error. Oh Well.\nleatherfist-replay: cannot choose between " +
            dir + "BCDATA1.dat, " + dir + "Bcdata1.DAT and " + dir +
            "bcdata1.dat: rename the one to keep to BCDATA1.DAT\n");
    EXPECT_FALSE(std::filesystem::exists(folder.roster()));
}

}  // namespace
}  // namespace lf
