// The least `export --format json` does: read the roster in large pieces and write
// each record's row as the tool writes it, straight into an output buffer. Only the
// code page's characters and the revision's digest come from the project, so that
// the text is the same byte for byte.
//
// export_json_floor ROSTER > rows.json

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "roster/roster_changes.hpp"
#include "screen/code_page_437.hpp"

namespace {

// Each record becomes one object of a JSON array, numbered from 1 in file order. Blocks are read
// with pread, each record is copied into a zeroed buffer of its own, and the put_ helpers build
// its row by taking the write position and returning the new one. Output is flushed between rows,
// and the closing bracket goes out last.
constexpr long record_size = 208;
constexpr long block_records = 4096;
constexpr long flush_size = 1 << 16;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "export_json_floor: %s\n", why);
    std::exit(1);
}

// A character takes at most three bytes here. The fixed eight let main copy an entry with a
// constant-size memcpy and advance by size; what was copied beyond that is overwritten by the text
// that follows.
struct Utf8 {
    char bytes[8];
    int size;
};

// Each byte of a name as JSON text: its character in UTF-8, escaped where JSON asks.
void make_table(Utf8* table) {
    for (int b = 0; b < 256; ++b) {
        // Byte 0 becomes U+2400, which the three-byte branch below turns into E2 90 80.
        const char32_t c = b == 0 ? U'\u2400' : lf::unicode_of_cp437(static_cast<std::uint8_t>(b));
        Utf8& u = table[b];
        char* p = u.bytes;
        if (c == '"' || c == '\\') {
            *p++ = '\\';
            *p++ = static_cast<char>(c);
        } else if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        u.size = static_cast<int>(p - u.bytes);
    }
}

char* put_text(char* at, const char* text) {
    const std::size_t size = std::strlen(text);
    std::memcpy(at, text, size);
    return at + size;
}

// Digits are gathered lowest first and then copied in reverse: 208 is held as 8, 0, 2. The do loop
// gives 0 its one digit, and 20 places hold the largest 64-bit value.
char* put_number(char* at, unsigned long value) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A size of 0
// writes nothing.
void write_out(const char* bytes, long size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, static_cast<size_t>(size));
        if (n <= 0) fail("cannot write");
        bytes += n;
        size -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: export_json_floor ROSTER");
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open the roster");
    Utf8 table[256];
    make_table(table);
    auto* block = static_cast<unsigned char*>(std::malloc(block_records * record_size));
    // A row is started only while held is below flush_size, so the extra 4096 bytes must hold the
    // longest row. Its name takes at most 205 characters of three bytes, 615 in all.
    char* out = static_cast<char*>(std::malloc(flush_size + 4096));
    long held = 0;
    long number = 0;
    static const char* const byte_keys[] = {
        ",\"rank\":",  ",\"total_fights\":", ",\"wins\":",         ",\"losses\":",
        ",\"kos\":",   ",\"tkos\":",         ",\"disqualified\":", ",\"speed\":",
        ",\"power\":", ",\"stamina\":",      ",\"overall\":"};
    static const int byte_cells[] = {31, 138, 140, 142, 150, 152, 158, 32, 33, 34, 35};
    for (long offset = 0;;) {
        long got = 0;
        // Short reads are continued until the block is full or the file ends, so only the file's
        // last record can be cut off.
        while (got < block_records * record_size) {
            const ssize_t n =
                ::pread(fd, block + got, static_cast<size_t>(block_records * record_size - got),
                        offset + got);
            if (n < 0) fail("cannot read the roster");
            if (n == 0) break;
            got += n;
        }
        if (got == 0) break;
        offset += got;
        for (long start = 0; start < got; start += record_size) {
            unsigned char record[record_size] = {};
            const long bytes = got - start < record_size ? got - start : record_size;
            std::memcpy(record, block + start, static_cast<size_t>(bytes));
            char* at = out + held;
            at = put_text(at, number == 0 ? "[\n{\"record\":" : ",\n{\"record\":");
            at = put_number(at, static_cast<unsigned long>(++number));
            at = put_text(at, ",\"name\":\"");
            // The name starts at byte 2 and ends before the first zero from byte 3 on. If there is
            // no such zero, last stays 0 and the name is written empty.
            int last = 0;
            for (int c = 3; c < record_size; ++c)
                if (record[c] == 0) {
                    last = c - 1;
                    break;
                }
            for (int c = 2; last != 0 && c <= last; ++c) {
                const Utf8& u = table[record[c]];
                std::memcpy(at, u.bytes, 8);
                at += u.size;
            }
            at = put_text(at, "\",\"height\":");
            at = put_number(at, record[27]);
            at = put_text(at, ",\"weight\":");
            // The halves of the byte are taken as decimal digits and added to 102: 0x45 gives 147.
            // With a low half above 9 the high half counts as units, so 0x4B gives 106; a high
            // half above 9 gives 102.
            const int tens = record[28] >> 4;
            const int units = record[28] & 15;
            at = put_number(at, static_cast<unsigned long>(tens > 9    ? 102
                                                           : units > 9 ? 102 + tens
                                                                       : 102 + 10 * tens + units));
            for (int f = 0; f < 11; ++f) {
                at = put_text(at, byte_keys[f]);
                at = put_number(at, record[byte_cells[f]]);
            }
            at = put_text(at, ",\"money\":");
            at = put_number(at, record[146] + 256ul * record[147] + 65536ul * record[148]);
            at = put_text(at, bytes == record_size ? ",\"complete\":true,\"revision\":\"r"
                                                   : ",\"complete\":false,\"revision\":\"r");
            // Only bytes the file holds are digested, not the zeros that fill up a cut-off record.
            const std::uint64_t digest = lf::digest_of(record, static_cast<std::size_t>(bytes));
            // Writes the top 48 bits, highest four first, with shifts from 60 down to 16.
            for (int i = 1; i <= 12; ++i) *at++ = "0123456789abcdef"[(digest >> (64 - 4 * i)) & 15];
            at = put_text(at, "\"}");
            held = at - out;
            if (held >= flush_size) {
                write_out(out, held);
                held = 0;
            }
        }
    }
    write_out(out, held);
    // Both texts are three bytes long. Without records no opening bracket has been written, so the
    // whole empty array is written here.
    write_out(number == 0 ? "[]\n" : "\n]\n", number == 0 ? 3 : 3);
    return 0;
}
