#include "presenters/window/private/window.hpp"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "presenters/left_screen.hpp"
#include "presenters/left_text.hpp"
#include "presenters/title.hpp"
#include "presenters/window/private/quiet_standard_error.hpp"
#include "presenters/window/private/renderer_canvas.hpp"
#include "presenters/window/private/renderer_choice.hpp"
#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/surface_canvas.hpp"
#include "presenters/window/private/window_icon.hpp"
#include "screen/page.hpp"

namespace lf {

namespace {

// The usual blink rate of a text cursor.
constexpr auto blink_phase = std::chrono::milliseconds(530);

std::string sdl_reason() {
    const char* error = SDL_GetError();
    return error != nullptr && *error != '\0' ? error : "SDL gave no reason";
}

Error no_display(const std::string& why) {
    return Error{"no display could be opened: " + why};
}

bool is_virtual_driver(const char* name) {
    return name != nullptr &&
           (SDL_strcasecmp(name, "dummy") == 0 || SDL_strcasecmp(name, "offscreen") == 0);
}

// The display a variable names, when SDL was free to try it (no SDL_VIDEODRIVER, or
// that very driver).
std::optional<std::string> display_named(const char* variable, const char* driver) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0' && SDL_strcasecmp(chosen, driver) != 0)
        return std::nullopt;
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

// Where the user's DISPLAY or WAYLAND_DISPLAY names a display that SDL could not
// reach, that is the reason to give: SDL's own ("No available video device", or the
// virtual driver it fell back on) would hide the stale name.
std::optional<std::string> unreachable_displays() {
    const auto x11 = display_named("DISPLAY", "x11");
    const auto wayland = display_named("WAYLAND_DISPLAY", "wayland");
    if (x11 && wayland) return "cannot open display " + *x11 + " nor Wayland display " + *wayland;
    if (x11) return "cannot open display " + *x11;
    if (wayland) return "cannot open Wayland display " + *wayland;
    return std::nullopt;
}

void set_icon(SDL_Window* window) {
    // SDL copies the pixels; the table itself is never written.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(window_icon_pixels.data()), icon_width, icon_height, 32,
        icon_width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The cursor mark in page pixels: an underline to overwrite, a half-cell block to insert.
Mark mark_of(const InputCursor& cursor, std::uint8_t colour) {
    const int column = std::clamp(cursor.column, 1, text_columns);
    const int mark_height = cursor.mode == InputMode::insert ? glyph_height / 2 : 2;
    return Mark{(column - 1) * glyph_width, cursor.row * glyph_height - mark_height, glyph_width,
                mark_height, colour};
}

bool has_mark(const Screen& screen) {
    return screen.input_cursor() && screen.input_cursor()->row >= 1 &&
           screen.input_cursor()->row <= screen.grid().rows();
}

void keep_earliest(std::optional<std::chrono::steady_clock::time_point>& wake,
                   std::optional<std::chrono::steady_clock::time_point> candidate) {
    if (candidate && (!wake || *candidate < *wake)) wake = candidate;
}

// Events the editor has no use for would only wake it.
void ignore_unused_events() {
    for (const Uint32 type :
         {SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
          SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_MULTIGESTURE, SDL_DOLLARGESTURE}) {
        SDL_EventState(type, SDL_IGNORE);
    }
}

bool debug_wanted() {
    const char* debug = std::getenv("LEATHERFIST_DEBUG");
    return debug != nullptr && *debug != '\0' && std::string_view(debug) != "0";
}

struct OpenedCanvas {
    std::unique_ptr<Canvas> canvas;
    std::string report;
};

std::string name_of(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return "unknown";
    return info.name;
}

// What GL_RENDERER says of the GL context the renderer made current.
std::optional<std::string> gl_renderer_of(const std::string& renderer_name) {
    if (!is_gl_renderer(renderer_name) || SDL_GL_GetCurrentContext() == nullptr)
        return std::nullopt;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string != nullptr ? get_string(gl_renderer) : nullptr;
    if (text == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text));
}

Result<OpenedCanvas> open_sdl_renderer(SDL_Window* window, SDL_Renderer* renderer,
                                       const std::string& reason) {
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return no_display(sdl_reason());
    const std::string report = name_of(renderer) + " (" + reason + ")";
    auto canvas = RendererCanvas::open(renderer);
    if (!canvas) return no_display(canvas.error());
    return OpenedCanvas{std::move(*canvas), report};
}

// Draws onto the window surface where GL would only draw on the processor, else
// through the renderer SDL picks; the user's SDL_RENDER_DRIVER always goes to SDL.
Result<OpenedCanvas> open_canvas(SDL_Window* window) {
    const char* requested = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    std::optional<RendererChoice> choice = choose_without_renderer(
        requested != nullptr ? std::optional<std::string_view>(requested) : std::nullopt,
        has_graphics_device());
    SDL_Renderer* renderer = nullptr;
    if (!choice) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer == nullptr) return no_display(sdl_reason());
        const std::string name = name_of(renderer);
        const std::optional<std::string> gl = gl_renderer_of(name);
        choice =
            choose_for_renderer(name, gl ? std::optional<std::string_view>(*gl) : std::nullopt);
    }
    if (choice->drawing == Drawing::sdl_renderer)
        return open_sdl_renderer(window, renderer, choice->reason);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (auto canvas = SurfaceCanvas::open(window))
        return OpenedCanvas{std::move(canvas),
                            "software onto the window surface (" + choice->reason + ")"};
    return open_sdl_renderer(window, nullptr,
                             choice->reason + "; the window has no surface: " + sdl_reason());
}

}  // namespace

