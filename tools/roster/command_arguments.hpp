#pragma once
// What CLI11 fills in from leatherfist-roster's command line, before it is checked
// and turned into a CommandLine.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "tools/roster/command_line.hpp"

namespace lf {

struct Arguments {
    std::string folder;
    std::string roster_file;
    std::optional<Format> format;
    std::string record;
    std::string path;
    std::string output;
    bool dry_run = false;
    bool no_backup = false;
    bool quiet = false;
    bool wide = false;
    std::optional<std::size_t> backups_kept;
    bool ignore_names = false;
    bool force = false;
    std::vector<std::string> assignments;
};

// The arguments of `command` checked, with each default filled in; or the words of
// the usage error.
Result<CommandLine> checked_command_line(Command command, const Arguments& arguments);

}  // namespace lf
