// leatherfist-replay: runs the editor off-screen on a key script and writes the
// screen it leaves as a PNG, a raw page and a JSON report.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presenters/shown_image.hpp"
#include "tools/replay/key_file.hpp"
#include "tools/replay/key_script.hpp"
#include "tools/replay/replay.hpp"
#include "tools/replay/replay_output.hpp"
#include "tools/replay/report_text.hpp"
#include "tools/roster/start_record.hpp"

namespace {

constexpr const char* program = "leatherfist-replay";

// The statuses listed here are what usage_error, refused_script, failure and write_outputs return;
// a change to one has to reach this text.
constexpr const char* help_footer = R"(Key scripts:
  Every character is its key; <Esc>, <CR>, <BS>, <Tab>, <F1>..<F12>, <Up>,
  <C-Left>, <C-A> and the like, in any letter case, name the others; <lt> is <.
  A script that answers the save question writes to the roster in DIR.
Outputs:
  FILE - is standard output, for one output at most. The report goes there
  unless --report names a file, or another output takes standard output.

Exit status:
  0  the replay ran and its outputs were written (the editor's own status is
     in the report)
  1  a picture, page or report could not be written
  2  a bad argument or key script (the editor did not run))";

// What parse_arguments found on the command line. An empty png_file, page_file or report_file
// means that output is not written, and an empty keys_file that the script comes from `keys`. The
// optionals tell an option left out from one given an empty value.
struct Arguments {
    std::string folder = ".";
    std::string keys_file;
    std::string png_file;
    std::string page_file;
    std::string report_file;
    std::optional<std::string> keys;
    std::optional<std::string> record;
    std::optional<std::string> find;
    std::uint64_t first_record = 1;
};

int usage_error(const std::string& message) {
    std::cerr << program << ": " << message << " (see --help)\n";
    return 2;
}

// A key script the editor never runs, or a name no boxer has: --help would not help.
int refused_script(const std::string& message) {
    std::cerr << program << ": " << message << "\n";
    return 2;
}

// For an output that could not be written, after the editor has run.
int failure(const std::string& message) {
    std::cerr << program << ": " << message << "\n";
    return 1;
}

std::string version_text() {
    return std::string(program) + " " + LF_VERSION + "\n";
}

// The arguments, or the exit status when the command line ends the run (help,
// version, or a usage error).
std::optional<int> parse_arguments(int argc, char** argv, Arguments& arguments) {
    CLI::App app{
        "Runs the Leatherfist character editor off-screen on a key script and reports "
        "the screen it leaves.",
        program};
    app.set_help_flag("-h,--help", "print this help and end");
    app.set_version_flag("--version", version_text(), "print the version and end");
    app.add_option("-C", arguments.folder,
                   "run in this folder (its BCDATA1.DAT, in any letter case, is the roster; a "
                   "script that saves writes to it)")
        ->type_name("DIR");
    app.add_option("--keys-file", arguments.keys_file,
                   "read the key script from FILE (- for standard input)")
        ->type_name("FILE");
    app.add_option("--png", arguments.png_file, "write the screen shown as a PNG")
        ->type_name("FILE");
    app.add_option("--page", arguments.page_file, "write the graphics page, one byte per pixel")
        ->type_name("FILE");
    app.add_option("--report", arguments.report_file,
                   "write the JSON report to FILE (default: standard output)")
        ->type_name("FILE");
    app.add_option("--record", arguments.record,
                   "begin at boxer N (from 1), as N - 1 presses of N would")
        ->type_name("N");
    app.add_option("--find", arguments.find,
                   "begin at the first boxer whose name holds NAME, in any case")
        ->type_name("NAME");
    app.add_option("KEYS", arguments.keys, "the key script")->type_name("");
    app.footer(help_footer);
    // What is left over is named afterwards, better than CLI11 names it.
    app.allow_extras();
    // Asking for help or the version is thrown too, and both types derive from ParseError: their
    // handlers must stand before its own, or they would end as usage errors with status 2. exit()
    // prints the help and gives 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::cout << version_text();
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }
    std::vector<std::string> left = app.remaining();
    // "--" ends the options, so that a key script may start with '-'; what follows it
    // is the script, which CLI11 leaves over because extras are allowed.
    if (!left.empty() && left.front() == "--") {
        // With `--` and `-x` left over, `-x` becomes the script and nothing remains. If a script
        // was already taken, the word stays and is refused below.
        left.erase(left.begin());
        if (!arguments.keys && !left.empty()) {
            arguments.keys = left.front();
            left.erase(left.begin());
        }
    }
    if (!left.empty()) {
        const std::string& word = left.front();
        // A lone `-` is not an option but a stray word. `--foo=1` is named as `--foo`; without `=`
        // find gives npos and the whole word is shown.
        if (word.size() > 1 && word.front() == '-')
            return usage_error("unknown option '" + word.substr(0, word.find('=')) + "'");
        return usage_error("unexpected argument '" + word + "': give the key script as one");
    }
    if (arguments.keys && !arguments.keys_file.empty())
        return usage_error("give the key script or --keys-file, not both");
    // Two outputs on one stream would run into each other, so at most one may name `-`.
    int to_standard_output = 0;
    for (const std::string* file :
         {&arguments.png_file, &arguments.page_file, &arguments.report_file})
        if (*file == lf::standard_output_name) ++to_standard_output;
    if (to_standard_output > 1)
        return usage_error("only one of --png, --page and --report can write to standard output");
    // Comes after the count, as the report takes standard output only when no other output does:
    // `--png a.png` also prints the report, while `--png -` alone writes none.
    if (arguments.report_file.empty() && to_standard_output == 0)
        arguments.report_file = lf::standard_output_name;
    if (arguments.record && arguments.find)
        return usage_error("--record and --find cannot both be given");
    if (arguments.record) {
        const lf::Result<std::uint64_t> record = lf::start_record_number(*arguments.record);
        if (!record) return usage_error(record.error());
        arguments.first_record = *record;
    }
    // The error_code form does not throw, so a folder that cannot be looked at is refused like one
    // that is missing. This comes before --find, which is given that folder.
    std::error_code folder_error;
    if (!std::filesystem::is_directory(arguments.folder, folder_error))
        return usage_error("no such folder '" + arguments.folder + "'");
    if (arguments.find) {
        const lf::Result<std::uint64_t> found =
            lf::start_record_named(arguments.folder, *arguments.find);
        if (!found) return refused_script(found.error());
        arguments.first_record = *found;
    }
    return std::nullopt;
}

