#pragma once
// The commands of leatherfist-roster. The command line (tools/roster_main.cpp) checks
// every argument before calling one of these, so each starts by opening the roster.
// Each returns the exit status; a failure that ends the command is an lf::Failure,
// which the caller turns into one line on standard error and status 1.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "roster/roster_replace.hpp"
#include "tools/roster/columns.hpp"
#include "tools/roster/text_sink.hpp"

namespace lf {

// DIR/BCDATA1.DAT (found as the editor finds it), or `file` when it is set.
struct RosterChoice {
    std::filesystem::path folder = ".";
    std::filesystem::path file;
};

enum class Format { table, csv, json, text };
enum class WriteMode { write, dry_run };
enum class NameCheck { match, ignore };
// Whether import refuses a row whose record changed since its revision was written.
enum class RevisionCheck { match, force };
// A table fits 80 columns (short headers, long names cut), or shows every column whole.
enum class TableWidth { fit, wide };
// -q leaves out the line of each changed field; the closing line stays.
enum class ChangeLines { each, none };

struct Streams {
    TextSink& out;
    TextSink& err;
    ChangeLines change_lines = ChangeLines::each;
};

// A record number as given: from 1, in digits of any length. Past the largest
// std::uint64_t, which no roster reaches, `value` stays at that largest, and
// messages name the number by `digits`.
struct RecordNumber {
    std::uint64_t value = 0;
    std::string digits;
};

int run_list(const RosterChoice& roster, Format format, TableWidth width, Streams streams);
int run_show(const RosterChoice& roster, const RecordNumber& record, Format format,
             Streams streams);
// An empty `output` writes to `streams.out`.
int run_export(const RosterChoice& roster, Format format, const std::filesystem::path& output,
               Streams streams);
int run_diff(const RosterChoice& roster, const std::filesystem::path& other, Format format,
             Streams streams);
int run_check(const RosterChoice& roster, Streams streams);

struct ImportOptions {
    std::filesystem::path file;
    Format format = Format::csv;  // csv or json, from --format or the file's extension
    WriteMode write = WriteMode::write;
    BackupPolicy backup;  // numbered backups kept; none with --no-backup
    NameCheck names = NameCheck::match;
    RevisionCheck revisions = RevisionCheck::match;
};
int run_import(const RosterChoice& roster, const ImportOptions& options, Streams streams);

// FIELD=VALUE of `set`, checked before anything is opened.
struct Assignment {
    Column column;
    std::uint32_t value;
};
Result<Assignment> parse_assignment(std::string_view text);

struct SetOptions {
    RecordNumber record;
    std::vector<Assignment> assignments;
    WriteMode write = WriteMode::write;
    BackupPolicy backup;  // numbered backups kept; none with --no-backup
};
int run_set(const RosterChoice& roster, const SetOptions& options, Streams streams);

// Puts the newest numbered backup back; the roster it replaces is kept as one too.
int run_undo(const RosterChoice& roster, BackupPolicy backup, Streams streams);
// The numbered backups, oldest first, with when each was made and how many records
// of it differ from the roster.
int run_backups(const RosterChoice& roster, Streams streams);

}  // namespace lf
