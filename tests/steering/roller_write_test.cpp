/*
 * Runs the roller on a small grid and checks what it leaves in the HDF5 output file and on the
 * console. A successful run captures standard output, solves and hands back the console lines; the
 * tests then read the datasets from disk and compare them with the fields still in memory. Runs
 * within one test share the output file and the roller state, so their order decides whether
 * datasets are created or extended. The failure path expects the solver to throw, and checks both
 * the messages and what is left in the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../wave/kolf_reader.hpp"
#include "control/fatal.hpp"
#include "control/temp_names.hpp"
#include "roller_fixture.hpp"
#include "support/test_command.hpp"
#include "support/test_files.hpp"
#include "wave/kolf_out.hpp"

namespace qel::rollertest {
namespace {

using wavetest::read_kolf_dataset;

using qel::testfiles::split_lines;

// Matches a whole line exactly; tests that look for a fragment use find on each line instead.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

class RollerOutput : public RollerCase {
protected:
    // A 4 x 3 grid with breaking waves at an angle, so every field has values.
    void SetUp() override {
        RollerCase::SetUp();
        grid(4, 3, 10.0f, 1.0f, 1.0f, 0.6f, 0.8f, 30.0f);
        // Column 2 gets a depth that differs from the rest of the grid, in all three rows.
        for (int j = 1; j <= 3; ++j) wg_.htot_wg(2, j) = 0.6f;
    }
    // One roller run; its console lines.
    std::vector<std::string> run(double steer_time) {
        // A solve adds the roller's own dissipation to this field, so it is reset before each run;
        // otherwise a second run would start from the first one's result.
        wg_.wdiss_wg.fill(30.0f);
        ::testing::internal::CaptureStdout();
        // Starting from the failing value means the check below passes only if solve really
        // returned converged.
        roller_status st = roller_status::diverged;
        try {
            st = solve(steer_time);
        } catch (...) {
            ::testing::internal::GetCapturedStdout();
            // GoogleTest allows one stdout capture at a time, so the capture is ended before the
            // exception goes on; left open, it would break the next one.
            throw;
        }
        EXPECT_EQ(st, roller_status::converged);
        return split_lines(::testing::internal::GetCapturedStdout());
    }
    // A run that must end the program; its console lines.
    std::vector<std::string> fatal_run() {
        ::testing::internal::CaptureStdout();
        bool ended = false;
        try {
            solve(0.0);
        } catch (const fatal&) {
            ended = true;
        }
        // A non-fatal check, so the capture below is still ended when the run did not throw.
        EXPECT_TRUE(ended) << "the run did not end";
        return split_lines(::testing::internal::GetCapturedStdout());
    }
    // Gives an empty string when the file cannot be opened, so a comparison with expected text
    // fails.
    std::string file_text(const std::string& name) const {
        std::ifstream f(name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(RollerOutput, FirstRunCreatesTheFileLaterRunsAppendAtTheGivenTimes) {
    const auto first = run(0.0);
    EXPECT_TRUE(has(first, "BINARY FILE CREATED: " + out_.kolf_file));
    for (const char* name : {"Roller_Energy", "Roller_Stress_Mag", "Dissipation", "Roller_Stress"})
        EXPECT_TRUE(has(first, std::string("CREATED DATASET - ") + name)) << name;
    // a hot start at 2 h, then a cycle that lags: the times the caller gives
    for (double t : {7200.0, 18000.0}) {
        const auto later = run(t);
        for (const auto& l : later) {
            // The bare word covers both the file's creation line and those of the datasets.
            EXPECT_EQ(l.find("CREATED"), std::string::npos) << l;
        }
    }
    for (const char* name : {"Roller_Energy", "Roller_Stress_Mag", "Dissipation", "Roller_Stress"}) {
        const auto d = read_kolf_dataset(out_.kolf_file, name);
        ASSERT_TRUE(d.found) << name;
        // Run times are given in seconds and stored in hours: 7200 s becomes 2 and 18000 s becomes
        // 5.
        EXPECT_EQ(d.times, (std::vector<double>{0.0, 2.0, 5.0})) << name;
        EXPECT_DOUBLE_EQ(d.reftime, 2455000.5) << name;
    }
    // No file may remain under the temporary name once the runs are over.
    EXPECT_FALSE(fs::exists(temp_name_beside(out_.kolf_file, "part")));
}

TEST_F(RollerOutput, ValuesAreHalfTheEnergyTheForceAndTheDissipation) {
    run(0.0);
    const auto energy = read_kolf_dataset(out_.kolf_file, "Roller_Energy", 12);
    const auto mag = read_kolf_dataset(out_.kolf_file, "Roller_Stress_Mag", 12);
    const auto diss = read_kolf_dataset(out_.kolf_file, "Dissipation", 12);
    const auto stress = read_kolf_dataset(out_.kolf_file, "Roller_Stress", 12, 2);
    // The sizes must hold before the loop indexes into the values: 4 x 3 cells give 12 scalars, or
    // 24 numbers for two components.
    ASSERT_EQ(energy.last.size(), 12u);
    ASSERT_EQ(stress.last.size(), 24u);
    bool some_energy = false, some_force = false;
    // File order runs along i first, so c = (j - 1) * 4 + (i - 1). Cell (2, 3) is value 9, and its
    // force components are values 18 and 19.
    std::size_t c = 0;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i, ++c) {
            const float fx = rc_.rol_fx(i, j), fy = rc_.rol_fy(i, j);
            EXPECT_EQ(energy.last[c], 0.5f * rc_.rol_e(i, j));
            // The magnitude is recomputed here, so it may differ in the last digits; the other
            // values are compared exactly.
            EXPECT_FLOAT_EQ(mag.last[c], std::sqrt(fx * fx + fy * fy));
            EXPECT_EQ(diss.last[c], wg_.wdiss_wg(i, j));
            EXPECT_EQ(stress.last[2 * c], fx);
            EXPECT_EQ(stress.last[2 * c + 1], fy);
            some_energy = some_energy || rc_.rol_e(i, j) > 0.0f;
            some_force = some_force || fx != 0.0f;
        }
    // Without these two checks, fields that are zero everywhere would pass the comparisons above.
    EXPECT_TRUE(some_energy);
    EXPECT_TRUE(some_force);
}

TEST_F(RollerOutput, AppendsBesideTheWaveModelsDatasets) {
    {
        // The inner scope ends this file object before the roller opens the same file.
        kolf_record_file file(out_.kolf_file);
        file.open(true);
        file.write({"Height", false, std::vector<float>(12, 1.5f)}, 0.0, true, 2455000.5);
        file.close();
    }
    const auto lines = run(0.0);
    for (const auto& l : lines) EXPECT_EQ(l.find("BINARY FILE CREATED"), std::string::npos) << l;
    EXPECT_TRUE(has(lines, "CREATED DATASET - Roller_Energy"));
    const auto h = read_kolf_dataset(out_.kolf_file, "Height", 12);
    EXPECT_EQ(h.times, std::vector<double>{0.0});
    // Adding the roller's datasets must leave the existing one with its single time and its
    // values.
    EXPECT_EQ(h.last, std::vector<float>(12, 1.5f));
    EXPECT_TRUE(read_kolf_dataset(out_.kolf_file, "Roller_Stress").found);
}

TEST_F(RollerOutput, FileOpensInStandardTools) {
    run(0.0);
    run(10800.0);
    int code = 0;
    const std::string dump = testfiles::run_command("h5dump -H '" + out_.kolf_file + "' 2>&1", code);
    // A shell returns 127 for a command it cannot find, which skips the test instead of failing
    // it.
    if (code == 127) GTEST_SKIP() << "h5dump is not installed";
    EXPECT_EQ(code, 0) << dump;
    for (const char* name : {"GROUP \"Roller_Energy\"", "GROUP \"Roller_Stress_Mag\"",
                             "GROUP \"Dissipation\"", "GROUP \"Roller_Stress\""})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
    // Probing the import separately tells a missing module from a script that fails on the file.
    testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string out = testfiles::run_command(
        "/usr/bin/python3 -c \"import h5py; d = h5py.File('" + out_.kolf_file +
            "', 'r')['Dataset']; e = d['Roller_Energy']; s = d['Roller_Stress']['Values']; "
            "print(' '.join('%g' % t for t in e['Times'][:])); "
            "print(' '.join('%.6g' % v for v in e['Values'][1, :])); print(s.shape)\" 2>&1",
        code);
    ASSERT_EQ(code, 0) << out;
    // Builds the script's three printed lines: the times in hours (10800 s is 3), the energy of
    // the second step, and the shape as steps, cells and components. The memory holds the second
    // run's energy, which is why the script reads step index 1.
    std::ostringstream want;
    want << "0 3\n";
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
            char v[32];
            // The same format as in the script, so both sides round to six significant digits and
            // can be compared as text.
            std::snprintf(v, sizeof v, "%.6g", static_cast<double>(0.5f * rc_.rol_e(i, j)));
            want << v << (i == 4 && j == 3 ? "\n" : " ");
        }
    want << "(2, 12, 2)\n";
    EXPECT_EQ(out, want.str());
}

TEST_F(RollerOutput, WriteFailuresEndTheRunNamingTheFileWithoutAKeyWait) {
    no_keys_.str("a line a terminal would take\n");
    // not a model-data file: kept as it was
    { std::ofstream(out_.kolf_file) << "not a model-data file\n"; }
    auto lines = fatal_run();
    EXPECT_EQ(file_text(out_.kolf_file), "not a model-data file\n");
    EXPECT_TRUE(has(lines, "ERROR: Could not open model-data file for dataset: Dataset")) << lines.size();
    EXPECT_TRUE(has(lines, "  File: " + out_.kolf_file));
    // a folder that does not exist: the file cannot be created
    out_.kolf_file = (dir_ / "none" / "waves.h5").string();
    lines = fatal_run();
    EXPECT_TRUE(has(lines, "ERROR: ERROR CREATING KOLF FILE " + out_.kolf_file));
    // datasets of another grid: the time step does not fit
    out_.kolf_file = (dir_ / "other.h5").string();
    {
        kolf_record_file file(out_.kolf_file);
        file.open(true);
        // Five values per step, where the roller's grid has 12 cells.
        file.write({"Roller_Energy", false, std::vector<float>(5, 0.0f)}, 0.0, true, 0.0);
        file.close();
    }
    lines = fatal_run();
    EXPECT_TRUE(has(lines, "ERROR: Could not write time step of dataset: Roller_Energy"));
    // The failed write must not have added a time to the dataset.
    EXPECT_EQ(read_kolf_dataset(out_.kolf_file, "Roller_Energy").times, std::vector<double>{0.0});
    // standard input is no terminal: nothing was read from it
    std::string left;
    std::getline(no_keys_, left);
    EXPECT_EQ(left, "a line a terminal would take");
}

}  // namespace
}  // namespace qel::rollertest
