// Each command goes straight to the tool's own function, with the arguments its
// command line would have checked, and its two streams into one report file, so the
// page reads the lines in the order the tool wrote them.

#include "app/web_roster.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "common/failure.hpp"
#include "tools/roster/argument_checks.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/list_command.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/text_sink.hpp"

namespace lf {
namespace {

std::optional<Format> format_named(std::string_view name) {
    if (name == "csv") return Format::csv;
    if (name == "json") return Format::json;
    return std::nullopt;
}

// A file of the in-memory file system, made anew and closed at the end of the scope.
class NewFile {
public:
    explicit NewFile(std::string_view path)
        : fd_(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int bad_argument(TextSink& report, const std::string& message) {
    report << roster_program << ": " << message << '\n';
    return 2;
}

int run_command(const WebRosterCall& call, TextSink& report) {
    const RosterChoice roster{std::filesystem::path(call.folder), {}};
    const std::optional<Format> format = format_named(call.format);
    if (call.command == "list" || call.command == "export") {
        if (!format)
            return bad_argument(report, "'" + std::string(call.format) + "' is none of csv|json");
        if (call.output_path.empty()) return bad_argument(report, "no file to write the rows to");
        // The export's rows are the list's, byte for byte. What export adds is where
        // a file may be written (never over the roster, its backups or a planted
        // link), which a new file that the page names in its own memory needs not.
        const NewFile rows(call.output_path);
        if (rows.fd() < 0)
            throw Failure(FailureCode::other, "cannot open " + std::string(call.output_path));
        DescriptorSink out(rows.fd());
        RosterFile file;
        open_chosen_roster(file, roster, RosterAccess::read_only);
        write_rows(file, *format, out, "standard output");
        return 0;
    }
    if (call.command != "check-import" && call.command != "import")
        return bad_argument(report, "unknown command '" + std::string(call.command) + "'");
    ImportOptions options;
    options.file = std::filesystem::path(call.input_path);
    const Result<Format> import_format_given =
        import_format(call.format.empty() ? std::nullopt : format, options.file);
    if (!call.format.empty() && !format)
        return bad_argument(report, "'" + std::string(call.format) + "' is none of csv|json");
    if (!import_format_given) return bad_argument(report, import_format_given.error());
    options.format = *import_format_given;
    options.write = call.command == "import" ? WriteMode::write : WriteMode::dry_run;
    // The page keeps the roster it read; numbered backups would only fill its memory.
    options.backup = BackupPolicy{0};
    return run_import(roster, options, Streams{report, report});
}

}  // namespace

int run_web_roster(const WebRosterCall& call) {
    const NewFile report_file(call.report_path);
    DescriptorSink report(report_file.fd());
    try {
        return run_command(call, report);
    } catch (const Failure& failure) {
        report << roster_program << ": " << failure.what() << '\n';
    } catch (const std::bad_alloc&) {
        report << roster_program << ": out of memory\n";
    }
    return 1;
}

}  // namespace lf
