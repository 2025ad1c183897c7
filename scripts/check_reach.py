#!/usr/bin/env python3
"""Lists the functions of src/ that nothing reachable from the program uses.

It reads the map of a link of the program made for the purpose: every object
of the project's libraries put in (-Wl,--whole-archive), each function in a
section of its own (compiled with -ffunction-sections), and the linker's
garbage collection on (-Wl,--gc-sections -Wl,-Map=FILE), which removes every
section that nothing reachable from the entry point refers to; the map names
what it removed. A function of external linkage defined in a project library ('T' in
nm) whose section was removed, and which the linked program does not hold,
is out of the program's reach.

Those that are out of reach on purpose stand in scripts/unreached-allowed.txt,
one entry a line, each with its reason after a '#':
    <qualified name or pattern>   # why nothing calls it
    file:<source file name>       # why nothing in this file is called
A pattern may use '*' (any text) and is matched against the demangled name
without its parameter list and ABI tags. Every unreached function must match an entry, and
every entry must match at least one unreached function: an entry that no
longer matches is reported, so the list only holds what is true.

Exit status: 0 when every unreached function is listed and every entry is
used, 1 otherwise, 2 on bad input.
"""
import argparse
import fnmatch
import pathlib
import re
import subprocess
import sys

SECTION_PREFIXES = (".text.unlikely.", ".text.hot.", ".text.startup.", ".text.exit.", ".text.")
# One discarded input section: its name, then address, size and the object
# it came from, on the same line or the next.
DISCARDED = re.compile(r"^ (\.text\.\S+)(?:\s*\n)?\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+\s+(\S.*)$", re.M)


def discarded_sections(map_text):
    """{symbol: object} of the function sections the linker removed."""
    start = map_text.find("Discarded input sections")
    if start < 0:
        raise ValueError("the map file has no 'Discarded input sections'")
    end = map_text.find("Memory Configuration", start)
    block = map_text[start:end if end > 0 else len(map_text)]
    out = {}
    for m in DISCARDED.finditer(block):
        section, obj = m.group(1), m.group(2).strip()
        for p in SECTION_PREFIXES:
            if section.startswith(p):
                out[section[len(p):]] = obj
                break
    return out


def nm_symbols(paths, kinds):
    """{symbol: source object} of the defined symbols whose nm type is in kinds."""
    out = {}
    # One nm per file, all at once: a large archive takes seconds.
    procs = [(path, subprocess.Popen(["nm", "--defined-only", "-A", str(path)], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)) for path in paths]
    for path, proc in procs:
        stdout, stderr = proc.communicate()
        if proc.returncode != 0:
            raise ValueError(f"nm failed on {path}: {stderr.strip()}")
        # "<archive>:<member>:<address> <type> <name>", or "<file>:<address> ..."
        for line in stdout.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in kinds:
                out[parts[2]] = parts[0].rsplit(":", 1)[0]
    return out


def demangle(symbols):
    if not symbols:
        return {}
    p = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    names = p.stdout.splitlines()
    return dict(zip(symbols, names)) if len(names) == len(symbols) else {s: s for s in symbols}


ABI_TAG = re.compile(r"\[abi:[^\]]*\]")


def bare_name(demangled):
    """The qualified name without its parameter list, qualifiers and ABI tags
    (a function returning std::string is "f[abi:cxx11](...)")."""
    demangled = ABI_TAG.sub("", demangled)
    depth = 0
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            return demangled[:i]
    return demangled


def source_of(obj):
    """File name of the source of an object as nm or the map names it:
    lib.a:foo.cpp.o, lib.a(foo.cpp.o) or .../foo.cpp.o (the project's source
    file names are unique across its folders)."""
    m = re.search(r"([^/:()]+?\.(?:cpp|cc))\.o\)?$", obj.strip())
    return m.group(1) if m else obj


def read_allowed(path):
    entries = []
    for n, line in enumerate(path.read_text().splitlines(), 1):
        body, _, why = line.partition("#")
        body = body.strip()
        if not body:
            continue
        if not why.strip():
            raise ValueError(f"{path}:{n}: entry without its reason: {line.strip()}")
        entries.append((n, body))
    return entries


def matches(entry, name, source):
    if entry.startswith("file:"):
        want = entry[5:]
        return fnmatch.fnmatchcase(source, want)
    return fnmatch.fnmatchcase(name, entry)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--map", required=True, type=pathlib.Path, help="map file of the garbage-collected link")
    ap.add_argument("--binary", required=True, type=pathlib.Path, help="the linked program")
    ap.add_argument("--allowed", required=True, type=pathlib.Path, help="the list of functions out of reach")
    ap.add_argument("archives", nargs="+", type=pathlib.Path, help="the project's static libraries")
    args = ap.parse_args(argv)
    try:
        removed = discarded_sections(args.map.read_text(errors="replace"))
        defined = nm_symbols(args.archives, {"T"})
        kept = nm_symbols([args.binary], {"T", "t", "W", "w"})
        entries = read_allowed(args.allowed)
    except (OSError, ValueError) as e:
        sys.stderr.write(f"check_reach: {e}\n")
        return 2
    unreached = sorted(s for s in removed if s in defined and s not in kept)
    names = demangle(unreached)
    used = set()
    bad = []
    for s in unreached:
        name = bare_name(names[s])
        source = source_of(defined[s] or removed[s])
        hit = [n for n, e in entries if matches(e, name, source)]
        if hit:
            used.update(hit)
        else:
            bad.append(f"{source}: {names[s]} is not reached from the program and not listed in "
                       f"{args.allowed.name}")
    stale = [f"{args.allowed}:{n}: entry matches no unreached function: {e}" for n, e in entries if n not in used]
    for msg in bad + stale:
        print(msg)
    if bad or stale:
        print(f"check_reach: {len(bad)} unlisted unreached function(s), {len(stale)} stale entr(ies)")
        return 1
    print(f"check_reach: every function is reached or listed ({len(unreached)} listed as not called)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
