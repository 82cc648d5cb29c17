// The least an import of export's CSV does: read the rows in order, parse each, check
// the range of every value that differs from the roster's, and write the records with
// their new values into a copy of the roster beside it, which is made durable and
// renamed over the roster. Rows must come in record order and the values be plain
// digits (money may be "max"), as export writes them; anything else fails.
//
// The rows are split by hand, or with --libcsv by libcsv with the tool's own settings
// (strict, blanks kept), as the project parses CSV only with libcsv.
//
// import_floor [--libcsv] ROSTER CSV

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both readers split the CSV into fields and pass each row after the header to apply, which
// changes the record in memory. One block of the roster is held at a time: record_at writes it to
// the copy before loading another, and carries over the blocks that no row touches. main then
// moves on to the last record, flushes, and puts the copy in the roster's place. The roster itself
// is only read until that rename.
constexpr long record_size = 208;
constexpr long block_records = 4096;
constexpr int column_limit = 32;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "import_floor: %s\n", why);
    std::exit(1);
}

// What a column of the header is: a one-byte field, money, or neither.
struct ColumnKind {
    int cell = -1;  // -1: not written
    unsigned lowest = 0;
    unsigned highest = 0;
    bool money = false;
};

// Names must match exactly. An unknown one gets the default kind, whose cell of -1 makes apply
// pass over the column, so extra columns do no harm.
ColumnKind kind_of(const std::string& name) {
    struct Named {
        const char* name;
        int cell;
        unsigned lowest;
    };
    static const Named bytes[] = {
        {"rank", 31, 1},    {"speed", 32, 1},         {"power", 33, 1},        {"stamina", 34, 1},
        {"overall", 35, 1}, {"total_fights", 138, 0}, {"wins", 140, 0},        {"losses", 142, 0},
        {"kos", 150, 0},    {"tkos", 152, 0},         {"disqualified", 158, 0}};
    for (const Named& n : bytes)
        if (name == n.name) return {n.cell, n.lowest, n.cell == 31 ? 51u : 255u, false};
    if (name == "money") return {146, 0, 16777215, true};
    return {};
}

// Edits live only in block until flush_block writes them to copy; fd is never written. The block
// holds 4096 records, or fewer at the roster's end, where block_bytes is smaller.
struct Roster {
    int fd = -1;
    int copy = -1;
    long length = 0;
    unsigned char* block = nullptr;
    long block_start = -1;  // record index of the block in memory, -1 for none
    long block_bytes = 0;
};

void write_all(int fd, const unsigned char* bytes, long size, long offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, static_cast<size_t>(size), offset);
        if (n <= 0) fail("cannot write the copy");
        bytes += n;
        size -= n;
        offset += n;
    }
}

// Writes the block at the offset it was read from. Before the first load block_start is -1 and
// there is nothing to write.
void flush_block(Roster& r) {
    if (r.block_start >= 0) write_all(r.copy, r.block, r.block_bytes, r.block_start * record_size);
}

// Reads the roster, not the copy, so a block arrives without any edits. The last block is cut to
// the roster's length, and a file that ends sooner than that is an error.
void load_block(Roster& r, long first) {
    const long offset = first * record_size;
    long want = block_records * record_size;
    if (offset + want > r.length) want = r.length - offset;
    long got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(r.fd, r.block + got, static_cast<size_t>(want - got), offset + got);
        if (n <= 0) fail("cannot read the roster");
        got += n;
    }
    r.block_start = first;
    r.block_bytes = want;
}

// The record (from 0) in memory, the blocks before it copied as they are.
unsigned char* record_at(Roster& r, long index) {
    // Index 10000 gives first = 8192. If block 0 is in memory, it is flushed, block 4096 is copied
    // unchanged, and block 8192 is loaded. Indexes must not go back to an earlier block, since
    // loading it again would bring back its old contents. The returned pointer holds only until
    // another block is loaded.
    const long first = index / block_records * block_records;
    if (r.block_start != first) {
        flush_block(r);
        for (long b = r.block_start < 0 ? 0 : r.block_start + block_records; b < first;
             b += block_records) {
            load_block(r, b);
            flush_block(r);
        }
        load_block(r, first);
    }
    return r.block + (index - first) * record_size;
}

