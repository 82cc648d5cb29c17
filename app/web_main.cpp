// The browser build's entry point: the page writes the roster into the in-memory
// file system, then runs the editor on that folder once per "start".

#include <emscripten.h>

#include "interaction/program_flow.hpp"
#include "presenters/web/web_presenter.hpp"

extern "C" {

// How the run ended, for the page: 0 not saved, 1 saved, 2 the error trap,
// 3 interrupted (Ctrl+C), 4 input ended.
EMSCRIPTEN_KEEPALIVE int lf_web_run(const char* folder) {
    const auto presenter = lf::make_web_presenter();
    const lf::RunResult result = lf::run_editor(*presenter, folder);
    switch (result.ending) {
        case lf::Ending::not_saved:
            return 0;
        case lf::Ending::saved:
            return 1;
        case lf::Ending::error_trap:
            return 2;
        case lf::Ending::interrupted:
            return 3;
        case lf::Ending::closed:
            return 4;
    }
    return 2;
}
}
