#!/usr/bin/env python3
"""Names the functions of the page's roster tool that Asyncify leaves alone, and
(--waits) the functions it instruments: those that can be on the stack in a wait.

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

       asyncify_untouched.py --waits WAT LOADER IR UNTOUCHED OUTPUT NM CXXFILT OURS...
reads the module as linked (WAT, its text from wasm-dis, with function names,
LOADER, its JavaScript, and IR, the link's whole program as LLVM's text before
code generation) and names every function that can reach a wait, for
Asyncify's only-list. OURS are the project's libraries and objects: any other
function of the module is the system libraries' (libc, libc++, libc++abi), whose
calls back into the project's code are destructors, deleters and comparators,
which never wait; they are taken never to wait, so that their indirect calls
(through a FILE's functions, a type_info's or an error category's) are not taken
for calls to every function of the type. Asyncify's own guess takes any indirect call for a wait,
and with Emscripten's exceptions every call that may throw inside a scope with a
destructor is one, through an invoke_ import; most of the core would then be
instrumented. Here an invoke's function, a constant table index nearly always,
is looked up in the table, and only a real indirect call goes by its type: it
may reach every function of that type whose address the program takes. Most of
the table is there only for the invokes, which code generation makes of LLVM's
invoke instructions; IR tells the rest, each function named other than as a call's
callee (in a vtable, stored, passed on). A function the IR does not name, and one
that may have been merged into another with its signature, counts as taken. The
functions UNTOUCHED names (the list above) are taken never to wait.
"""
import fnmatch
import json
import re
import subprocess
import sys

OURS = re.compile(r'^(lf_|csv_|lf::|nlohmann::)')
ANY = re.compile('')


def names_in(nm, library, members, ours=OURS):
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
                and ours.match(function_of(parts[2]))):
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


# Emscripten's imports that may wait (its ASYNCIFY_IMPORTS defaults); a function
# written with EM_ASYNC_JS is one of its __asyncjs__ imports.
WAITING_IMPORTS = ['emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_*',
                   'SDL_Delay', 'emscripten_scan_registers', 'emscripten_lazy_load_code',
                   'emscripten_fiber_swap', 'fd_sync', '__wasi_fd_sync', '_emval_await',
                   '_dlopen_js', '__asyncjs__*']
WASM_TYPES = {'i': 'i32', 'j': 'i64', 'f': 'f32', 'd': 'f64'}
WAT_NAME = r'\$([^\s()]+)'


def unescaped(name):
    """wasm-dis writes a name's other characters as \\ and two hex digits."""
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)


def wasm_signature(text):
    params = []
    for group in re.findall(r'\(param ([^()]*)\)', text):
        params += [t for t in group.split() if not t.startswith('$')]
    results = []
    for group in re.findall(r'\(result ([^()]*)\)', text):
        results += group.split()
    return (tuple(params), tuple(results))


def invoke_signature(name):
    """The signature of what invoke_SIG calls: SIG is its result and parameters."""
    letters = re.fullmatch(r'(?:legalimport\$|legalfunc\$)?invoke_([vijfd]+)', name)
    if not letters:
        return None
    sig = letters.group(1)
    return (tuple(WASM_TYPES[c] for c in sig[1:]), () if sig[0] == 'v' else (WASM_TYPES[sig[0]],))


class Module:
    def __init__(self, path):
        self.types, self.imports, self.fields, self.functions = {}, {}, {}, {}
        self.table, self.table_offset = [], 0
        current, invoke = None, None
        # The indices given to each of Emscripten's own invoke functions (with 64-bit
        # values, legalfunc$invoke_...), which call them in turn and are on the stack
        # in a wait of theirs.
        invoked_through = {}
        with open(path, encoding='utf-8') as wat:
            for line in wat:
                if invoke is not None:
                    index = re.match(r'\s*\(i32\.const (\d+)\)', line)
                    call = ('index', int(index.group(1))) if index else ('type', invoke_signature(invoke))
                    current['calls'].add(call)
                    invoked_through.setdefault(invoke, set()).add(call)
                    invoke = None
                if line.startswith(' (type '):
                    m = re.match(r' \(type ' + WAT_NAME + r' \(func(.*)\)\)$', line.rstrip())
                    if m:
                        self.types[m.group(1)] = wasm_signature(m.group(2))
                elif line.startswith(' (import '):
                    m = re.match(r' \(import "[^"]*" "([^"]*)" \(func ' + WAT_NAME + r'(.*)$', line)
                    if m:
                        self.imports[m.group(2)] = wasm_signature(m.group(3))
                        self.fields[m.group(2)] = m.group(1)
                    current = None
                elif line.startswith(' (func '):
                    m = re.match(r' \(func ' + WAT_NAME + r'(.*)$', line)
                    current = {'signature': wasm_signature(m.group(2)), 'calls': set()}
                    self.functions[m.group(1)] = current
                elif line.startswith(' (elem '):
                    self.table_offset = int(re.search(r'\(i32\.const (\d+)\)', line).group(1))
                    self.table += re.findall(WAT_NAME, line)
                    current = None
                elif line.startswith(' ('):
                    current = None
                elif current is not None:
                    for callee in re.findall(r'\(call ' + WAT_NAME, line):
                        if invoke_signature(callee):
                            invoke = callee
                        else:
                            current['calls'].add(('function', callee))
                    for kind in re.findall(r'\(call_indirect (?:\$\S+ )?\(type ' + WAT_NAME + r'\)', line):
                        current['calls'].add(('type', self.types[kind]))
        for name, calls in invoked_through.items():
            if name in self.functions:
                self.functions[name]['calls'] |= calls


