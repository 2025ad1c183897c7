#!/usr/bin/env python3
"""The layering check on a small planted tree: it must name the file, line and
header of an upward include, honour the exceptions list, report an exception
that is no longer needed, and report a library whose folder is not directly
under src/ or a folder of sources that is no library's."""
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
qel_library(high DEPS qel_low qel_mid)
"""

FILES = {
    "src/low/a.hpp": '#pragma once\n#include <vector>\n#include "mid/b.hpp"\n',       # upward: low -> mid
    "src/low/ok.cpp": '#include "low/a.hpp"\n#include "missing/none.hpp"\n',         # same library; unknown header
    "src/mid/b.hpp": '#pragma once\n#include "low/a.hpp"\n',                          # downward
    "src/mid/c.cpp": '// #include "high/d.hpp" in a comment\n  #  include "high/d.hpp"\n',  # upward: mid -> high
    "src/high/d.hpp": '#pragma once\n#include "mid/b.hpp"\n#include "low/a.hpp"\n',  # downward
    "src/main.cpp": '#include "high/d.hpp"\n',  # a file directly under src/ belongs to no library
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
        self.assertIn('src/mid/c.cpp:2: includes "high/d.hpp": library mid may not use high', out)
        self.assertNotIn("src/mid/b.hpp", out)
        self.assertNotIn("src/high/d.hpp:", out)
        self.assertNotIn("src/low/ok.cpp", out)
        self.assertIn("2 upward include(s)", out)

    def test_listed_exceptions_pass_and_stale_ones_fail(self):
        allowed = "low/a.hpp mid/b.hpp  # planted\nmid/c.cpp high/d.hpp\n"
        rc, out = run(self.root, *self.exceptions(allowed))
        self.assertEqual(rc, 0, out)
        rc, out = run(self.root, *self.exceptions(allowed + "mid/b.hpp low/a.hpp\n"))
        self.assertEqual(rc, 1, out)
        self.assertIn("exception no longer needed: mid/b.hpp low/a.hpp", out)

    def test_folders_that_do_not_show_the_floors_are_named(self):
        allowed = self.exceptions("low/a.hpp mid/b.hpp\nmid/c.cpp high/d.hpp\n")
        # a library nested in another's folder
        (self.root / "CMakeLists.txt").write_text(CMAKELISTS.replace("qel_library(high ", "qel_library(high FOLDER mid/high "))
        (self.root / "src/mid/high").mkdir()
        (self.root / "src/high/d.hpp").rename(self.root / "src/mid/high/d.hpp")
        (self.root / "src/high").rmdir()
        (self.root / "src/mid/c.cpp").write_text('#include "mid/high/d.hpp"\n')
        rc, out = run(self.root, *allowed)
        self.assertEqual(rc, 1, out)
        self.assertIn("library high: its folder src/mid/high is not directly under src/", out)
        # a folder of sources that no library builds; an empty folder is no fault
        (self.root / "CMakeLists.txt").write_text(CMAKELISTS)
        (self.root / "src/high").mkdir()
        (self.root / "src/mid/high/d.hpp").rename(self.root / "src/high/d.hpp")
        (self.root / "src/mid/high").rmdir()
        (self.root / "src/mid/c.cpp").write_text('#include "high/d.hpp"\n')
        (self.root / "src/stray").mkdir()
        (self.root / "src/empty").mkdir()
        (self.root / "src/stray/e.cpp").write_text("int e;\n")
        rc, out = run(self.root, *allowed)
        self.assertEqual(rc, 1, out)
        self.assertIn("src/stray/ holds sources but is no library's folder", out)
        self.assertNotIn("src/empty", out)
        (self.root / "src/stray/e.cpp").unlink()
        rc, out = run(self.root, *allowed)
        self.assertEqual(rc, 0, out)

    def test_bad_input_is_an_error_not_a_pass(self):
        rc, out = run(self.root, *self.exceptions("only-one-field\n"))
        self.assertEqual(rc, 2, out)
        self.assertIn("allowed.txt:1", out)
        (self.root / "CMakeLists.txt").write_text("project(x)\n")
        rc, out = run(self.root)
        self.assertEqual(rc, 2, out)


if __name__ == "__main__":
    unittest.main()
