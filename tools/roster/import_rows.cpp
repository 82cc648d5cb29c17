#include "tools/roster/import_rows.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/failure.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/csv_output.hpp"
#include "tools/roster/field_values.hpp"
#include "tools/roster/import_numbers.hpp"
#include "tools/roster/revision.hpp"
#include "tools/roster/roster_access.hpp"
#include "tools/roster/visible_text.hpp"

namespace lf {
namespace {

std::string in_quotes(std::string_view text) {
    return "'" + visible_excerpt(text) + "'";
}

// value_for() quotes the value whole, as given; the message shows it shortened.
std::string with_excerpt(std::string message, std::string_view value) {
    const std::string shown = visible_excerpt(value);
    if (shown == value) return message;
    if (const std::size_t at = message.find(value); at != std::string::npos)
        message.replace(at, value.size(), shown);
    return message;
}

// What plain_number gives for any other form than plain digits; no field holds it.
constexpr std::uint32_t not_plain = 0xFFFFFFFF;

// The value of plain decimal digits, as export writes every number; not_plain for any
// other form, which the general reading below takes. No optional: GCC returns one
// through memory, and reading it back whole stalls on every call.
inline std::uint32_t plain_number(const ValueView& value) {
    if (value.kind != ValueKind::csv_text && value.kind != ValueKind::json_number) return not_plain;
    const std::size_t size = value.text.size();
    if (size == 0 || size > 9) return not_plain;
    const char* const digits = value.text.data();
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // One test a byte: anything but a digit wraps past 9.
        const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(digits[i])) - '0';
        if (digit > 9) return not_plain;
        number = number * 10 + digit;
    }
    return number;
}

// The value as a number's text, or why it is none.
Result<std::string_view> number_text(const ValueView& value) {
    switch (value.kind) {
        case ValueKind::csv_text:
        case ValueKind::json_number:
            return std::string_view(value.text);
        case ValueKind::json_string:
            return Error{"\"" + visible_excerpt(value.text) + "\" is a string, not a number"};
        case ValueKind::json_bool:
            // csvkit writes a column of nothing but 0 and 1 as booleans.
            return std::string_view(value.flag ? "1" : "0");
        default:
            return Error{visible_excerpt(value.text) + " is not a number"};
    }
}

// A read-only value must be what the roster holds, in whatever form it is written;
// returns false after a problem.
bool check_same(ImportCheck& check, const ValueView& value, Column column,
                const std::string& expected, const Result<std::string_view>& given,
                const std::optional<std::string>& meant) {
    if (!given) {
        report_problem(check, value.line, column_name(column), given.error());
        return false;
    }
    if (meant == expected) return true;
    report_problem(check, value.line, column_name(column),
                   "is read only: the roster holds " + expected + ", the file says " +
                       visible_excerpt(*given));
    return false;
}

Result<std::string_view> complete_text(const ValueView& value) {
    if (value.kind == ValueKind::json_bool) return std::string_view(value.flag ? "true" : "false");
    if (value.kind == ValueKind::csv_text || value.kind == ValueKind::json_number)
        return std::string_view(value.text);
    return Error{in_quotes(value.text) + " is not true or false"};
}

// "true" or "false" for what the value says, in whatever letter case or number form.
std::optional<std::string> truth_meant(const ValueView& value) {
    if (value.kind == ValueKind::json_bool) return value.flag ? "true" : "false";
    const std::optional<bool> truth = truth_of(value.text);
    if (!truth) return std::nullopt;
    return *truth ? "true" : "false";
}

std::optional<std::string> digits_meant(const Result<std::string_view>& text) {
    return text ? whole_number_digits(*text) : std::nullopt;
}

// The text for a check of its range: a number written in another form is checked
// as its plain digits, and named in the message as it was written.
Result<std::uint32_t> checked_value(Column column, std::string_view written,
                                    const std::optional<std::string>& digits) {
    if (!digits) return value_for(column, written);
    Result<std::uint32_t> value = value_for(column, *digits);
    if (value || *digits == written) return value;
    std::string message = value.error();
    if (message.starts_with(*digits)) message.replace(0, digits->size(), std::string(written));
    return Error{message};
}

