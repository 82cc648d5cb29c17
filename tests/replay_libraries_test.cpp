// libpng is loaded only when the replay writes a picture: a report alone, or a page,
// maps neither it nor zlib; without a loadable libpng, --png fails in one line and
// the other outputs are still written.

#include <fstream>
#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

using test::ScratchFolder;

class ReplayLibraries : public ::testing::Test {
protected:
    ReplayLibraries() {
        test::write_bytes(folder.roster(), test::make_record({.name = "Pictured"}));
    }

    test::ProgramRun replay(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), {LF_REPLAY_BINARY, "-C", folder.path().string()});
        return test::run_program(args, env);
    }

    // What the dynamic loader reports loading (LD_DEBUG=files) in one run.
    std::string loader_report(std::vector<std::string> args) {
        ScratchFolder logs;
        const auto run =
            replay(std::move(args),
                   {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (logs.path() / "loader").string()});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::string report;
        for (const auto& entry : std::filesystem::directory_iterator(logs.path())) {
            const std::vector<std::uint8_t> bytes = test::read_bytes(entry.path());
            report.append(bytes.begin(), bytes.end());
        }
        return report;
    }

    ScratchFolder folder;
};

TEST_F(ReplayLibraries, AReportAndAPageLoadNoLibpng) {
    const std::string report =
        loader_report({"--page", (folder.path() / "page.bin").string(), "n"});
    // The report names the C++ library, so the loader was heard at all.
    EXPECT_NE(report.find("libstdc++"), std::string::npos) << report;
    EXPECT_EQ(report.find("libpng"), std::string::npos) << report;
    EXPECT_EQ(report.find("libz"), std::string::npos) << report;
}

TEST_F(ReplayLibraries, APictureLoadsLibpngAsItIsWritten) {
    const auto png = folder.path() / "shot.png";
    const std::string report = loader_report({"--png", png.string(), "n"});
    EXPECT_NE(report.find("file=libpng16.so.16 [0];  dynamically loaded by"), std::string::npos)
        << report;
    EXPECT_TRUE(std::filesystem::exists(png));
}

// A libpng that cannot be loaded: an empty file found first on the library path.
TEST_F(ReplayLibraries, WithoutLibpngThePictureFailsInOneLineAndTheRestIsWritten) {
    ScratchFolder libraries;
    std::ofstream{libraries.path() / "libpng16.so.16"};
    const auto png = folder.path() / "shot.png";
    const auto page = folder.path() / "page.bin";
    const auto run = replay({"--png", png.string(), "--page", page.string(), "n"},
                            {"LD_LIBRARY_PATH=" + libraries.path().string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(
        run.err.rfind("leatherfist-replay: " + png.string() + ": cannot load libpng16.so.16: ", 0),
        0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(test::read_bytes(page).size(), 307200u);
    EXPECT_EQ(nlohmann::json::parse(run.out)["waiting_for"], "menu");
}

}  // namespace
}  // namespace lf
