// The wave model's field files (water level, currents, friction, mud,
// reflection, wind) are read by rows as the depth file is: a wave-only run
// of two records takes files of the grid's rows and columns, and a row with
// a value too many or too few, a file short of the grid's rows, a field file
// with rows after the grid's or a record that ends early stops the run with
// status 1 naming the file, the row and both counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class WaveFieldFiles : public program_fixture {
protected:
    WaveFieldFiles() : program_fixture("qel_wave_fields_") {}
};

// A 4 x 3 grid 2 m deep and two records of waves.
const std::string dep = "4 3 10.0\n2 2 2 2\n2 2 2 2\n2 2 2 2\n";
const std::string spc = "1 2\n0.1\n1 0 0 0.1 0\n1 1\n2 0 0 0.1 0\n1 1\n";

struct field_case {
    const char* what;
    std::string sim_line;  // the .sim line naming the file
    std::string options;   // the .opt line
    std::string file;      // the field file's text
    int status;
    std::vector<std::string> lines;  // whole lines of the console
};

TEST_F(WaveFieldFiles, FieldFilesHoldTheGridsRowsOrTheRunStops) {
    const std::string levels = "levels\n1\n" + value_rows(3, 4, "0.1") + "2\n" + value_rows(3, 4, "0.2");
    const std::string current = "4 3\n1\n" + value_rows(3, 8, "0.1") + "2\n" + value_rows(3, 8, "0.1");
    const std::string wind = "4 3\n1\n" + value_rows(3, 8, "5") + "2\n" + value_rows(3, 8, "5");
    // The options leave the breaking formula at its default, 2, which the
    // model runs: nothing to warn about.
    const std::vector<std::string> ok = {"*** QEL-Wave run succesful ***", "  Spectrum records run: 2",
                                         " Warnings: none. Diagnostic log: QEL_DIAG.txt"};
    const field_case cases[] = {
        // ---- files of the grid's rows and columns ----
        {"water levels", "ETA   f.txt", "0 0 0 0 0 /", levels, 0, ok},
        {"currents", "CURR  f.txt", "0 1 0 0 0 /", current, 0, ok},
        {"winds", "WIND  f.txt", "0 0 0 0 0 /", wind, 0, ok},
        {"friction", "FRIC  f.txt", "0 0 0 0 0 0 0 1 /", "4 3\n" + value_rows(3, 4, "0.05"), 0, ok},
        {"mud", "MUD   f.txt", "0 0 0 0 0 /", "4 3 10.0\n" + value_rows(3, 4, "0"), 0, ok},
        // ---- a value too many on every row shifts no level ----
        {"water levels of five per row",
         "ETA   f.txt",
         "0 0 0 0 0 /",
         "levels\n1\n" + value_rows(3, 5, "0.1"),
         1,
         {"ERROR: Water-level file f.txt, line 3: \"0.1\" is left over after the 4 levels of row j = 3",
          "  They are read from line 3; each starts on a new line and ends its last line"}},
        {"a second water-level block that ends early",
         "ETA   f.txt",
         "0 0 0 0 0 /",
         "levels\n1\n" + value_rows(3, 4, "0.1") + "2\n" + value_rows(2, 4, "0.2"),
         1,
         {"ERROR: Water-level file f.txt, line 8: expected 4 levels of row j = 1, read 0; the file ends"}},
        {"text between water-level blocks",
         "ETA   f.txt",
         "0 0 0 0 0 /",
         "levels\n1\n" + value_rows(3, 4, "0.1") + "end of levels\n",
         1,
         {"ERROR: Water-level file f.txt, line 6: expected the line of a block, its number first",
          "  Line 6: end of levels", "  Each block is a line with its number first and 3 rows of 4 levels"}},
        // ---- friction and mud: the grid's rows, no more, no fewer ----
        {"friction one row short",
         "FRIC  f.txt",
         "0 0 0 0 0 0 0 1 /",
         "4 3\n" + value_rows(2, 4, "0.05"),
         1,
         {"ERROR: Friction field file f.txt, line 3: expected 4 values of row j = 1, read 0; the file ends"}},
        {"friction one row more",
         "FRIC  f.txt",
         "0 0 0 0 0 0 0 1 /",
         "4 3\n" + value_rows(4, 4, "0.05"),
         1,
         {"ERROR: Friction field file f.txt, line 5: the file holds more than its header gives",
          "  Header: ni = 4, nj = 3 rows of values, read to line 4"}},
        {"mud with a short row",
         "MUD   f.txt",
         "0 0 0 0 0 /",
         "4 3 10.0\n0 0 0\n" + value_rows(2, 4, "0"),
         1,
         {"ERROR: Mud field file f.txt, line 3: \"0 0 0\" is left over after the 4 values of row j = 3"}},
        {"mud header that does not read",
         "MUD   f.txt",
         "0 0 0 0 0 /",
         "mud field\n" + value_rows(3, 4, "0"),
         1,
         {"ERROR: Field file f.txt, line 1: expected the header ni nj dx"}},
        {"forward reflection one row more",
         "FREF  f.txt",
         "0 0 0 0 0 0 0 0 2 /",
         "4 3 10.0\n" + value_rows(4, 4, "0.5"),
         1,
         {"ERROR: Field file f.txt, line 5: the file holds more than its header gives"}},
        // ---- currents and winds: pairs U V, whole records ----
        {"currents of three pairs per row",
         "CURR  f.txt",
         "0 1 0 0 0 /",
         "4 3\n1\n" + value_rows(3, 6, "0.1"),
         1,
         {"ERROR: Current file f.txt, line 4: \"0.1 0.1 0.1 0.1\" is left over after the 8 values of row j = "
          "3 (4 "
          "pairs U V)",
          "  They are read from lines 3 to 4; each starts on a new line and ends its last line"}},
        {"a wind record that ends early",
         "WIND  f.txt",
         "0 0 0 0 0 /",
         "4 3\n1\n" + value_rows(2, 8, "5"),
         1,
         {"ERROR: Wind file f.txt, line 4: expected 8 values of row j = 1 (4 pairs U V), read 0; the file "
          "ends"}},
    };
    for (const field_case& c : cases) {
        clear();
        write("case.sim",
              "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + c.sim_line + "\n");
        write("case.opt", c.options + "\n0\n");
        write("case.dep", dep);
        write("case.spc", spc);
        write("f.txt", c.file);
        EXPECT_EQ(run("case.sim"), c.status) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(has_line("stdout.txt", line)) << c.what << ": " << line;
        if (c.status == 1) {
            EXPECT_TRUE(has_line("QEL_DIAG.txt", c.lines.front())) << c.what;
        }
    }
}

}  // namespace
}  // namespace qel::runtest
