#pragma once
// The rows of an import, whichever format they came in, checked against the roster
// one at a time: each problem is printed as "line L: FIELD: MESSAGE" when found, and
// each row that changes something leaves a RecordChange, nothing more. Whatever the
// file holds, what is kept of it stays small: a value, a header and the problems
// listed all have their limits, and a file past them is refused without reading on.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roster/change_spool.hpp"
#include "roster/roster_file.hpp"
#include "tools/roster/columns.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/record_runs.hpp"

namespace lf {

// Export writes no value longer than a few hundred bytes.
inline constexpr std::size_t value_limit = 4096;
// The problems listed; the next one ends the reading.
inline constexpr std::uint64_t problem_limit = 100;

enum class ValueKind { absent, csv_text, json_string, json_number, json_bool, json_other };

// One value as the file gave it.
struct ImportValue {
    ValueKind kind = ValueKind::absent;
    // The CSV cell, the JSON string, the JSON number as written (a negative or
    // fractional one too), or what a JSON value of another kind is ("null", ...).
    std::string text;
    bool flag = false;  // a JSON true or false
    std::uint64_t line = 0;
};

// A row's values are in slots: one for each column, then the revision's.
inline constexpr std::size_t revision_slot = column_count;
inline constexpr std::size_t slot_count = column_count + 1;

// The slot of a header's or a key's name; nullopt when it names none.
std::optional<std::size_t> slot_named(std::string_view name);
const char* slot_name(std::size_t slot);

struct ImportRow {
    std::uint64_t line = 0;  // where the row starts
    std::array<ImportValue, slot_count> values;

    ImportValue& operator[](Column column) { return values[static_cast<std::size_t>(column)]; }
    const ImportValue& operator[](Column column) const {
        return values[static_cast<std::size_t>(column)];
    }
    const ImportValue& revision() const { return values[revision_slot]; }
};

// A value as the checks read it: an ImportValue's text, or a CSV cell where it lies
// in the bytes read, which spares a copy of every cell.
struct ValueView {
    ValueKind kind = ValueKind::absent;
    std::string_view text;
    bool flag = false;
    std::uint64_t line = 0;
};

struct RowView {
    std::uint64_t line = 0;
    std::array<ValueView, slot_count> values;

    const ValueView& operator[](Column column) const {
        return values[static_cast<std::size_t>(column)];
    }
    const ValueView& revision() const { return values[revision_slot]; }
};

struct ImportCheck {
    ImportCheck(RosterFile& file, NameCheck name_check, TextSink& problems_to,
                RevisionCheck revision_check = RevisionCheck::match);

    RosterFile& roster;
    std::uint64_t records;
    NameCheck names;
    RevisionCheck revisions;
    TextSink& err;
    RecordRuns seen;  // the records given on earlier rows
    std::uint64_t problems = 0;
    bool stopped = false;  // the rest of the file is not read
    ChangeSpool changes;   // in memory up to a few thousand, then in a temporary file
    WorkingRecord record;  // the record of the row being checked, kept for its room
    BoxerRow shown;        // the same as the tool shows it, when a check needs it
};

// Prints "line L: FIELD: MESSAGE", FIELD and MESSAGE in their visible form; a value
// quoted in the message is shortened by the caller (visible_excerpt). Past the
// problem limit it prints one closing line instead and stops the reading.
void report_problem(ImportCheck& check, std::uint64_t line, std::string_view field,
                    const std::string& message);

// A problem after which nothing further can be checked: the reading stops.
void report_last_problem(ImportCheck& check, std::uint64_t line, std::string_view field,
                         const std::string& message);

// Prints "line L: MESSAGE; nothing was written", for a problem of the whole row.
void report_row_problem(ImportCheck& check, std::uint64_t line, const std::string& message);

// "longer than 4096 bytes, ...": what a value past the limit is told.
std::string too_long_message();

// "not a column; the columns are record, name, ..., revision".
std::string unknown_column_message();

// Checks the row against the roster and keeps its change.
void check_row(ImportCheck& check, const RowView& row);
void check_row(ImportCheck& check, const ImportRow& row);

// The file being imported, read a piece at a time; failures end the command.
class ImportFile {
public:
    explicit ImportFile(const std::filesystem::path& path);
    ~ImportFile();
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;
    // Up to `size` bytes; 0 at the end of the file.
    std::size_t read_some(char* into, std::size_t size);

private:
    std::filesystem::path path_;
    int fd_;
};

// How a CSV file's rows are split: a row without a quote by hand, which gives the
// very fields libcsv would, or every row by libcsv, to compare the two.
enum class CsvSplitting { plain_rows_by_hand, libcsv_alone };

// Rows from a CSV or JSON file as export writes it, each handed to check_row.
void read_csv_rows(const std::filesystem::path& file, ImportCheck& check,
                   CsvSplitting splitting = CsvSplitting::plain_rows_by_hand);
void read_json_rows(const std::filesystem::path& file, ImportCheck& check);

}  // namespace lf