# The functions made at link time: Emscripten's ways into the table for the
# JavaScript and its wrappers of calls with 64-bit values, and Binaryen's functions
# shared by several that it merged.
GLUE = re.compile(r'(legalstub\$|legalfunc\$)?dynCall_|legalfunc\$|byn\$|lf_')


def without_copy_number(name):
    """A function's name without the number a copy of the same name is given."""
    return re.sub(r'( \(\.\d+\)|\.\d+)$', '', name)


IR_NAME = r'@("[^"]+"|[-\w$.]+)'


def split_top(text):
    """The parts of a list between its commas outside brackets and quotes."""
    parts, depth, quoted, start = [], 0, False, 0
    for at, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif not quoted and c in '({[<':
            depth += 1
        elif not quoted and c in ')}]>':
            depth -= 1
        elif not quoted and depth == 0 and c == ',':
            parts.append(text[start:at].strip())
            start = at + 1
    tail = text[start:].strip()
    return parts + [tail] if tail else parts


def wasm_types(ir_type):
    """The WebAssembly values of a type of LLVM's, or None for one not told here."""
    if ir_type.endswith('*') or ir_type == 'ptr':
        return ('i32',)
    if ir_type in ('i1', 'i8', 'i16', 'i32'):
        return ('i32',)
    simple = {'i64': ('i64',), 'float': ('f32',), 'double': ('f64',),
              'fp128': ('i64', 'i64'), 'i128': ('i64', 'i64')}
    return simple.get(ir_type)


def parameter_type(parameter):
    """A parameter's type: its first word, with a function's parameters and the
    stars of a pointer to it."""
    m = re.match(r'(%"[^"]*"\**|[^\s(]+)(\s*\([^()]*(?:\([^()]*\)[^()]*)*\)\**)?', parameter)
    return (m.group(1) + (m.group(2) or '').strip()).replace(' ', '') if m else ''


def ir_signature(result, parameters):
    """A function's WebAssembly signature from its IR result type and parameters,
    or None where a type is not told here."""
    params = []
    for parameter in split_top(parameters):
        if parameter == '...':
            params.append('i32')
            continue
        types = wasm_types(parameter_type(parameter))
        if types is None:
            return None
        params += types
    if result == 'void':
        return (tuple(params), ())
    types = wasm_types(result)
    return (tuple(params), types) if types is not None and len(types) == 1 else None


class Program:
    """The functions of the link's IR, by name as the module's names show them:
    all of them, those whose address is taken, and the signatures of these."""

    def __init__(self, path, cxxfilt):
        with open(path, encoding='utf-8') as ir:
            text = ir.read()
        defined = {}
        for m in re.finditer(r'^define ([^@]*?)\s*' + IR_NAME + r'\((.*)$', text, re.M):
            result = m.group(1).split()[-1] if not m.group(1).endswith('*') else '*'
            defined[m.group(2)] = (result, self.parameters_of(m.group(3)))
        # A name followed by '(' is a callee (of a call or an invoke) or the name defined;
        # any other use of it takes its address.
        taken = {m.group(1) for m in re.finditer(IR_NAME + r'(?![-\w$.(])', text)} & set(defined)
        mangled = sorted(defined)
        shown = subprocess.run([cxxfilt], input='\n'.join(n.strip('"') for n in mangled),
                               check=True, capture_output=True, text=True).stdout.splitlines()
        self.count, self.taken = {}, {}
        for name, demangled in zip(mangled, shown):
            key = without_copy_number(demangled)
            self.count[key] = self.count.get(key, 0) + 1
            if name in taken:
                self.taken.setdefault(key, set()).add(ir_signature(*defined[name]))

    @staticmethod
    def parameters_of(rest):
        depth, quoted = 1, False
        for at, c in enumerate(rest):
            if c == '"':
                quoted = not quoted
            elif not quoted:
                depth += {'(': 1, ')': -1}.get(c, 0)
                if depth == 0:
                    return rest[:at]
        return rest


