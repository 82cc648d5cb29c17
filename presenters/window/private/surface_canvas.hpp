#pragma once
// Frames straight onto the window surface, as SDL's software renderer would draw
// them, but only where they change: of the rows the screen marks as changed, only the
// pixels that differ from what the window shows are enlarged into the surface, and
// only that part of the window goes to the display. The mark is painted over the page
// and taken off by painting its cell again from the copy of what is shown.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "presenters/window/private/canvas.hpp"
#include "presenters/window/private/scaling.hpp"
#include "presenters/window/private/sdl_library.hpp"

namespace lf {

class SurfaceCanvas final : public Canvas {
public:
    // None when the window has no surface to draw on.
    static std::unique_ptr<SurfaceCanvas> open(const SdlFunctions& sdl, SDL_Window* window);

    bool draw(const Screen& screen, const FrameRequest& request) override;
    bool forgets_page_on(const SDL_Event&) override { return false; }

private:
    SurfaceCanvas(const SdlFunctions& sdl, SDL_Window* window) : sdl_(&sdl), window_(window) {}
    void adopt(SDL_Surface* surface, int height);
    void paint_black_around();
    // Takes text row `row` from the screen into the copy of what is shown; returns the
    // columns [first, end) that changed, first == end when none did.
    std::pair<int, int> take_row(const Screen& screen, int row);
    // Columns [first_x, end_x) of text row `row` as shown; returns where in the window.
    SDL_Rect paint_area(int row, int first_x, int end_x);
    SDL_Rect paint_mark(const Mark& mark);
    SDL_Rect in_window(int x, int y, int width, int height) const;
    void read_back();

    const SdlFunctions* sdl_;
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    int surface_width_ = 0;
    int surface_height_ = 0;
    Uint32 surface_format_ = SDL_PIXELFORMAT_UNKNOWN;
    int page_height_ = page_height;
    PagePlacement placement_;
    // Lines are built in the surface's own format when it has 4 bytes a pixel, else in
    // ARGB8888 and converted.
    bool direct_ = true;
    std::array<Uint32, 16> palette_{};
    // The mark the window shows now.
    std::optional<Mark> mark_;

    // What the window shows, unenlarged, as colour indices.
    std::vector<std::uint8_t> shown_;
    std::vector<std::uint8_t> row_indices_;
    std::vector<Uint32> line_;
    std::vector<SDL_Rect> updates_;
};

}  // namespace lf
