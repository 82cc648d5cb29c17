// Opening, drawing and closing the window; the event loop is in window_events.cpp
// and the lingering end in window_linger.cpp.

#include "presenters/window/private/window.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "presenters/title.hpp"
#include "presenters/window/private/display_probe.hpp"
#include "presenters/window/private/icon_setting.hpp"
#include "presenters/window/private/quiet_standard_error.hpp"
#include "presenters/window/private/scaling.hpp"
#include "screen/page.hpp"

namespace lf {

namespace {

// Events the editor has no use for would only wake it.
void ignore_unused_events(const SdlFunctions& sdl) {
    for (const Uint32 type :
         {SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
          SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_MULTIGESTURE, SDL_DOLLARGESTURE}) {
        sdl.SDL_EventState(type, SDL_IGNORE);
    }
}

bool debug_wanted() {
    const char* debug = std::getenv("LEATHERFIST_DEBUG");
    return debug != nullptr && *debug != '\0' && std::string_view(debug) != "0";
}

}  // namespace

std::unique_ptr<Presenter> make_window_presenter() {
    return std::make_unique<WindowPresenter>();
}

WindowPresenter::WindowPresenter(WindowOptions options) : options_(options) {}

WindowPresenter::~WindowPresenter() {
    close_window();
}

Result<> WindowPresenter::open_graphics() {
    if (window_) return {};
    // Without a display server to name, asking SDL would only end on a virtual driver,
    // after the Wayland client library has complained on standard error.
    if (options_.virtual_display == VirtualDisplay::refuse &&
        std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        return no_display("neither DISPLAY nor WAYLAND_DISPLAY names a display");
    if (!sdl_) {
        Result<SdlFunctions> loaded = load_sdl();
        if (!loaded) return no_display(loaded.error());
        sdl_.emplace(*loaded);
        beeper_.emplace(*sdl_);
    }
    // Page pixels stay sharp squares however far the page is enlarged.
    sdl_->SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // An editor is no game: the screen saver and the compositor carry on as usual.
    sdl_->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    sdl_->SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Software drawing goes to the display as it is, never through a GL texture, which
    // would load GL after all; the user's own setting of it still wins.
    sdl_->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Result<> opened;
    {
        // libwayland, Mesa and dbus say what they miss on standard error by themselves;
        // the editor says on its own what it could not open.
        const QuietStandardError quiet;
        Result<SdlVideo> video = SdlVideo::start(*sdl_);
        if (!video) {
            const auto unreachable = unreachable_displays();
            return no_display(unreachable ? *unreachable : video.error());
        }
        video_.emplace(std::move(*video));
        const char* driver = sdl_->SDL_GetCurrentVideoDriver();
        if (options_.virtual_display == VirtualDisplay::refuse && is_virtual_driver(driver)) {
            const auto unreachable = unreachable_displays();
            opened = no_display(unreachable ? *unreachable
                                            : std::string("only SDL's \"") + driver +
                                                  "\" video driver was found, which shows nothing");
        } else {
            opened = open_window();
        }
    }
    if (!opened) {
        close_window();
        return opened;
    }
    ignore_unused_events(*sdl_);
    sdl_->SDL_StartTextInput();
    // The window's first appearance is drawn by the first present anyway.
    sdl_->SDL_PumpEvents();
    sdl_->SDL_FlushEvent(SDL_WINDOWEVENT);
    if (debug_wanted()) {
        const std::string line = "leatherfist-editor: window renderer: " + renderer_report_ + "\n";
        [[maybe_unused]] const ssize_t written =
            ::write(options_.debug_fd, line.data(), line.size());
    }
    return {};
}

Result<> WindowPresenter::open_window() {
    WindowSize size{page_width, page_height};
    if (options_.window_size) {
        size = *options_.window_size;
    } else if (SDL_Rect usable{}; sdl_->SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int scale = initial_scale(usable.w, usable.h, page_width, page_height);
        size = {page_width * scale, page_height * scale};
    }
    size.width = std::max(size.width, page_width);
    size.height = std::max(size.height, page_height);
    // Hidden until its icon and its minimum size are set, so the window manager has
    // both before it first places the window.
    window_ = WindowHandle(
        sdl_->SDL_CreateWindow(program_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN),
        WindowDestroyer{&*sdl_});
    if (!window_) return no_display(sdl_reason(*sdl_));
    set_window_icon(*sdl_, window_.get());
    keep_minimum_size();
    sdl_->SDL_ShowWindow(window_.get());
    // Only a shown window knows its size in pixels under HiDPI scaling.
    keep_minimum_size();
    auto opened = open_canvas(*sdl_, window_.get());
    if (!opened) return Error{opened.error()};
    canvas_ = std::move(opened->canvas);
    if (options_.capture == FrameCapture::keep_last) canvas_->keep_frames();
    renderer_report_ = std::move(opened->report);
    return {};
}

// Smaller, the window would cut off part of the page. Under HiDPI scaling the page
// needs its size in pixels, which may be more or fewer window units; and a window
// manager that ignored the limit gets the window back at its smallest.
void WindowPresenter::keep_minimum_size() {
    WindowSize points;
    sdl_->SDL_GetWindowSize(window_.get(), &points.width, &points.height);
    WindowSize pixels;
    sdl_->SDL_GetWindowSizeInPixels(window_.get(), &pixels.width, &pixels.height);
    const WindowSize least = minimum_window_size(points, pixels, {page_width, page_height});
    int least_width = 0;
    int least_height = 0;
    sdl_->SDL_GetWindowMinimumSize(window_.get(), &least_width, &least_height);
    if (least_width != least.width || least_height != least.height)
        sdl_->SDL_SetWindowMinimumSize(window_.get(), least.width, least.height);
    if (points.width < least.width || points.height < least.height)
        sdl_->SDL_SetWindowSize(window_.get(), std::max(points.width, least.width),
                                std::max(points.height, least.height));
}

// Given back in the order SDL needs: text input and sound while the window is there,
// then the renderer, the window, and SDL last of all.
void WindowPresenter::close_window() {
    if (window_) sdl_->SDL_StopTextInput();
    if (beeper_) beeper_->close();
    if (canvas_ && canvas_->last_frame()) last_frame_ = canvas_->last_frame();
    canvas_.reset();
    window_.reset();
    video_.reset();
}

InputState WindowPresenter::wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor) {
    return run_events(screen, keys, Until::key_queued, Clock::time_point::max());
}

InputState WindowPresenter::pause(const Screen& screen, KeyQueue& keys,
                                  std::chrono::milliseconds length) {
    return run_events(screen, keys, Until::time_passed, options_.clock() + length);
}

void WindowPresenter::refresh(const Screen& screen) {
    if (canvas_ == nullptr) return;
    const auto now = options_.clock();
    restart_blink(blink_, screen, now);
    if (screen.bells() > bells_heard_) beeper_->ring(screen.bells() - bells_heard_);
    bells_heard_ = screen.bells();
    beeper_->settle();
    if (screen.title_note() != title_note_shown_) {
        sdl_->SDL_SetWindowTitle(window_.get(), title_of(screen).c_str());
        title_note_shown_ = screen.title_note();
    }

    const bool page_changed = frame_changed(shown_, screen);
    const bool shown = mark_area(screen) && mark_lit(blink_, now);
    if (page_changed || window_stale_ || shown != mark_drawn_) draw(screen, shown);
}

void WindowPresenter::draw(const Screen& screen, bool mark) {
    FrameRequest request;
    request.rows_after = rows_changed_after(shown_, screen);
    request.window_stale = window_stale_;
    if (mark) request.mark = mark_area(screen);
    const bool drawn = canvas_->draw(screen, request);
    shown_.screen = &screen;
    if (!drawn) {
        shown_.version.reset();
        return;
    }
    shown_.version = screen.version();
    window_stale_ = false;
    mark_drawn_ = mark;
    ++frames_drawn_;
}

}  // namespace lf