std::unique_ptr<Presenter> make_window_presenter() {
    return std::make_unique<WindowPresenter>();
}

WindowPresenter::WindowPresenter(WindowOptions options) : options_(options) {}

WindowPresenter::~WindowPresenter() {
    close_window();
    beeper_.close();
    if (sdl_started_) SDL_Quit();
}

Result<> WindowPresenter::open_graphics() {
    if (window_ != nullptr) return {};
    // Without a display server to name, asking SDL would only end on a virtual driver,
    // after the Wayland client library has complained on standard error.
    if (options_.virtual_display == VirtualDisplay::refuse &&
        std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        return no_display("neither DISPLAY nor WAYLAND_DISPLAY names a display");
    // Page pixels stay sharp squares however far the page is enlarged.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // An editor is no game: the screen saver and the compositor carry on as usual.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Software drawing goes to the display as it is, never through a GL texture, which
    // would load GL after all; the user's own setting of it still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Result<> opened;
    {
        // libwayland, Mesa and dbus say what they miss on standard error by themselves;
        // the editor says on its own what it could not open.
        const QuietStandardError quiet;
        // Joysticks and game controllers stay off: they would make SDL poll.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            const auto unreachable = unreachable_displays();
            return no_display(unreachable ? *unreachable : sdl_reason());
        }
        sdl_started_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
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
        SDL_Quit();
        sdl_started_ = false;
        return opened;
    }
    ignore_unused_events();
    SDL_StartTextInput();
    // The window's first appearance is drawn by the first present anyway.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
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
    } else if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int scale = initial_scale(usable.w, usable.h, page_width, page_height);
        size = {page_width * scale, page_height * scale};
    }
    size.width = std::max(size.width, page_width);
    size.height = std::max(size.height, page_height);
    // Hidden until its icon and its minimum size are set, so the window manager has
    // both before it first places the window.
    window_ = SDL_CreateWindow(program_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return no_display(sdl_reason());
    set_icon(window_);
    keep_minimum_size();
    SDL_ShowWindow(window_);
    // Only a shown window knows its size in pixels under HiDPI scaling.
    keep_minimum_size();
    auto opened = open_canvas(window_);
    if (!opened) return Error{opened.error()};
    canvas_ = std::move(opened->canvas);
    renderer_report_ = std::move(opened->report);
    return {};
}

// Smaller, the window would cut off part of the page. Under HiDPI scaling the page
// needs its size in pixels, which may be more or fewer window units; and a window
// manager that ignored the limit gets the window back at its smallest.
void WindowPresenter::keep_minimum_size() {
    WindowSize points;
    SDL_GetWindowSize(window_, &points.width, &points.height);
    WindowSize pixels;
    SDL_GetWindowSizeInPixels(window_, &pixels.width, &pixels.height);
    const WindowSize least = minimum_window_size(points, pixels, {page_width, page_height});
    int least_width = 0;
    int least_height = 0;
    SDL_GetWindowMinimumSize(window_, &least_width, &least_height);
    if (least_width != least.width || least_height != least.height)
        SDL_SetWindowMinimumSize(window_, least.width, least.height);
    if (points.width < least.width || points.height < least.height)
        SDL_SetWindowSize(window_, std::max(points.width, least.width),
                          std::max(points.height, least.height));
}

void WindowPresenter::close_window() {
    canvas_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

InputState WindowPresenter::wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor) {
    return run_events(screen, keys, Until::key_queued, Clock::time_point::max());
}

InputState WindowPresenter::pause(const Screen& screen, KeyQueue& keys,
                                  std::chrono::milliseconds length) {
    return run_events(screen, keys, Until::time_passed, options_.clock() + length);
}

void WindowPresenter::finish(const Screen& screen, std::span<const std::string> error_lines) {
    if (finished_) return;
    finished_ = true;
    // A closed window or an interrupt already said the user is done.
    if (window_ != nullptr && input_.is_open() && options_.linger == Linger::until_key)
        linger(left_screen(screen, error_lines));
    close_window();
    beeper_.close();
    if (sdl_started_) SDL_Quit();
    sdl_started_ = false;
    write_left_text(screen, options_.text_fd);
}