// The row's record number, or 0 after a problem.
std::uint64_t record_of(ImportCheck& check, const RowView& row) {
    const ValueView& value = row[Column::record];
    if (value.kind == ValueKind::absent) {
        report_problem(check, row.line, "record", "missing: every row needs its record number");
        return 0;
    }
    if (const std::uint32_t plain = plain_number(value);
        plain != not_plain && plain != 0 && plain <= check.records && check.seen.add(plain))
        return plain;
    const Result<std::string_view> text = number_text(value);
    if (!text) {
        report_problem(check, value.line, "record", text.error());
        return 0;
    }
    // csvjson writes every number with a fraction: record 1 as 1.0.
    const std::optional<std::string> digits = whole_number_digits(*text);
    std::uint64_t number = 0;
    if (digits && digits->size() <= 19)
        for (char c : *digits) number = number * 10 + static_cast<unsigned>(c - '0');
    if (number == 0 || number > check.records) {
        report_problem(check, value.line, "record",
                       "there is no record " + visible_excerpt(*text) + " in the roster of " +
                           std::to_string(check.records) + " records");
        return 0;
    }
    if (!check.seen.add(number)) {
        report_problem(check, value.line, "record",
                       "record " + std::to_string(number) + " is on an earlier row too");
        // Its values are still checked, so that every problem of the file is listed.
    }
    return number;
}

// A field whose value on disk is not the row's, to say what the row would undo.
struct Difference {
    Column column = Column::record;
    std::uint32_t on_disk = 0;
};

// The revision of the row, when it has one and it is checked; false after a problem.
// `digest_as_read()` gives the digest of the record as read, taken only when needed.
template <typename Digest>
bool check_revision(ImportCheck& check, const RowView& row, std::uint64_t number,
                    const Digest& digest_as_read, const std::optional<Difference>& difference) {
    const ValueView& value = row.revision();
    if (check.revisions == RevisionCheck::force) return true;
    // A hand-made row, or one whose revision was cleared, is taken as it is.
    if (value.kind == ValueKind::absent ||
        (value.kind == ValueKind::csv_text && without_blanks(value.text).empty()))
        return true;
    const std::optional<RevisionText> given =
        value.kind == ValueKind::csv_text || value.kind == ValueKind::json_string
            ? revision_read(value.text)
            : std::nullopt;
    if (!given) {
        report_problem(
            check, value.line, revision_column,
            in_quotes(value.text) + " is not a revision as export writes it: r and 12 hex digits");
        return false;
    }
    // A row that would change nothing cannot undo a later edit, however stale: the
    // same file imported twice is "nothing to change".
    if (!difference || *given == revision_text(digest_as_read())) return true;
    report_row_problem(check, value.line,
                       "record " + std::to_string(number) +
                           " was changed since this file was exported (" +
                           column_name(difference->column) + " is now " +
                           std::to_string(difference->on_disk) + ")");
    return false;
}

[[noreturn]] void fail_reading(const std::filesystem::path& file, int error) {
    throw Failure(FailureCode::other, "cannot read " + visible_text(file.string()) + ": " +
                                          std::strerror(error) + "; nothing was written");
}

}  // namespace

bool is_standard_input(const std::filesystem::path& path) {
    return path == "-";
}

ImportFile::ImportFile(const std::filesystem::path& path)
    : path_(is_standard_input(path) ? "standard input" : path),
      fd_(is_standard_input(path) ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) fail_reading(path_, errno);
}

ImportFile::~ImportFile() {
    if (fd_ != STDIN_FILENO) ::close(fd_);
}

std::size_t ImportFile::read_some(char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail_reading(path_, errno);
    }
}

std::optional<std::size_t> slot_named(std::string_view name) {
    if (name == revision_column) return revision_slot;
    if (const std::optional<Column> column = column_named(name))
        return static_cast<std::size_t>(*column);
    return std::nullopt;
}

