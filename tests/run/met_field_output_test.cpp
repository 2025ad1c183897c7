// End-to-end: a run driven by a wind and pressure single file writes the
// atmospheric pressure and its gradient into model-data files that open
// without QEL.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class MetFieldOutput : public qel::runtest::program_fixture {
protected:
    MetFieldOutput() : program_fixture("qel_met_field_output_") {}

    static std::string shell(const std::string& cmd, int& code) {
        std::string out;
        FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
        if (!p) {
            code = -1;
            return out;
        }
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int st = ::pclose(p);
        code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return out;
    }
};

TEST_F(MetFieldOutput, AtmosphericPressureAndItsGradientOpenInHdf5Tools) {
    write("basin.cart", qel::runtest::basin_cart());
    // a 2 x 2 wind grid around the 400 m x 300 m basin, pressure falling eastwards
    std::string single;
    for (int r = 0; r < 3; ++r) single += "5 0 101500\n5 0 101000\n5 0 101500\n5 0 101000\n";
    write("wind.txt", single);
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "WIND_PRESSURE_SINGLE_FILE wind.txt\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n"
          "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n"
          "TIME_SERIES_1 3 0 0.5 1.0\nWIND_OUT_TIMES_LIST 1\nATM_PRESS_OUTPUT ON\nATM_PRESS_GRAD_OUTPUT ON\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "Intpcoef_wndfl.bin"));
    std::string file;
    for (const auto& e : fs::directory_iterator(dir_)) {
        int code = 0;
        if (e.path().extension() != ".h5") continue;
        const std::string out = shell("h5dump -H '" + e.path().string() + "'", code);
        if (out.find("GROUP \"Atm_Pressure\"") != std::string::npos) file = e.path().string();
    }
    ASSERT_FALSE(file.empty()) << "no output file holds Atm_Pressure";
    int code = 0;
    const std::string out = shell("h5dump -H '" + file + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Atm_Pressure_GradX\""), std::string::npos);
    EXPECT_NE(out.find("GROUP \"Atm_Pressure_GradY\""), std::string::npos);

    shell("/usr/bin/python3 -c 'import h5py'", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string py = shell(
        "/usr/bin/python3 -c \"import h5py\n"
        "f = h5py.File('" +
            file +
            "', 'r')\n"
            "for n in ('Atm_Pressure', 'Atm_Pressure_GradX'):\n"
            "    g = [k for k in f if n in f[k]][0]\n"
            "    print(n, f[g][n]['Values'].shape[0])\n\"",
        code);
    EXPECT_EQ(code, 0) << py;
    EXPECT_NE(py.find("Atm_Pressure 3"), std::string::npos) << py;
    EXPECT_NE(py.find("Atm_Pressure_GradX 3"), std::string::npos) << py;
}

}  // namespace
