#pragma once
// The roster tool's list, export and import for the page, on a roster in the
// browser's in-memory file system. Each call writes its text into files there.

#include <string_view>

namespace lf {

// What the page asks for, each path a file of the in-memory file system.
struct WebRosterCall {
    std::string_view folder;       // holds the roster, as the editor finds it
    std::string_view command;      // list, export, check-import or import
    std::string_view format;       // csv or json; for the imports empty goes by the extension
    std::string_view input_path;   // the file imported
    std::string_view output_path;  // the rows of list and export
    std::string_view report_path;  // the tool's lines: problems, changes, failures
};

// Runs the command as leatherfist-roster would: list and export as `list --format F`
// and `export --format F` (the same rows), check-import as `import --dry-run`, import
// as `import --no-backup`. Returns the tool's exit status: 0 done, 1 refused or failed,
// 2 a bad argument (nothing opened).
int run_web_roster(const WebRosterCall& call);

}  // namespace lf
