// Asking for the game's folder when the editor is started with none and finds none:
// zenity's or kdialog's dialog where installed (fakes here, on the run's PATH), and
// the desktop portal's chooser through libportal (a fake portal on a private
// session bus). What is chosen opens as a folder named would; a cancel opens and
// makes nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "editor_start_support.hpp"

namespace lf {
namespace {

using test::Display;
using test::StartScene;

const std::string zenity_arguments =
    "--file-selection\n--directory\n--title=Leatherfist Character Editor: choose the game's "
    "folder\n";
const std::string kdialog_arguments =
    "--title\nLeatherfist Character Editor: choose the game's folder\n--getexistingdirectory\n";

struct ChooserCase {
    const char* name;
    int zenity_status;  // -1: no zenity on PATH
    int kdialog_status;
    std::string chooser;  // the one whose folder opens
};

class FolderDialog : public ::testing::TestWithParam<ChooserCase> {
protected:
    StartScene scene;
};

// zenity first, kdialog where zenity is missing or fails; its folder opens and is
// remembered.
TEST_P(FolderDialog, TheFolderChosenOpensAndIsRemembered) {
    const ChooserCase& c = GetParam();
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Chosen Boxer"));
    if (c.zenity_status >= 0) scene.add_chooser("zenity", scene.game().string(), c.zenity_status);
    scene.add_chooser("kdialog", scene.game().string(), c.kdialog_status);
    test::ScenePty pty(scene, scene.environment(Display::named), {});
    EXPECT_TRUE(pty.shows("Chosen Boxer"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
    if (c.zenity_status >= 0) {
        EXPECT_EQ(scene.chooser_arguments("zenity"), zenity_arguments);
    }
    if (c.chooser == "zenity") {
        EXPECT_EQ(scene.chooser_arguments("kdialog"), std::nullopt);
    }
    if (c.chooser == "kdialog") {
        EXPECT_EQ(scene.chooser_arguments("kdialog"), kdialog_arguments);
    }
    EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FolderDialog,
                         ::testing::Values(ChooserCase{"Zenity", 0, 0, "zenity"},
                                           ChooserCase{"KdialogWithoutZenity", -1, 0, "kdialog"},
                                           ChooserCase{"KdialogAfterZenityFailed", 255, 0,
                                                       "kdialog"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The user chose the folder, so the original's empty roster is made there.
TEST(FolderChooser, AChosenFolderWithoutARosterGetsAnEmptyOne) {
    StartScene scene;
    scene.add_chooser("zenity", scene.game().string(), 0);
    test::ScenePty pty(scene, scene.environment(Display::named), {});
    EXPECT_TRUE(pty.shows("Last Boxer On File"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0);
    EXPECT_EQ(std::filesystem::file_size(scene.game() / "BCDATA1.DAT"), 0u);
    EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
}

struct NoFolderCase {
    const char* name;
    Display display;
    bool zenity;              // a zenity that cancels is on PATH
    std::string err;          // the one line on standard error, or nothing
    std::string hint_reason;  // on the text screen, when the hint is shown
};

class NoFolderChosen : public ::testing::TestWithParam<NoFolderCase> {};

// Nothing opened, nothing made, and status 3, whether the chooser was cancelled or
// none could be asked.
TEST_P(NoFolderChosen, NothingIsMadeAndTheStatusIsThree) {
    const NoFolderCase& c = GetParam();
    StartScene scene;
    if (c.zenity) scene.add_chooser("zenity", "", 1);
    scene.add_chooser("kdialog", scene.game().string(), 0);
    const auto home_before = test::contents_of(scene.home());
    const auto run = scene.run_plain(scene.environment(c.display), {});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, c.err);
    if (c.hint_reason.empty()) {
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_NE(run.out.find("Start it with the game's folder"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  leatherfist-editor ~/games/leatherfist/BCDATA1.DAT\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.hint_reason), std::string::npos) << run.out;
    }
    // A cancel is the user's answer: kdialog is not asked after it.
    if (c.zenity) {
        EXPECT_EQ(scene.chooser_arguments("kdialog"), std::nullopt);
    }
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_TRUE(test::contents_of(scene.game()).empty());
    EXPECT_EQ(test::contents_of(scene.home()), home_before);
}

INSTANTIATE_TEST_SUITE_P(
    Choosers, NoFolderChosen,
    ::testing::Values(
        NoFolderCase{"Cancelled", Display::named, true,
                     "leatherfist-editor: no game folder was chosen; nothing was opened\n", ""},
        NoFolderCase{"NoDisplayToAskOn", Display::none, true, "",
                     "no display is there to show one on"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FolderChooser, WithNoChooserInstalledTheTextScreenSaysHowToStart) {
    StartScene scene;
    const auto run = scene.run_plain(scene.environment(Display::named), {});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("could be asked: no desktop portal, zenity or kdialog answered."),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_FALSE(std::filesystem::exists(scene.config()));
}

TEST(FolderChooser, AChoiceThatIsNoGameFolderIsSaidAndOpensNothing) {
    StartScene scene;
    std::ofstream(scene.game() / "notes.txt") << "not a roster\n";
    scene.add_chooser("zenity", (scene.game() / "notes.txt").string(), 0);
    const auto run = scene.run_plain(scene.environment(Display::named), {});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("leatherfist-editor: the chosen '", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("notes.txt' is not a folder, nor a roster file"), std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(test::contents_of(scene.game()).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(scene.config()));
}

bool can_fake_a_portal() {
    return ::access("/usr/bin/dbus-daemon", X_OK) == 0 &&
           test::run_program({"/usr/bin/python3", "-c", "import dbus, gi.repository.GLib"})
                   .exit_status == 0;
}

// The portal's chooser through libportal, on a bus of the test's own: the fake
// portal answers OpenFile with a choice or a cancel. A zenity on PATH shows that the
// portal is asked first.
class PortalChooser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!can_fake_a_portal()) GTEST_SKIP() << "needs dbus-daemon, python3-dbus and python3-gi";
        bus_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                              "--print-address=1"},
                     std::vector<std::string>{}, STDOUT_FILENO);
        address_ = bus_->first_line();
        ASSERT_FALSE(address_.empty());
        scene.add_chooser("zenity", scene.game().string(), 0);
    }
    void start_portal(const std::vector<std::string>& answer) {
        std::vector<std::string> argv{"/usr/bin/python3", LF_SOURCE_DIR "/tests/fake_portal.py",
                                      record().string()};
        argv.insert(argv.end(), answer.begin(), answer.end());
        portal_.emplace(argv, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address_},
                        STDOUT_FILENO);
        ASSERT_EQ(portal_->first_line(), "ready");
    }
    std::vector<std::string> environment() const {
        return scene.environment(Display::named, scene.config().string(), address_);
    }
    std::filesystem::path record() const { return scene.tools() / "portal-request.json"; }

    StartScene scene;

private:
    std::optional<test::HelperProcess> bus_;
    std::optional<test::HelperProcess> portal_;
    std::string address_;
};

TEST_F(PortalChooser, TheRosterChosenOpensInItsFolder) {
    test::write_bytes(scene.game() / "bcdata1.dat", test::boxer_named("Portal Boxer"));
    start_portal({"choose", (scene.game() / "bcdata1.dat").string()});
    test::ScenePty pty(scene, environment(), {});
    EXPECT_TRUE(pty.shows("Portal Boxer"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
    EXPECT_EQ(scene.chooser_arguments("zenity"), std::nullopt);
    EXPECT_EQ(test::text_of(scene.last_folder_file()), StartScene::remembered(scene.game()));
    // The request asks for the roster by its names, as libportal passes them on.
    const std::string request = test::text_of(record());
    EXPECT_NE(request.find("choose the game's BCDATA1.DAT"), std::string::npos) << request;
    EXPECT_NE(request.find("[0, \"BCDATA1.DAT\"], [0, \"bcdata1.dat\"]"), std::string::npos)
        << request;
}

TEST_F(PortalChooser, AFolderChosenOpensAsItIs) {
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Portal Folder Boxer"));
    start_portal({"choose", scene.game().string()});
    test::ScenePty pty(scene, environment(), {});
    EXPECT_TRUE(pty.shows("Portal Folder Boxer"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
}

TEST_F(PortalChooser, ACancelOpensAndMakesNothing) {
    start_portal({"cancel"});
    const auto home_before = test::contents_of(scene.home());
    const auto run = scene.run_plain(environment(), {});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "leatherfist-editor: no game folder was chosen; nothing was opened\n");
    EXPECT_EQ(scene.chooser_arguments("zenity"), std::nullopt);
    EXPECT_TRUE(test::contents_of(scene.here()).empty());
    EXPECT_TRUE(test::contents_of(scene.game()).empty());
    EXPECT_EQ(test::contents_of(scene.home()), home_before);
}

// A bus without a portal is no chooser: the next one is asked.
TEST_F(PortalChooser, WithoutAPortalOnTheBusZenityIsAsked) {
    test::write_bytes(scene.game() / "BCDATA1.DAT", test::boxer_named("Zenity Boxer"));
    test::ScenePty pty(scene, environment(), {});
    EXPECT_TRUE(pty.shows("Zenity Boxer"));
    pty.editor().type("\x1b");
    EXPECT_EQ(pty.editor().wait_exit(), 0) << pty.editor().error_output();
    EXPECT_EQ(scene.chooser_arguments("zenity"), zenity_arguments);
}

}  // namespace
}  // namespace lf
