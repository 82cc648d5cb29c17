// Where leatherfist-roster's export -o writes, through the built program: devices
// and pipes are written straight, a user's link is followed and stays a link, a
// file keeps its mode and owner, and no temporary file is ever left behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "case_names.hpp"
#include "test_support.hpp"
#include "testing/process_support.hpp"

namespace lf {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// Whole content as one string, so that a mismatch with the export is shown as text and not as
// numbers.
std::string text_of(const fs::path& path) {
    const auto bytes = test::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// lstat() and not stat(): a link is reported as the link itself, so a check sees when a pipe, a
// device or a link has been replaced by a plain file. If the call fails, the test is marked failed
// and the zeroed struct comes back, which matches no file type.
struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Drops the file type and keeps the permission, set-id and sticky bits: a plain file's 0100640
// becomes 0640.
mode_t mode_of(const fs::path& path) {
    return status_of(path).st_mode & 07777;
}

// The names of the folder that a write leaves while it works, or left when killed.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The mark may stand anywhere in the name, so out.csv.tmp-Ab12Cd is found whatever its
        // last six characters are.
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

// A roster of a few boxers, made readable for nobody, so that any user's export
// of it is more than a few bytes.
class ExportTargetTest : public ::testing::Test {
protected:
    // Leaves a roster of four records and, in exported, the bytes that a good export must give.
    // The tests compare against that run, so they check where the export goes and not how its rows
    // look.
    void SetUp() override {
        std::vector<std::uint8_t> roster;
        for (const char* name : {"Ada Quick", "Bo Stone", "Cy Lantern", "Dee Anvil"}) {
            const auto record = test::make_record({.name = name});
            roster.insert(roster.end(), record.begin(), record.end());
        }
        test::write_bytes(folder.roster(), roster);
        // The mode is replaced as a whole by 0755, and the roster's by 0644. Another user needs
        // search permission on the folder to reach the roster or a target inside it.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
        fs::permissions(folder.roster(), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
        // No -o here: the same built program writes to its standard output, which gives the
        // reference for each later comparison.
        exported =
            test::run_program({LF_ROSTER_BINARY, "-C", folder.path().string(), "export"}).out;
        // An empty export would let comparisons pass for nothing. The length also has to be well
        // past the 100 bytes that the file size test allows, or that limit would not be hit.
        ASSERT_GT(exported.size(), 200u);
    }
    // Runs after each test of this fixture, failed and skipped ones too, while the folder still
    // exists. A test that expects a failed export therefore needs no check of its own for
    // temporary files.
    void TearDown() override {
        EXPECT_EQ(temporaries_in(folder.path()), std::vector<std::string>{});
    }

    // export -o `target` under umask `mask`, after `prefix` (a program that runs it).
    test::ProgramRun export_to(const std::string& target, mode_t mask = 022,
                               std::vector<std::string> prefix = {},
                               const fs::path& program = LF_ROSTER_BINARY,
                               test::RunAs who = test::RunAs::me) {
        // Three octal digits and the end mark need four bytes: 022 gives "022" and 077 gives
        // "077".
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
        // The umask is set in a child shell, so the test process keeps its own. The exec makes the
        // program take the shell's place, and its exit status comes back unchanged. The last "sh"
        // fills $0; without it the program's path would be taken for $0 and be missing from "$@".
        std::vector<std::string> argv{"/bin/sh", "-c",
                                      std::string("umask ") + octal + " && exec \"$@\"", "sh"};
        // The prefix comes ahead of the program, so that it starts the program itself: prlimit
        // --fsize=100 program -C folder export -o target. An empty prefix adds nothing.
        argv.insert(argv.end(), prefix.begin(), prefix.end());
        argv.insert(argv.end(),
                    {program.string(), "-C", folder.path().string(), "export", "-o", target});
        return test::run_program(argv, {}, who);
    }

    // Made afresh for each test, as the fixture is, so no test sees the files of another.
    ScratchFolder folder;
    std::string exported;  // what export writes to standard output
};

// Making a device node and giving a file to another user both take root; the cases that do so are
// skipped for other users.
enum class Needs { anyone, root };

// One row of the table of targets. prepare runs before the export and check after it, both on the
// same folder, and check runs only when the export has ended with status 0.
struct TargetCase {
    const char* what;
    Needs needs;
    // Makes what the export writes to in the folder; returns the -o argument.
    std::function<std::string(const fs::path& folder)> prepare;
    // Checks the folder after a successful export, which wrote `exported`.
    std::function<void(const fs::path& folder, const test::ProgramRun& run,
                       const std::string& exported)>
        check;
    // Last and with a default, so that a row may leave it out; only the row on a tighter umask
    // gives its own.
    mode_t mask = 022;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the
// bytes of the struct. It has to stay in the same namespace as TargetCase.
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.what;
}

// Joins the fixture's folder and export_to() to the table's parameter; the TEST_F tests below use
// the plain fixture, as they take no parameter.
class ExportTarget : public ExportTargetTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ExportTarget, IsWrittenAsItIs) {
    const TargetCase& c = GetParam();
    // Skips before prepare is called, so that nothing is attempted which only root may do.
    if (c.needs == Needs::root && ::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string target = c.prepare(folder.path());
    const auto run = export_to(target, c.mask);
    // An ASSERT, since after a failed export the checks on the folder would only add noise.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    c.check(folder.path(), run, exported);
}

std::vector<TargetCase> target_cases() {
    // The cases capture this helper by copy, because their functions are called long after
    // target_cases() has returned. The 5000 old bytes show whether a file was truly replaced: any
    // left behind would break the comparison with exported. The chmod comes after the write, so
    // the mode is exact whatever umask the tests run under.
    const auto made_file = [](const fs::path& path, mode_t mode) {
        test::write_bytes(path, std::vector<std::uint8_t>(5000, 'x'));
        ::chmod(path.c_str(), mode);
        return path.string();
    };
    return {
        {"a character device stays one", Needs::root,
         [](const fs::path& folder) {
             // The null device, made in the folder: a mistake replaces only this one.
             const fs::path node = folder / "null";
             EXPECT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
             return node.string();
         },
         [](const fs::path& folder, const test::ProgramRun& run, const std::string&) {
             // Type and device number are both checked: a plain file in its place would fail the
             // first, a different device the second.
             const struct stat info = status_of(folder / "null");
             EXPECT_TRUE(S_ISCHR(info.st_mode));
             EXPECT_EQ(info.st_rdev, ::makedev(1, 3));
             EXPECT_EQ(run.out, "");
         }},
        {"a dash is standard output", Needs::anyone, [](const fs::path&) { return "-"; },
         [](const fs::path& folder, const test::ProgramRun& run, const std::string& exported) {
             EXPECT_EQ(run.out, exported);
             EXPECT_FALSE(fs::exists(folder / "-"));
         }},
        {"standard output by its proc link, onto a file, is added to", Needs::anyone,
         [](const fs::path& folder) {
             // As /dev/stdout links there; a mistake replaces only this link, never
             // the machine's /dev/stdout.
             fs::create_symlink("/proc/self/fd/1", folder / "stdout");
             // The proc link is resolved by the process that opens it, so here it means the
             // export's own standard output and not that of the test.
             return (folder / "stdout").string();
         },
         [](const fs::path& folder, const test::ProgramRun& run, const std::string& exported) {
             EXPECT_EQ(run.out, exported);
             EXPECT_EQ(fs::read_symlink(folder / "stdout"), "/proc/self/fd/1");
         }},
        {"a user's link stays and its file is replaced", Needs::anyone,
         [=](const fs::path& folder) {
             // Two links in a row: twice.lnk leads to rows.lnk and that to kept/rows.csv. Relative
             // links are resolved from the folder that holds them, so the export has to end up in
             // kept.
             fs::create_directory(folder / "kept");
             made_file(folder / "kept" / "rows.csv", 0640);
             fs::create_symlink("kept/rows.csv", folder / "rows.lnk");
             fs::create_symlink("rows.lnk", folder / "twice.lnk");
             return (folder / "twice.lnk").string();
         },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             // read_symlink() gives the link's own text without following it, so a link rewritten
             // to another path would show up as well as one replaced by a file.
             EXPECT_EQ(fs::read_symlink(folder / "twice.lnk"), "rows.lnk");
             EXPECT_EQ(fs::read_symlink(folder / "rows.lnk"), "kept/rows.csv");
             EXPECT_EQ(text_of(folder / "kept" / "rows.csv"), exported);
             // A new file under umask 022 would get 0644, so 0640 can only come from the file that
             // was there.
             EXPECT_EQ(mode_of(folder / "kept" / "rows.csv"), 0640u);
         }},
        {"a link to no file yet makes its file", Needs::anyone,
         [](const fs::path& folder) {
             // later.csv does not exist yet, so the link dangles; the export has to make the file
             // it names, in the link's folder.
             fs::create_symlink("later.csv", folder / "later.lnk");
             return (folder / "later.lnk").string();
         },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             EXPECT_TRUE(fs::is_symlink(folder / "later.lnk"));
             EXPECT_EQ(text_of(folder / "later.csv"), exported);
         }},
        {"a private file stays private", Needs::anyone,
         [=](const fs::path& folder) { return made_file(folder / "private.csv", 0600); },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             EXPECT_EQ(text_of(folder / "private.csv"), exported);
             EXPECT_EQ(mode_of(folder / "private.csv"), 0600u);
         }},
        {"a file keeps its owner", Needs::root,
         [=](const fs::path& folder) {
             // 0664 is again a mode that umask 022 would not give a new file, so finding it
             // afterwards shows that the old mode was carried over.
             const std::string path = made_file(folder / "theirs.csv", 0664);
             // The export runs as root here, and a file root makes anew belongs to root. The ids
             // checked below can be nobody's only if the export kept them.
             EXPECT_EQ(::chown(path.c_str(), test::nobody_id, test::nobody_id), 0);
             return path;
         },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             const struct stat info = status_of(folder / "theirs.csv");
             EXPECT_EQ(text_of(folder / "theirs.csv"), exported);
             EXPECT_EQ(info.st_uid, test::nobody_id);
             EXPECT_EQ(info.st_gid, test::nobody_id);
             EXPECT_EQ(info.st_mode & 07777, 0664u);
         }},
        {"a new file by the umask", Needs::anyone,
         [](const fs::path& folder) { return (folder / "new.csv").string(); },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             EXPECT_EQ(text_of(folder / "new.csv"), exported);
             // The usual 0666 of a new file less the umask's bits: 0666 without 022 is 0644.
             EXPECT_EQ(mode_of(folder / "new.csv"), 0644u);
         }},
        {"a new file by a tighter umask", Needs::anyone,
         [](const fs::path& folder) { return (folder / "new.csv").string(); },
         [](const fs::path& folder, const test::ProgramRun&, const std::string&) {
             // 0666 without 077 is 0600, so the result follows the umask of the export's own
             // process and is no fixed mode.
             EXPECT_EQ(mode_of(folder / "new.csv"), 0600u);
         },
         077},
        {"a killed export's leftover is removed", Needs::anyone,
         [](const fs::path& folder) {
             // The leftover has the target's name, then .tmp- and six characters. An export to
             // out.csv has to clear it away although a different process is supposed to have made
             // it.
             test::write_bytes(folder / "out.csv.tmp-Ab12Cd", {'h', 'a', 'l', 'f'});
             return (folder / "out.csv").string();
         },
         [](const fs::path& folder, const test::ProgramRun&, const std::string& exported) {
             EXPECT_EQ(text_of(folder / "out.csv"), exported);
             EXPECT_FALSE(fs::exists(folder / "out.csv.tmp-Ab12Cd"));
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportTarget, ::testing::ValuesIn(target_cases()),
                         test::NamedByWhat{});

// A reader on the other end gets the whole export; the pipe stays a pipe.
TEST_F(ExportTargetTest, AFifoIsWrittenStraight) {
    const fs::path fifo = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The pipe itself, should an export put a file in its place.
    const int pipe_itself = ::open(fifo.c_str(), O_PATH | O_CLOEXEC);
    // An O_PATH descriptor counts as neither reader nor writer, so holding it does not wake the
    // thread below or delay its end of file. It also keeps the pipe within reach if its name comes
    // to mean something else.
    ASSERT_GE(pipe_itself, 0);
    std::string received;
    // Set by the reader thread and polled by this one, hence atomic.
    std::atomic<bool> done{false};
    // Opening a pipe to read blocks until a writer opens it, and a writer's open blocks likewise,
    // so the reader needs a thread of its own. It reads until the last writer has closed, when
    // read() returns 0.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char piece[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, piece, sizeof piece)) > 0;)
            received.append(piece, static_cast<std::size_t>(got));
        if (fd >= 0) ::close(fd);
        // Set last and also when the open failed, so the loop that waits for it ends either way.
        done = true;
    });
    const auto run = export_to(fifo.string());
    // Should the export never have opened the pipe, the reader is let go.
    const std::string reopened = "/proc/self/fd/" + std::to_string(pipe_itself);
    // Normally the reader is done at once or soon after the export's end. If the export put a file
    // in the pipe's place, the reader still waits on the old pipe, which can then be reached only
    // through the held descriptor.
    while (!done) {
        // Without O_NONBLOCK this would hang when no reader is there; with it the open fails and
        // is tried again 5 ms later. Once it succeeds, the close gives the reader its end of file.
        const int fd = ::open(reopened.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After the join received may be read without a lock. The join also has to come before the
    // next ASSERT: leaving the test with the thread still joinable would end the whole process.
    reader.join();
    ::close(pipe_itself);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(received, exported);
    EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
}

// Past a file size limit the export fails in one line, and the old file is whole.
TEST_F(ExportTargetTest, AFileSizeLimitLeavesTheOldFile) {
    const fs::path target = folder.path() / "rows.csv";
    test::write_bytes(target, {'o', 'l', 'd'});
    // prlimit sets the limit and then starts the export, which inherits it. Going past it raises
    // SIGXFSZ, which kills a process by default; status 1 and the message below can appear only if
    // the export gets the write error instead.
    const auto run = export_to(target.string(), 022, {"/usr/bin/prlimit", "--fsize=100"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "leatherfist-roster: cannot write " + target.string() + ": File too large\n");
    EXPECT_EQ(text_of(target), "old");
}

// A folder the user may not write: nothing is made in it, and its file is as it was.
TEST_F(ExportTargetTest, AFolderClosedToWritingLeavesItsFile) {
    const fs::path closed = folder.path() / "closed";
    fs::create_directory(closed);
    const fs::path target = closed / "rows.csv";
    test::write_bytes(target, {'o', 'l', 'd'});
    // Root ignores modes: nobody runs the export, and may write the file but not the folder.
    const test::ProgramForNobody program(LF_ROSTER_BINARY);
    // Skips where the program cannot be run as nobody, and gives the reason in the output.
    if (!program.why_not().empty()) GTEST_SKIP() << program.why_not();
    if (::geteuid() == 0) {
        // Only root can give the file away. With nobody as its owner the file itself is writable,
        // so a refusal has to come from the folder.
        ASSERT_EQ(::chown(target.c_str(), test::nobody_id, test::nobody_id), 0);
    }
    // Mode 0555: the folder can be listed and entered, but no name can be added or removed. This
    // comes after the file was written, as making it needs write permission on the folder.
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const auto run = export_to(target.string(), 022, {}, program.path(), test::RunAs::nobody);
    // Write permission comes back before the checks, because deleting the file afterwards needs it
    // when the tests do not run as root.
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(run.exit_status, 1);
    // rfind() from position 0 tests for a beginning: more may follow on the line, and the count of
    // line ends below holds the message to one line.
    EXPECT_EQ(run.err.rfind("leatherfist-roster: cannot create a file in " + closed.string() +
                                ": Permission denied",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(text_of(target), "old");
}

// The roster's backups, numbered or of older versions, by name, link or hard link.
TEST_F(ExportTargetTest, NeverOntoABackup) {
    const auto original = test::read_bytes(folder.roster());
    for (const char* backup : {"BCDATA1.DAT.~1~", "BCDATA1.DAT.~12~", "BCDATA1.DAT.bak"})
        test::write_bytes(folder.path() / backup, original);
    // One link leads to a backup that exists, the other to ~9~, which does not; both have to be
    // refused by what they lead to.
    fs::create_symlink("BCDATA1.DAT.~12~", folder.path() / "soft.lnk");
    fs::create_symlink("BCDATA1.DAT.~9~", folder.path() / "missing.lnk");
    // The name hard.csv gives nothing away and there is no link to follow, so only a comparison of
    // the files themselves can tell that it is ~1~.
    fs::create_hard_link(folder.path() / "BCDATA1.DAT.~1~", folder.path() / "hard.csv");
    fs::create_directory(folder.path() / "sub");
    // ~3~ does not exist and is refused for its name alone, and the path through sub names ~1~ in
    // a roundabout way.
    for (const std::string target :
         {"BCDATA1.DAT.~1~", "BCDATA1.DAT.~12~", "BCDATA1.DAT.~3~", "BCDATA1.DAT.bak",
          "sub/../BCDATA1.DAT.~1~", "soft.lnk", "missing.lnk", "hard.csv"}) {
        SCOPED_TRACE(target);
        const auto run = export_to((folder.path() / target).string());
        EXPECT_EQ(run.exit_status, 1);
        // The message repeats the path as it was given, not the backup it was resolved to.
        EXPECT_EQ(run.err, "leatherfist-roster: will not export onto the roster's backup: " +
                               (folder.path() / target).string() + "\n");
    }
    // Compared after all eight refusals, so damage done by any one of them shows here.
    for (const char* backup : {"BCDATA1.DAT.~1~", "BCDATA1.DAT.~12~", "BCDATA1.DAT.bak"})
        EXPECT_EQ(test::read_bytes(folder.path() / backup), original) << backup;
    EXPECT_FALSE(fs::exists(folder.path() / "BCDATA1.DAT.~3~"));
    EXPECT_FALSE(fs::exists(folder.path() / "BCDATA1.DAT.~9~"));
    // Names that only look like a backup's are files like any other.
    for (const char* other : {"BCDATA1.DAT.~~", "BCDATA1.DAT.~1", "BCDATA1.DAT.~x~"}) {
        // The first has no digits between the tildes, the second no closing tilde and the third a
        // letter for the number, so none is a numbered backup.
        const auto run = export_to((folder.path() / other).string());
        EXPECT_EQ(run.exit_status, 0) << other << run.err;
    }
}

// A link that another user made in a folder anyone may write is not followed.
TEST_F(ExportTargetTest, APlantedLinkIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
    const fs::path shared = folder.path() / "shared";
    fs::create_directory(shared);
    // Mode 1777, as /tmp has: anyone may add names, and the sticky bit keeps users from removing
    // those of others.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path precious = folder.path() / "precious";
    test::write_bytes(precious, {'k', 'e', 'e', 'p'});
    const fs::path link = shared / "rows.csv";
    fs::create_symlink(precious, link);
    // lchown() changes the link itself; chown() would follow it and give away the precious file
    // instead.
    ASSERT_EQ(::lchown(link.c_str(), test::nobody_id, test::nobody_id), 0);
    const auto run = export_to(link.string());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "leatherfist-roster: will not export through " + link.string() +
                           ": it is a link made by another user in a folder others can write\n");
    // Both ends are checked: the file behind the link is untouched, and the link was not replaced
    // by an export either.
    EXPECT_EQ(text_of(precious), "keep");
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace lf
