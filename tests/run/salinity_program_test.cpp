// End-to-end: a run with salinity on prints the salinity summary, reports
// every salinity step and writes "Salinity" into the "_salt.h5" file; a
// boundary's salinity series that does not cover the run is named as the
// boundary's other series are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "program_fixture.hpp"
#include "salinity_string_file.hpp"

namespace {

class SalinityProgram : public qel::runtest::program_fixture {
protected:
    SalinityProgram() : program_fixture("qel_salinity_") {}
};

TEST_F(SalinityProgram, ClosedBasinKeepsItsSalinityAndWritesTheSaltFile) {
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nTIME_SERIES_1 3 0 0.5 1.0\nSALT_OUT_TIMES_LIST 1\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long on = find(log, "Salinity Transport:             ON");
    ASSERT_NE(on, -1);
    EXPECT_EQ(log[static_cast<std::size_t>(on + 1)], "  Initial Salinity:             30.000");
    EXPECT_EQ(log[static_cast<std::size_t>(on + 2)], "  Salinity Max Iterations:       30");
    // Six steps, each with its header, one iteration line and the statistics.
    int steps = 0;
    for (const std::string& l : log)
        if (l == "   salavg=30.000, salmax(     1)=30.000, salmin(     1)=30.000") ++steps;
    EXPECT_EQ(steps, 6);

    int code = 0;
    const std::string salt = (dir_ / "m_salt.h5").string();
    std::string out = h5dump("-d /Simulation/Salinity/Times '" + salt + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("(0): 0, 0.5, 1"), std::string::npos) << out;
    out = h5dump("-d /Simulation/Salinity/Values '" + salt + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("30, 30, 30"), std::string::npos) << out;
}

// The west column of the basin (cells 1, 5, 9) as group "West" of a
// model-data boundary-ID file, with a salinity series of the given times.
void write_west(const std::filesystem::path& file, const std::vector<float>& times) {
    qel::runtest::write_salinity_string(file, "West", {1, 5, 9}, times,
                                        std::vector<float>(times.size(), 2.0f));
}

TEST_F(SalinityProgram, SalinitySeriesThatDoesNotCoverTheRunIsNamed) {
    const struct {
        const char* what;
        std::vector<float> times;
        std::vector<std::string> lines;  // whole lines of the console; none: no warning
    } cases[] = {
        {"a series over the run", {0.0f, 100.0f}, {}},
        // a single entry is a constant, whatever its time
        {"a series of one entry", {5.0f}, {}},
        {"a series that ends before the run",
         {0.0f, 0.5f},
         {"WARNING: Boundary series does not cover the run: west.h5, path West",
          "  Salinity of single-wse boundary 1", "  Series (hrs): 0 to 0.5, run (hrs): 0 to 1",
          "  Before its first time its first value is held, after its last time its last value"}},
        {"a series that starts after the run's start",
         {0.25f, 100.0f},
         {"WARNING: Boundary series does not cover the run: west.h5, path West",
          "  Series (hrs): 0.25 to 100, run (hrs): 0 to 1"}},
    };
    for (const auto& c : cases) {
        clear();
        write("basin.cart", qel::runtest::basin_cart());
        write_west(dir_ / "west.h5", c.times);
        write("m.qecards",
              "GRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
              "BOUNDARY_BEGIN\nCELLSTRING west.h5 West\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"
              "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nEND_PARAMETERS\n");
        ASSERT_EQ(run("m.qecards"), 0) << c.what;
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << c.what << ": " << l;
        if (c.lines.empty()) {
            EXPECT_TRUE(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt")) << c.what;
        }
    }
}

}  // namespace
