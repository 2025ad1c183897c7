#!/usr/bin/env python3
"""The doc link check on a small planted README and docs/: it must pass
links to files and headings that are there (GitHub's anchors: code spans and
punctuation dropped, duplicates numbered), and name, with file and line, a
link to a missing file, to a missing heading and to a duplicate's number
that is not there; links in code are not read."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_doc_links.py"

README = """\
# Tool

See [the guide](docs/guide.md), [its stops](docs/guide.md#stopped-at-any-instant-kill--9-an-oom-kill),
[the second notes](docs/guide.md#notes-1) and [the card file](docs/guide.md#the-sim-file).
[Here](#tool) and [the site](https://example.org/none) and a `[code](docs/none.md)`.

    [indented code](docs/none.md)

```
[fenced code](docs/none.md)
```
"""

GUIDE = """\
# Guide

## Stopped at any instant (`kill -9`, an OOM kill)

## Notes

## Notes

### The `.sim` file

Back to [the README](../README.md#tool).
"""


def run(root):
    p = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class PlantedDocs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        (self.root / "docs").mkdir()
        (self.root / "README.md").write_text(README)
        (self.root / "docs" / "guide.md").write_text(GUIDE)

    def tearDown(self):
        self.tmp.cleanup()

    def test_links_that_lead_somewhere_pass(self):
        rc, out = run(self.root)
        self.assertEqual(rc, 0, out)

    def test_each_dead_link_is_named_with_its_file_and_line(self):
        with open(self.root / "docs" / "guide.md", "a") as f:
            f.write("\n[gone](missing.md) and [no heading](#notes-2)\n"
                    "[wrong case of a file](../readme.md) [old anchor](../README.md#outputs)\n")
        rc, out = run(self.root)
        self.assertEqual(rc, 1, out)
        self.assertIn("docs/guide.md:13: [gone](missing.md): no file missing.md", out)
        self.assertIn("docs/guide.md:13: [no heading](#notes-2): no heading with the anchor #notes-2", out)
        self.assertIn("docs/guide.md:14: [wrong case of a file](../readme.md): no file", out)
        self.assertIn("docs/guide.md:14: [old anchor](../README.md#outputs): no heading", out)
        self.assertIn("4 dead link(s)", out)

    def test_a_renamed_heading_leaves_its_links_dead(self):
        (self.root / "docs" / "guide.md").write_text(GUIDE.replace("### The `.sim` file", "### The simulation file"))
        rc, out = run(self.root)
        self.assertEqual(rc, 1, out)
        self.assertIn("README.md:4: [the card file](docs/guide.md#the-sim-file): no heading", out)


if __name__ == "__main__":
    unittest.main()
