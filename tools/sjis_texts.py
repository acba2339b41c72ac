#!/usr/bin/env python3
"""Turns a UTF-8 table of the program's texts into a C++ header of cp932 bytes.

Input lines:   name = "text"        or   name[56] = "text"
The bracketed number is the byte length the text must have once encoded;
the build fails when it differs, so a lost or extra blank cannot slip in.
Inside the quotes: \\e ESC, \\a BEL, \\b BS, \\t TAB, \\r, \\n, \\" and \\\\,
\\xHH for a raw byte.  Lines starting with '#' and empty lines are skipped.

Every byte goes out as a three-digit octal escape, so the header means the
same bytes to every compiler, whatever its execution character set.
"""
import pathlib
import re
import sys

LINE = re.compile(r'^([A-Za-z_][A-Za-z0-9_]*)(?:\[(\d+)\])?\s*=\s*"(.*)"\s*$')
SIMPLE = {'e': b'\x1b', 'a': b'\x07', 'b': b'\x08', 't': b'\t', 'r': b'\r',
          'n': b'\n', '"': b'"', '\\': b'\\'}


def decode(text, where):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            nxt = text[i + 1:i + 2]
            if nxt in SIMPLE:
                out += SIMPLE[nxt]
                i += 2
                continue
            if nxt == 'x' and re.fullmatch(r'[0-9A-Fa-f]{2}', text[i + 2:i + 4]):
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            sys.exit(f'{where}: unknown escape \\{nxt}')
        if c == '"':
            sys.exit(f'{where}: unescaped double quote')
        try:
            out += c.encode('cp932')
        except UnicodeEncodeError:
            sys.exit(f'{where}: {c!r} has no cp932 form')
        i += 1
    return bytes(out)


def main():
    src, dst = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    space = src.stem + '_text'
    rows = []
    seen = set()
    for number, raw in enumerate(src.read_text(encoding='utf-8').splitlines(), 1):
        where = f'{src.name}:{number}'
        if not raw.strip() or raw.lstrip().startswith('#'):
            continue
        m = LINE.match(raw)
        if not m:
            sys.exit(f'{where}: not a text line')
        name, length, body = m.group(1), m.group(2), m.group(3)
        if name in seen:
            sys.exit(f'{where}: {name} twice')
        seen.add(name)
        data = decode(body, where)
        if length is not None and len(data) != int(length):
            sys.exit(f'{where}: {name} is {len(data)} bytes, not {length}')
        rows.append((name, data))
    lines = ['// Generated from ' + src.name + '; edit that file, not this one.',
             '#pragma once', '#include <string_view>', '',
             f'namespace {space} {{', 'using namespace std::string_view_literals;']
    for name, data in rows:
        body = ''.join(f'\\{b:03o}' for b in data)
        lines.append(f'inline constexpr std::string_view {name} = "{body}"sv;')
    lines += [f'}}  // namespace {space}', '']
    dst.parent.mkdir(parents=True, exist_ok=True)
    new = '\n'.join(lines)
    if not dst.exists() or dst.read_text() != new:
        dst.write_text(new)


if __name__ == '__main__':
    main()