// Blocks on SDL's events until a key, a close or a quit; redraws when the window needs it.
void WindowPresenter::linger(const Screen& screen) {
    lingering_ = true;
    KeyQueue keys;
    run_events(screen, keys, Until::key_queued, Clock::time_point::max());
    lingering_ = false;
    // The screen shown dies with this call.
    shown_screen_ = nullptr;
    shown_version_.reset();
}

InputState WindowPresenter::run_events(const Screen& screen, KeyQueue& keys, Until until,
                                       Clock::time_point deadline) {
    if (window_ == nullptr) return input_closed;
    for (;;) {
        SDL_Event event;
        while (input_.is_open() && SDL_PollEvent(&event) == 1) handle(event, keys);
        if (!input_.is_open()) return input_;
        refresh(screen);
        if (until == Until::key_queued && !keys.empty()) return input_open;

        const auto now = options_.clock();
        std::optional<Clock::time_point> wake;
        if (until == Until::time_passed) {
            if (now >= deadline) return input_open;
            wake = deadline;
        }
        keep_earliest(wake, next_blink(screen, now));
        keep_earliest(wake, beeper_.next_settle());

        int got = 0;
        if (wake) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            got = SDL_WaitEventTimeout(&event,
                                       static_cast<int>(std::clamp<decltype(ms)>(ms, 1, INT_MAX)));
        } else {
            got = SDL_WaitEvent(&event);
            // Waiting without end failed: no key can come any more.
            if (got == 0) return input_closed;
        }
        if (got == 1) handle(event, keys);
    }
}

void WindowPresenter::handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window sends its close event first; a quit on its own is
            // SDL's word for SIGINT or SIGTERM, an interrupt from outside.
            if (input_.is_open()) input_ = interrupted_by(SIGINT);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    input_ = input_closed;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    keep_minimum_size();
                    window_stale_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    window_stale_ = true;
                    break;
                default:
                    break;
            }
            return;
        case SDL_RENDER_TARGETS_RESET:
            window_stale_ = true;
            return;
        case SDL_RENDER_DEVICE_RESET:
            if (canvas_ != nullptr && canvas_->forgets_page_on(event)) shown_version_.reset();
            window_stale_ = true;
            return;
        case SDL_KEYDOWN:
            if (lingering_ && event.key.repeat != 0) return;
            break;
        default:
            break;
    }
    for (const Key key : keys_of_event(translation_, event)) {
        if (key.is(key_interrupt)) {
            input_ = interrupted_by(SIGINT);
            return;
        }
        keys.push(key);
    }
}

void WindowPresenter::refresh(const Screen& screen) {
    if (canvas_ == nullptr) return;
    const auto now = options_.clock();
    follow_cursor(screen, now);
    if (screen.bells() > bells_heard_) beeper_.ring(screen.bells() - bells_heard_);
    bells_heard_ = screen.bells();
    beeper_.settle();
    if (screen.title_note() != title_note_shown_) {
        SDL_SetWindowTitle(window_, title_of(screen).c_str());
        title_note_shown_ = screen.title_note();
    }

    const bool page_changed =
        shown_screen_ != &screen || !shown_version_ || *shown_version_ != screen.version();
    const bool shown = mark_shown(screen, now);
    if (page_changed || window_stale_ || shown != mark_drawn_) draw(screen, shown);
}

void WindowPresenter::draw(const Screen& screen, bool mark) {
    FrameRequest request;
    // Row versions only tell what changed since an earlier version of the same screen.
    if (shown_screen_ == &screen && shown_version_ && *shown_version_ <= screen.version())
        request.rows_after = shown_version_;
    request.window_stale = window_stale_;
    if (mark) request.mark = mark_of(*screen.input_cursor(), screen.colour());
    const bool drawn = canvas_->draw(
        screen, request, options_.capture == FrameCapture::keep_last ? &last_frame_ : nullptr);
    shown_screen_ = &screen;
    if (!drawn) {
        shown_version_.reset();
        return;
    }
    shown_version_ = screen.version();
    window_stale_ = false;
    mark_drawn_ = mark;
    ++frames_drawn_;
}

void WindowPresenter::follow_cursor(const Screen& screen, Clock::time_point now) {
    if (screen.version() == blink_version_) return;
    blink_version_ = screen.version();
    blink_start_ = now;
}

bool WindowPresenter::mark_shown(const Screen& screen, Clock::time_point now) const {
    return has_mark(screen) && ((now - blink_start_) / blink_phase) % 2 == 0;
}

std::optional<std::chrono::steady_clock::time_point> WindowPresenter::next_blink(
    const Screen& screen, Clock::time_point now) const {
    if (!has_mark(screen)) return std::nullopt;
    const auto phases = (now - blink_start_) / blink_phase;
    return blink_start_ + (phases + 1) * blink_phase;
}

}  // namespace lf
