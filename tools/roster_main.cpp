// leatherfist-roster: the whole roster at once, under the editor's own rules. The
// command line is checked whole before anything is opened; each command then runs
// on the roster and returns its status.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "tools/roster/commands.hpp"

namespace {

constexpr const char* program = "leatherfist-roster";

int usage_error(const std::string& message) {
    std::cerr << program << ": " << message << " (see --help)\n";
    return 2;
}

constexpr const char* help_footer = R"(Fields (column names):
  record name height weight rank total_fights wins losses kos tkos
  disqualified speed power stamina overall money complete
Writable, with the editor's ranges:
  rank 1..51; total_fights wins losses kos tkos disqualified 0..255;
  speed power stamina overall 1..255; money 0..16777215 (max: 16777215).
  name, height and weight are read only.
Writes change only the editable cells of the boxers that change, all at once
or not at all: a new roster is written beside the old one and put in its place,
and the old one is kept as BCDATA1.DAT.~1~, ~2~, ... (the newest the highest;
the last 10, or --backups N; none with --no-backup). undo puts the newest back.

Exit status:
  0  done
  1  a failure, a refused import, problems found by check, or
     differences found by diff (as diff(1) and cmp(1) do)
  2  a bad argument (nothing was opened), or a diff that failed
  128+N  the write was done, then signal N (held back while writing) ended it)";

