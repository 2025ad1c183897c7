#!/usr/bin/env python3
"""Checks the layering the build declares.

CMakeLists.txt lists one library per source folder, in the order of
dependence: a library may use only those listed before it. This script reads
that order from the qel_library() calls, assigns every file under src/ to the
library whose folder holds it, and reports every quoted #include of a header
that belongs to a library listed later. The folders show the floors: each
library has a folder of its own directly under src/, and every folder there
that holds sources is a library's; a library in a nested folder, or a folder
of sources that no library builds, is reported too.

Known exceptions stand one per line in scripts/layering-exceptions.txt as
    <file relative to src/> <included header>   # why
An exception that no longer occurs is reported too, so the list only shrinks.

Exit status: 0 when the layering holds, 1 when it does not, 2 on bad input.
"""
import argparse
import pathlib
import re
import sys

LIB_CALL = re.compile(r"^\s*qel_library\(\s*(\w+)(.*)$")
FOLDER = re.compile(r"\bFOLDER\s+(\S+)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inl"}


def library_order(cmakelists):
    """[(name, folder)] in the order CMakeLists.txt declares them."""
    libs = []
    for line in cmakelists.read_text().splitlines():
        line = line.split("#", 1)[0]
        m = LIB_CALL.match(line)
        if not m:
            continue
        name, rest = m.group(1), m.group(2)
        f = FOLDER.search(rest)
        libs.append((name, f.group(1).rstrip(")") if f else name))
    return libs


def owner(rel, folders):
    """Index of the library owning src-relative path rel, or None."""
    best, best_len = None, -1
    parts = rel.parts
    for idx, folder in enumerate(folders):
        fparts = pathlib.PurePosixPath(folder).parts
        if parts[: len(fparts)] == fparts and len(fparts) > best_len and len(parts) > len(fparts):
            best, best_len = idx, len(fparts)
    return best


def read_exceptions(path):
    allowed = {}
    if not path.exists():
        return allowed
    for n, line in enumerate(path.read_text().splitlines(), 1):
        body = line.split("#", 1)[0].split()
        if not body:
            continue
        if len(body) != 2:
            sys.stderr.write(f"{path}:{n}: expected '<file> <header>', got: {line.strip()}\n")
            sys.exit(2)
        allowed[(body[0], body[1])] = n
    return allowed


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path,
                    help="project root (holds CMakeLists.txt and src/)")
    ap.add_argument("--exceptions", type=pathlib.Path, default=None,
                    help="allowed upward includes (default: <root>/scripts/layering-exceptions.txt)")
    args = ap.parse_args(argv)
    root = args.root.resolve()
    cml, src = root / "CMakeLists.txt", root / "src"
    if not cml.is_file() or not src.is_dir():
        sys.stderr.write(f"check_layering: {root} holds no CMakeLists.txt and src/\n")
        return 2
    libs = library_order(cml)
    if not libs:
        sys.stderr.write(f"check_layering: no qel_library() calls in {cml}\n")
        return 2
    names = [n for n, _ in libs]
    folders = [f for _, f in libs]
    layout = [f"library {n}: its folder src/{f} is not directly under src/" for n, f in libs if "/" in f]
    for d in sorted(p for p in src.iterdir() if p.is_dir()):
        has_sources = any(q.suffix in SOURCE_SUFFIXES for q in d.rglob("*") if q.is_file())
        if has_sources and d.name not in folders:
            layout.append(f"src/{d.name}/ holds sources but is no library's folder")
    exc_path = args.exceptions or root / "scripts" / "layering-exceptions.txt"
    allowed = read_exceptions(exc_path)
    used = set()
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src)
        me = owner(rel, folders)
        if me is None:
            continue
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = pathlib.PurePosixPath(m.group(1))
            if not (src / target).is_file():
                continue  # a system or generated header, or one relative to the file
            them = owner(target, folders)
            if them is None or them <= me:
                continue
            key = (rel.as_posix(), target.as_posix())
            if key in allowed:
                used.add(key)
                continue
            bad.append(f"src/{rel.as_posix()}:{n}: includes \"{target}\": library {names[me]} "
                       f"may not use {names[them]}, which is listed after it in CMakeLists.txt")
    stale = [f"{exc_path}:{line}: exception no longer needed: {f} {h}"
             for (f, h), line in sorted(allowed.items(), key=lambda kv: kv[1]) if (f, h) not in used]
    for msg in layout + bad + stale:
        print(msg)
    if layout or bad or stale:
        print(f"check_layering: {len(layout)} misplaced folder(s), {len(bad)} upward include(s), "
              f"{len(stale)} stale exception(s)")
        return 1
    print(f"check_layering: layering holds ({len(names)} libraries, {len(used)} listed exceptions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
