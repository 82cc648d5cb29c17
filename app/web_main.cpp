// The browser build's entry points: the page writes the roster into the in-memory
// file system, then runs the editor on that folder once per "start", and the
// roster tool's list, export and import on it whenever asked.

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>

#include "app/web_roster.hpp"
#include "interaction/program_flow.hpp"
#include "presenters/web/web_presenter.hpp"

extern "C" {

// How the run ended, for the page: 0 not saved, 1 saved, 2 the error trap,
// 3 interrupted (Ctrl+C), 4 input ended. The run begins at record `start_record`
// (0 and 1 both mean the first).
EMSCRIPTEN_KEEPALIVE int lf_web_run(const char* folder, int start_record) {
    const auto presenter = lf::make_web_presenter();
    const std::uint64_t first = start_record > 1 ? static_cast<std::uint64_t>(start_record) : 1;
    const lf::RunResult result = lf::run_editor(*presenter, folder, first);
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

// The roster tool on the roster in `folder`: "list", "export", "check-import" or
// "import" (see app/web_roster.hpp). Returns the tool's exit status.
EMSCRIPTEN_KEEPALIVE int lf_web_roster(const char* folder, const char* command, const char* format,
                                       const char* input_path, const char* output_path,
                                       const char* report_path) {
    const auto text = [](const char* given) { return given != nullptr ? given : ""; };
    // Emscripten's file mode mask starts as 0777, which would leave a new export
    // unreadable to the page; 022 is what a shell gives.
    ::umask(022);
    return lf::run_web_roster({text(folder), text(command), text(format), text(input_path),
                               text(output_path), text(report_path)});
}
}
