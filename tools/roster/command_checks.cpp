/*
 * Turns the option values that parse_command_line collected into the CommandLine a command runs
 * with, or into the first error found. The roster source is settled first, then the options common
 * to the commands, then the record number, import format or assignments that particular commands
 * need. Later steps copy what earlier ones stored in line, so their order matters.
 */
#include <unistd.h>

#include "tools/roster/argument_checks.hpp"
#include "tools/roster/command_arguments.hpp"

namespace lf {
namespace {

// People at a terminal get a table; pipes and files get CSV.
Format default_table_or_csv() {
    return ::isatty(STDOUT_FILENO) ? Format::table : Format::csv;
}

Result<RosterChoice> roster_choice(const Arguments& arguments) {
    if (!arguments.folder.empty() && !arguments.roster_file.empty())
        return Error{"give -C or --roster, not both"};
    RosterChoice roster;
    if (!arguments.folder.empty()) {
        std::error_code error;
        // The error_code overload gives false for a failed lookup instead of throwing, so a folder
        // that cannot be examined gets the same message as one that is missing.
        if (!std::filesystem::is_directory(arguments.folder, error))
            return Error{"no such folder '" + arguments.folder + "'"};
        roster.folder = arguments.folder;
    }
    roster.file = arguments.roster_file;
    return roster;
}

Format default_format(Command command) {
    switch (command) {
        case Command::list:
        case Command::diff:
            return default_table_or_csv();
        case Command::show:
            return Format::text;
        default:
            return Format::csv;
    }
}

}  // namespace

Result<CommandLine> checked_command_line(Command command, const Arguments& arguments) {
    CommandLine line;
    line.command = command;
    Result<RosterChoice> roster = roster_choice(arguments);
    if (!roster) return Error{roster.error()};
    line.roster = *roster;
    // The default is worked out even when a format was given, as value_or takes it as an argument.
    // For import without --format it is csv, which can differ from line.import.format below.
    line.format = arguments.format.value_or(default_format(command));
    line.width = arguments.wide ? TableWidth::wide : TableWidth::fit;
    line.change_lines = arguments.quiet ? ChangeLines::none : ChangeLines::each;
    if (arguments.no_backup && arguments.backups_kept)
        return Error{"--no-backup and --backups cannot both be given"};
    // With the pair refused above, no_backup cannot override a given number unnoticed: --backups 3
    // keeps 3, --no-backup keeps 0, and neither keeps the default of BackupPolicy.
    line.backup = BackupPolicy{
        arguments.no_backup ? 0 : arguments.backups_kept.value_or(BackupPolicy{}.keep)};
    line.other = arguments.path;
    line.output = arguments.output;
    const WriteMode write = arguments.dry_run ? WriteMode::dry_run : WriteMode::write;
    if (command == Command::show || command == Command::set) {
        Result<RecordNumber> record = record_number_of(arguments.record);
        if (!record) return Error{record.error()};
        line.record = *record;
    }
    if (command == Command::import) {
        const Result<Format> format = import_format(arguments.format, arguments.path);
        if (!format) return Error{format.error()};
        line.import.file = arguments.path;
        line.import.format = *format;
        line.import.write = write;
        line.import.backup = line.backup;
        line.import.names = arguments.ignore_names ? NameCheck::ignore : NameCheck::match;
        line.import.revisions = arguments.force ? RevisionCheck::force : RevisionCheck::match;
    }
    if (command == Command::set) {
        Result<std::vector<Assignment>> assignments = assignments_of(arguments.assignments);
        if (!assignments) return Error{assignments.error()};
        line.set.record = line.record;
        line.set.assignments = std::move(*assignments);
        line.set.write = write;
        line.set.backup = line.backup;
    }
    return line;
}

}  // namespace lf
