#!/usr/bin/env python3
"""The reach check on a small planted program: it must name a function that
nothing reachable from main calls, accept it once listed by name or by file,
report an entry that matches nothing, and refuse an entry without a reason."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_reach.py"

SOURCES = {
    "reached.cpp": "namespace demo { int twice(int x) { return 2 * x; } }\n",
    "parts.cpp": ("#include <string>\nnamespace demo { int twice(int x);\n"
                  "int used(int x) { return twice(x) + 1; }\n"
                  "int forgotten(int x) { return x * 3; }\n"
                  "inline int helper(int x) { return x - 1; }\n"
                  "int also_forgotten(int x) { return helper(x); }\n"
                  "std::string forgotten_text(int x) { return std::to_string(x); } }\n"),
    "main.cpp": "namespace demo { int used(int); }\nint main(int argc, char**) { return demo::used(argc); }\n",
}


class PlantedProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        d = pathlib.Path(cls.tmp.name)
        cxx = shutil.which("c++") or shutil.which("g++")
        for name, text in SOURCES.items():
            (d / name).write_text(text)
        for name in ("reached.cpp", "parts.cpp", "main.cpp"):
            subprocess.run([cxx, "-O2", "-ffunction-sections", "-c", name, "-o", name + ".o"], cwd=d, check=True)
        subprocess.run(["ar", "rcs", "libdemo.a", "reached.cpp.o", "parts.cpp.o"], cwd=d, check=True)
        subprocess.run([cxx, "main.cpp.o", "-Wl,--whole-archive", "libdemo.a", "-Wl,--no-whole-archive",
                        "-Wl,--gc-sections", "-Wl,-Map=demo.map", "-o", "demo"], cwd=d, check=True)
        cls.dir = d

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check(self, allowed):
        path = self.dir / "allowed.txt"
        path.write_text(allowed)
        p = subprocess.run([sys.executable, str(SCRIPT), "--map", str(self.dir / "demo.map"), "--binary",
                            str(self.dir / "demo"), "--allowed", str(path), str(self.dir / "libdemo.a")],
                           capture_output=True, text=True)
        return p.returncode, p.stdout + p.stderr

    def test_unlisted_functions_are_named_with_their_file(self):
        code, out = self.check("# nothing listed yet\n")
        self.assertEqual(code, 1, out)
        self.assertIn("parts.cpp: demo::forgotten(int) is not reached", out)
        self.assertIn("parts.cpp: demo::also_forgotten(int) is not reached", out)
        self.assertIn("parts.cpp: demo::forgotten_text[abi:cxx11](int) is not reached", out)
        self.assertNotIn("demo::used", out)
        self.assertNotIn("demo::twice", out)
        self.assertNotIn("helper", out)  # an inline function is not a routine of its own

    def test_listed_by_name_or_pattern_or_file_passes(self):
        # A name matches without the ABI tag the compiler adds to it.
        for allowed in ("demo::forgotten   # kept for a later use\ndemo::also_*   # the same\n"
                        "demo::forgotten_text   # the same\n",
                        "file:parts.cpp   # the whole file is kept for later\n"):
            code, out = self.check(allowed)
            self.assertEqual(code, 0, out)

    def test_an_entry_that_matches_nothing_is_stale(self):
        code, out = self.check("demo::forgotten*  # a\ndemo::also_forgotten  # b\ndemo::used  # reached after all\n")
        self.assertEqual(code, 1, out)
        self.assertIn("allowed.txt:3: entry matches no unreached function: demo::used", out)

    def test_an_entry_without_its_reason_is_refused(self):
        code, out = self.check("demo::forgotten\n")
        self.assertEqual(code, 2, out)
        self.assertIn("entry without its reason", out)


if __name__ == "__main__":
    unittest.main()
