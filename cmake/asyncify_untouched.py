#!/usr/bin/env python3
"""Names the functions of the page's roster tool for Asyncify's remove list.

The roster tool never waits for a key or a pause, so none of its functions is ever
on the stack when the editor's run unwinds; left uninstrumented they stay as small
as they were compiled. Only the project's own functions and the libraries' that
the tool alone uses are named (lf::, nlohmann::, libcsv's csv_), never the
standard library's, which the editor's waits may pass through.

Each function is named by a pattern, the start of its name and a '*', which
keeps the list short enough for one argument; a pattern that would also cover a
function of the editor's (--keep) is left out.

Usage: asyncify_untouched.py NM OUTPUT [--only=REGEX] LIBRARY... [--keep LIBRARY...]
--only=REGEX names only the members of the next library whose file names match;
the libraries after --keep (with --only as well) hold the editor's functions.
"""
import fnmatch
import json
import re
import subprocess
import sys

OURS = re.compile(r'^(lf_|csv_|lf::|nlohmann::)')


def names_in(nm, library, members):
    listing = subprocess.run([nm, '-C', '--defined-only', library], check=True,
                             capture_output=True, text=True).stdout
    names = set()
    named = members is None
    for line in listing.splitlines():
        # An archive's listing names each member on a line of its own: "member.o:".
        if line.endswith('.o:') and ' ' not in line:
            named = members is None or bool(members.fullmatch(line[:-1]))
            continue
        parts = line.split(' ', 2)
        if (named and len(parts) == 3 and parts[1] in ('T', 't', 'W', 'w')
                and OURS.match(function_of(parts[2]))):
            names.add(parts[2])
    return names


ANONYMOUS = '(anonymous namespace)'


def function_of(name):
    """The function's qualified name, without its return type or parameters."""
    hidden = name.replace(ANONYMOUS, '@')
    depth, start = 0, 0
    for at, c in enumerate(hidden):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif depth == 0 and c == ' ':
            start = at + 1
        elif depth == 0 and c == '(':
            return hidden[start:at].replace('@', ANONYMOUS)
    return hidden[start:].replace('@', ANONYMOUS)


def pattern_of(name):
    """The function's name up to its first template argument, operator or
    parameter, and a '*'. Emscripten takes no unbalanced bracket in a name, and
    its list is split at commas."""
    if 'nlohmann::' in name:
        return '*nlohmann::*'
    function = function_of(name).replace(ANONYMOUS, '@')
    cut = min((at for at in (function.find('<'), function.find('('), function.find('operator'))
               if at >= 0), default=len(function))
    return function[:cut].replace('@', ANONYMOUS) + '*'


def matches(pattern, name):
    return fnmatch.fnmatchcase(name, pattern.replace('[', '[[]'))


def main():
    nm, output = sys.argv[1], sys.argv[2]
    untouched, kept = set(), set()
    into = untouched
    members = None
    for argument in sys.argv[3:]:
        if argument == '--keep':
            into = kept
        elif argument.startswith('--only='):
            members = re.compile(argument[len('--only='):])
        else:
            into |= names_in(nm, argument, members)
            members = None
    kept -= untouched
    # A pattern that would cover a function of the editor's is left out: that
    # function, and those the pattern was for, stay instrumented.
    patterns = {pattern_of(name) for name in untouched}
    patterns = {p for p in patterns if not any(matches(p, name) for name in kept)}
    with open(output, 'w', encoding='utf-8') as out:
        json.dump(sorted(patterns), out, indent=0)
        out.write('\n')


if __name__ == '__main__':
    main()
