/*
 * Asks for a folder by running zenity or kdialog as a child process and turning its output and
 * exit status into a ChooserAnswer. ask_dialog builds the argument list, looks up its first word
 * on PATH and hands both to run_dialog, which spawns the child, reads its output to the end and
 * then reaps it. A dialog that cannot be found or started comes back as unavailable with a reason,
 * so that the caller can try another chooser.
 */
#include "app/dialog_chooser.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace lf {
namespace {

constexpr const char* title = "Leatherfist Character Editor: choose the game's folder";

std::vector<std::string> arguments_of(FolderDialog dialog) {
    // The first word is also the name looked up on PATH. Each element reaches the dialog as one
    // argument, so the spaces in the title need no quoting.
    if (dialog == FolderDialog::zenity)
        return {"zenity", "--file-selection", "--directory", std::string("--title=") + title};
    return {"kdialog", "--title", title, "--getexistingdirectory"};
}

// The first executable file of that name in PATH's folders; an empty entry is the
// current folder, as for the shell.
std::optional<std::string> find_on_path(const std::string& path, const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        // "/usr/bin::/bin" is cut at 8 and at 9, giving "/usr/bin", an empty entry and "/bin"; the
        // last has no colon after it and runs to the end.
        const std::size_t end = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? end : end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // A folder can pass the X_OK test too, hence the check for a regular file first.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

struct DialogRun {
    int status = -1;  // the exit status, or -1 when it did not exit
    std::string out;
};

// Standard input is empty and standard error goes nowhere: the toolkits' warnings
// are no lines of the editor's.
std::optional<DialogRun> run_dialog(const std::string& program, std::vector<std::string> args,
                                    std::string& why) {
    int pipe_fds[2];
    // Both ends close themselves when the dialog is executed; the copy that dup2 puts on standard
    // output does not carry the flag and stays open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // returns. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        // posix_spawn returns the error number itself, so errno is not consulted here.
        why = "cannot start " + program + ": " + std::strerror(spawned);
        return std::nullopt;
    }
    DialogRun run;
    char buffer[4096];
    // End of file comes only when no write end is open any more, so the parent's own had to be
    // closed before this loop, or it would wait forever.
    for (;;) {
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            run.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace

ChooserAnswer ask_dialog(const StartEnvironment& environment, FolderDialog dialog) {
    std::vector<std::string> args = arguments_of(dialog);
    // A reference into `args`, still valid for the last message because run_dialog gets a copy.
    const std::string& name = args.front();
    const std::optional<std::string> program = find_on_path(environment.path, name);
    if (!program) return {ChooserOutcome::unavailable, {}, "no " + name + " on PATH"};
    std::string why;
    const std::optional<DialogRun> run = run_dialog(*program, args, why);
    if (!run) return {ChooserOutcome::unavailable, {}, why};
    std::string chosen = run->out;
    // One line end at most is removed, so a folder name that itself ends in one keeps it.
    if (!chosen.empty() && chosen.back() == '\n') chosen.pop_back();
    if (run->status == 1) return {ChooserOutcome::cancelled, {}, {}};
    if (run->status == 0 && !chosen.empty()) return {ChooserOutcome::chosen, chosen, {}};
    // Status 0 with nothing printed ends up here as well, as "zenity ended with status 0 without a
    // folder".
    const std::string ended =
        run->status < 0 ? "was killed" : "ended with status " + std::to_string(run->status);
    return {ChooserOutcome::unavailable, {}, name + " " + ended + " without a folder"};
}

}  // namespace lf
