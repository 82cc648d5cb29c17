/*
 * Draws the page into the window's surface and sends the display only what changed. draw fetches
 * the surface first; when it or the page height differs from what adopt recorded, the whole page
 * is painted, otherwise take_row compares each changed row with shown_ and paint_area enlarges the
 * differing columns from there. The mark comes last, because painting a row overwrites it, and
 * updates_ gathers the touched rectangles for the final SDL call. shown_ holds the page without
 * the mark and has to be up to date before paint_area runs.
 */
#include "presenters/window/private/surface_canvas.hpp"

#include <algorithm>
#include <cstring>

#include "presenters/shown_image.hpp"

namespace lf {

namespace {

// Appends `rect`, joined to the last one when it continues it downwards.
void add_update(std::vector<SDL_Rect>& updates, const SDL_Rect& rect) {
    if (rect.w <= 0 || rect.h <= 0) return;
    if (!updates.empty()) {
        SDL_Rect& last = updates.back();
        // Only a rectangle with the same left edge and width that starts where the last one ends
        // is joined: {8, 0, 40, 16} then {8, 16, 40, 16} become {8, 0, 40, 32}.
        if (last.x == rect.x && last.w == rect.w && last.y + last.h == rect.y) {
            last.h += rect.h;
            return;
        }
    }
    updates.push_back(rect);
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Locks a surface that needs it for as long as the object lives.
class SurfaceLock {
public:
    SurfaceLock(const SdlFunctions& sdl, SDL_Surface* surface) : sdl_(sdl), surface_(surface) {
        // A surface that needs no locking counts as locked, so callers test one flag; the
        // destructor asks SDL_MUSTLOCK again so that it unlocks only what was really locked.
        locked_ = !SDL_MUSTLOCK(surface_) || sdl_.SDL_LockSurface(surface_) == 0;
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    ~SurfaceLock() {
        if (locked_ && SDL_MUSTLOCK(surface_)) sdl_.SDL_UnlockSurface(surface_);
    }
    bool locked() const { return locked_; }

private:
    const SdlFunctions& sdl_;
    SDL_Surface* surface_;
    bool locked_ = false;
};

}  // namespace

std::unique_ptr<SurfaceCanvas> SurfaceCanvas::open(const SdlFunctions& sdl, SDL_Window* window) {
    if (sdl.SDL_GetWindowSurface(window) == nullptr) return nullptr;
    return std::unique_ptr<SurfaceCanvas>(new SurfaceCanvas(sdl, window));
}

// Records the surface's size and format, which draw later compares to notice a replacement. It
// runs before the lock is taken, since the lock is on surface_, and before any painting, since
// placement_ and palette_ are set here.
void SurfaceCanvas::adopt(SDL_Surface* surface, int height) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    surface_format_ = surface->format->format;
    page_height_ = height;
    placement_ = place_page(surface->w, surface->h, page_width, page_height_);
    direct_ = surface->format->BytesPerPixel == 4;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const Rgb& rgb = vga_palette[i];
        palette_[i] = direct_ ? sdl_->SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b)
                              : argb_of(static_cast<std::uint8_t>(i));
    }
    // The full repaint that follows covers any old mark, so draw must find none to take off and
    // paints a requested one afresh.
    mark_.reset();
}

SDL_Rect SurfaceCanvas::in_window(int x, int y, int width, int height) const {
    const SDL_Rect rect{x, y, width, height};
    const SDL_Rect bounds{0, 0, surface_width_, surface_height_};
    SDL_Rect clipped{0, 0, 0, 0};
    if (sdl_->SDL_IntersectRect(&rect, &bounds, &clipped) == SDL_FALSE) return SDL_Rect{0, 0, 0, 0};
    return clipped;
}

