/*
 * Makes a record's revision and reads one back from a cell. revision_digest hashes the bytes the
 * file holds, revision_text spells the digest as text, and revision_read brings a cell's text to
 * that same spelling, so the two can be compared byte for byte.
 */
#include "tools/roster/revision.hpp"

#include "roster/roster_changes.hpp"
#include "tools/roster/import_numbers.hpp"

namespace lf {
namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::uint64_t revision_digest(const WorkingRecord& record, std::size_t bytes_in_file) {
    return digest_of(record.cells.data(), bytes_in_file);
}

// Digit 1 takes the digest's bits 60 to 63 and digit 12 bits 16 to 19; the lowest 16 bits are left
// out.
RevisionText revision_text(std::uint64_t digest) {
    RevisionText text{};
    text[0] = 'r';
    // The digest's top 48 bits: a record changed by chance to the same ones is
    // one in about 280 million million.
    for (std::size_t i = 1; i < text.size(); ++i)
        text[i] = hex_digits[(digest >> (64 - 4 * i)) & 15];
    return text;
}

std::optional<RevisionText> revision_read(std::string_view text) {
    // Blanks go before the length test, which would otherwise count them.
    text = without_blanks(text);
    if (text.size() != revision_length || (text[0] != 'r' && text[0] != 'R')) return std::nullopt;
    RevisionText read{};
    read[0] = 'r';
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int value = hex_value(text[i]);
        if (value < 0) return std::nullopt;
        // Writing the digit anew turns "A" into "a".
        read[i] = hex_digits[static_cast<std::size_t>(value)];
    }
    return read;
}

}  // namespace lf
