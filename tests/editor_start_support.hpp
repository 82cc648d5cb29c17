#pragma once
// The editor started as a desktop or a shell starts it: a home with a configuration
// folder of its own, a folder to start in, a game folder, and a PATH that holds only
// what the test puts there (fake folder choosers, a link to the editor). Nothing of
// the real user's configuration, display or session bus reaches it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "terminal_emulator.hpp"
#include "testing/process_support.hpp"
#include "testing/roster_files.hpp"
#include "testing/scratch_folder.hpp"
#include "testing/terminal_pty.hpp"

namespace lf::test {

// Whether a display is named for a chooser; none is there to draw on either way.
enum class Display { none, named };

// Every file under a folder with its bytes, folders as empty entries: what a run
// may not change.
inline std::map<std::string, std::string> contents_of(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    if (!std::filesystem::exists(folder)) return contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        std::ifstream in(entry.path(), std::ios::binary);
        contents[name] = entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in),
                                                               std::istreambuf_iterator<char>())
                                                 : std::string("<folder>");
    }
    return contents;
}

inline std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> boxer_named(const std::string& name) {
    return make_record({.name = name});
}

class StartScene {
public:
    // SDL leaves libdbus's connection to a display it could not open unfreed; in the
    // sanitizer build that one leak, not the editor's own, would fail the run.
    StartScene() { std::ofstream(tools() / "lsan-suppressions") << "leak:libdbus-1.so\n"; }

    const std::filesystem::path& home() const { return home_.path(); }
    const std::filesystem::path& here() const { return here_.path(); }
    const std::filesystem::path& game() const { return game_.path(); }
    const std::filesystem::path& tools() const { return tools_.path(); }
    std::filesystem::path config() const { return home() / "config"; }
    std::filesystem::path last_folder_file() const {
        return config() / "leatherfist-editor" / "last-folder";
    }
    // What the editor writes there after opening `folder`.
    static std::string remembered(const std::filesystem::path& folder) {
        return std::filesystem::canonical(folder).string() + "\n";
    }
    void remember(const std::filesystem::path& folder) const {
        std::filesystem::create_directories(last_folder_file().parent_path());
        std::ofstream(last_folder_file(), std::ios::binary) << folder.string() << "\n";
    }

    // A fake chooser on PATH: it notes its arguments, one a line, in NAME.args,
    // prints `answer` and a line end unless it is empty, and exits with `status`.
    void add_chooser(const std::string& name, const std::string& answer, int status) const {
        const std::filesystem::path program = tools() / name;
        std::ofstream script(program, std::ios::binary);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (tools() / (name + ".args")).string()
               << "'\n";
        if (!answer.empty()) script << "printf '%s\\n' '" << answer << "'\n";
        script << "exit " << status << "\n";
        script.close();
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    // The arguments the chooser was run with; nothing when it was not run.
    std::optional<std::string> chooser_arguments(const std::string& name) const {
        const std::filesystem::path record = tools() / (name + ".args");
        if (!std::filesystem::exists(record)) return std::nullopt;
        return text_of(record);
    }

    // The environment of the run: `config_home` is XDG_CONFIG_HOME, or unset when
    // it is nothing. No session bus is named unless `session_bus` is given.
    std::vector<std::string> environment(Display display, std::optional<std::string> config_home,
                                         const std::string& session_bus = "") const {
        std::vector<std::string> settings{"HOME=" + home().string(), "PATH=" + tools().string(),
                                          "XDG_RUNTIME_DIR=" + runtime_.path().string(),
                                          "DBUS_SESSION_BUS_ADDRESS=" + session_bus,
                                          "SDL_VIDEODRIVER=dummy"};
        if (config_home) settings.push_back("XDG_CONFIG_HOME=" + *config_home);
        if (display == Display::named) {
            settings.push_back("DISPLAY=:lf-test-no-server");
            settings.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" +
                               (tools() / "lsan-suppressions").string());
        }
        return settings;
    }
    std::vector<std::string> environment(Display display) const {
        return environment(display, config().string());
    }

    // argv that runs the editor in `here` with that environment, through env(1), as
    // the pty and the plain runs both can.
    std::vector<std::string> command(const std::vector<std::string>& settings,
                                     const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"/usr/bin/env",   "-C", here().string(),   "-u",
                                      "DISPLAY",        "-u", "WAYLAND_DISPLAY", "-u",
                                      "XDG_CONFIG_HOME"};
        argv.insert(argv.end(), settings.begin(), settings.end());
        argv.push_back(LF_EDITOR_BINARY);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // With no terminal: standard input empty, output and error caught.
    ProgramRun run_plain(const std::vector<std::string>& settings,
                         const std::vector<std::string>& arguments) const {
        return run_program(command(settings, arguments));
    }

private:
    ScratchFolder home_;
    ScratchFolder here_;
    ScratchFolder game_;
    ScratchFolder tools_;
    ScratchFolder runtime_;
};

// A child process the test started, with its standard output read through a pipe;
// ended and reaped with the object.
class HelperProcess {
public:
    // `output_fd` is the descriptor the child writes its line on.
    HelperProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  int output_fd) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::dup2(fds[1], output_fd);
            const int nowhere = ::open("/dev/null", O_RDWR);
            ::dup2(nowhere, STDIN_FILENO);
            if (output_fd != STDERR_FILENO) ::dup2(nowhere, STDERR_FILENO);
            for (const std::string& setting : env) ::putenv(const_cast<char*>(setting.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        output_ = ::fdopen(fds[0], "r");
    }
    ~HelperProcess() {
        if (output_ != nullptr) std::fclose(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The child's first line, without its line end; empty when it ended first.
    std::string first_line() {
        char line[4096];
        if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) return "";
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
};

// The editor on an 80 x 30 pty, seen through a terminal emulator.
class ScenePty {
public:
    ScenePty(const StartScene& scene, const std::vector<std::string>& settings,
             const std::vector<std::string>& arguments)
        : terminal_(30, 80), editor_(run_of(scene, settings, arguments)) {
        editor_.set_sink([this](std::string_view bytes) { terminal_.feed(bytes); });
        terminal_.set_reply([this](std::string_view bytes) { editor_.type(bytes); });
    }

    bool shows(const std::string& text) {
        return editor_.read_until([&] { return terminal_.screen_contains(text); },
                                  std::chrono::seconds(20));
    }
    EditorOnPty& editor() { return editor_; }
    EmulatedTerminal& terminal() { return terminal_; }

private:
    static PtyRun run_of(const StartScene& scene, const std::vector<std::string>& settings,
                         const std::vector<std::string>& arguments) {
        PtyRun run;
        run.folder = scene.here();
        const std::vector<std::string> argv = scene.command(settings, arguments);
        run.program = argv.front();
        run.arguments.assign(argv.begin() + 1, argv.end());
        return run;
    }

    EmulatedTerminal terminal_;
    EditorOnPty editor_;
};

}  // namespace lf::test