const char* slot_name(std::size_t slot) {
    return slot == revision_slot ? revision_column : column_name(static_cast<Column>(slot));
}

ImportCheck::ImportCheck(RosterFile& file, NameCheck name_check, TextSink& problems_to,
                         RevisionCheck revision_check)
    : roster(file),
      records(record_count_of(roster_length(file))),
      names(name_check),
      revisions(revision_check),
      err(problems_to) {}

namespace {

// Counts a problem; false when it is not to be listed.
bool listed(ImportCheck& check, std::uint64_t line) {
    if (check.stopped) return false;
    // The outcome is certain by now, and a file of nothing but problems may be huge.
    if (++check.problems > problem_limit) {
        check.err << roster_program << ": ... more problems from line " << line
                  << " on are not listed: the reading stopped after " << problem_limit << '\n';
        check.stopped = true;
        return false;
    }
    return true;
}

}  // namespace

void report_problem(ImportCheck& check, std::uint64_t line, std::string_view field,
                    const std::string& message) {
    if (!listed(check, line)) return;
    check.err << roster_program << ": line " << line << ": " << visible_excerpt(field) << ": "
              << visible_text(message) << '\n';
}

void report_row_problem(ImportCheck& check, std::uint64_t line, const std::string& message) {
    if (!listed(check, line)) return;
    check.err << roster_program << ": line " << line << ": " << visible_text(message)
              << "; nothing was written\n";
}

void report_last_problem(ImportCheck& check, std::uint64_t line, std::string_view field,
                         const std::string& message) {
    report_problem(check, line, field, message);
    check.stopped = true;
}

std::string too_long_message() {
    return "longer than " + std::to_string(value_limit) +
           " bytes, which no export writes; the rest of the file was not read";
}

std::string unknown_column_message() {
    std::string names;
    for (Column column : all_columns) {
        if (!names.empty()) names += ", ";
        names += column_name(column);
    }
    return "not a column; the columns are " + names + ", " + revision_column;
}

namespace {

// Whether the name given is the record's without decoding it: a name of printable
// ASCII reads the same in code page 437 and UTF-8.
bool same_plain_name(std::string_view given, const WorkingRecord& record) {
    const std::span<const std::uint8_t> bytes = name_bytes_of(record);
    if (given.size() != bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] < 0x20 || bytes[i] >= 0x7F || static_cast<std::uint8_t>(given[i]) != bytes[i])
            return false;
    return true;
}

// What the checks of a writable column need of its rule, looked up at compile time.
struct WritableCells {
    Column column = Column::rank;
    int cell = 0;  // its one cell, or money's lowest
    bool money = false;
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
};

constexpr std::array<WritableCells, writable_columns.size()> writable_cells = [] {
    std::array<WritableCells, writable_columns.size()> all{};
    for (std::size_t k = 0; k < writable_columns.size(); ++k) {
        const FieldRule& rule = rule_of(*field_of(writable_columns[k]));
        all[k] = {writable_columns[k], rule.first_cell, rule.encoding == Encoding::money,
                  rule.writable->lowest, rule.writable->highest};
    }
    return all;
}();
static_assert(std::all_of(writable_columns.begin(), writable_columns.end(),
                          [](Column column) {
                              const Encoding encoding = rule_of(*field_of(column)).encoding;
                              return encoding == Encoding::byte || encoding == Encoding::money;
                          }),
              "a writable column is one byte or money, as stored_value reads it");
static_assert(not_plain > largest_money, "no range holds not_plain");

}  // namespace

