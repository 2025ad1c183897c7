#!/usr/bin/env python3
"""Checks the links between README.md and the guide in docs/.

Every relative link of README.md and docs/*.md, `[text](path)`,
`[text](path#anchor)` or `[text](#anchor)`, must lead to a file that is
there, and its anchor to a heading of that file. Anchors are made from
headings as GitHub makes them: the heading's text (code spans, emphasis and
link targets dropped to their text) in lower case, every character other
than a letter, digit, blank, - or _ dropped, each blank made -, and a
heading whose anchor an earlier heading already has gets -1, -2, ...
Links to other sites (http:, https:, mailto:) are not followed. Text in
code blocks and code spans is not read for links or headings.

Exit status: 0 when every link leads somewhere, 1 when one does not (each is
named with its file and line), 2 on bad input.
"""
import argparse
import pathlib
import re
import sys

FENCE = re.compile(r"^\s{0,3}(```|~~~)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) or [text](target "title"); an image ![alt](target) too
LINK = re.compile(r"!?\[((?:[^\[\]]|\[[^\]]*\])*)\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
EXTERNAL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose_lines(text):
    """(line number, line) of the lines outside code blocks, code spans
    blanked so that nothing in them reads as a link."""
    out = []
    in_fence = None
    prev_blank = True
    in_indented = False
    for n, line in enumerate(text.split("\n"), start=1):
        m = FENCE.match(line)
        if in_fence:
            if m and m.group(1) == in_fence:
                in_fence = None
            prev_blank = False
            continue
        if m:
            in_fence = m.group(1)
            continue
        blank = line.strip() == ""
        # an indented block begins after a blank line with four blanks or a tab
        if not blank and (line.startswith("    ") or line.startswith("\t")) and (prev_blank or in_indented):
            in_indented = True
            prev_blank = False
            continue
        if not blank:
            in_indented = False
        prev_blank = blank
        out.append((n, CODE_SPAN.sub(lambda c: " " * len(c.group(0)), line)))
    return out


def slug(heading):
    """GitHub's anchor of a heading's text."""
    text = CODE_SPAN.sub(lambda c: c.group(2), heading)
    text = re.sub(r"!?\[((?:[^\[\]]|\[[^\]]*\])*)\]\([^)]*\)", r"\1", text)
    text = text.lower()
    text = "".join(ch for ch in text if ch.isalnum() or ch in "-_ ")
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of a Markdown file's headings, duplicates numbered."""
    seen = {}
    result = set()
    in_fence = None
    for line in text.split("\n"):
        m = FENCE.match(line)
        if in_fence:
            if m and m.group(1) == in_fence:
                in_fence = None
            continue
        if m:
            in_fence = m.group(1)
            continue
        h = HEADING.match(line)
        if not h:
            continue
        base = slug(h.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result


def check(root):
    """The dead links of README.md and docs/*.md under root, as messages."""
    docs = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    docs = [d for d in docs if d.is_file()]
    cache = {}

    def anchors_of(path):
        if path not in cache:
            cache[path] = anchors(path.read_text(encoding="utf-8"))
        return cache[path]

    dead = []
    for doc in docs:
        rel_doc = doc.relative_to(root)
        text = doc.read_text(encoding="utf-8")
        # the prose alone, code lines left empty, so that a link whose text
        # runs over a line end is read whole and offsets give line numbers
        kept = dict(prose_lines(text))
        prose = "\n".join(kept.get(n, "") for n in range(1, text.count("\n") + 2))
        for m in LINK.finditer(prose):
            n = prose.count("\n", 0, m.start()) + 1
            target = m.group(2)
            if not target or EXTERNAL.match(target):
                continue
            path_part, _, anchor = target.partition("#")
            dest = (doc.parent / path_part).resolve() if path_part else doc.resolve()
            label = " ".join(m.group(1).split())
            where = f"{rel_doc}:{n}: [{label}]({target})"
            if not dest.exists():
                dead.append(f"{where}: no file {path_part}")
                continue
            if anchor and dest.suffix.lower() == ".md":
                if anchor not in anchors_of(dest):
                    dead.append(f"{where}: no heading with the anchor #{anchor} in {dest.name}")
            elif anchor and not dest.is_file():
                dead.append(f"{where}: #{anchor} of a folder")
    return docs, dead


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parents[1]),
                        help="the project root (README.md and docs/)")
    args = parser.parse_args()
    root = pathlib.Path(args.root).resolve()
    if not (root / "README.md").is_file():
        print(f"check_doc_links: no README.md in {root}", file=sys.stderr)
        return 2
    docs, dead = check(root)
    for d in dead:
        print(d)
    if dead:
        print(f"check_doc_links: {len(dead)} dead link(s) in {len(docs)} files")
        return 1
    print(f"check_doc_links: every link of {len(docs)} files leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
