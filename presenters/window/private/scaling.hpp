#pragma once
// Where the page lands in the window: enlarged by a whole factor so every page pixel
// stays a sharp square, and centred on the black around it.

namespace lf {

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct PagePlacement {
    int x = 0;  // left edge in output pixels
    int y = 0;  // top edge in output pixels
    int scale = 1;
    int width = 0;   // of the enlarged page
    int height = 0;  // of the enlarged page
};

// The largest whole factor that fits the output (at least 1). A page larger than the
// output keeps its top left corner in view rather than being cut on every side.
PagePlacement place_page(int output_width, int output_height, int page_width, int page_height);

// The whole factor by which a window of the page fits a display's usable area, leaving
// room for the window's title bar.
int initial_scale(int usable_width, int usable_height, int page_width, int page_height);

// The smallest window, in SDL's window units, that neither holds fewer output pixels
// than the page nor measures less than the page in window units: under HiDPI scaling
// one unit may be more or fewer than one pixel. `points` and `pixels` are the window's
// size in both; an unknown pixel size counts as one pixel a unit.
WindowSize minimum_window_size(WindowSize points, WindowSize pixels, WindowSize page);

}  // namespace lf