// The text needs no terminator. Ten digits at most keep the value within a 64-bit unsigned long,
// and an empty field is refused.
bool parse_number(const char* text, long size, unsigned long& value) {
    if (size == 0 || size > 10) return false;
    value = 0;
    for (long i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    return true;
}

void apply(Roster& r, const ColumnKind* kinds, int columns, const char* const* starts,
           const long* sizes) {
    unsigned long number = 0;
    // The first column is taken as the record number whatever its header says. The limit rounds a
    // partial last record up: with 500 bytes, 3 * 208 = 624 is within 707 and passes, while 4 *
    // 208 = 832 fails.
    if (!parse_number(starts[0], sizes[0], number) || number == 0 ||
        static_cast<long>(number) * record_size > r.length + record_size - 1)
        fail("a row without a record of the roster");
    unsigned char* record = record_at(r, static_cast<long>(number) - 1);
    for (int c = 1; c < columns; ++c) {
        const ColumnKind& kind = kinds[c];
        if (kind.cell < 0) continue;
        unsigned long value = 0;
        if (kind.money && sizes[c] == 3 && std::memcmp(starts[c], "max", 3) == 0) {
            value = 16777215;
        } else if (!parse_number(starts[c], sizes[c], value)) {
            fail("a value that is no number");
        }
        const unsigned long now = kind.money
                                      ? record[146] + 256ul * record[147] + 65536ul * record[148]
                                      : record[kind.cell];
        // This comes before the range check, so a value already in the roster may stay even if it
        // lies outside the range, such as a rank of 0.
        if (value == now) continue;
        if (value < kind.lowest || value > kind.highest) fail("a value outside its range");
        // The cast keeps the low byte, and money's two higher bytes follow: 70000 is stored as
        // 112, 17, 1.
        record[kind.cell] = static_cast<unsigned char>(value);
        if (kind.money) {
            record[147] = static_cast<unsigned char>(value >> 8);
            record[148] = static_cast<unsigned char>(value >> 16);
        }
    }
}

// The fields of the row libcsv is reading, kept in one buffer until the row ends.
struct LibcsvRow {
    Roster* roster = nullptr;
    bool header_read = false;
    ColumnKind kinds[column_limit];
    int columns = 0;
    int fields = 0;
    // The fields are joined without separators, and field f lies between offsets[f] and offsets[f
    // + 1]. A row of 7, an empty field and max gives the text 7max and the offsets 0, 1, 1, 4.
    std::string text;
    long offsets[column_limit + 1] = {};
};

void libcsv_field(void* data, std::size_t size, void* context) {
    auto& row = *static_cast<LibcsvRow*>(context);
    // Checked before the offset is stored, so the highest index written is column_limit, the
    // array's last.
    if (row.fields == column_limit) fail("a row of too many fields");
    if (size > 0) row.text.append(static_cast<const char*>(data), size);
    row.offsets[++row.fields] = static_cast<long>(row.text.size());
}

void libcsv_row(int, void* context) {
    auto& row = *static_cast<LibcsvRow*>(context);
    const char* starts[column_limit];
    long sizes[column_limit];
    // Pointers are taken only now that the row is complete, because appending to text may move it.
    for (int f = 0; f < row.fields; ++f) {
        starts[f] = row.text.data() + row.offsets[f];
        sizes[f] = row.offsets[f + 1] - row.offsets[f];
    }
    if (!row.header_read) {
        row.header_read = true;
        row.columns = row.fields;
        for (int c = 0; c < row.columns; ++c)
            row.kinds[c] = kind_of(std::string(starts[c], static_cast<size_t>(sizes[c])));
    } else {
        if (row.fields != row.columns) fail("a row of another width than the header");
        apply(*row.roster, row.kinds, row.columns, starts, sizes);
    }
    row.fields = 0;
    row.text.clear();
}

// By default libcsv trims spaces and tabs around unquoted fields. Calling no character a space
// keeps them, so a number with a blank in front fails in parse_number.
int no_space(unsigned char) {
    return 0;
}

void read_with_libcsv(Roster& r, int csv) {
    csv_parser parser{};
    // CSV_STRICT refuses misplaced quotes, and CSV_STRICT_FINI makes csv_fini fail when a quoted
    // field is still open at the end.
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser, no_space);
    LibcsvRow row;
    row.roster = &r;
    constexpr long buffer_size = 1 << 16;
    char buffer[buffer_size];
    for (ssize_t got; (got = ::read(csv, buffer, buffer_size)) != 0;) {
        if (got < 0) fail("cannot read the CSV");
        // The parser keeps its state between calls, so a field may run across two reads. A count
        // below got means that it stopped at an error.
        if (csv_parse(&parser, buffer, static_cast<size_t>(got), libcsv_field, libcsv_row, &row) !=
            static_cast<size_t>(got))
            fail("not CSV");
    }
    // Also delivers a last row that has no newline, so it has to come before the roster is
    // finished.
    if (csv_fini(&parser, libcsv_field, libcsv_row, &row) != 0) fail("not CSV");
    csv_free(&parser);
}

