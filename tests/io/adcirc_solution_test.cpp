/*
 * Checks read_fort63_step and read_fort64_step, which take one time record per call from a
 * line_reader standing just past the two header lines. The reader keeps its place between calls,
 * so a test walks through the records by calling again with the same reader. Most tests write a
 * small file into a temporary folder and compare the arrays, the time and the status; fatal_text
 * catches the message that ends a run and logged_lines the warnings. The last test reads a real
 * run and is skipped when its two files are not there.
 */
#include "io/adcirc_solution.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/line_reader.hpp"
#include "io_test_support.hpp"

namespace qel {
namespace {

using iotest::fatal_text;
using iotest::logged_lines;

// The step readers begin at a time line, so the title and the parameter line are taken off here.
// The node count on the second line is not used: each test passes its own.
line_reader past_header(const std::string& file) {
    line_reader in(file);
    in.next();
    in.next();
    return in;
}

TEST(AdcircSolution, WaterLevelsInFileOrderWhateverTheNodeNumbersAndLineBreaks) {
    iotest::temp_dir dir;
    const auto f = dir.write("run.63",
                             "title\n 2 3 3600 360 1\n"
                             "3600.0 360\n 7 0.5\n 3 -0.25\n 9 1.5\n"
                             "7200.0 720\n 1 0.1 2 0.2\n 3 0.3\n");
    line_reader in = past_header(f);
    vec1<float> wse(3);
    float t = 0.0f;
    // Starts at a value other than 0, so the check below shows that the call sets the status.
    int st = 9;
    read_fort63_step(in, 3, t, wse, st);
    EXPECT_EQ(t, 3600.0f);
    EXPECT_EQ(st, 0);
    // The place in the record decides the index, not the node number: the value beside node 7 goes
    // to wse(1), that of node 3 to wse(2).
    EXPECT_EQ(wse(1), 0.5f);
    EXPECT_EQ(wse(2), -0.25f);
    EXPECT_EQ(wse(3), 1.5f);
    // The second record has two node-value pairs on its first line, and they fill entries 1 and 2.
    // Its time, 7200.0, is also the one the end-of-file message below reports, as no later time
    // was read.
    read_fort63_step(in, 3, t, wse, st);
    EXPECT_EQ(t, 7200.0f);
    EXPECT_EQ(wse(1), 0.1f);
    EXPECT_EQ(wse(2), 0.2f);
    EXPECT_EQ(wse(3), 0.3f);
    // reading past the last record ends the run with the end-of-file code
    EXPECT_EQ(fatal_text([&] { read_fort63_step(in, 3, t, wse, st); }),
              "ERROR: Could not read time stamp information in\n  ADCIRC fort.63 file\n   timesec= 7200.0\n"
              "   ierr= -1\n  File: " +
                  f);
}

// With two nodes, the rows cover a file that ends after node 1, a value and a time that are not
// numbers, and a velocity line with one component. In the last row both nodes share a line:
// fort.64 is read one node per line, so node 2 is missing, though fort.63 allows that layout.
TEST(AdcircSolution, TruncatedOrBadRecordsEndTheRun) {
    iotest::temp_dir dir;
    struct row {
        const char* text;
        bool vel;
        const char* first;
    } rows[] = {
        {"t\nh\n100.0\n1 0.5\n", false, "ERROR: Could not read water level data in"},
        {"t\nh\n100.0\n1 0.5\n2 abc\n", false, "ERROR: Could not read water level data in"},
        {"t\nh\nabc\n", false, "ERROR: Could not read time stamp information in"},
        {"t\nh\n100.0\n1 0.5 0.5\n2 0.5\n", true, "ERROR: Could not read velocity data in"},
        {"t\nh\n100.0\n1 0.5 0.5 2 0.5 0.5\n", true, "ERROR: Could not read velocity data in"},
    };
    for (const auto& c : rows) {
        const auto f = dir.write("bad.txt", c.text);
        line_reader in = past_header(f);
        vec1<float> a(2), b(2);
        float t = 0.0f;
        int st = 0;
        const std::string msg = fatal_text([&] {
            if (c.vel)
                read_fort64_step(in, 2, t, a, b, st);
            else
                read_fort63_step(in, 2, t, a, st);
        });
        // The later lines are left out of the comparison, so a row needs to give just the heading.
        EXPECT_EQ(msg.substr(0, msg.find('\n')), c.first) << c.text;
    }
}

// Node 1 lies exactly at 5.0 and -5.0 and gives no warning, node 2 is just above with 5.01 and
// does, and node 3 holds the dry value in both components. The word after the two components of
// node 4 is ignored.
TEST(AdcircSolution, VelocityWarningOnlyBeyondTheLimitAndNotForDryNodes) {
    iotest::temp_dir dir;
    const auto f = dir.write("run.64",
                             "title\nparams\n10.0 1\n1 5.0 -5.0\n2 0.0 5.01\n3 -99999.0 -99999.0\n"
                             "4 1.0 2.0 extra\n");
    line_reader in = past_header(f);
    vec1<float> u(4), v(4);
    float t = 0.0f;
    int st = 1;
    const auto lines = logged_lines([&] { read_fort64_step(in, 4, t, u, v, st); });
    EXPECT_EQ(t, 10.0f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v(2), 5.01f);
    EXPECT_EQ(u(3), -99999.0f);
    EXPECT_EQ(u(4), 1.0f);
    EXPECT_EQ(v(4), 2.0f);
    // Blank lines around the warning are dropped, so the comparison covers its text and shows that
    // node 2 alone was reported.
    std::vector<std::string> warned;
    for (const auto& l : lines)
        if (!l.empty()) warned.push_back(l);
    const std::vector<std::string> want = {"WARNING: Large velocities found in", "  ADCIRC fort.64 file",
                                           "   k= 2", "   un(k)= 0.0", "   vn(k)= 5.01"};
    EXPECT_EQ(warned, want);
}

// The file holds a complete record for two nodes, so the array of size 1 is the one thing that can
// end the run.
TEST(AdcircSolution, ArraysShorterThanTheNodeCountAreRefused) {
    iotest::temp_dir dir;
    const auto f = dir.write("run.63", "t\nh\n1.0\n1 1.0\n2 2.0\n");
    line_reader in = past_header(f);
    vec1<float> wse(1);
    float t = 0.0f;
    int st = 0;
    const std::string msg = fatal_text([&] { read_fort63_step(in, 2, t, wse, st); });
    EXPECT_EQ(msg.substr(0, msg.find('\n')), "ERROR: Solution array shorter than the parent node count");
}

// The records of a real ADCIRC run of the Shinnecock Inlet mesh.
TEST(AdcircSolution, ShinnecockRecords) {
    const std::filesystem::path data_in =
        std::filesystem::path(QEL_FIXTURES) /
        "../../../shared/data/adcirc-shinnecock";  // fixtures -> tests -> project -> its folder
    // Folds the ".." parts by text alone, without looking at the file system.
    const std::filesystem::path data = data_in.lexically_normal();
    if (!std::filesystem::exists(data / "fort.63") || !std::filesystem::exists(data / "fort.64"))
        GTEST_SKIP() << "ADCIRC reference run not found under " << data;
    // Must equal the node count of the mesh: with another number the reader would lose its place
    // and take the next time from the wrong line.
    const int nnodes = 3070;
    line_reader h = past_header((data / "fort.63").string());
    line_reader w = past_header((data / "fort.64").string());
    vec1<float> eta(nnodes), u(nnodes), v(nnodes);
    const float want_t[3] = {3600.0f, 7200.0f, 10800.0f};
    for (int r = 0; r < 3; ++r) {
        float t63 = 0.0f, t64 = 0.0f;
        int st = 0;
        read_fort63_step(h, nnodes, t63, eta, st);
        read_fort64_step(w, nnodes, t64, u, v, st);
        EXPECT_EQ(t63, want_t[r]);
        EXPECT_EQ(t64, want_t[r]);
        int dry_eta = 0, dry_vel = 0;
        for (int k = 1; k <= nnodes; ++k) {
            if (eta(k) == adcirc_dry_value) ++dry_eta;
            // A node with a dry velocity must have a dry water level too. Together with the equal
            // counts checked after the loop, this means that both files mark the same nodes as
            // dry.
            if (u(k) == adcirc_dry_value) {
                ++dry_vel;
                EXPECT_EQ(eta(k), adcirc_dry_value) << "node " << k;
            } else {
                EXPECT_LT(std::abs(eta(k)), 3.0f);
                EXPECT_LT(std::abs(u(k)), 5.0f);
            }
        }
        EXPECT_EQ(dry_eta, dry_vel);
        if (r == 0) {
            EXPECT_FLOAT_EQ(eta(1), -0.28830418f);
            EXPECT_FLOAT_EQ(u(1), 2.7573787e-4f);
            EXPECT_FLOAT_EQ(v(1), 1.2975214e-4f);
            EXPECT_EQ(eta(2447), adcirc_dry_value);
        }
    }
    // the files hold three records
    float t = 0.0f;
    int st = 0;
    // A fourth read must end the run, so the text caught differs from "no error".
    EXPECT_NE(fatal_text([&] { read_fort63_step(h, nnodes, t, eta, st); }), "no error");
}

}  // namespace
}  // namespace qel
