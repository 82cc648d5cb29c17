#pragma once
// Frames through an SDL renderer: the page is a texture that gets only its changed
// rows, and each frame enlarges it, draws the mark over it and presents the lot.

#include <memory>
#include <vector>

#include "common/result.hpp"
#include "presenters/window/private/canvas.hpp"
#include "presenters/window/private/sdl_library.hpp"

namespace lf {

class RendererCanvas final : public Canvas {
public:
    // Takes the renderer over, also when it fails.
    static Result<std::unique_ptr<RendererCanvas>> open(const SdlFunctions& sdl,
                                                        SDL_Renderer* renderer);
    RendererCanvas(const RendererCanvas&) = delete;
    RendererCanvas& operator=(const RendererCanvas&) = delete;
    ~RendererCanvas() override;

    bool draw(const Screen& screen, const FrameRequest& request) override;
    bool forgets_page_on(const SDL_Event& event) override;

private:
    RendererCanvas(const SdlFunctions& sdl, SDL_Renderer* renderer)
        : sdl_(&sdl), renderer_(renderer) {}
    bool upload_rows(const Screen& screen, std::optional<std::uint64_t> rows_after);
    bool upload(const Screen& screen, int first_row, int last_row);

    const SdlFunctions* sdl_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int page_height_ = page_height;
    std::vector<std::uint8_t> indices_;
};

}  // namespace lf
