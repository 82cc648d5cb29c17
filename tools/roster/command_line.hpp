#pragma once
// leatherfist-roster's command line, checked whole before anything is opened: a bad
// argument ends the run with status 2 and one line on standard error.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tools/roster/commands.hpp"

namespace lf {

inline constexpr const char* roster_program = "leatherfist-roster";

enum class Command { list, show, export_rows, import, set, undo, backups, diff, check };

struct CommandLine {
    Command command = Command::list;
    RosterChoice roster;
    Format format = Format::csv;  // the one given, or the command's default
    TableWidth width = TableWidth::fit;
    ChangeLines change_lines = ChangeLines::each;
    RecordNumber record;           // show
    std::filesystem::path other;   // diff
    std::filesystem::path output;  // export; empty for standard output
    ImportOptions import;
    SetOptions set;
    BackupPolicy backup;  // undo
};

// The command line, or else the exit status that ends the run at once: 0 after
// --help or --version, 2 after a usage error (each written out here).
struct ParsedCommandLine {
    std::optional<CommandLine> line;
    int status = 0;
};

ParsedCommandLine parse_command_line(int argc, char** argv);

}  // namespace lf