void SurfaceCanvas::paint_black_around() {
    const Uint32 black = sdl_->SDL_MapRGB(surface_->format, 0, 0, 0);
    const PagePlacement& p = placement_;
    // Top and bottom run the full width, left and right only beside the page, so no pixel is
    // filled twice. Where the page reaches an edge, that side has no size and is skipped.
    const SDL_Rect sides[4] = {
        {0, 0, surface_width_, p.y},
        {0, p.y + p.height, surface_width_, surface_height_ - p.y - p.height},
        {0, p.y, p.x, p.height},
        {p.x + p.width, p.y, surface_width_ - p.x - p.width, p.height}};
    for (const SDL_Rect& side : sides)
        if (side.w > 0 && side.h > 0) sdl_->SDL_FillRect(surface_, &side, black);
}

namespace {

// Where the lines first differ, 8 bytes at a time; `limit` when not before it.
int first_difference(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int x = 0;
    for (std::uint64_t wa = 0, wb = 0; x + 8 <= limit; x += 8) {
        std::memcpy(&wa, a + x, 8);
        std::memcpy(&wb, b + x, 8);
        // The word is only known to differ somewhere; the byte loop below finds the place and also
        // handles a tail shorter than 8. With the first difference at 11, the words at 0 and 8 are
        // compared, then bytes 8 to 11.
        if (wa != wb) break;
    }
    while (x < limit && a[x] == b[x]) ++x;
    return x;
}

// Just past where the lines last differ; `limit` when not after it.
int end_of_differences(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int end = page_width;
    for (std::uint64_t wa = 0, wb = 0; end - 8 >= limit; end -= 8) {
        std::memcpy(&wa, a + end - 8, 8);
        std::memcpy(&wb, b + end - 8, 8);
        if (wa != wb) break;
    }
    while (end > limit && a[end - 1] == b[end - 1]) --end;
    return end;
}

}  // namespace

std::pair<int, int> SurfaceCanvas::take_row(const Screen& screen, int row) {
    row_indices_.resize(text_row_pixels);
    render_shown_row(screen, row, row_indices_);
    std::uint8_t* shown = shown_.data() + static_cast<std::size_t>(row - 1) * text_row_pixels;
    // Starting with first at the right edge and end at 0 makes the range empty until a line
    // differs. Lines differing in columns 40 to 47 and 42 to 55 widen it to {40, 56}.
    int first = page_width;
    int end = 0;
    for (int y = 0; y < glyph_height; ++y) {
        const std::uint8_t* now = row_indices_.data() + y * page_width;
        const std::uint8_t* was = shown + y * page_width;
        if (std::memcmp(now, was, page_width) == 0) continue;
        // Each scan stops at what earlier lines found already.
        first = first_difference(now, was, first);
        end = end_of_differences(now, was, end);
    }
    if (first >= end) return {0, 0};
    // Only the changed columns are copied, in all lines of the row; outside them the lines were
    // found equal, so shown_ then matches the screen for the whole row.
    for (int y = 0; y < glyph_height; ++y)
        std::memcpy(shown + y * page_width + first, row_indices_.data() + y * page_width + first,
                    static_cast<std::size_t>(end - first));
    return {first, end};
}

namespace {

// One page line enlarged `scale` times into palette colours; whole factors up to 4
// get loops of their own, which the compiler unrolls.
template <int scale>
void enlarge_fixed(const std::uint8_t* from, int count, const Uint32* palette, Uint32* to) {
    for (int x = 0; x < count; ++x, to += scale) {
        const Uint32 pixel = palette[from[x] & 0x0F];
        for (int k = 0; k < scale; ++k) to[k] = pixel;
    }
}

void enlarge(const std::uint8_t* from, int count, int scale, const Uint32* palette, Uint32* to) {
    switch (scale) {
        case 1:
            enlarge_fixed<1>(from, count, palette, to);
            return;
        case 2:
            enlarge_fixed<2>(from, count, palette, to);
            return;
        case 3:
            enlarge_fixed<3>(from, count, palette, to);
            return;
        case 4:
            enlarge_fixed<4>(from, count, palette, to);
            return;
        default:
            for (int x = 0; x < count; ++x)
                for (int k = 0; k < scale; ++k) *to++ = palette[from[x] & 0x0F];
    }
}

}  // namespace

