// `import FILE`: every row is checked against the roster as it streams by; only when
// none has a problem are the changes printed and written, all at once.

#include <string>

#include "tools/roster/change_output.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/import_rows.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/visible_text.hpp"

namespace lf {

int run_import(const RosterChoice& choice, const ImportOptions& options, Streams streams) {
    RosterFile roster;
    open_chosen_roster(roster, choice, access_for(options.write));
    ImportCheck check(roster, options.names, streams.err, options.revisions);
    if (options.format == Format::json) {
        read_json_rows(options.file, check);
    } else {
        read_csv_rows(options.file, check);
    }
    if (check.problems > 0) {
        // Past the limit the reading stopped, so the count is a lower bound.
        const std::string count = check.problems > problem_limit
                                      ? "more than " + std::to_string(problem_limit)
                                      : std::to_string(check.problems);
        streams.err << roster_program << ": " << visible_text(options.file.string())
                    << " was refused for " << count
                    << (check.problems == 1 ? " problem" : " problems")
                    << "; nothing was written\n";
        return 1;
    }
    return print_and_save(roster, check.changes, options.write, options.backup, streams);
}

}  // namespace lf
