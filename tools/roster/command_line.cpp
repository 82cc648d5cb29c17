/*
 * Declares the program's commands and options to CLI11, parses argv with them and reports what
 * cannot be used. The options write into one Arguments object, which parse_command_line hands to
 * checked_command_line once it knows which command was chosen and that no words were left over.
 * Success gives a filled CommandLine; help and version requests give no line, only the status to
 * end with, and errors go through usage_error and give 2. Settings that commands inherit must be
 * made before the commands are added, and everything must be declared before the parse.
 */
#include "tools/roster/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/roster/argument_checks.hpp"
#include "tools/roster/command_arguments.hpp"

namespace lf {
namespace {

// The defaults and ranges in this text are typed out, not taken from the code that applies them,
// so a change there, such as to the number of backups kept, has to be repeated here and in the
// option's own help.
constexpr const char* help_footer = R"(Fields (column names):
  record name height weight rank total_fights wins losses kos tkos
  disqualified speed power stamina overall money complete
Writable, with the editor's ranges:
  rank 1..51; total_fights wins losses kos tkos disqualified 0..255;
  speed power stamina overall 1..255; money 0..16777215 (max: 16777215).
  name, height and weight are read only.
The table of list fits 80 columns: # record, ht height, wt weight, rk rank,
fts total_fights, won wins, lst losses, ko kos, tko tkos, dq disqualified,
spd speed, pow power, sta stamina, ovr overall; a long name is cut short with
an ellipsis. list --wide shows every column whole, under its full name.
Writes change only the editable cells of the boxers that change, all at once
or not at all: a new roster is written beside the old one and put in its place,
and the old one is kept as BCDATA1.DAT.~1~, ~2~, ... (the newest the highest;
the last 10, or --backups N; none with --no-backup). undo puts the newest back.
The changed fields are printed once the write is done (none with -q).

Exit status:
  0  done
  1  a failure, a refused import, problems found by check, or
     differences found by diff (as diff(1) and cmp(1) do)
  2  a bad argument (nothing was opened), or a diff that failed
  128+N  the write was done, then signal N (held back while writing) ended it)";

int usage_error(const std::string& message) {
    std::cerr << roster_program << ": " << message << " (see --help)\n";
    return 2;
}

// --no-backup and --backups N, on every command that writes the roster.
void add_backup_options(CLI::App& command, Arguments& arguments) {
    // Both given is refused after parsing: CLI11's exclusion would crowd the help.
    command.add_flag("--no-backup", arguments.no_backup,
                     "keep no backup of the roster it replaces");
    command
        .add_option("--backups", arguments.backups_kept,
                    "keep the newest N numbered backups (default: 10)")
        ->type_name("N")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                unsigned long count = 0;
                const char* end = text.data() + text.size();
                const auto [stop, error] = std::from_chars(text.data(), end, count);
                // All of the text must be one number: from_chars takes no sign or leading blank,
                // 12x stops before end, and a count too large for unsigned long sets error. 0
                // parses but falls below the range. An empty string returned tells CLI11 that the
                // value passes.
                if (error == std::errc{} && stop == end && count >= 1 && count <= 999999999)
                    return {};
                return "'" + text + "' is not a number of backups from 1 to 999999999";
            },
            ""));
}

// --dry-run and -q, on the commands that print what they change.
void add_change_options(CLI::App& command, Arguments& arguments) {
    command.add_flag("--dry-run", arguments.dry_run, "print what would change, write nothing");
    command.add_flag("-q,--quiet", arguments.quiet,
                     "print only the closing line, not each field that changes");
}

const std::map<std::string, Format> table_csv_json{
    {"table", Format::table}, {"csv", Format::csv}, {"json", Format::json}};
const std::map<std::string, Format> csv_json{{"csv", Format::csv}, {"json", Format::json}};
const std::map<std::string, Format> text_json{{"text", Format::text}, {"json", Format::json}};

// A format option that is checked by CLI11 against the names it may take.
void add_format(CLI::App& command, std::optional<Format>& format,
                const std::map<std::string, Format>& choices, const std::string& description) {
    std::string names;
    // std::map keeps its keys sorted, so table_csv_json gives csv|json|table. The lambda below
    // copies this string and the map, as it runs during app.parse, after this function has
    // returned.
    for (const auto& [name, value] : choices) names += (names.empty() ? "" : "|") + name;
    // By name in any letter case; CLI11's own transformer would show the enumeration's
    // numbers in the help and the error.
    const auto by_name = [choices, names](std::string& text) -> std::string {
        // Lowering a copy leaves text as it was typed for the error message.
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        const auto found = choices.find(lower);
        if (found == choices.end()) return "'" + text + "' is none of " + names;
        // CLI11 reads an enumeration from its number, so the name is replaced by it: JSON becomes
        // json, then 2, the place of Format::json counted from 0. A number typed by the user is
        // refused, as the maps hold only names.
        text = std::to_string(static_cast<int>(found->second));
        return {};
    };
    // This needs transform rather than check, which would drop the change by_name makes to the
    // text.
    command.add_option("--format", format, description)
        ->transform(CLI::Validator(by_name, ""))
        ->type_name(names);
}