// Enlarges from shown_, not from the screen, so the row has to be in shown_ already. The returned
// area is clipped to the window and has zero width when nothing of it is visible.
SDL_Rect SurfaceCanvas::paint_area(int row, int first_x, int end_x) {
    const int scale = placement_.scale;
    const int left = placement_.x + first_x * scale;
    const int top = placement_.y + (row - 1) * glyph_height * scale;
    const int width = (end_x - first_x) * scale;
    const SDL_Rect area = in_window(left, top, width, glyph_height * scale);
    if (area.w == 0) return area;
    // Unless cut by the window's edge, lines are enlarged straight into the surface.
    const bool into_surface = direct_ && area.x == left && area.w == width;
    line_.resize(static_cast<std::size_t>(width));

    auto* const pixels = static_cast<std::uint8_t*>(surface_->pixels);
    const int bytes_per_pixel = surface_->format->BytesPerPixel;
    const auto line_at = [&](int line) {
        return pixels + static_cast<std::ptrdiff_t>(line) * surface_->pitch +
               area.x * bytes_per_pixel;
    };
    const std::uint8_t* shown = shown_.data() + static_cast<std::size_t>(row - 1) * text_row_pixels;
    for (int y = 0; y < glyph_height; ++y) {
        const int first_line = std::max(top + y * scale, area.y);
        const int end_line = std::min(top + (y + 1) * scale, area.y + area.h);
        if (first_line >= end_line) continue;
        const std::uint8_t* from = shown + y * page_width + first_x;
        if (into_surface) {
            auto* const at = reinterpret_cast<Uint32*>(line_at(first_line));
            enlarge(from, end_x - first_x, scale, palette_.data(), at);
            for (int line = first_line + 1; line < end_line; ++line)
                std::memcpy(line_at(line), at, static_cast<std::size_t>(area.w) * 4);
            continue;
        }
        enlarge(from, end_x - first_x, scale, palette_.data(), line_.data());
        // line_ holds the unclipped width, so the pixels beyond the window's left edge are
        // skipped: left at -6 and area.x at 0 start 6 pixels in.
        const Uint32* visible = line_.data() + (area.x - left);
        for (int line = first_line; line < end_line; ++line) {
            if (direct_) {
                std::memcpy(line_at(line), visible, static_cast<std::size_t>(area.w) * 4);
            } else {
                sdl_->SDL_ConvertPixels(area.w, 1, SDL_PIXELFORMAT_ARGB8888, visible, area.w * 4,
                                        surface_format_, line_at(line), surface_->pitch);
            }
        }
    }
    return area;
}

SDL_Rect SurfaceCanvas::paint_mark(const Mark& mark) {
    const int scale = placement_.scale;
    const SDL_Rect area = in_window(placement_.x + mark.x * scale, placement_.y + mark.y * scale,
                                    mark.width * scale, mark.height * scale);
    // The colour is mapped afresh because SDL_FillRect wants the surface's own format, while
    // palette_ may hold ARGB8888. The mark goes into the surface alone and leaves shown_ as it is.
    const Rgb& rgb = vga_palette[mark.colour & 0x0F];
    if (area.w > 0)
        sdl_->SDL_FillRect(surface_, &area,
                           sdl_->SDL_MapRGB(surface_->format, rgb.r, rgb.g, rgb.b));
    return area;
}

void SurfaceCanvas::read_back() {
    CapturedFrame frame{
        surface_width_, surface_height_,
        std::vector<std::uint32_t>(static_cast<std::size_t>(surface_width_ * surface_height_))};
    if (sdl_->SDL_ConvertPixels(surface_width_, surface_height_, surface_format_, surface_->pixels,
                                surface_->pitch, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                                surface_width_ * 4) != 0)
        return;
    for (auto& pixel : frame.pixels) pixel &= 0x00FFFFFFu;
    keep(std::move(frame));
}