def addressed_functions(module, program):
    """The functions of the table whose address the program may take."""
    present, signature_of = {}, {}
    for name, function in module.functions.items():
        key = without_copy_number(unescaped(name))
        present[key] = present.get(key, 0) + 1
        signature_of[key] = function['signature']
    # The signatures read from the IR must be the module's where one function has the
    # name in both; otherwise the merged ones below cannot be told, and every function
    # of the table counts as taken.
    for key, signatures in program.taken.items():
        if present.get(key) == 1 == program.count[key] and signatures != {signature_of[key]}:
            return set(module.table)
    # A taken function of which the module has fewer of the name than the IR may be
    # merged into any of its signature: those count as taken too.
    merged = set()
    for key, signatures in program.taken.items():
        if present.get(key, 0) < program.count[key]:
            merged |= signatures
    addressed = set()
    for name in module.table:
        key = without_copy_number(unescaped(name))
        signature = module.functions[name]['signature'] if name in module.functions else None
        if (key not in program.count or key in program.taken or None in merged
                or signature in merged):
            addressed.add(name)
    return addressed


def system_function(name, ours):
    """A function of the system libraries: none of the project's objects defines
    it (a copy the optimiser made is named after its original with a number)."""
    original = without_copy_number(name)
    return not (original in ours or GLUE.match(name) or 'lf::' in name)


def waiting_functions(module, program, javascript_names, untouched, ours):
    def waits(name):
        known = javascript_names.get(module.fields[name], '')
        return any(fnmatch.fnmatchcase(each, p) for p in WAITING_IMPORTS
                   for each in (name, known, known.lstrip('_')))
    left_out = {name for name in module.functions
                if system_function(unescaped(name), ours)
                or any(matches(p, unescaped(name)) for p in untouched)}
    waiting = {name for name in module.imports if waits(name)}
    signatures = {name: f['signature'] for name, f in module.functions.items()}
    addressed = addressed_functions(module, program)
    grown = True
    while grown:
        grown = False
        waiting_types = {signatures[name] for name in addressed if name in waiting}

        def reaches(call):
            kind, what = call
            if kind == 'function':
                return what in waiting
            if kind == 'index':
                return module.table[what - module.table_offset] in waiting
            return what in waiting_types
        for name, function in module.functions.items():
            if name not in waiting and name not in left_out and any(map(reaches, function['calls'])):
                waiting.add(name)
                grown = True
    return {unescaped(name) for name in waiting if name in module.functions}


def balanced(name):
    depth = {}
    for c in name:
        for opening, closing in ('()', '<>', '[]', '{}'):
            if c in (opening, closing):
                depth[opening] = depth.get(opening, 0) + (1 if c == opening else -1)
                if depth[opening] < 0:
                    return False
    return not any(depth.values())


def only_pattern(name):
    """The name itself, as Asyncify takes it: with its brackets balanced and no
    dot, which Emscripten turns into a space. Otherwise the name up to its first
    template argument or parameter, and a '*' (a pattern may cover more functions
    than those named: they are instrumented too, which costs only their size)."""
    if balanced(name) and '.' not in name and '*' not in name:
        return name
    hidden = name.replace(ANONYMOUS, '@')
    cut = min((at for at in (hidden.find('<'), hidden.find('(')) if at >= 0), default=-1)
    return name if cut < 0 else hidden[:cut].replace('@', ANONYMOUS) + '*'


def waits_main(wat, loader, ir, untouched_path, output, nm, cxxfilt, *libraries):
    # The loader names each import's JavaScript function beside its minified field.
    with open(loader, encoding='utf-8') as js:
        javascript_names = dict(re.findall(r'"([\w$]+)":([\w$]+)', js.read()))
    with open(untouched_path, encoding='utf-8') as listed:
        untouched = json.load(listed)
    ours = set().union(*(names_in(nm, library, None, ANY) for library in libraries))
    waiting = waiting_functions(Module(wat), Program(ir, cxxfilt), javascript_names, untouched, ours)
    patterns = {only_pattern(name) for name in waiting}
    # A pattern that another covers would match nothing of its own, and Asyncify
    # warns of it.
    patterns = {p for p in patterns if not any(q != p and matches(q, p) for q in patterns)}
    with open(output, 'w', encoding='utf-8') as out:
        json.dump(sorted(patterns), out, indent=0)
        out.write('\n')


if __name__ == '__main__':
    if sys.argv[1] == '--waits':
        waits_main(*sys.argv[2:])
    else:
        main()