void check_row(ImportCheck& check, const RowView& row) {
    const std::uint64_t number = record_of(check, row);
    if (number == 0) return;
    // Read over whole, so it needs no clearing first.
    WorkingRecord& record = check.record;
    const std::size_t length = read_record(check.roster, number, record);
    const RecordBytes read = record.cells;
    // The row as the tool shows it, made only when a name must be compared as text: its
    // name is the costly part, and a file of writable columns alone needs none. It is
    // kept in the check, as GCC clears the whole of an optional one every row.
    bool shown = false;
    const auto boxer = [&]() -> const BoxerRow& {
        if (!shown) check.shown = row_of(record, number, length);
        shown = true;
        return check.shown;
    };
    bool fine = true;
    std::optional<Difference> difference;

    const ValueView& name = row[Column::name];
    if (name.kind != ValueKind::absent) {
        if (name.kind != ValueKind::csv_text && name.kind != ValueKind::json_string) {
            report_problem(check, name.line, "name", visible_excerpt(name.text) + " is not a name");
            fine = false;
        } else if (check.names == NameCheck::match && !same_plain_name(name.text, record) &&
                   name.text != boxer().name && name.text != name_as_csv_guards_it(boxer().name)) {
            report_problem(check, name.line, "name",
                           in_quotes(name.text) + " is not the name of record " +
                               std::to_string(number) + ", " + in_quotes(boxer().name) +
                               " (--ignore-names matches rows by record alone)");
            fine = false;
        }
    }
    for (Column column : {Column::height, Column::weight}) {
        const ValueView& value = row[column];
        if (value.kind == ValueKind::absent) continue;
        const std::uint32_t held = value_of(record, *field_of(column));
        if (plain_number(value) == held) continue;
        fine = check_same(check, value, column, std::to_string(held), number_text(value),
                          digits_meant(number_text(value))) &&
               fine;
    }
    if (const ValueView& complete = row[Column::complete]; complete.kind != ValueKind::absent) {
        const char* const held = length == record.cells.size() ? "true" : "false";
        // As export writes it, the value is taken at once; any other form is read.
        if (complete.kind != ValueKind::csv_text || complete.text != held)
            fine = check_same(check, complete, Column::complete, held, complete_text(complete),
                              truth_meant(complete)) &&
                   fine;
    }

    for (const WritableCells& cells : writable_cells) {
        const Column column = cells.column;
        const ValueView& value = row[column];
        if (value.kind == ValueKind::absent) continue;
        // The roster's own value is taken back as it is, even one out of its range.
        const std::uint32_t on_disk = cells.money ? money_of(record) : record[cells.cell];
        const std::uint32_t plain = plain_number(value);
        if (plain == on_disk) continue;
        // not_plain is past every range.
        if (plain >= cells.lowest && plain <= cells.highest) {
            if (!difference) difference = Difference{column, on_disk};
            if (cells.money) {
                set_money(record, plain);
            } else {
                record[cells.cell] = static_cast<std::uint8_t>(plain);
            }
            continue;
        }
        // JSON gives money's "max" as a string.
        const bool max_money =
            column == Column::money && value.kind == ValueKind::json_string && value.text == "max";
        const Result<std::string_view> text =
            max_money ? Result<std::string_view>(value.text) : number_text(value);
        const std::optional<std::string> digits = max_money ? std::nullopt : digits_meant(text);
        if (digits && *digits == std::to_string(on_disk)) continue;
        const Result<std::uint32_t> parsed =
            text ? checked_value(column, without_blanks(*text), digits)
                 : Result<std::uint32_t>(Error{text.error()});
        if (!difference && !(parsed && *parsed == on_disk))
            difference = Difference{column, on_disk};
        if (!parsed) {
            report_problem(
                check, value.line, column_name(column),
                text ? with_excerpt(parsed.error(), without_blanks(*text)) : parsed.error());
            fine = false;
            continue;
        }
        store(record, column, *parsed);
    }
    // The change carries the digest of the record as read, which the revision is of.
    const std::optional<RecordChange> change = change_between(number, read, length, record);
    const auto digest = [&] { return change ? change->digest : digest_of(read.data(), length); };
    fine = check_revision(check, row, number, digest, difference) && fine;
    if (!fine || check.problems > 0) return;
    if (change) check.changes.add(*change);
}

void check_row(ImportCheck& check, const ImportRow& row) {
    RowView view;
    view.line = row.line;
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        const ImportValue& value = row.values[slot];
        view.values[slot] = {value.kind, value.text, value.flag, value.line};
    }
    check_row(check, view);
}

}  // namespace lf
