// A hot start's running state (its group "Restart" and its grid) damaged as
// a hostile or careless file would be: indices of the gradient operator far
// outside the grid, a clock that stands still or is not a number, arrays of
// the wrong length, a state of another time, a grid that is a link to itself
// and the same grid moved on the map. Each row spoils one copy of a sound
// hot start and runs the continuation: it is refused naming the array and
// the place, or it goes on saying what it did not read and what it uses
// instead; none crashes or hangs. The sound file still continues the run
// bit for bit. The steering's own part of the state, in a coupled run, is
// held to the same rules.
#include <hdf5.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hardening_fixture.hpp"
#include "support/test_grids.hpp"

namespace qel::runtest::hardening {

namespace {

// The west column of the 4 x 3 grid held at a level of 0.1 m, so that the
// water moves.
const std::string west_level =
    "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\nBOUNDARY_END\n";

// The values of Restart/<name> (or another path) as doubles.
std::vector<double> values_of(const fs::path& file, const std::string& path) {
    std::vector<double> v;
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t space = H5Dget_space(d);
        v.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
        if (H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
        H5Sclose(space);
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

std::size_t count_of(const fs::path& file, const std::string& name) {
    return values_of(file, "Restart/" + name).size();
}

// Entry `index` (from 1) of Restart/<name> set to `value`.
void set_entry(const fs::path& file, const std::string& name, std::size_t index, double value) {
    std::vector<double> v = values_of(file, "Restart/" + name);
    ASSERT_LE(index, v.size()) << name;
    v[index - 1] = value;
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    const hid_t d = H5Dopen2(f, ("Restart/" + name).c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << name;
    EXPECT_GE(H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    H5Dclose(d);
    H5Fclose(f);
}

// <group>/<name> written again `more` values longer (shorter when negative),
// of its own type; a value added repeats the last.
void resize_array(const fs::path& file, const std::string& group, const std::string& name, int more) {
    std::vector<double> v = values_of(file, group + "/" + name);
    ASSERT_GT(static_cast<long>(v.size()) + more, 0) << name;
    v.resize(static_cast<std::size_t>(static_cast<long>(v.size()) + more), v.back());
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    const hid_t d = H5Dopen2(g, name.c_str(), H5P_DEFAULT);
    const hid_t type = H5Dget_type(d);
    H5Dclose(d);
    ASSERT_GE(H5Ldelete(g, name.c_str(), H5P_DEFAULT), 0);
    const hsize_t n = v.size();
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t e = H5Dcreate2(g, name.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(e, 0);
    EXPECT_GE(H5Dwrite(e, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    H5Dclose(e);
    H5Sclose(space);
    H5Tclose(type);
    H5Gclose(g);
    H5Fclose(f);
}

// Restart/<name> written again one value short.
void shorten(const fs::path& file, const std::string& name) {
    resize_array(file, "Restart", name, -1);
}

void set_restart_time(const fs::path& file, double t) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    const hid_t g = H5Gopen2(f, "Restart", H5P_DEFAULT);
    ASSERT_GE(H5Adelete(g, "Time"), 0);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(g, "Time", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(a, 0);
    EXPECT_GE(H5Awrite(a, H5T_NATIVE_DOUBLE, &t), 0);
    H5Aclose(a);
    H5Sclose(space);
    H5Gclose(g);
    H5Fclose(f);
}

// Every entry of the times of each dataset under Datasets set to `t`.
void set_dataset_times(const fs::path& file, double t) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    int changed = 0;
    for (const char* name : {"Water_Elevation", "Water_Pressure", "Current_Velocity", "Wet", "Salinity"}) {
        const std::string path = std::string("Datasets/") + name + "/Times";
        if (H5Lexists(f, ("Datasets/" + std::string(name)).c_str(), H5P_DEFAULT) <= 0) continue;
        const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
        if (d < 0) continue;
        const hid_t space = H5Dget_space(d);
        std::vector<double> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)), t);
        EXPECT_GE(H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path;
        H5Sclose(space);
        H5Dclose(d);
        ++changed;
    }
    H5Fclose(f);
    EXPECT_GE(changed, 2);
}

// The group Hot_Start_Grid replaced by a soft link to itself.
void grid_link_loop(const fs::path& file) {
    const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(H5Ldelete(f, "Hot_Start_Grid", H5P_DEFAULT), 0);
    ASSERT_GE(H5Lcreate_soft("/Hot_Start_Grid", f, "Hot_Start_Grid", H5P_DEFAULT, H5P_DEFAULT), 0);
    H5Fclose(f);
}

class RestartState : public program_fixture {
protected:
    RestartState() : program_fixture("qel_restart_state_") {}

    void SetUp() override {
        program_fixture::SetUp();
        write("g.cart", sloping_cart());
        put(dir_, "w.bid", "1\n3\n1\n5\n9\n");
        put(dir_, "tide.xys", "XYS 1 2\n0 0.1\n100 0.1\n");
    }
    static std::string cards(const std::string& more) {
        return base_cards + west_level + more + "END_PARAMETERS\n";
    }

    // The hot start at 0.05 h of the run of 0.1 h, and that run's own state
    // at its end (end.h5).
    void sound_files() {
        write("first.qecards", cards("HOT_START_FILE hs.h5\nHOT_START_TIME 0.05\n"));
        ASSERT_EQ(run("first.qecards", 20), 0);
        write("whole.qecards", cards("HOT_START_FILE end.h5\nHOT_START_TIME 0.1\n"));
        ASSERT_EQ(run("whole.qecards", 20), 0);
        ASSERT_TRUE(fs::exists(dir_ / "hs.h5"));
        ASSERT_TRUE(fs::exists(dir_ / "end.h5"));
    }
};

struct spoiled {
    std::string name;
    std::function<void(const fs::path&)> spoil;
    int status;
    std::vector<std::string> lines;  // whole lines of the console
    std::string more_cards = {};     // cards of the continuation besides the file
};

}  // namespace

TEST_F(RestartState, DamagedRunningStateIsRefusedOrSaidAndTheSoundOneContinuesBitForBit) {
    sound_files();
    const fs::path hs = dir_ / "hs.h5";
    const std::string ncells_total = std::to_string(count_of(hs, "eta"));
    const std::string ncells = std::to_string(values_of(hs, "Hot_Start_Grid/PROPERTIES/Cell_X").size());
    const std::size_t nsten = count_of(hs, "wet_op_istenx") / count_of(hs, "wet_op_nstenx");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string stencil_title =
        "ERROR: Invalid gradient stencil in the running state of hot start file: spoiled.h5";
    const std::string clock_title = "ERROR: Invalid clock in the running state of hot start file: spoiled.h5";
    const std::string value_title = "ERROR: Invalid value in the running state of hot start file: spoiled.h5";
    const auto shortened = [&](const std::string& name) {
        const std::string n = std::to_string(count_of(hs, name));
        const std::string m = std::to_string(count_of(hs, name) - 1);
        return spoiled{"short_" + name,
                       [name](const fs::path& f) { shorten(f, name); },
                       0,
                       {"WARNING: Part of the running state of hot start file spoiled.h5 is not read",
                        "  Restart/" + name + ": " + m + " values, the run has " + n,
                        "  The run does not go on exactly as the run that wrote the file"}};
    };
    std::vector<spoiled> rows = {
        {"stencil_count",
         [](const fs::path& f) { set_entry(f, "wet_op_nstenx", 5, 1073741824.0); },
         1,
         {stencil_title, "  Array: Restart/wet_op_nstenx, cell 5: 1073741824",
          "  A stencil holds 0 to " + std::to_string(nsten) + " cells"}},
        {"stencil_count_below_zero",
         [](const fs::path& f) { set_entry(f, "wet_op_nsteny", 12, -1.0); },
         1,
         {stencil_title, "  Array: Restart/wet_op_nsteny, cell 12: -1"}},
        {"stencil_cell",
         [nsten](const fs::path& f) { set_entry(f, "wet_op_istenx", 2 * nsten + 1, 1073741824.0); },
         1,
         {stencil_title, "  Array: Restart/wet_op_istenx, cell 3, entry 1: 1073741824",
          "  A stencil names cells 1 to " + ncells_total}},
        {"stencil_cell_zero",
         [nsten](const fs::path& f) { set_entry(f, "wet_op_isteny", nsten + 1, 0.0); },
         1,
         {stencil_title, "  Array: Restart/wet_op_isteny, cell 2, entry 1: 0"}},
        {"clock_step_zero",
         [](const fs::path& f) { set_entry(f, "clock", 2, 0.0); },
         1,
         {clock_title, "  Array: Restart/clock, value 2 (time step (s)): 0",
          "  The time step (s) must be the base step 60 s halved 0 times, 60 s"}},
        {"clock_step_huge",
         [](const fs::path& f) { set_entry(f, "clock", 2, 1.0e30); },
         1,
         {clock_title, "  Array: Restart/clock, value 2 (time step (s)): 1e+30"}},
        {"clock_time_nan",
         [nan](const fs::path& f) { set_entry(f, "clock", 1, nan); },
         1,
         {clock_title, "  Array: Restart/clock, value 1 (simulation time (s)): nan"}},
        {"clock_time_huge",
         [](const fs::path& f) { set_entry(f, "clock", 1, 1.0e30); },
         1,
         {clock_title, "  Array: Restart/clock, value 1 (simulation time (s)): 1e+30"}},
        {"clock_step_count",
         [](const fs::path& f) { set_entry(f, "clock", 5, -3.5); },
         1,
         {clock_title, "  Array: Restart/clock, value 5 (step count): -3.5"}},
        {"clock_halvings",
         [](const fs::path& f) { set_entry(f, "clock", 7, 40.0); },
         1,
         {clock_title, "  Array: Restart/clock, value 7 (number of step halvings): 40"}},
        // the run keeps no second previous level to step from
        {"clock_time_levels",
         [](const fs::path& f) { set_entry(f, "clock", 8, 2.0); },
         1,
         {clock_title, "  Array: Restart/clock, value 8 (number of previous time levels): 2",
          "  The number of previous time levels must be 1 (the run keeps no second previous level)"}},
        // every array is held to what any value of it can be
        {"previous_depth_nan",
         [nan](const fs::path& f) { set_entry(f, "h1", 3, nan); },
         1,
         {value_title, "  Array: Restart/h1, value 3 (cell 3): nan",
          "  Its values must be numbers from -1E+20 to 1E+20"}},
        {"friction_huge",
         [](const fs::path& f) { set_entry(f, "cfrict", 1, -1.0e30); },
         1,
         {value_title, "  Array: Restart/cfrict, value 1 (cell 1): -1e+30"}},
        {"previous_wet_flag_two",
         [](const fs::path& f) { set_entry(f, "iwet1", 2, 2.0); },
         1,
         {value_title, "  Array: Restart/iwet1, value 2 (cell 2): 2", "  A wet/dry flag must be 0 or 1"}},
        {"narrow_flag_below_zero",
         [](const fs::path& f) { set_entry(f, "iwet_narrow", 4, -1.0); },
         1,
         {value_title, "  Array: Restart/iwet_narrow, value 4 (cell 4): -1"}},
        // a missing array is said as a malformed one is
        {"previous_depth_missing",
         [](const fs::path& f) {
             const hid_t h = H5Fopen(f.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
             EXPECT_GE(H5Ldelete(h, "Restart/h1", H5P_DEFAULT), 0);
             H5Fclose(h);
         },
         0,
         {"WARNING: Part of the running state of hot start file spoiled.h5 is not read",
          "  Restart/h1: not in the file", "    The run uses the values of this run's own start"}},
        shortened("p"),
        shortened("flux"),
        shortened("eta"),
        shortened("u"),
        shortened("h"),
        shortened("iwet"),
        shortened("wet_op_nstenx"),
        shortened("clock"),
        {"another_time",
         [](const fs::path& f) { set_restart_time(f, 1.0); },
         0,
         {"WARNING: The running state of hot start file spoiled.h5 is not read",
          "  Its time, 1 hrs, is not that of the file's datasets, 0.05 hrs",
          "  The run goes on from the file's datasets alone, not exactly as the run that wrote it"}},
        // a time the run cannot start from is no time of 0 (the run went on
        // from the state at 0.05 h as if it were the start of the run)
        {"dataset_times_nan",
         [nan](const fs::path& f) { set_dataset_times(f, nan); },
         1,
         {"ERROR: Invalid time in hot start file: spoiled.h5",
          "  Dataset: Datasets/Water_Elevation/Times, last step: NaN hrs",
          "  The run would start from it: a hot start time is a number of hours, 0 or more,",
          "  before the end of the run"}},
        {"dataset_times_before_zero",
         [](const fs::path& f) { set_dataset_times(f, -5.0); },
         1,
         {"ERROR: Invalid time in hot start file: spoiled.h5",
          "  Dataset: Datasets/Water_Elevation/Times, last step: -5.0 hrs"}},
        {"grid_link_loop",
         grid_link_loop,
         1,
         {"ERROR: The grid of hot start file spoiled.h5 cannot be read",
          "  Group: Hot_Start_Grid/PROPERTIES (a link to itself or to nothing, or not a group of "
          "properties)"}},
        // a property of the grid one value longer than the others is a
        // damaged file, said with the counts that differ
        {"grid_property_one_value_more",
         [](const fs::path& f) { resize_array(f, "Hot_Start_Grid/PROPERTIES", "Cell_Bed", 1); },
         1,
         {"ERROR: Hot start file holds grid properties of different lengths: spoiled.h5",
          "  Values in Hot_Start_Grid/PROPERTIES: Cell_X " + ncells + ", Cell_Y " + ncells + ", Cell_Bed " +
              std::to_string(std::stoi(ncells) + 1),
          "  Active cells in the grid: " + ncells}},
        // read from a copy, named as the user's file
        {"grid_property_missing",
         [](const fs::path& f) {
             const hid_t h = H5Fopen(f.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
             EXPECT_GE(H5Ldelete(h, "Hot_Start_Grid/PROPERTIES/Cell_Bed", H5P_DEFAULT), 0);
             H5Fclose(h);
         },
         1,
         {"ERROR: Could not find property Cell_Bed in", "   File: spoiled.h5",
          "   Path: Hot_Start_Grid/PROPERTIES"}},
        {"grid_moved",
         [](const fs::path&) {},
         1,
         {"ERROR: Hot start file was written on another grid: spoiled.h5",
          "  Cell 1: centre on the map (50.0, 50.0) in the file, (1050.0, 50.0) in the grid",
          "  The grid's origin or angle differs from that of the run that wrote the file"},
         "GRID_ORIGIN_X 1000\n"},
    };
    for (const spoiled& r : rows) {
        fs::copy_file(hs, dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
        r.spoil(dir_ / "spoiled.h5");
        write("second.qecards", cards(r.more_cards + "INITIAL_CONDITION_FILE spoiled.h5\n"));
        EXPECT_EQ(run("second.qecards", 20), r.status) << r.name;
        for (const std::string& l : r.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << r.name << ": " << l;
        if (r.status == 0) {
            // what was read is said, and no more than that
            EXPECT_TRUE(
                has_line("stdout.txt", "   Read the running state of the flow: spoiled.h5 (Restart)") ||
                r.name == "another_time")
                << r.name;
        }
    }

    // The sound file: no word of anything left, and the continuation ends
    // with the whole run's state to the bit.
    fs::copy_file(hs, dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
    write("second.qecards",
          cards("INITIAL_CONDITION_FILE spoiled.h5\nHOT_START_FILE cont.h5\nHOT_START_TIME 0.1\n"));
    ASSERT_EQ(run("second.qecards", 20), 0);
    EXPECT_TRUE(has_line("stdout.txt", "   Read the running state of the flow: spoiled.h5 (Restart)"));
    for (const std::string& l : lines("stdout.txt")) EXPECT_EQ(l.find("is not read"), std::string::npos) << l;
    for (const char* name : {"p", "eta", "h", "u", "v", "flux", "iwet", "clock"}) {
        const std::vector<double> a = values_of(dir_ / "end.h5", std::string("Restart/") + name);
        const std::vector<double> b = values_of(dir_ / "cont.h5", std::string("Restart/") + name);
        ASSERT_EQ(a.size(), b.size()) << name;
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << name;
    }
}

// On a mesh the stencil of a hot start is named by its element, as the mesh
// file numbers it, and a ghost cell's by the element it lies beside.
TEST_F(RestartState, DamagedStencilOnAMeshNamesTheElement) {
    write("m.2dm", testgrid::strip_mesh(""));
    const std::string head = "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n";
    write("first.qecards", head + "HOT_START_FILE hs.h5\nHOT_START_TIME 0.05\nEND_PARAMETERS\n");
    ASSERT_EQ(run("first.qecards", 20), 0);
    const fs::path hs = dir_ / "hs.h5";
    const std::size_t ncell = count_of(hs, "wet_op_nstenx");
    ASSERT_GT(ncell, 40u);
    const std::size_t nsten = count_of(hs, "wet_op_istenx") / ncell;
    const std::string title =
        "ERROR: Invalid gradient stencil in the running state of hot start file: spoiled.h5";
    const struct {
        const char* name;
        std::string array;
        std::size_t entry;
        std::string line;
    } rows[] = {
        // element 31: i = 10 of the upper row of quadrilaterals
        {"element", "wet_op_istenx", 30 * nsten + 1,
         "  Array: Restart/wet_op_istenx, element 31 (nodes 42 43 54 53), entry 1: 1073741824"},
        {"count of an element", "wet_op_nsteny", 31,
         "  Array: Restart/wet_op_nsteny, element 31 (nodes 42 43 "
         "54 53): 1073741824"},
        // the first ghost cell: beyond the south face of element 1
        {"ghost cell", "wet_op_nstenx", 41,
         "  Array: Restart/wet_op_nstenx, the ghost cell outside element 1 (nodes 11 12 33 32): 1073741824"},
    };
    for (const auto& r : rows) {
        fs::copy_file(hs, dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
        set_entry(dir_ / "spoiled.h5", r.array, r.entry, 1073741824.0);
        write("second.qecards", head + "INITIAL_CONDITION_FILE spoiled.h5\nEND_PARAMETERS\n");
        EXPECT_EQ(run("second.qecards", 20), 1) << r.name;
        EXPECT_TRUE(has_line("stdout.txt", title)) << r.name;
        EXPECT_TRUE(has_line("stdout.txt", r.line)) << r.name;
    }
}

namespace {

// A coupled run over the basin: a calm sea of eight records on a wave grid
// of 8 x 6 cells, the waves run every 3 hours.
class SteerRestartState : public program_fixture {
protected:
    SteerRestartState() : program_fixture("qel_steer_restart_") {}

    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
        write_calm_sea("0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
    }
    static std::string cards(const std::string& more) {
        return "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 sec\nRAMP_DURATION 1\nRAIN_VALUE 0.01 m/hr\n" +
               more + "END_PARAMETERS\n";
    }
    int run_coupled(const std::string& card_file) { return run(card_file + " waves/m.sim 3 3 1 1", 120); }
};

}  // namespace

// The steering's arrays of a coupled run's hot start (its record counter
// and times, the wave fields at their two levels on the flow grid, the
// fields on the wave grid and the flow fields the last wave run was given):
// one of the wrong length is said with what the run uses in its place, as
// the flow's are; a record counter, time or level that is not one is
// refused naming it. The sound file continues the uninterrupted run.
TEST_F(SteerRestartState, DamagedSteeringStateIsSaidOrRefusedAndNoneCrashes) {
    write("whole.qecards", cards("DURATION_RUN 9 hrs\nHOT_START_TIME 9\nHOT_START_FILE whole9.h5\n"));
    ASSERT_EQ(run_coupled("whole.qecards"), 0);
    write("first.qecards", cards("DURATION_RUN 6 hrs\nHOT_START_TIME 6\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run_coupled("first.qecards"), 0);
    const fs::path hs = dir_ / "half.h5";
    ASSERT_EQ(count_of(hs, "steer_scalars"), 8u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string said = "WARNING: Part of the running state of hot start file spoiled.h5 is not read";
    const std::string refused =
        "ERROR: Invalid steering state in the running state of hot start file: spoiled.h5";
    const auto shortened = [&](const std::string& name, const std::string& instead) {
        const std::string n = std::to_string(count_of(hs, name));
        const std::string m = std::to_string(count_of(hs, name) - 1);
        return spoiled{"short_" + name,
                       [name](const fs::path& f) { shorten(f, name); },
                       0,
                       {said, "  Restart/" + name + ": " + m + " values, the run has " + n,
                        "    The run uses " + instead,
                        "  The run does not go on exactly as the run that wrote the file"}};
    };
    const std::vector<spoiled> rows = {
        shortened(
            "steer_scalars",
            "no steering state of the file: a wave run at this run's start, as a run without a hot start "
            "makes"),
        shortened("steer_whgt_w1", "the values of this run's set-up as the older wave level"),
        shortened("steer_wavestrx_w2", "the values of the wave run made again for T2"),
        shortened("steer_whgt_wg", "the values of the wave run made again for T2"),
        shortened(
            "steer_cpl_wl",
            "the wave model's own depths, with no flow level or current, in the wave run made again for T2"),
        {"record_counter_huge",
         [](const fs::path& f) { set_entry(f, "steer_scalars", 1, 1.0e30); },
         1,
         {refused, "  Array: Restart/steer_scalars, value 1 (wave record counter): 1e+30",
          "  The wave record counter must be a whole number, 0 or more"}},
        {"steering_time_nan",
         [nan](const fs::path& f) { set_entry(f, "steer_scalars", 3, nan); },
         1,
         {refused, "  Array: Restart/steer_scalars, value 3 (steering time T2 (s)): nan"}},
        {"boundary_level_huge",
         [](const fs::path& f) { set_entry(f, "steer_scalars", 4, -1.0e30); },
         1,
         {refused, "  Array: Restart/steer_scalars, value 4 (boundary level of the flow (m)): -1e+30"}},
        {"datasets_end_flag",
         [](const fs::path& f) { set_entry(f, "steer_scalars", 7, 0.5); },
         1,
         {refused, "  Array: Restart/steer_scalars, value 7 (flag of the datasets' end): 0.5"}},
    };
    for (const spoiled& r : rows) {
        fs::copy_file(hs, dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
        r.spoil(dir_ / "spoiled.h5");
        write("second.qecards", cards("DURATION_RUN 9 hrs\nINITIAL_CONDITION_FILE spoiled.h5\n"));
        EXPECT_EQ(run_coupled("second.qecards"), r.status) << r.name;
        for (const std::string& l : r.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << r.name << ": " << l;
    }

    // The sound file: no word of anything left, and the continued run ends
    // at the uninterrupted run's level.
    fs::copy_file(hs, dir_ / "spoiled.h5", fs::copy_options::overwrite_existing);
    write("second.qecards",
          cards("DURATION_RUN 9 hrs\nINITIAL_CONDITION_FILE spoiled.h5\nHOT_START_FILE cont9.h5\n"
                "HOT_START_TIME 9\n"));
    ASSERT_EQ(run_coupled("second.qecards"), 0);
    for (const std::string& l : lines("stdout.txt")) EXPECT_EQ(l.find("is not read"), std::string::npos) << l;
    for (const char* name : {"eta", "steer_scalars", "steer_whgt_w2"}) {
        const std::vector<double> a = values_of(dir_ / "whole9.h5", std::string("Restart/") + name);
        const std::vector<double> b = values_of(dir_ / "cont9.h5", std::string("Restart/") + name);
        ASSERT_EQ(a.size(), b.size()) << name;
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name;
    }
}

}  // namespace qel::runtest::hardening