void read_by_hand(Roster& r, int csv) {
    // A line at a time out of a buffer that keeps a partial line for the next read.
    constexpr long buffer_size = 1 << 20;
    char* buffer = static_cast<char*>(std::malloc(buffer_size));
    long held = 0;
    bool header_read = false;
    ColumnKind kinds[column_limit];
    int columns = 0;
    const char* starts[column_limit];
    long sizes[column_limit];
    std::string unquoted[column_limit];
    for (;;) {
        // Reads behind the partial line kept from the last round. A result of 0 means the end of
        // the file, and the inner loop then takes what is left as the last line.
        const ssize_t got = ::read(csv, buffer + held, static_cast<size_t>(buffer_size - held));
        if (got < 0) fail("cannot read the CSV");
        const long end = held + got;
        long at = 0;
        for (;;) {
            const char* line_end = static_cast<const char*>(
                std::memchr(buffer + at, '\n', static_cast<size_t>(end - at)));
            if (line_end == nullptr && got > 0) break;
            const long stop = line_end != nullptr ? line_end - buffer : end;
            if (stop == at && line_end == nullptr) break;
            long line_stop = stop;
            if (line_stop > at && buffer[line_stop - 1] == '\r') --line_stop;
            int field = 0;
            long p = at;
            // Running up to and including line_stop counts an empty field after a last comma: a
            // line of 7 and a comma has two fields.
            while (p <= line_stop && field < column_limit) {
                if (p < line_stop && buffer[p] == '"') {
                    // Each column has a string of its own, so the pointers in starts stay valid
                    // until apply has used the whole row.
                    std::string& text = unquoted[field];
                    text.clear();
                    for (++p; p < line_stop; ++p) {
                        // A quote not followed by another closes the field. Of a doubled quote the
                        // first is skipped and the second kept.
                        if (buffer[p] == '"' && (p + 1 >= line_stop || buffer[p + 1] != '"')) break;
                        if (buffer[p] == '"') ++p;
                        text += buffer[p];
                    }
                    ++p;
                    starts[field] = text.data();
                    sizes[field] = static_cast<long>(text.size());
                } else {
                    const long from = p;
                    while (p < line_stop && buffer[p] != ',') ++p;
                    starts[field] = buffer + from;
                    sizes[field] = p - from;
                }
                ++field;
                ++p;  // past the comma
            }
            if (!header_read) {
                header_read = true;
                columns = field;
                for (int c = 0; c < columns; ++c)
                    kinds[c] = kind_of(std::string(starts[c], static_cast<size_t>(sizes[c])));
            } else if (line_stop > at) {
                if (field != columns) fail("a row of another width than the header");
                apply(r, kinds, columns, starts, sizes);
            }
            at = stop + 1;
            if (line_end == nullptr) break;
        }
        if (got == 0) break;
        held = end - at;
        // A full buffer would make the next read ask for 0 bytes, and its result of 0 would look
        // like the end of the file.
        if (held >= buffer_size) fail("a line longer than the buffer");
        std::memmove(buffer, buffer + at, static_cast<size_t>(held));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool libcsv = argc == 4 && std::strcmp(argv[1], "--libcsv") == 0;
    if (argc != 3 && !libcsv) fail("usage: import_floor [--libcsv] ROSTER CSV");
    // Shifts the arguments so that ROSTER and CSV are argv[1] and argv[2] in both forms.
    if (libcsv) ++argv;
    const std::string roster_path = argv[1];
    Roster r;
    r.fd = ::open(roster_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (r.fd < 0 || ::fstat(r.fd, &info) != 0) fail("cannot open the roster");
    r.length = info.st_size;
    // The copy lies in the roster's folder, so the rename stays within one file system. O_EXCL
    // refuses a file that already exists, and mode 0600 holds until the roster's own mode is set
    // at the end.
    const std::string copy_path = roster_path + ".tmp-floor";
    r.copy = ::open(copy_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (r.copy < 0) fail("cannot create the copy");
    r.block = static_cast<unsigned char*>(std::malloc(block_records * record_size));
    const int csv = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (csv < 0 || r.block == nullptr) fail("cannot open the CSV");

    if (libcsv) {
        read_with_libcsv(r, csv);
    } else {
        read_by_hand(r, csv);
    }
    // The rest of the roster, as it is.
    const long records = (r.length + record_size - 1) / record_size;
    // Asking for the last record copies every block still outstanding, even when the CSV had no
    // rows. The block it leaves in memory is written by the flush below. An empty roster has no
    // block to load.
    if (records > 0) record_at(r, records - 1);
    flush_block(r);
    // The contents must be durable before the rename, or a crash could leave the roster's name on
    // an incomplete file.
    if (::ftruncate(r.copy, r.length) != 0 || ::fchmod(r.copy, info.st_mode & 07777) != 0 ||
        ::fsync(r.copy) != 0)
        fail("cannot make the copy durable");
    if (::rename(copy_path.c_str(), roster_path.c_str()) != 0) fail("cannot rename the copy");
    const std::string folder = roster_path.find('/') == std::string::npos
                                   ? "."
                                   : roster_path.substr(0, roster_path.rfind('/'));
    // The rename is an entry in the folder, so the folder needs its own fsync to make it last
    // through a crash.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0 || ::fsync(folder_fd) != 0) fail("cannot make the folder durable");
    return 0;
}
