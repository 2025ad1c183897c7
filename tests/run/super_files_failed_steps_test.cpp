// The ASCII datasets of GLOBAL_SUPER_FILES hold the accepted steps only: a
// step that fails and is repeated with a shorter one writes its fields into
// <label>_diag.h5 alone, on a mesh as on a Cartesian grid, and no dataset
// file that was not asked for appears.
#include <filesystem>
#include <set>
#include <string>

#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

class SuperFilesFailedSteps : public program_fixture {
protected:
    SuperFilesFailedSteps() : program_fixture("qel_supfail_") {}
};

// A mesh of 20 x 3 quads of 100 m, 2 m deep with a bank 0.3 m deep across
// x = 800 to 1200 m; node string 1 is its west side, 2 its east side.
std::string channel_mesh() {
    const int nx = 20, ny = 3;
    const auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    std::string t = "MESH2D\n";
    int e = 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            t += "E4Q " + std::to_string(e++) + " " + std::to_string(node(i, j)) + " " +
                 std::to_string(node(i + 1, j)) + " " + std::to_string(node(i + 1, j + 1)) + " " +
                 std::to_string(node(i, j + 1)) + " 1\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            t += "ND " + std::to_string(node(i, j)) + " " + std::to_string(100 * i) + " " +
                 std::to_string(100 * j) + (i >= 8 && i <= 12 ? " 0.3\n" : " 2.0\n");
    for (int side : {0, nx}) {
        t += "NS";
        for (int j = 0; j <= ny; ++j)
            t += " " + std::string(j == ny ? "-" : "") + std::to_string(node(side, j));
        t += "\n";
    }
    return t;
}

}  // namespace

TEST_F(SuperFilesFailedSteps, AsciiDatasetsHoldTheAcceptedStepsOnly) {
    write("m.2dm", channel_mesh());
    write("c.qecards",
          "QEL_VERSION 4.1\nGRID_FILE m.2dm\nHYDRO_TIMESTEP 1800 sec\nDURATION_RUN 1.5 hrs\nDURATION_RAMP "
          "0.5 hrs\n"
          "BOUNDARY_BEGIN\nNODESTRING m.2dm 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
          "FLUX_VALUE 1000\nEND\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nNODESTRING m.2dm 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
          "GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0.0 1.5 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
          "EDDY_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    // the first step of 1800 s fails and is repeated with shorter ones
    ASSERT_GE(count("stdout.txt", " Time Step Reduced. Recalculating ..."), 1);
    EXPECT_TRUE(fs::exists(dir_ / "c_diag.h5"));

    std::set<std::string> dats;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() == ".dat") dats.insert(e.path().filename().string());
    EXPECT_EQ(dats, (std::set<std::string>{"c_eta.dat", "c_vel.dat", "c_vis.dat"}));
    EXPECT_EQ(lines("c_sol.sup"),
              (std::vector<std::string>{"SUPER", "SCAT2D\t\"c.xy\"", "DATA    \"c_eta.dat\"",
                                        "DATA    \"c_vel.dat\"", "DATA    \"c_vis.dat\""}));
    // one step per listed time, in order
    for (const std::string& f : dats) {
        std::vector<std::string> steps;
        for (const std::string& l : lines(f))
            if (l.starts_with("TS 0")) steps.push_back(l);
        EXPECT_EQ(steps, (std::vector<std::string>{"TS 0       0.0000", "TS 0       0.5000",
                                                   "TS 0       1.0000", "TS 0       1.5000"}))
            << f;
    }
}

}  // namespace qel::runtest