// Any digits: record_number_of checks them, so that 0 and numbers past 2^64 are
// told apart from a roster's end.
void add_record_number(CLI::App& command, Arguments& arguments) {
    command.add_option("N", arguments.record, "the record number, from 1")
        ->required()
        ->type_name("");
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char** argv) {
    CLI::App app{
        "Lists, shows, exports, imports, changes, compares and checks the boxers of a "
        "Leatherfist roster (BCDATA1.DAT) with the editor's own rules.",
        roster_program};
    app.set_help_flag("-h,--help", "print this help and end");
    app.set_version_flag("--version", std::string(roster_program) + " " + LF_VERSION,
                         "print the version and end");
    // The options keep references to these members and fill them during app.parse, so this object
    // has to outlive the parse.
    Arguments arguments;
    app.add_option("-C", arguments.folder,
                   "the game's folder, where BCDATA1.DAT is (default: this one)")
        ->type_name("DIR");
    app.add_option("--roster", arguments.roster_file, "this roster file instead of DIR/BCDATA1.DAT")
        ->type_name("FILE");
    // One command; what is left over is named afterwards, better than CLI11 names it.
    app.require_subcommand(0, 1);
    // CLI11 copies this setting, fallthrough and the footer into a subcommand when it is created,
    // so they have to be set before the first add_subcommand.
    app.allow_extras();
    // -C and --roster may also follow the command.
    app.fallthrough();
    app.footer(help_footer);

    // The loop after the parse finds the chosen command through this map, so each subcommand needs
    // its entry here.
    std::map<Command, CLI::App*> commands;
    CLI::App* list = commands[Command::list] =
        app.add_subcommand("list", "every boxer, one row each");
    add_format(*list, arguments.format, table_csv_json,
               "table (the default on a terminal), csv (otherwise) or json");
    list->add_flag("--wide", arguments.wide,
                   "a table of every column whole, wider than 80 columns");

    CLI::App* show = commands[Command::show] =
        app.add_subcommand("show", "one boxer, with the raw bytes of its cells");
    add_record_number(*show, arguments);
    add_format(*show, arguments.format, text_json, "text (the default) or json");

    CLI::App* export_command = commands[Command::export_rows] =
        app.add_subcommand("export", "the whole roster in a form to edit and import");
    add_format(*export_command, arguments.format, csv_json, "csv (the default) or json");
    export_command
        ->add_option("-o", arguments.output,
                     "write to FILE (- for standard output), whole or not at all; never the roster "
                     "or its backups")
        ->type_name("FILE");

    CLI::App* import = commands[Command::import] = app.add_subcommand(
        "import", "writes the writable fields of a file that export made, once every row checks");
    import->add_option("FILE", arguments.path, "the CSV or JSON file (- for standard input)")
        ->required();
    add_format(*import, arguments.format, csv_json,
               "csv or json (default: by the file's extension; needed for -)");
    add_change_options(*import, arguments);
    add_backup_options(*import, arguments);
    import->add_flag("--ignore-names", arguments.ignore_names,
                     "match rows by record alone, even where the name differs");
    import->add_flag("--force", arguments.force,
                     "write rows whose boxer changed since the file was exported");

    CLI::App* set = commands[Command::set] =
        app.add_subcommand("set", "changes fields of one boxer");
    // CLI11 fills positionals in the order they were added, so N has to come before FIELD=VALUE:
    // in set 12 rank=3, 12 is the record.
    add_record_number(*set, arguments);
    set->add_option("FIELD=VALUE", arguments.assignments,
                    "the fields to change and their new values, each field once")
        ->required();
    add_change_options(*set, arguments);
    add_backup_options(*set, arguments);

    CLI::App* undo = commands[Command::undo] = app.add_subcommand(
        "undo", "puts the newest backup back; the roster it replaces becomes a backup too");
    add_backup_options(*undo, arguments);

    commands[Command::backups] = app.add_subcommand(
        "backups", "the numbered backups, when each was made and how many records differ");

    CLI::App* diff = commands[Command::diff] = app.add_subcommand(
        "diff", "field by field, record by record; status 1 when the rosters differ");
    // Shares arguments.path with the FILE of import; checked_command_line copies it to line.other
    // whatever the command, and to line.import.file for import alone.
    diff->add_option("OTHER", arguments.path, "the roster file to compare with")->required();
    add_format(*diff, arguments.format, table_csv_json,
               "table (the default on a terminal), csv (otherwise) or json");

    commands[Command::check] = app.add_subcommand(
        "check", "values the editor would refuse, and an incomplete last record");

    // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand first;
    // otherwise --help would end as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::CallForVersion&) {
        std::cout << roster_program << " " << LF_VERSION << "\n";
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, usage_error(e.what())};
    }

    std::optional<Command> chosen;
    for (const auto& [command, sub] : commands)
        if (sub->parsed()) chosen = command;
    // Leftovers are looked at before a missing command, so a misspelled command is named in the
    // error instead of being reported as no command given.
    if (const std::vector<std::string> left = app.remaining(true); !left.empty()) {
        // CLI11 passes what a command leaves up to the program; where it stood tells
        // whether it was meant for the command.
        const std::string name = chosen ? commands[*chosen]->get_name() : "";
        const std::vector<std::string> words(argv + 1, argv + argc);
        // Gives the index of the first equal word, or the number of words when there is none,
        // which counts as after the command.
        const auto at = [&words](const std::string& word) {
            return std::find(words.begin(), words.end(), word) - words.begin();
        };
        // For list extra the indexes are 1 and 0, so the error is given the name list; for extra
        // list they are 0 and 1, and it is given no command.
        const bool for_command = chosen && at(left.front()) > at(name);
        return {std::nullopt, usage_error(leftover_error(left.front(), for_command ? name : ""))};
    }
    if (!chosen)
        return {std::nullopt,
                usage_error("no command given: list, show, export, import, set, undo, backups, "
                            "diff or check")};
    // Arguments that pass CLI11 can still fail here, such as -C together with --roster, and end
    // with the same status 2.
    Result<CommandLine> line = checked_command_line(*chosen, arguments);
    if (!line) return {std::nullopt, usage_error(line.error())};
    return {std::move(*line), 0};
}

}  // namespace lf
