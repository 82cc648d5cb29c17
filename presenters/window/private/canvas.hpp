#pragma once
// Where the window presenter's frames are drawn: through an SDL renderer, or straight
// onto the window surface. Both show the same pixels; they differ in what a frame costs.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "presenters/frame_tracking.hpp"
#include "screen/screen.hpp"

namespace lf {

// One drawn frame as the window shows it, 0xRRGGBB per pixel, row by row.
struct CapturedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct FrameRequest {
    // Only the rows newer than this version changed; none when any may have.
    std::optional<std::uint64_t> rows_after;
    // The window lost what it showed or changed its size.
    bool window_stale = false;
    std::optional<Mark> mark;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Draws the screen and shows it. False when it could not, so that the next frame
    // starts from nothing.
    virtual bool draw(const Screen& screen, const FrameRequest& request) = 0;
    // Whether the event made the canvas forget the page, so every row is needed again.
    virtual bool forgets_page_on(const SDL_Event& event) = 0;

    // For tests: each frame is read back as shown, and the last one kept.
    void keep_frames() { keeping_frames_ = true; }
    const std::optional<CapturedFrame>& last_frame() const { return last_frame_; }

protected:
    bool keeping_frames() const { return keeping_frames_; }
    void keep(CapturedFrame frame) { last_frame_ = std::move(frame); }

private:
    bool keeping_frames_ = false;
    std::optional<CapturedFrame> last_frame_;
};

// The output pixels of a colour index.
inline std::uint32_t argb_of(std::uint8_t index) {
    const Rgb& rgb = vga_palette[index & 0x0F];
    return 0xFF000000u | static_cast<std::uint32_t>(rgb.r << 16) |
           static_cast<std::uint32_t>(rgb.g << 8) | rgb.b;
}

}  // namespace lf
