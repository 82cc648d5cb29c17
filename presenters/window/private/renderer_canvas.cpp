/*
 * Draws the screen through an SDL renderer, from a texture that keeps the page between frames.
 * draw first brings the texture up to date through upload_rows and upload, then clears the output,
 * copies the page enlarged, fills the mark over it, reads the frame back if frames are kept, and
 * presents. A partial upload relies on what earlier draws left in the texture. After a device
 * reset forgets_page_on puts an empty texture in its place, so the next draw needs a request
 * without rows_after.
 */
#include "presenters/window/private/renderer_canvas.hpp"

#include <string>

#include "presenters/shown_image.hpp"
#include "presenters/window/private/scaling.hpp"

namespace lf {

namespace {

// The page in palette colours, refilled row by row as it changes.
SDL_Texture* create_page_texture(const SdlFunctions& sdl, SDL_Renderer* renderer) {
    // Streaming access is what allows SDL_LockTexture later. The texture has the full page_height,
    // and a lower page uses only its top part.
    SDL_Texture* texture = sdl.SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, page_width, page_height);
    // Nearest keeps the edges of enlarged pixels sharp; linear filtering would blur them.
    if (texture != nullptr) sdl.SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

}  // namespace

Result<std::unique_ptr<RendererCanvas>> RendererCanvas::open(const SdlFunctions& sdl,
                                                             SDL_Renderer* renderer) {
    // From here the canvas owns the renderer, so the error return below destroys it too.
    std::unique_ptr<RendererCanvas> canvas(new RendererCanvas(sdl, renderer));
    canvas->texture_ = create_page_texture(sdl, renderer);
    if (canvas->texture_ == nullptr) {
        const char* error = sdl.SDL_GetError();
        return Error{error != nullptr && *error != '\0' ? error : "SDL gave no reason"};
    }
    return canvas;
}

RendererCanvas::~RendererCanvas() {
    // The texture goes first: destroying a renderer frees its textures as well, and the pointer
    // would then be stale.
    if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) sdl_->SDL_DestroyRenderer(renderer_);
}

bool RendererCanvas::forgets_page_on(const SDL_Event& event) {
    if (event.type != SDL_RENDER_DEVICE_RESET) return false;
    // The texture went with the device; make it anew.
    if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
    // A failure here leaves texture_ null, and draw returns false for as long as it is.
    texture_ = create_page_texture(*sdl_, renderer_);
    return true;
}

// Runs of changed rows go to the texture in one piece each.
bool RendererCanvas::upload_rows(const Screen& screen, std::optional<std::uint64_t> rows_after) {
    // page_height_ must already be that of this screen; draw sets it before calling. Rows count
    // from 1.
    const int rows = page_height_ / glyph_height;
    int row = 1;
    while (row <= rows) {
        if (!row_changed(screen, row, rows_after)) {
            ++row;
            continue;
        }
        // If rows 2, 3, 4 and 7 changed, this makes two uploads: 2 to 4, and 7 alone.
        int last = row;
        while (last < rows && row_changed(screen, last + 1, rows_after)) ++last;
        if (!upload(screen, row, last)) return false;
        row = last + 1;
    }
    return true;
}

bool RendererCanvas::upload(const Screen& screen, int first_row, int last_row) {
    const SDL_Rect area{0, (first_row - 1) * glyph_height, page_width,
                        (last_row - first_row + 1) * glyph_height};
    void* pixels = nullptr;
    int pitch = 0;
    // Locked pixels need not hold the texture's old contents, so every pixel of the area has to be
    // written before unlocking.
    if (sdl_->SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return false;
    indices_.resize(text_row_pixels);
    for (int row = first_row; row <= last_row; ++row) {
        render_shown_row(screen, row, indices_);
        for (int y = 0; y < glyph_height; ++y) {
            // Counted from first_row, since the locked pointer is at the area's top left corner
            // and not the texture's.
            const std::ptrdiff_t line_at = (row - first_row) * glyph_height + y;
            // The pitch is in bytes and may be more than page_width * 4, so the step is made on a
            // byte pointer before the cast.
            auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                          line_at * pitch);
            const std::uint8_t* from = indices_.data() + y * page_width;
            for (int x = 0; x < page_width; ++x) line[x] = argb_of(from[x]);
        }
    }
    sdl_->SDL_UnlockTexture(texture_);
    return true;
}

bool RendererCanvas::draw(const Screen& screen, const FrameRequest& request) {
    if (texture_ == nullptr) return false;
    const int height = shown_height(screen);
    // A page of another height than the last one is uploaded whole, whatever rows_after says.
    const bool every_row = !request.rows_after || height != page_height_;
    page_height_ = height;
    if (!upload_rows(screen, every_row ? std::nullopt : request.rows_after)) return false;

    int output_width = 0;
    int output_height = 0;
    if (sdl_->SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0)
        return false;
    const PagePlacement placement =
        place_page(output_width, output_height, page_width, page_height_);

    // A renderer's buffer is undefined after each present: every frame is drawn whole.
    sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl_->SDL_RenderClear(renderer_);
    // Only the lines in use are copied; the texture may have more below them.
    const SDL_Rect source{0, 0, page_width, page_height_};
    const SDL_Rect target{placement.x, placement.y, placement.width, placement.height};
    sdl_->SDL_RenderCopy(renderer_, texture_, &source, &target);
    if (request.mark) {
        const Mark& mark = *request.mark;
        // The mark is in page pixels. At scale 3 with the page at x 40, a mark at x 16 starts at
        // 40 + 48 = 88.
        const SDL_Rect scaled{placement.x + mark.x * placement.scale,
                              placement.y + mark.y * placement.scale, mark.width * placement.scale,
                              mark.height * placement.scale};
        // The mask keeps the palette index within 0 to 15.
        const Rgb& rgb = vga_palette[mark.colour & 0x0F];
        sdl_->SDL_SetRenderDrawColor(renderer_, rgb.r, rgb.g, rgb.b, SDL_ALPHA_OPAQUE);
        sdl_->SDL_RenderFillRect(renderer_, &scaled);
    }
    // Read back before presenting: afterwards the renderer's buffer is undefined.
    if (keeping_frames()) {
        CapturedFrame frame{
            output_width, output_height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(output_width * output_height))};
        // A failed read only loses the kept copy; the frame is still presented.
        if (sdl_->SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       frame.pixels.data(), output_width * 4) == 0) {
            // Clears the alpha byte, so kept pixels are 0x00RRGGBB.
            for (auto& pixel : frame.pixels) pixel &= 0x00FFFFFFu;
            keep(std::move(frame));
        }
    }
    sdl_->SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace lf
