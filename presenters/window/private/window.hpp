#pragma once
// The window presenter itself, with the options that the tests use (what they
// observe is in window_probe.hpp); the editor makes one through make_window_presenter.

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "input/presenter.hpp"
#include "presenters/frame_tracking.hpp"
#include "presenters/window/private/beeper.hpp"
#include "presenters/window/private/canvas.hpp"
#include "presenters/window/private/fullscreen.hpp"
#include "presenters/window/private/key_translation.hpp"
#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/sdl_library.hpp"
#include "presenters/window/private/sdl_video.hpp"
#include "presenters/window/window_presenter.hpp"

namespace lf {

// SDL falls back to its "dummy" or "offscreen" video driver where no display exists;
// a window there shows nobody anything, so it counts as no display unless allowed.
enum class VirtualDisplay { refuse, allow };

// Whether each drawn frame is read back from the renderer, for tests.
enum class FrameCapture { off, keep_last };

// At the end the window stays up on the text screen the editor left, until a key is
// pressed, the window is closed or an interrupt comes; tests close it at once.
enum class Linger { off, until_key };

struct WindowOptions {
    VirtualDisplay virtual_display = VirtualDisplay::refuse;
    // The window's first size; by default the largest whole enlargement of the page
    // that fits the display.
    std::optional<WindowSize> window_size;
    FrameCapture capture = FrameCapture::off;
    Linger linger = Linger::until_key;
    // Where the text left at the end goes.
    int text_fd = STDOUT_FILENO;
    // Where the debug line goes when LEATHERFIST_DEBUG asks for it.
    int debug_fd = STDERR_FILENO;
    // The time the cursor mark blinks by; tests step it by hand.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

class WindowPresenter : public Presenter {
public:
    explicit WindowPresenter(WindowOptions options = {});
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;
    ~WindowPresenter() override;

    Result<> open_graphics() override;
    InputState wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor what) override;
    InputState pause(const Screen& screen, KeyQueue& keys,
                     std::chrono::milliseconds length) override;
    void finish(const Screen& screen, std::span<const std::string> error_lines) override;

private:
    // The tests' view of what is drawn and heard.
    friend class WindowProbe;

    using Clock = std::chrono::steady_clock;
    enum class Until { key_queued, time_passed };

    Result<> open_window();
    void close_window();
    void keep_minimum_size();
    void linger(Screen screen);
    InputState run_events(const Screen& screen, KeyQueue& keys, Until until,
                          Clock::time_point deadline);
    void handle(const SDL_Event& event, KeyQueue& keys);
    void refresh(const Screen& screen);
    void draw(const Screen& screen, bool mark_shown);

    WindowOptions options_;
    // SDL's functions, once a window is to be opened; every part below calls through
    // them. Declared in the order SDL needs them given back: the canvas's renderer
    // before the window, the window before SDL itself.
    std::optional<SdlFunctions> sdl_;
    std::optional<SdlVideo> video_;
    WindowHandle window_;
    std::unique_ptr<Canvas> canvas_;
    std::string renderer_report_;
    bool finished_ = false;
    // While lingering, a held key's repeats are no new key press.
    bool lingering_ = false;
    // What the window was before it filled the screen; none while it is a window.
    std::optional<WindowedState> windowed_;

    InputState input_ = input_open;
    KeyTranslation translation_;
    std::optional<Beeper> beeper_;
    std::uint64_t bells_heard_ = 0;
    std::string title_note_shown_;

    // What the window shows, to redraw only when it would change.
    ShownFrame shown_;
    bool window_stale_ = true;
    bool mark_drawn_ = false;
    MarkBlink blink_;

    std::uint64_t frames_drawn_ = 0;
    std::optional<CapturedFrame> last_frame_;
};

}  // namespace lf