// --no-backup and --backups N, on every command that writes the roster.
void add_backup_options(CLI::App& command, bool& no_backup, std::size_t& kept) {
    CLI::Option* none =
        command.add_flag("--no-backup", no_backup, "keep no backup of the roster it replaces");
    command.add_option("--backups", kept, "keep the newest N numbered backups (default: 10)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->excludes(none);
}

const std::map<std::string, lf::Format> table_csv_json{
    {"table", lf::Format::table}, {"csv", lf::Format::csv}, {"json", lf::Format::json}};
const std::map<std::string, lf::Format> csv_json{{"csv", lf::Format::csv},
                                                 {"json", lf::Format::json}};
const std::map<std::string, lf::Format> text_json{{"text", lf::Format::text},
                                                  {"json", lf::Format::json}};

// A format option that is checked by CLI11 against the names it may take.
CLI::Option* add_format(CLI::App& command, std::optional<lf::Format>& format,
                        const std::map<std::string, lf::Format>& choices,
                        const std::string& description) {
    std::string names;
    for (const auto& [name, value] : choices) names += (names.empty() ? "" : "|") + name;
    // By name in any letter case; CLI11's own transformer would show the enumeration's
    // numbers in the help and the error.
    const auto by_name = [choices, names](std::string& text) -> std::string {
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        const auto found = choices.find(lower);
        if (found == choices.end()) return "'" + text + "' is none of " + names;
        text = std::to_string(static_cast<int>(found->second));
        return {};
    };
    return command.add_option("--format", format, description)
        ->transform(CLI::Validator(by_name, ""))
        ->type_name(names);
}

// People at a terminal get a table; pipes and files get CSV.
lf::Format default_table_or_csv() {
    return ::isatty(STDOUT_FILENO) ? lf::Format::table : lf::Format::csv;
}

// csv or json by the file's extension, in any letter case.
std::optional<lf::Format> format_by_extension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (extension == ".csv") return lf::Format::csv;
    if (extension == ".json") return lf::Format::json;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Lists, shows, exports, imports, changes, compares and checks the boxers of a "
        "Leatherfist roster (BCDATA1.DAT) with the editor's own rules.",
        program};
    app.set_help_flag("-h,--help", "print this help and end");
    app.set_version_flag("--version", std::string(program) + " " + LF_VERSION,
                         "print the version and end");
    std::string folder;
    std::string roster_file;
    app.add_option("-C", folder, "the game's folder, where BCDATA1.DAT is (default: this one)")
        ->type_name("DIR");
    app.add_option("--roster", roster_file, "this roster file instead of DIR/BCDATA1.DAT")
        ->type_name("FILE");
    app.require_subcommand(1, 1);
    // -C and --roster may also follow the command.
    app.fallthrough();
    app.footer(help_footer);

    std::optional<lf::Format> format;
    std::uint64_t record = 0;
    std::string path_argument;
    std::string output;
    bool dry_run = false;
    bool no_backup = false;
    std::size_t backups_kept = lf::BackupPolicy{}.keep;
    bool ignore_names = false;
    std::vector<std::string> assignments;

    CLI::App* list = app.add_subcommand("list", "every boxer, one row each");
    add_format(*list, format, table_csv_json,
               "table (the default on a terminal), csv (otherwise) or json");

    CLI::App* show = app.add_subcommand("show", "one boxer, with the raw bytes of its cells");
    show->add_option("N", record, "the record number, from 1")
        ->required()
        ->check(CLI::PositiveNumber);
    add_format(*show, format, text_json, "text (the default) or json");

    CLI::App* export_command =
        app.add_subcommand("export", "the whole roster in a form to edit and import");
    add_format(*export_command, format, csv_json, "csv (the default) or json");
    export_command
        ->add_option("-o", output,
                     "write to FILE (- for standard output), whole or not at all; never the roster "
                     "or its backups")
        ->type_name("FILE");

    CLI::App* import = app.add_subcommand(
        "import", "writes the writable fields of a file that export made, once every row checks");
    import->add_option("FILE", path_argument, "the CSV or JSON file")->required();
    add_format(*import, format, csv_json, "csv or json (default: by the file's extension)");
    import->add_flag("--dry-run", dry_run, "print what would change, write nothing");
    add_backup_options(*import, no_backup, backups_kept);
    import->add_flag("--ignore-names", ignore_names,
                     "match rows by record alone, even where the name differs");

    CLI::App* set = app.add_subcommand("set", "changes fields of one boxer");
    set->add_option("N", record, "the record number, from 1")
        ->required()
        ->check(CLI::PositiveNumber);
    set->add_option("FIELD=VALUE", assignments, "the fields to change and their new values")
        ->required();
    set->add_flag("--dry-run", dry_run, "print what would change, write nothing");
    add_backup_options(*set, no_backup, backups_kept);

    CLI::App* undo = app.add_subcommand(
        "undo", "puts the newest backup back; the roster it replaces becomes a backup too");
    add_backup_options(*undo, no_backup, backups_kept);

    CLI::App* backups = app.add_subcommand(
        "backups", "the numbered backups, when each was made and how many records differ");

    CLI::App* diff = app.add_subcommand(
        "diff", "field by field, record by record; status 1 when the rosters differ");
    diff->add_option("OTHER", path_argument, "the roster file to compare with")->required();
    add_format(*diff, format, table_csv_json,
               "table (the default on a terminal), csv (otherwise) or json");

    CLI::App* check = app.add_subcommand(
        "check", "values the editor would refuse, and an incomplete last record");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::cout << program << " " << LF_VERSION << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }

    lf::RosterChoice roster;
    if (!folder.empty() && !roster_file.empty())
        return usage_error("give -C or --roster, not both");
    if (!folder.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            return usage_error("no such folder '" + folder + "'");
        roster.folder = folder;
    }
    roster.file = roster_file;

    const lf::BackupPolicy backup_policy{no_backup ? 0 : backups_kept};
    std::ios::sync_with_stdio(false);
    const lf::Streams streams{std::cout, std::cerr};
    try {
        int status = 0;
        if (*list) {
            status = lf::run_list(roster, format.value_or(default_table_or_csv()), streams);
        } else if (*show) {
            status = lf::run_show(roster, record, format.value_or(lf::Format::text), streams);
        } else if (*export_command) {
            status = lf::run_export(roster, format.value_or(lf::Format::csv), output, streams);
        } else if (*diff) {
            status = lf::run_diff(roster, path_argument, format.value_or(default_table_or_csv()),
                                  streams);
        } else if (*check) {
            status = lf::run_check(roster, streams);
        } else if (*import) {
            lf::ImportOptions options;
            options.file = path_argument;
            const std::optional<lf::Format> chosen =
                format ? format : format_by_extension(options.file);
            if (!chosen)
                return usage_error("cannot tell the format of '" + path_argument +
                                   "' by its name: give --format csv or --format json");
            options.format = *chosen;
            options.write = dry_run ? lf::WriteMode::dry_run : lf::WriteMode::write;
            options.backup = backup_policy;
            options.names = ignore_names ? lf::NameCheck::ignore : lf::NameCheck::match;
            status = lf::run_import(roster, options, streams);
        } else if (*set) {
            lf::SetOptions options;
            options.record = record;
            for (const std::string& text : assignments) {
                const lf::Result<lf::Assignment> parsed = lf::parse_assignment(text);
                if (!parsed) return usage_error(parsed.error());
                options.assignments.push_back(*parsed);
            }
            options.write = dry_run ? lf::WriteMode::dry_run : lf::WriteMode::write;
            options.backup = backup_policy;
            status = lf::run_set(roster, options, streams);
        } else if (*undo) {
            status = lf::run_undo(roster, backup_policy, streams);
        } else if (*backups) {
            status = lf::run_backups(roster, streams);
        }
        std::cout << std::flush;
        return status;
    } catch (const lf::Failure& failure) {
        std::cout << std::flush;
        std::cerr << program << ": " << failure.what() << "\n";
        // diff's own statuses are diff(1)'s: 1 is "they differ", so trouble is 2.
        return *diff ? 2 : 1;
    } catch (const std::bad_alloc&) {
        std::cout << std::flush;
        std::cerr << program << ": out of memory\n";
        return *diff ? 2 : 1;
    }
}