// The picture, the page and the report that were asked for; returns the exit status.
int write_outputs(const lf::ReplayOutcome& outcome, const Arguments& arguments) {
    // One failed output does not stop the others; the status stays 1 once one of them has failed.
    int status = 0;
    if (!arguments.png_file.empty()) {
        const lf::ShownImage image = lf::shown_image(outcome.screen);
        if (const auto written = lf::write_png_output(arguments.png_file, image.width, image.height,
                                                      image.pixels, std::cout);
            !written)
            status = failure(written.error());
    }
    if (!arguments.page_file.empty()) {
        const auto& page = outcome.screen.pixels();
        // A view of the screen's own bytes, without a copy; size() counts elements, so this holds
        // only while a pixel is one byte.
        const std::string_view bytes(reinterpret_cast<const char*>(page.data()), page.size());
        if (const auto written = lf::write_output(arguments.page_file, bytes, std::cout); !written)
            status = failure(written.error());
    }
    if (!arguments.report_file.empty()) {
        const std::string report = lf::replay_report_text(outcome);
        if (const auto written = lf::write_output(arguments.report_file, report, std::cout);
            !written)
            status = failure(written.error());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    // A status here, 0 for help included, ends the program before a key is read or the editor
    // starts.
    if (const std::optional<int> ended = parse_arguments(argc, argv, arguments)) return *ended;
    // A key file is checked whole first, then streamed: its length costs no memory.
    std::optional<lf::ReplayOutcome> replayed;
    if (!arguments.keys_file.empty()) {
        auto file = lf::KeyFile::open(arguments.keys_file);
        if (!file) return refused_script(file.error());
        // The lambda refers to `file`, which must live until the run is over; run_replay returns
        // only then.
        replayed = lf::run_replay(
            arguments.folder, [&file] { return file->next(); }, arguments.first_record);
    } else {
        // A script given on the command line is decoded whole before the run; without one the
        // editor runs on no keys at all.
        auto parsed = lf::parse_key_script(arguments.keys.value_or(""));
        if (!parsed) return refused_script(parsed.error());
        replayed = lf::run_replay(arguments.folder, std::move(*parsed), arguments.first_record);
    }
    // The editor's own error lines, as its main repeats them, under this program's name.
    for (const std::string& line : replayed->result.error_lines)
        std::cerr << program << ": " << line << "\n";
    // The editor's own exit status does not count here: it goes into the report, and this one
    // speaks only of the outputs.
    return write_outputs(*replayed, arguments);
}
