#!/usr/bin/env python3
"""The layering check on a small planted tree: it must name the file, line and
header of an upward include, honour the exceptions list, and report an
exception that is no longer needed."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layering.py"

CMAKELISTS = """\
# qel_library(ignored) in a comment does not count
qel_library(low DEPS OpenMP::OpenMP_CXX)
qel_library(mid DEPS qel_low)
qel_library(high FOLDER mid/high DEPS qel_low qel_mid)
"""

FILES = {
    "src/low/a.hpp": '#pragma once\n#include <vector>\n#include "mid/b.hpp"\n',       # upward: low -> mid
    "src/low/ok.cpp": '#include "low/a.hpp"\n#include "missing/none.hpp"\n',         # same library; unknown header
    "src/mid/b.hpp": '#pragma once\n#include "low/a.hpp"\n',                          # downward
    "src/mid/c.cpp": '// #include "mid/high/d.hpp" in a comment\n  #  include "mid/high/d.hpp"\n',  # upward: mid -> high
    "src/mid/high/d.hpp": '#pragma once\n#include "mid/b.hpp"\n#include "low/a.hpp"\n',  # deepest folder: high
}


def run(root, *extra):
    p = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), *extra],
                       capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class PlantedTree(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        (self.root / "CMakeLists.txt").write_text(CMAKELISTS)
        for rel, text in FILES.items():
            f = self.root / rel
            f.parent.mkdir(parents=True, exist_ok=True)
            f.write_text(text)

    def tearDown(self):
        self.tmp.cleanup()

    def exceptions(self, text):
        path = self.root / "allowed.txt"
        path.write_text(text)
        return ["--exceptions", str(path)]

    def test_upward_includes_are_named_by_file_line_and_header(self):
        rc, out = run(self.root)
        self.assertEqual(rc, 1, out)
        self.assertIn('src/low/a.hpp:3: includes "mid/b.hpp": library low may not use mid', out)
        self.assertIn('src/mid/c.cpp:2: includes "mid/high/d.hpp": library mid may not use high', out)
        self.assertNotIn("src/mid/b.hpp", out)
        self.assertNotIn("src/mid/high/d.hpp:", out)
        self.assertNotIn("src/low/ok.cpp", out)
        self.assertIn("2 upward include(s)", out)

    def test_listed_exceptions_pass_and_stale_ones_fail(self):
        allowed = "low/a.hpp mid/b.hpp  # planted\nmid/c.cpp mid/high/d.hpp\n"
        rc, out = run(self.root, *self.exceptions(allowed))
        self.assertEqual(rc, 0, out)
        rc, out = run(self.root, *self.exceptions(allowed + "mid/b.hpp low/a.hpp\n"))
        self.assertEqual(rc, 1, out)
        self.assertIn("exception no longer needed: mid/b.hpp low/a.hpp", out)

    def test_bad_input_is_an_error_not_a_pass(self):
        rc, out = run(self.root, *self.exceptions("only-one-field\n"))
        self.assertEqual(rc, 2, out)
        self.assertIn("allowed.txt:1", out)
        (self.root / "CMakeLists.txt").write_text("project(x)\n")
        rc, out = run(self.root)
        self.assertEqual(rc, 2, out)


if __name__ == "__main__":
    unittest.main()