bool SurfaceCanvas::draw(const Screen& screen, const FrameRequest& request) {
    // A resize gives the window a new surface; asking again is cheap otherwise.
    SDL_Surface* surface = sdl_->SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const int height = shown_height(screen);
    // Size and format are compared as well as the pointer, because a new surface can come at the
    // address of the old one.
    const bool whole = request.window_stale || !request.rows_after || surface != surface_ ||
                       surface->w != surface_width_ || surface->h != surface_height_ ||
                       surface->format->format != surface_format_ || height != page_height_;
    if (whole) adopt(surface, height);

    {
        const SurfaceLock lock(*sdl_, surface_);
        if (!lock.locked()) return false;
        updates_.clear();
        const int rows = page_height_ / glyph_height;
        // The columns [first, end) painted anew in each row.
        std::array<std::pair<int, int>, page_rows + 1> painted{};
        if (whole) {
            shown_.resize(static_cast<std::size_t>(page_width * page_height));
            for (int row = 1; row <= rows; ++row) {
                render_shown_row(
                    screen, row,
                    std::span(shown_).subspan(static_cast<std::size_t>(row - 1) * text_row_pixels,
                                              text_row_pixels));
                paint_area(row, 0, page_width);
            }
            painted.fill({0, page_width});
        } else {
            for (int row = 1; row <= rows; ++row) {
                if (!row_changed(screen, row, request.rows_after)) continue;
                const auto [first, end] = take_row(screen, row);
                if (first == end) continue;
                add_update(updates_, paint_area(row, first, end));
                painted[static_cast<std::size_t>(row)] = {first, end};
            }
        }
        if (whole) paint_black_around();
        // Marks are placed in page pixels and rows count from 1: with glyphs 16 lines high, y = 35
        // is row 3. A mark must lie on the page, or the index runs past `painted`, and within one
        // text row, since only that row is repainted to remove it.
        const auto row_of = [](const Mark& mark) { return mark.y / glyph_height + 1; };
        const auto span_of = [&](const Mark& mark) {
            return painted[static_cast<std::size_t>(row_of(mark))];
        };
        // The old mark comes off: its cell painted again as the page has it.
        if (mark_ && (!request.mark || *request.mark != *mark_)) {
            const auto [first, end] = span_of(*mark_);
            // Painting the row has already removed the mark if it covered all its columns. With
            // the mark at 80 to 87 and {80, 84} painted, half is left, so the cell is painted
            // again.
            if (first > mark_->x || end < mark_->x + mark_->width)
                add_update(updates_, paint_area(row_of(*mark_), mark_->x, mark_->x + mark_->width));
        }
        const auto painted_over = [&](const Mark& mark) {
            const auto [first, end] = span_of(mark);
            // Partial overlap counts: {0, 84} destroys part of a mark at 80 to 87, while {0, 0}, a
            // row left alone, overlaps nothing.
            return first < mark.x + mark.width && mark.x < end;
        };
        // An unchanged mark is still in the surface and needs painting only when its row was
        // painted over it.
        if (request.mark && (!mark_ || *request.mark != *mark_ || painted_over(*request.mark))) {
            const SDL_Rect area = paint_mark(*request.mark);
            // A row's rectangle may already take the mark to the display, so its own is added only
            // when none contains it.
            if (std::none_of(updates_.begin(), updates_.end(),
                             [&](const SDL_Rect& update) { return contains(update, area); }))
                add_update(updates_, area);
        }
        mark_ = request.mark;
        if (keeping_frames()) read_back();
    }
    // The block above has ended, so the surface is unlocked before SDL sends it. A full repaint
    // sends everything and ignores updates_.
    if (whole) return sdl_->SDL_UpdateWindowSurface(window_) == 0;
    if (updates_.empty()) return true;
    return sdl_->SDL_UpdateWindowSurfaceRects(window_, updates_.data(),
                                              static_cast<int>(updates_.size())) == 0;
}

}  // namespace lf
