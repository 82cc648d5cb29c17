/*
 * Writes the JSON report as one string, straight from the outcome. Small helpers add strings,
 * member names and arrays to the output; the commas and line breaks between members are put in by
 * hand in replay_report_text. The text of a cell is escaped once for each byte value met and then
 * copied from a table, while colours are single digits that need no escaping. The members, their
 * order and the choice of cursor have to match replay_report.
 */
#include "tools/replay/report_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"

namespace lf {
namespace {

// A JSON string as the dump writes it: UTF-8 as it is, the control characters
// escaped, short forms where JSON has them and \u00xx in lower case otherwise.
void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text);
    out += '"';
}

// Writes only up to the colon and space: the value and the comma before the next member are the
// caller's. The name is not escaped, so it must hold no quote, backslash or control character.
void append_member(std::string& out, std::string_view name, std::string_view indent) {
    out += indent;
    out += '"';
    out += name;
    out += "\": ";
}

// The rows of the grid, each an array entry made by `append_row`.
template <class AppendRow>
void append_rows(std::string& out, std::string_view name, const TextGrid& grid,
                 AppendRow append_row) {
    append_member(out, name, "  ");
    out += "[\n";
    for (int row = 1; row <= grid.rows(); ++row) {
        out += "    \"";
        // append_row adds text that is already escaped; the quotes around it are written here.
        append_row(row);
        out += row < grid.rows() ? "\",\n" : "\"\n";
    }
    out += "  ]";
}

}  // namespace

std::string replay_report_text(const ReplayOutcome& outcome) {
    const Screen& screen = outcome.screen;
    const TextGrid& grid = screen.grid();
    // The escaped UTF-8 of each code page 437 byte, made the first time the byte is
    // met, as a screen shows few of them; none is longer than \u0000, none empty.
    struct Escaped {
        std::array<char, 6> bytes;
        // Zero marks an entry not made yet, which is why the table starts out zeroed.
        std::size_t length;
    };
    std::array<Escaped, 256> characters{};
    std::string utf8;
    std::string escaped;
    const auto character_of = [&](std::uint8_t byte) -> const Escaped& {
        Escaped& character = characters[byte];
        if (character.length != 0) return character;
        utf8.clear();
        escaped.clear();
        append_utf8(utf8, unicode_of_cp437(byte));
        append_escaped(escaped, utf8);
        escaped.copy(character.bytes.data(), character.bytes.size());
        character.length = std::min(escaped.size(), character.bytes.size());
        return character;
    };
    std::string out;
    // A guess to save growing, not a limit: 25 rows of 80 cells would reserve 25 * 80 * 4 + 512 =
    // 8512 bytes.
    out.reserve(static_cast<std::size_t>(grid.rows()) * text_columns * 4 + 512);
    out += "{\n";
    append_member(out, "ended", "  ");
    out += outcome.ended ? "true" : "false";
    out += ",\n";
    append_member(out, "exit_status", "  ");
    out += outcome.ended ? std::to_string(exit_status_of(outcome.result)) : "null";
    out += ",\n";
    append_member(out, "waiting_for", "  ");
    if (outcome.waiting_for)
        append_string(out, name_of(*outcome.waiting_for));
    else
        out += "null";
    out += ",\n";
    append_member(out, "screen", "  ");
    append_string(out, screen.mode() == DisplayMode::text ? "text" : "graphics");
    out += ",\n";
    const auto& input = screen.input_cursor();
    const bool editing = input.has_value() && screen.mode() == DisplayMode::graphics;
    append_member(out, "cursor", "  ");
    out += "{\n";
    append_member(out, "row", "    ");
    out += std::to_string(editing ? input->row : grid.row());
    out += ",\n";
    append_member(out, "column", "    ");
    out += std::to_string(editing ? input->column : grid.column());
    out += "\n  },\n";
    append_member(out, "colour", "  ");
    out += std::to_string(screen.colour());
    out += ",\n";
    append_member(out, "bells", "  ");
    out += std::to_string(screen.bells());
    out += ",\n";
    append_rows(out, "rows", grid, [&](int row) {
        // A row is put together in place and appended whole.
        std::array<char, text_columns * sizeof(Escaped::bytes)> text;
        char* end = text.data();
        // Steps through the row by pointer, so the cells of a row must lie side by side in column
        // order.
        const TextCell* cell = &grid.at(row, 1);
        for (int column = 0; column < text_columns; ++column, ++cell) {
            const Escaped& character = character_of(cell->byte);
            // Six bytes are copied each time and `end` moves by the true length: a line-drawing
            // character of three bytes has the other three overwritten by the next cell. Cell k,
            // from 0, starts at 6k at the latest, so the copy stays inside the buffer.
            std::memcpy(end, character.bytes.data(), character.bytes.size());
            end += character.length;
        }
        out.append(text.data(), static_cast<std::size_t>(end - text.data()));
    });
    out += ",\n";
    static constexpr char digits[] = "0123456789abcdef";
    append_rows(out, "colours", grid, [&](int row) {
        std::array<char, text_columns> text;
        const TextCell* cell = &grid.at(row, 1);
        for (std::size_t column = 0; column < text.size(); ++column)
            text[column] = digits[cell[column].colour & 15];
        out.append(text.data(), text.size());
    });
    // A JSON dump stops at the brace; the last newline is added here.
    out += "\n}\n";
    return out;
}

}  // namespace lf
