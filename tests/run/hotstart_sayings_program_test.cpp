// What a hot start does not take is said: a Water_Elevation edited apart
// from the file's Water_Pressure, the files of a run of another
// SIMULATION_LABEL, and the steering of a coupled run continued from a hot
// start of a run without waves, which starts afresh; a HOT_START_TIME at or
// before the start of a continued run, which writes nothing.
#include <hdf5.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

class HotstartSayings : public program_fixture {
protected:
    HotstartSayings() : program_fixture("qel_hs_say_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
    }
    // The basin at rest, its levels every hour; `more` before the end.
    void cards(const std::string& name, const std::string& more) {
        write(name,
              "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 2 hrs\nQEL_VERSION 4.1\n"
              "TIME_LIST_1 1 0.0 2.0 1.0\nWSE_OUT_TIMES_LIST 1\n" +
                  more + "END_PARAMETERS\n");
    }
    // Every value of a hot start's Water_Elevation set to `level`.
    void edit_level(const std::string& file, float level) {
        const hid_t f = H5Fopen((dir_ / file).string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        const hid_t d = H5Dopen2(f, "Datasets/Water_Elevation/Values", H5P_DEFAULT);
        ASSERT_GE(d, 0);
        const hid_t s = H5Dget_space(d);
        const std::vector<float> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)), level);
        EXPECT_GE(H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
        H5Sclose(s);
        H5Dclose(d);
        H5Fclose(f);
    }
};

}  // namespace

TEST_F(HotstartSayings, EditedLevelAndAnotherLabelAreSaid) {
    cards("first.qecards", "HOT_START_TIME 1\n");
    ASSERT_EQ(run("first.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    // the basin at rest: the level of the pressure is 0 everywhere
    edit_level("Hot_Start.h5", 1.5f);
    cards("first.qecards", "INITIAL_CONDITION_FILE Hot_Start.h5\nSIMULATION_LABEL Other\n");
    ASSERT_EQ(run("first.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    for (const char* line :
         {"WARNING: The water level of hot start file Hot_Start.h5 is taken from its Water_Pressure",
          "  Its Water_Elevation differs and is not used: cell 1 1.5 m, the pressure's level 0.0 m",
          "WARNING: The output files this run goes on in hold another SIMULATION_LABEL: Simulation",
          "  This run's label: Other; its records go into a group of that name beside them"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    // the run went on from the pressure's level: still water stays still
    EXPECT_TRUE(has_line("stdout.txt", "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000"));
}

// A run continued from the hot start of 1 h writes no hot start at a
// HOT_START_TIME of 1 h (or before it): its first step ends after it. The
// set-up says so, as for a run that starts cold, and the file it would
// write is not there; one after the start is written, without the warning.
TEST_F(HotstartSayings, HotStartTimeAtOrBeforeTheStartOfAContinuedRunIsSaid) {
    cards("first.qecards", "HOT_START_TIME 1\nHOT_START_FILE one.h5\n");
    ASSERT_EQ(run("first.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    struct row {
        const char* time;
        const char* shown;
        bool written;
    };
    for (const row& r : {row{"1", "1.0", false}, row{"0.5", "0.5", false}, row{"1.5", "1.5", true}}) {
        fs::remove(dir_ / "two.h5");
        cards("second.qecards", std::string("INITIAL_CONDITION_FILE one.h5\nHOT_START_TIME ") + r.time +
                                    "\nHOT_START_FILE two.h5\n");
        ASSERT_EQ(run("second.qecards"), 0) << "see " << (dir_ / "stdout.txt");
        const std::string first =
            std::string("WARNING: HOT_START_TIME ") + r.shown + " hrs is not after the start of the run";
        const std::string second = std::string("  Hot start time: ") + r.shown +
                                   " hrs, start of the run: 1.0 hrs; no hot start is written";
        EXPECT_EQ(count("QEL_DIAG.txt", first), r.written ? 0 : 1) << r.time;
        EXPECT_EQ(count("QEL_DIAG.txt", second), r.written ? 0 : 1) << r.time;
        EXPECT_EQ(fs::exists(dir_ / "two.h5"), r.written) << r.time;
    }
}

TEST_F(HotstartSayings, CoupledRunFromAFlowOnlyHotStartSaysItsSteeringStartsAfresh) {
    // a calm sea of eight records over the basin
    write_calm_sea("0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
    cards("flow.qecards", "HOT_START_TIME 1\n");
    ASSERT_EQ(run("flow.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    cards("coupled.qecards", "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    ASSERT_EQ(run("coupled.qecards waves/m.sim 3 3 1 1", 120), 0) << "see " << (dir_ / "stdout.txt");
    for (const char* line :
         {"WARNING: The hot start file holds no state of the steering: Hot_Start.h5",
          "  It was written by a run without waves, or before the steering kept its state",
          "  The steering starts afresh at the hot-start time, as a run that starts cold does"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
}

}  // namespace qel::runtest
