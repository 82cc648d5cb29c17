#pragma once
// What the window tests share: SDL's dummy drivers, chosen explicitly, and a home
// folder of their own.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "presenters/window/private/window.hpp"
#include "presenters/window/private/window_probe.hpp"
#include "test_support.hpp"

namespace lf::test {

// Sets environment variables for one test and puts the old values back after it.
class EnvironmentOverride {
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name) {
        if (saved_.find(name) != saved_.end()) return;
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

// What is written on standard error while one of these lives, kept in a file.
class CapturedStandardError {
public:
    explicit CapturedStandardError(std::filesystem::path file) : file_(std::move(file)) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;
    ~CapturedStandardError() { restore(); }

    // Puts standard error back and returns what it received meanwhile.
    std::string text() {
        restore();
        const auto bytes = read_bytes(file_);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::filesystem::path file_;
    int saved_ = -1;
};

// SDL's dummy drivers, and a home of their own so nothing of the user's is read.
class WindowFixture {
public:
    WindowFixture() {
        env.set("SDL_VIDEODRIVER", "dummy");
        env.set("SDL_AUDIODRIVER", "dummy");
        env.set("HOME", home.path().string());
        for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            env.set(xdg, home.path().string());
        // No session bus of the user's; and with none named, libdbus would start
        // dbus-launch for whatever DISPLAY names, and leak when that fails.
        env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string());
    }

    static WindowOptions test_options(WindowSize size = {page_width, page_height}) {
        WindowOptions options;
        options.virtual_display = VirtualDisplay::allow;
        options.window_size = size;
        options.capture = FrameCapture::keep_last;
        // A test that waited for a key at the end would never end.
        options.linger = Linger::off;
        return options;
    }

    test::ScratchFolder home;
    EnvironmentOverride env;
};

}  // namespace lf::test
