#!/usr/bin/env python3
"""The roster export as a straightforward Python script would do it, with struct
and csv: the baseline the export benchmark compares leatherfist-roster with.

usage: export_roster.py ROSTER OUTPUT.csv
"""

import csv
import struct
import sys

RECORD_SIZE = 208
COLUMNS = ["record", "name", "height", "weight", "rank", "total_fights", "wins",
           "losses", "kos", "tkos", "disqualified", "speed", "power", "stamina",
           "overall", "money", "complete", "revision"]
# Cells of rank, total_fights, wins, losses, kos, tkos, disqualified, speed,
# power, stamina, overall, in the column order.
FIELD_CELLS = [31, 138, 140, 142, 150, 152, 158, 32, 33, 34, 35]
# The pictures the PC shows for the control bytes; 0 is shown as U+2400.
PICTURES = ("\u2400\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642"
            "\u2640\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8"
            "\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")
CHARACTERS = [PICTURES[b] if b < 32 else "\u2302" if b == 127 else bytes([b]).decode("cp437")
              for b in range(256)]
RECORD = struct.Struct("<208B")
MASK = (1 << 64) - 1


def revision_of(data):
    # "r" and the top 48 bits of the 64-bit digest of the record's bytes in the file.
    digest = 0xCBF29CE484222325 ^ len(data)
    whole = len(data) - len(data) % 8
    for i in range(0, whole, 8):
        digest = ((digest ^ int.from_bytes(data[i:i + 8], "little")) * 0x100000001B3) & MASK
        digest ^= digest >> 29
    for b in data[whole:]:
        digest = ((digest ^ b) * 0x100000001B3) & MASK
    digest ^= digest >> 33
    digest = (digest * 0xFF51AFD7ED558CCD) & MASK
    digest ^= digest >> 33
    return "r%012x" % (digest >> 16)


def guarded(name):
    # A spreadsheet would take a name starting like a formula for one.
    rest = name.lstrip("'")
    return "'" + name if rest and rest[0] in "=+-@\t\r" else name


def weight_of(cell):
    # The cell's hex digits read as a decimal number, up to the first letter.
    digits = ""
    for c in "%X" % cell:
        if not c.isdigit():
            break
        digits += c
    return (int(digits) if digits else 0) + 102


def name_of(cells):
    try:
        end = cells.index(0, 3)
    except ValueError:
        return ""
    return "".join(CHARACTERS[b] for b in cells[2:end])


def main():
    roster, output = sys.argv[1], sys.argv[2]
    with open(roster, "rb") as source, open(output, "w", newline="", encoding="utf-8") as sink:
        writer = csv.writer(sink)
        writer.writerow(COLUMNS)
        number = 0
        while True:
            data = source.read(RECORD_SIZE)
            if not data:
                break
            number += 1
            complete = len(data) == RECORD_SIZE
            cells = list(RECORD.unpack(data.ljust(RECORD_SIZE, b"\0")))
            money = cells[146] + 256 * cells[147] + 65536 * cells[148]
            writer.writerow([number, guarded(name_of(cells)), cells[27], weight_of(cells[28])] +
                            [cells[c] for c in FIELD_CELLS] +
                            [money, "true" if complete else "false", revision_of(data)])


if __name__ == "__main__":
    main()
