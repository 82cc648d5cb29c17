/*
 * Works out the page's scale, position and smallest window in whole numbers; page sizes must not
 * be zero, since they are divisors.
 */
#include "presenters/window/private/scaling.hpp"

#include <algorithm>

namespace lf {

PagePlacement place_page(int output_width, int output_height, int page_width, int page_height) {
    PagePlacement placement;
    // A 640x400 page on 1920x1080 has factors 3 and 2, so it is drawn at 2 as 1280x800, at x 320
    // and y 140.
    placement.scale = std::max(1, std::min(output_width / page_width, output_height / page_height));
    placement.width = page_width * placement.scale;
    placement.height = page_height * placement.scale;
    placement.x = std::max(0, (output_width - placement.width) / 2);
    placement.y = std::max(0, (output_height - placement.height) / 2);
    return placement;
}

int initial_scale(int usable_width, int usable_height, int page_width, int page_height) {
    constexpr int title_bar_allowance = 48;
    return std::max(1, std::min(usable_width / page_width,
                                (usable_height - title_bar_allowance) / page_height));
}

namespace {

// Units for `page` pixels when `units` hold `pixels` of them, rounded up.
int units_for(int page, int units, int pixels) {
    if (units <= 0 || pixels <= 0) return page;
    // Widened so the product cannot overflow. Page 640 with 1000 units for 800 pixels gives 800;
    // with 2000 pixels it gives 320, which the maximum raises to 640.
    const long long wanted = (static_cast<long long>(page) * units + pixels - 1) / pixels;
    return static_cast<int>(std::max<long long>(page, wanted));
}

}  // namespace

WindowSize minimum_window_size(WindowSize points, WindowSize pixels, WindowSize page) {
    return {units_for(page.width, points.width, pixels.width),
            units_for(page.height, points.height, pixels.height)};
}

}  // namespace lf
