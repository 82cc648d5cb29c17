#include "presenters/window/private/window.hpp"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "presenters/left_text.hpp"
#include "presenters/shown_image.hpp"
#include "presenters/window/private/scaling.hpp"

namespace lf {

namespace {

constexpr const char* window_title = "Leatherfist Character Editor";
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

std::uint32_t argb_of(std::uint8_t index) {
    const Rgb& rgb = vga_palette[index & 0x0F];
    return 0xFF000000u | static_cast<std::uint32_t>(rgb.r << 16) |
           static_cast<std::uint32_t>(rgb.g << 8) | rgb.b;
}

// The page in palette colours, refilled whenever it changes.
SDL_Texture* create_page_texture(SDL_Renderer* renderer) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, page_width, page_height);
    if (texture != nullptr) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

// The cursor mark in page pixels: an underline to overwrite, a half-cell block to insert.
SDL_Rect mark_in_page(const InputCursor& cursor) {
    const int column = std::clamp(cursor.column, 1, text_columns);
    const int mark_height = cursor.mode == InputMode::insert ? glyph_height / 2 : 2;
    return SDL_Rect{(column - 1) * glyph_width, cursor.row * glyph_height - mark_height,
                    glyph_width, mark_height};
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
    // Joysticks and game controllers stay off: they would make SDL poll.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return no_display(sdl_reason());
    sdl_started_ = true;

    Result<> opened;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (options_.virtual_display == VirtualDisplay::refuse && is_virtual_driver(driver)) {
        opened = no_display(std::string("only SDL's \"") + driver +
                            "\" video driver was found, which shows nothing");
    } else {
        opened = open_window();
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
    window_ =
        SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return no_display(sdl_reason());
    // Smaller, the window would cut off part of the page.
    SDL_SetWindowMinimumSize(window_, page_width, page_height);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return no_display(sdl_reason());
    texture_ = create_page_texture(renderer_);
    if (texture_ == nullptr) return no_display(sdl_reason());
    return {};
}

void WindowPresenter::close_window() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

InputState WindowPresenter::wait_for_keys(const Screen& screen, KeyQueue& keys, WaitingFor) {
    return run_events(screen, keys, Until::key_queued, Clock::time_point::max());
}

InputState WindowPresenter::pause(const Screen& screen, KeyQueue& keys,
                                  std::chrono::milliseconds length) {
    return run_events(screen, keys, Until::time_passed, Clock::now() + length);
}

void WindowPresenter::finish(const Screen& screen) {
    if (finished_) return;
    finished_ = true;
    close_window();
    beeper_.close();
    if (sdl_started_) SDL_Quit();
    sdl_started_ = false;
    write_left_text(screen, options_.text_fd);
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

        const auto now = Clock::now();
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
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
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
            // The texture went with the device; draw it anew.
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = create_page_texture(renderer_);
            uploaded_version_.reset();
            window_stale_ = true;
            return;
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
    if (window_ == nullptr) return;
    const auto now = Clock::now();
    follow_cursor(screen, now);
    if (screen.bells() > bells_heard_) beeper_.ring(screen.bells() - bells_heard_);
    bells_heard_ = screen.bells();
    beeper_.settle();

    const bool page_changed = !uploaded_version_ || *uploaded_version_ != screen.version();
    if (page_changed) upload_page(screen);
    const bool shown = mark_shown(screen, now);
    if (page_changed || window_stale_ || shown != mark_drawn_) draw(screen, shown);
}

// Only the rows that changed since the last upload go to the texture.
void WindowPresenter::upload_page(const Screen& screen) {
    const std::optional<std::uint64_t> shown = uploaded_version_;
    uploaded_version_ = screen.version();
    page_height_ = shown_height(screen);
    if (texture_ == nullptr) return;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(page_width * glyph_height));
    for (int row = 1; row <= page_height_ / glyph_height; ++row) {
        if (shown && screen.row_version(row) <= *shown) continue;
        render_shown_row(screen, row, indices);
        const SDL_Rect area{0, (row - 1) * glyph_height, page_width, glyph_height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;
        for (int y = 0; y < glyph_height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < page_width; ++x)
                line[x] = argb_of(indices[static_cast<std::size_t>(y * page_width + x)]);
        }
        SDL_UnlockTexture(texture_);
    }
}

void WindowPresenter::draw(const Screen& screen, bool mark) {
    int output_width = 0;
    int output_height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0) return;
    const PagePlacement placement =
        place_page(output_width, output_height, page_width, page_height_);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    const SDL_Rect source{0, 0, page_width, page_height_};
    const SDL_Rect target{placement.x, placement.y, placement.width, placement.height};
    if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, &source, &target);
    if (mark) {
        const SDL_Rect cell = mark_in_page(*screen.input_cursor());
        const SDL_Rect scaled{placement.x + cell.x * placement.scale,
                              placement.y + cell.y * placement.scale, cell.w * placement.scale,
                              cell.h * placement.scale};
        const Rgb& rgb = vga_palette[screen.colour() & 0x0F];
        SDL_SetRenderDrawColor(renderer_, rgb.r, rgb.g, rgb.b, SDL_ALPHA_OPAQUE);
        SDL_RenderFillRect(renderer_, &scaled);
    }
    // Read back before presenting: afterwards the renderer's buffer is undefined.
    if (options_.capture == FrameCapture::keep_last) {
        CapturedFrame frame{
            output_width, output_height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(output_width * output_height))};
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                                 output_width * 4) == 0) {
            for (auto& pixel : frame.pixels) pixel &= 0x00FFFFFFu;
            last_frame_ = std::move(frame);
        }
    }
    SDL_RenderPresent(renderer_);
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
