#pragma once
// What the window tests share: SDL's dummy drivers, chosen explicitly, and a home
// folder of their own.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "presenters/window/private/window.hpp"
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
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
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
    }

    static WindowOptions test_options(WindowSize size = {page_width, page_height}) {
        WindowOptions options;
        options.virtual_display = VirtualDisplay::allow;
        options.window_size = size;
        options.capture = FrameCapture::keep_last;
        return options;
    }

    test::ScratchFolder home;
    EnvironmentOverride env;
};

}  // namespace lf::test
