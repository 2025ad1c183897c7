// The output summary names the meteorological file only where the run
// writes one: a wind-stress file (STRESS_PRESSURE_SINGLE_FILE) holds no
// wind velocity, so its group writes only the stress and pressure outputs
// that are on, and with none on it writes no file; the list chosen for it
// is then named in a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class MetSummaryFiles : public program_fixture {
protected:
    MetSummaryFiles() : program_fixture("qel_met_summary_files_") {}
};

TEST_F(MetSummaryFiles, TheSummaryNamesTheMetFileOnlyWhereTheRunWritesIt) {
    std::string stress, wind;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            stress += "0.001 0 100325\n";
            wind += "20 0 100325\n";
        }
    const std::string grid =
        "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
    struct met_case {
        const char* name;
        std::string cards;
        const char* file;     // the meteorological file the run writes, "" for none
        const char* dataset;  // one dataset it holds
        std::size_t values;   // its values at a time: 12 cells, two for a vector
    } cases[] = {
        {"stress file alone", "QEL_VERSION 5.0\nSTRESS_PRESSURE_SINGLE_FILE stress.txt\n", "", "", 0},
        {"stress file, stress output",
         "QEL_VERSION 5.0\nSTRESS_PRESSURE_SINGLE_FILE stress.txt\nWIND_STRESS_OUTPUT ON\n", "c_met.h5",
         "Simulation/Wind_Stress", 24},
        {"stress file, pressure output",
         "QEL_VERSION 5.0\nSTRESS_PRESSURE_SINGLE_FILE stress.txt\nATM_PRESS_OUTPUT ON\n", "c_met.h5",
         "Simulation/Atm_Pressure", 12},
        {"wind file", "QEL_VERSION 5.0\nWIND_PRESSURE_SINGLE_FILE wind.txt\n", "c_met.h5",
         "Simulation/Wind_Velocity", 24},
        // a card file without a version writes one file: it is not the
        // meteorological file of a stress file alone
        {"stress file alone, one file", "STRESS_PRESSURE_SINGLE_FILE stress.txt\n", "", "", 0},
    };
    for (const met_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        write("basin.cart", basin_cart());
        write("stress.txt", stress);
        write("wind.txt", wind);
        write("c.qecards",
              c.cards + grid +
                  "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300\nDURATION_RUN 2\n"
                  "TIME_SERIES_1 1 2\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
        ASSERT_EQ(run("c.qecards"), 0) << (dir_ / "stdout.txt");
        // the summary's line of the meteorological file, on the console
        // and in the log: the file's name, or no such line
        const bool writes = *c.file != '\0';
        for (const char* out : {"stdout.txt", "QEL_DIAG.txt"}) {
            std::vector<std::string> met;
            for (const std::string& l : lines(out))
                if (l.rfind("  Meteorological File:", 0) == 0) met.push_back(l);
            EXPECT_EQ(met, writes ? std::vector<std::string>{std::string("  Meteorological File:          ") +
                                                             c.file}
                                  : std::vector<std::string>{})
                << out;
        }
        // every file the summary names is there after the run
        for (const std::string& l : lines("stdout.txt")) {
            const std::size_t colon = l.find("File:");
            if (l.rfind("  ", 0) != 0 || colon == std::string::npos ||
                l.find("Diagnostic") != std::string::npos)
                continue;
            if (l.find(".h5") == std::string::npos) continue;
            const std::string f = l.substr(l.find_last_of(' ') + 1);
            EXPECT_TRUE(fs::exists(dir_ / f)) << l;
            if (l.find("Meteorological") != std::string::npos) {
                EXPECT_TRUE(writes) << l;
            }
        }
        EXPECT_EQ(fs::exists(dir_ / "c_met.h5"), writes);
        if (writes) {
            EXPECT_EQ(record(dir_ / c.file, c.dataset, 2.0).size(), c.values);
            continue;
        }
        // the list chosen for the wind output is named, with what writes it
        EXPECT_TRUE(
            has_line("stdout.txt",
                     "WARNING: WIND_OUT_TIMES_LIST 1: the wind-stress file holds no wind velocity, and no "
                     "stress or pressure output is on"));
        EXPECT_TRUE(
            has_line("stdout.txt",
                     "  WIND_STRESS_OUTPUT ON or ATM_PRESS_OUTPUT ON writes its stress or pressure; this "
                     "output is not written"));
    }
    const std::string running = doc_text("docs/running.md");
    const char* words =
        "`WARNING: WIND_OUT_TIMES_LIST 1: the wind-stress file holds no wind velocity, and no stress or "
        "pressure "
        "output is on` (a run of `STRESS_PRESSURE_SINGLE_FILE` writes its `NAME_met.h5` only with "
        "`WIND_STRESS_OUTPUT` or `ATM_PRESS_OUTPUT` on, and its settings summary names no `Meteorological "
        "File:` "
        "without them)";
    EXPECT_NE(running.find(words), std::string::npos) << "docs/running.md lacks: " << words;
}

}  // namespace
}  // namespace qel::runtest
