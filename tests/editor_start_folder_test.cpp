// Which game folder the editor opens: the one named, or the folder of the roster
// file named; without one, this folder's roster, the folder used last, or the one
// the user chooses; and that a folder is remembered only once its roster was opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "editor_start_support.hpp"

namespace lf {
namespace {

using test::Display;
using test::StartScene;

const std::string hint_line = "Start it with the game's folder, or with the roster file itself:";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

struct NamedFileCase {
    const char* name;
    std::vector<std::string> files;  // in the game folder, each with a boxer named after it
    std::string named;               // the file named on the command line, in the game folder
    std::string error;               // empty when the named file's roster opens
};

class RosterFileArgument : public ::testing::TestWithParam<NamedFileCase> {
protected:
    StartScene scene;
};

// The roster named is opened in its folder, and only when it is the very file the
// folder's lookup opens; otherwise a usage error touches nothing.
TEST_P(RosterFileArgument, OpensTheFolderOfTheFileTheLookupOpens) {
    const NamedFileCase& c = GetParam();
    for (const std::string& file : c.files)
        test::write_bytes(scene.game() / file, test::boxer_named("Of " + file));
    const auto game_before = test::contents_of(scene.game());
    // Relative to the folder the editor starts in, as a shell user types it.
    const std::string named =
        std::filesystem::relative(scene.game() / c.named, scene.here()).string();

    if (!c.error.empty()) {
        const auto run = scene.run_plain(scene.environment(Display::none), {"--terminal", named});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("leatherfist-editor: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scene.config()));
    } else {
        test::ScenePty pty(scene, scene.environment(Display::none), {"--terminal", named});
        EXPECT_TRUE(pty.shows("Of " + c.named));
        pty.editor().type("\x1b");
        EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
        EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
    }
    EXPECT_EQ(test::contents_of(scene.game()), game_before);
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    NamedFiles, RosterFileArgument,
    ::testing::Values(
        NamedFileCase{"ExactName", {"BCDATA1.DAT", "notes.txt"}, "BCDATA1.DAT", ""},
        NamedFileCase{"TheOneVariant", {"bcdata1.dat"}, "bcdata1.dat", ""},
        NamedFileCase{"AVariantBesideTheExactName",
                      {"BCDATA1.DAT", "bcdata1.dat"},
                      "bcdata1.dat",
                      "BCDATA1.DAT is: the editor opens BCDATA1.DAT"},
        NamedFileCase{"OneOfTwoVariants",
                      {"Bcdata1.Dat", "bcdata1.dat"},
                      "bcdata1.dat",
                      "cannot choose between"},
        NamedFileCase{"AnotherFile",
                      {"BCDATA1.DAT", "notes.txt"},
                      "notes.txt",
                      "is not a folder, nor a roster file: the editor opens BCDATA1.DAT"},
        NamedFileCase{"AMissingRoster", {"notes.txt"}, "BCDATA1.DAT", "no such folder or file"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class StartFolder : public ::testing::Test {
protected:
    StartScene scene;
};

TEST_F(StartFolder, ThisFoldersRosterOpensAndIsRememberedWholeOverAnother) {
    test::write_bytes(scene.here() / "BCDATA1.DAT", test::boxer_named("Boxer Here"));
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Boxer Of The Game"));
    scene.remember(scene.game());
    test::ScenePty pty(scene, scene.environment(Display::none), {"--terminal"});
    EXPECT_TRUE(pty.shows("Boxer Here"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    EXPECT_EQ(pty.editor().error_output(), "");
    // No temporary file is left beside it.
    EXPECT_EQ(test::contents_of(scene.config()),
              (std::map<std::string, std::string>{
                  {"leatherfist-editor", "<folder>"},
                  {"leatherfist-editor/last-folder", StartScene::remembered(scene.here())}}));
}

TEST_F(StartFolder, TheFolderUsedLastOpensWhereThisOneHasNoRoster) {
    test::write_bytes(scene.game() / "bcdata1.dat", test::boxer_named("Boxer Of The Game"));
    scene.remember(scene.game());
    const auto config_before = test::contents_of(scene.config());
    test::ScenePty pty(scene, scene.environment(Display::none), {"--terminal"});
    EXPECT_TRUE(pty.shows("Boxer Of The Game"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_EQ(test::contents_of(scene.config()), config_before);
}

// Where no roster is found and none can be asked for, the terminal is told how to
// start with a folder, and nothing is made anywhere.
TEST_F(StartFolder, WithoutARosterOrAChooserTheTerminalSaysHowToStart) {
    const std::filesystem::path emptied = scene.game() / "emptied";
    std::filesystem::create_directory(emptied);
    for (const std::optional<std::filesystem::path>& last :
         {std::optional<std::filesystem::path>{}, std::optional(emptied),
          std::optional(scene.game() / "gone"), std::optional<std::filesystem::path>("relative")}) {
        SCOPED_TRACE(last ? last->string() : "nothing remembered");
        if (last) scene.remember(*last);
        const auto home_before = test::contents_of(scene.home());
        const auto game_before = test::contents_of(scene.game());
        // A chooser on PATH is not asked in a terminal.
        scene.add_chooser("zenity", scene.game().string(), 0);
        test::ScenePty pty(scene, scene.environment(Display::named), {"--terminal"});
        EXPECT_EQ(pty.editor().wait_exit(), 3);
        EXPECT_TRUE(pty.terminal().screen_contains(hint_line));
        EXPECT_TRUE(pty.terminal().screen_contains("with --terminal none is asked"));
        EXPECT_EQ(pty.editor().error_output(), "");
        EXPECT_EQ(scene.chooser_arguments("zenity"), std::nullopt);
        EXPECT_TRUE(test::contents_of(scene.here()).empty());
        EXPECT_EQ(test::contents_of(scene.home()), home_before);
        EXPECT_EQ(test::contents_of(scene.game()), game_before);
    }
}

// A folder named keeps the original's way: an empty roster is made where none is.
TEST_F(StartFolder, AFolderNamedWithoutARosterGetsAnEmptyOneAndIsRemembered) {
    test::ScenePty pty(scene, scene.environment(Display::none),
                       {"--terminal", scene.game().string()});
    EXPECT_TRUE(pty.shows("Last Boxer On File"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    EXPECT_EQ(std::filesystem::file_size(scene.game() / "BCDATA1.DAT"), 0u);
    EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
}

// A run in the folder remembered already leaves the file alone: no write, no flush.
TEST_F(StartFolder, AFolderRememberedAlreadyIsNotWrittenAgain) {
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Boxer Of The Game"));
    scene.remember(std::filesystem::canonical(scene.game()));
    struct stat before {};
    ASSERT_EQ(::stat(scene.last_folder_file().c_str(), &before), 0);
    test::ScenePty pty(scene, scene.environment(Display::none),
                       {"--terminal", scene.game().string()});
    EXPECT_TRUE(pty.shows("Boxer Of The Game"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(scene.last_folder_file().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
}

// XDG_CONFIG_HOME unset, empty or relative: the configuration is HOME/.config.
TEST_F(StartFolder, TheConfigurationIsUnderHomeWhenXdgConfigHomeIsNoAbsolutePath) {
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Boxer Of The Game"));
    const std::filesystem::path file = scene.home() / ".config/leatherfist-editor/last-folder";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << scene.game().string() << "\n";
    for (const std::optional<std::string>& config_home :
         {std::optional<std::string>{}, std::optional<std::string>(""),
          std::optional<std::string>("config")}) {
        SCOPED_TRACE(config_home ? "'" + *config_home + "'" : "unset");
        test::ScenePty pty(scene, scene.environment(Display::none, config_home), {"--terminal"});
        EXPECT_TRUE(pty.shows("Boxer Of The Game"));
        pty.editor().type("\x1b");
        EXPECT_EQ(pty.editor().wait_exit(), 0);
    }
}

TEST_F(StartFolder, AFolderThatCannotBeRememberedCostsOneLineAndNotTheRun) {
    test::write_bytes(scene.here() / "BCDATA1.DAT", test::boxer_named("Boxer Here"));
    std::ofstream(scene.config()) << "a file where the folder would be\n";
    test::ScenePty pty(scene, scene.environment(Display::none), {"--terminal"});
    EXPECT_TRUE(pty.shows("Boxer Here"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    const std::vector<std::string> lines = lines_of(pty.editor().error_output());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("leatherfist-editor: the game folder is not remembered: ", 0), 0u)
        << lines[0];
}

// The chooser's libraries come only with the chooser: a start that asks for no
// folder maps neither libportal nor GLib.
TEST_F(StartFolder, AStartThatAsksForNoFolderLoadsNoPortalLibrary) {
    test::write_bytes(scene.here() / "BCDATA1.DAT", test::boxer_named("Boxer Here"));
    test::ScenePty pty(scene, scene.environment(Display::none), {"--terminal"});
    ASSERT_TRUE(pty.shows("Boxer Here"));
    // env(1) has become the editor by now: it shows the page.
    const std::string maps = test::text_of("/proc/" + std::to_string(pty.editor().pid()) + "/maps");
    EXPECT_NE(maps.find("leatherfist-editor"), std::string::npos);
    for (const char* library : {"libportal", "libglib-2.0", "libgio-2.0", "libgobject-2.0"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
}

// The help says where the editor starts and what status a start without a folder ends with.
TEST(EditorHelp, SaysWhichFolderOpensAndTheStatusWithoutOne) {
    StartScene scene;
    const auto run = scene.run_plain(scene.environment(Display::none), {"--help"});
    ASSERT_EQ(run.exit_status, 0);
    for (const char* mention : {"DIR               the game's folder, or its roster file",
                                "Game folder:", "this folder when\n  it holds a roster",
                                "$XDG_CONFIG_HOME/leatherfist-editor/last-folder",
                                "zenity or kdialog", "A roster file named must be the one",
                                "3                 no game folder: the chooser was cancelled"})
        EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
}

}  // namespace
}  // namespace lf
