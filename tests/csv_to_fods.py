# Makes a flat OpenDocument spreadsheet of a CSV file with its money column shown
# with thousands separators, as a user who formats that column in a spreadsheet has
# it, and one money value changed. Every other cell is text, as typed.
# Usage: python3 csv_to_fods.py IN.csv OUT.fods RECORD MONEY
import csv
import sys
from xml.sax.saxutils import escape

source, target, changed_record, changed_money = sys.argv[1:5]
with open(source, newline='', encoding='utf-8') as file:
    rows = list(csv.reader(file))
money = rows[0].index('money')
out = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
    ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
    ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
    ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"'
    ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
    ' office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">',
    '<office:automatic-styles><number:number-style style:name="grouped">'
    '<number:number number:decimal-places="0" number:min-integer-digits="1"'
    ' number:grouping="true"/></number:number-style>'
    '<style:style style:name="money" style:family="table-cell"'
    ' style:data-style-name="grouped"/></office:automatic-styles>',
    '<office:body><office:spreadsheet><table:table table:name="roster">',
]
for n, row in enumerate(rows):
    out.append('<table:table-row>')
    for i, value in enumerate(row):
        if n > 0 and i == money:
            if row[0] == changed_record:
                value = changed_money
            out.append('<table:table-cell table:style-name="money" office:value-type="float"'
                       ' office:value="%s"><text:p>%s</text:p></table:table-cell>'
                       % (value, value))
        else:
            out.append('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                       '</table:table-cell>' % escape(value))
    out.append('</table:table-row>')
out.append('</table:table></office:spreadsheet></office:body></office:document>')
with open(target, 'w', encoding='utf-8') as file:
    file.write('\n'.join(out))
