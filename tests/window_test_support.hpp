#pragma once
// What the window tests share: SDL's dummy drivers, chosen explicitly, and a home
// folder of their own; key events pushed into SDL's queue; and frames checked
// against the page they must show.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/key_queue.hpp"
#include "presenters/window/private/window.hpp"
#include "presenters/window/private/window_probe.hpp"
#include "screen/page.hpp"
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

// One pushed event: a key press (possibly a repeat) or a piece of typed text.
struct PushedEvent {
    SDL_Keycode key = SDLK_UNKNOWN;
    Uint16 modifiers = KMOD_NONE;
    Uint8 repeat = 0;
    const char* text = nullptr;
};

inline PushedEvent press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    return {key, modifiers, 0, nullptr};
}
inline PushedEvent held(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    return {key, modifiers, 1, nullptr};
}
inline PushedEvent text(const char* utf8) {
    return {SDLK_UNKNOWN, KMOD_NONE, 0, utf8};
}

inline void push(const PushedEvent& pushed, Uint32 window_id) {
    SDL_Event event{};
    if (pushed.text != nullptr) {
        event.type = SDL_TEXTINPUT;
        event.text.windowID = window_id;
        SDL_strlcpy(event.text.text, pushed.text, sizeof event.text.text);
    } else {
        event.type = SDL_KEYDOWN;
        event.key.windowID = window_id;
        event.key.state = SDL_PRESSED;
        event.key.repeat = pushed.repeat;
        event.key.keysym.sym = pushed.key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(pushed.key);
        event.key.keysym.mod = pushed.modifiers;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The key texts of the queued keys, which show in a failure message.
inline std::vector<std::string> queued(KeyQueue& keys) {
    std::vector<std::string> out;
    while (const std::optional<Key> key = poll_key(keys)) out.push_back(key->text());
    return out;
}

// A page where every pixel differs from its neighbours, so a shifted or blurred
// enlargement shows.
inline Screen patterned_page() {
    Screen screen;
    screen.set_mode(DisplayMode::graphics);
    for (int y = 0; y < page_height; ++y)
        for (int x = 0; x < page_width; ++x)
            screen.fill_pixels(x, y, x, y, static_cast<std::uint8_t>((x * 3 + y * 5) % 16));
    return screen;
}

// Shows the screen as it stands: a pause that is over at once.
inline void present(WindowPresenter& presenter, const Screen& screen) {
    KeyQueue keys;
    presenter.pause(screen, keys, std::chrono::milliseconds(0));
}

inline std::uint32_t rgb_of(std::uint8_t index) {
    const Rgb& c = vga_palette[index & 0x0F];
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

// The frame must hold `indices` (640 x height) enlarged `scale` times and centred,
// black all around.
inline void expect_frame_shows(const CapturedFrame& frame, const std::vector<std::uint8_t>& indices,
                               int height, int scale) {
    const int left = (frame.width - page_width * scale) / 2;
    const int top = (frame.height - height * scale) / 2;
    long wrong = 0;
    std::string first_wrong;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int px = x - left;
            const int py = y - top;
            const bool inside =
                px >= 0 && py >= 0 && px < page_width * scale && py < height * scale;
            const std::uint32_t expected =
                inside
                    ? rgb_of(
                          indices[static_cast<std::size_t>((py / scale) * page_width + px / scale)])
                    : 0;
            if (frame.at(x, y) != expected && wrong++ == 0)
                first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first_wrong;
}

}  // namespace lf::test
