// Hot-start file: when it is due, its dataset names, writing it through a
// temporary, reading it back as an initial condition, and the state derived
// from it.
#include <hdf5.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "control/temp_names.hpp"
#include "io/hotstart_init.hpp"
#include "io/hotstart_reader.hpp"
#include "io/hotstart_writer.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io_test_support.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

namespace fs = std::filesystem;

TEST(HotstartDue, ReachedOrPassedTimesAndIntervals) {
    struct c {
        bool single;
        float time;
        bool recurring;
        float interval, t_prev, t;
        bool due;
    };
    // A single time is due in the step that first reaches it, within a small tolerance: 3.0 is due
    // at 2.99999, and the following step, from 2.99999 to 3.5, must not write it again. An
    // interval is due when the step reaches or crosses a multiple of it, as the step from 11.9999
    // to 12.0001 does with 2 x 6 = 12.
    const c table[] = {
        {true, 3.0f, false, 0.0f, 2.5f, 3.0f, true},          // ends on the time
        {true, 2.9f, false, 0.0f, 2.0f, 3.0f, true},          // passes it: written once
        {true, 2.9f, false, 0.0f, 3.0f, 4.0f, false},         // already passed
        {true, 3.0f, false, 0.0f, 2.5f, 2.99999f, true},      // a rounding error short of it
        {true, 3.0f, false, 0.0f, 2.99999f, 3.5f, false},     // then not again
        {false, 3.0f, true, 6.0f, 5.5f, 6.0f, true},          // a whole interval
        {false, 0.0f, true, 6.0f, 6.0f, 6.5f, false},         // just after it
        {false, 0.0f, true, 6.0f, 11.9999f, 12.0001f, true},  // across it
        {false, 0.0f, true, 0.0f, 0.0f, 100.0f, false},       // an interval of 0 never
        {true, 12.0f, true, 6.0f, 11.5f, 12.0f, true},        // both at once
        {false, 3.0f, false, 6.0f, 2.0f, 6.0f, false},        // nothing in force
    };
    for (const c& k : table) {
        // Time and interval are filled in even where their flags are off. In the last row the step
        // from 2 to 6 passes the time 3 and reaches the interval 6, yet nothing is due, so the
        // flags decide.
        hotstart_ctl hs;
        hs.hs_single = k.single;
        hs.hs_time = k.time;
        hs.hs_recurring = k.recurring;
        hs.hs_interval = k.interval;
        EXPECT_EQ(hotstart_due(hs, k.t_prev, k.t), k.due) << k.t_prev << " -> " << k.t;
    }
}

TEST(HotstartNames, ClassAndLayerNumbers) {
    EXPECT_EQ(hotstart_class_name("Concentration", 1), "Concentration_01");
    EXPECT_EQ(hotstart_class_name("Concentration", 12), "Concentration_12");
    EXPECT_EQ(hotstart_layer_name("Thickness", 10), "Thickness (10)");
    // The two names nest: the class number is added first, with two digits, and the layer number
    // follows in brackets without padding.
    EXPECT_EQ(hotstart_layer_name(hotstart_class_name("Fraction", 3), 1), "Fraction_03 (1)");
}

// Four active cells of a 2 x 2 grid and one ghost cell (5) across face 1 of
// cell 1, an open boundary.
class HotstartFile : public OutputTest {
protected:
    // The geometry is the least the writer, the reader and the derived state need. Arrays run to
    // ncells_total = 5 so that the ghost has its own place, while full2act maps the four grid
    // cells one to one onto the active ones.
    void SetUp() override {
        OutputTest::SetUp();
        g_.ncells_full = 4;
        g_.ncells = 4;
        g_.ncells_total = 5;
        g_.nmaxfaces = 4;
        g_.full2act = vec1<int>{1, 2, 3, 4};
        g_.zb = vec1<float>{-2.0f, -3.0f, -4.5f, -1.0f, -2.0f};
        g_.cell2cell.resize(4, 5);
        // The face comes first and the cell second: across face 1 of cell 1 lies ghost 5.
        g_.cell2cell(1, 1) = 5;
        alloc(fs_);
        hotstart_defaults(hs_, dir_.string() + "/");
    }
    // Also used in the middle of a test to wipe the state: values are back to zero and all five
    // cells are wet, so whatever is found after a read was put there by the reader.
    void alloc(flow_state& f) const {
        for (vec1<float>* a : {&f.p, &f.p1, &f.eta, &f.u, &f.v, &f.u1, &f.v1, &f.h, &f.h1, &f.uv})
            a->assign(5, 0.0f);
        f.iwet.assign(5, 1);
        f.iwet1.assign(5, 1);
        f.flux.resize(4, 5);
    }
    // Pressure is 9.81 times the level, so a level worked out from the pressure agrees with the
    // stored one. Each cell has its own values, and u and v differ in sign and size, so mixed-up
    // cells or components would show.
    void fill_state() {
        for (int i = 1; i <= 5; ++i) {
            fs_.eta(i) = 0.1f * static_cast<float>(i);
            fs_.p(i) = 9.81f * fs_.eta(i);
            fs_.u(i) = 0.01f * static_cast<float>(i);
            fs_.v(i) = -0.02f * static_cast<float>(i);
        }
    }
    kolf_write_env env() const { return kolf_write_env{g_, fs_.iwet, nullptr, 0, 2456863.75}; }

    grid_geom g_;
    flow_state fs_;
    hotstart_ctl hs_;
};

TEST_F(HotstartFile, WrittenAndReadBackWithSedimentAndSalinity) {
    fill_state();
    mat1<float> ctk(5, 3), ctk1(5, 3), db(5, 2), db1(5, 2), pbk1(5, 3);
    std::vector<mat1<float>> pbk(2, mat1<float>(5, 3));
    vec1<float> sal(5), zb1(5);
    for (int i = 1; i <= 5; ++i) {
        for (int k = 1; k <= 3; ++k) {
            ctk(i, k) = 0.1f * static_cast<float>(k) + 0.01f * static_cast<float>(i);
            pbk[0](i, k) = 0.2f * static_cast<float>(k);
            pbk[1](i, k) = 0.1f * static_cast<float>(k);
        }
        db(i, 1) = 0.1f;
        db(i, 2) = 0.5f + 0.1f * static_cast<float>(i);
        sal(i) = 30.0f + static_cast<float>(i);
    }
    // The fields refer to the test's own arrays and do not copy them: the same f serves for
    // writing and, after the arrays are wiped, as the target of the read.
    hotstart_fields f{g_, fs_, true, 3, &ctk, &ctk1, &db, &db1, &pbk, &pbk1, &zb1, &sal};
    write_hotstart_file(hs_, env(), f, 12.0f);
    ASSERT_TRUE(fs::exists(hs_.hs_file));
    // The file is written under a temporary name beside the final one; once the write has
    // returned, only the final name may be left.
    EXPECT_FALSE(fs::exists(temp_name_beside(hs_.hs_file, "writing")));

    // A fresh state read back from it.
    const flow_state written = fs_;
    // Copies are taken before the wipe, because the read fills the very arrays that were written.
    const mat1<float> ctk_w = ctk, db_w = db;
    const std::vector<mat1<float>> pbk_w = pbk;
    const vec1<float> sal_w = sal, zb_w = g_.zb;
    alloc(fs_);
    ctk.fill(0.0f), db.fill(0.0f), pbk[0].fill(0.0f), pbk[1].fill(0.0f), sal.fill(0.0f);
    // The bed level is wiped as well, since it too has to come back from the file.
    g_.zb.fill(0.0f);
    // The read changes its control block, setting flags and times, so it works on a copy and hs_
    // keeps the values used for writing.
    hotstart_ctl rd = hs_;
    rd.cold_start = false;
    rd.ic_file = hs_.hs_file;
    const Lines log = iotest::logged_lines([&] { read_initial_cond(rd, f, hotstart_solution{}); });
    EXPECT_TRUE(rd.eta_read && rd.pres_read && rd.vel_read);
    // No wet flags or fluxes are found in the file, so that part of the state has to be derived
    // after the read.
    EXPECT_FALSE(rd.wet_read || rd.flux_read || rd.conc_missing);
    EXPECT_FLOAT_EQ(rd.ic_time, 12.0f);
    EXPECT_FLOAT_EQ(rd.last_out_time, -1.0f);
    // Only the four active cells are compared; ghost 5 is not expected back from the file.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(fs_.p(i), written.p(i));
        EXPECT_FLOAT_EQ(fs_.eta(i), written.eta(i));
        EXPECT_FLOAT_EQ(fs_.u(i), written.u(i));
        EXPECT_FLOAT_EQ(fs_.v(i), written.v(i));
        EXPECT_FLOAT_EQ(g_.zb(i), zb_w(i));
        EXPECT_FLOAT_EQ(zb1(i), zb_w(i));
        EXPECT_FLOAT_EQ(sal(i), sal_w(i));
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(ctk(i, k), ctk_w(i, k));
            // The values of the previous step, ctk1 here and zb1 above, are set equal to the ones
            // read, so the first step starts without a jump.
            EXPECT_FLOAT_EQ(ctk1(i, k), ctk_w(i, k));
            EXPECT_FLOAT_EQ(pbk[1](i, k), pbk_w[1](i, k));
            // pbk1 takes the composition of the top entry, pbk[0], and not of the second layer.
            EXPECT_FLOAT_EQ(pbk1(i, k), pbk_w[0](i, k));
        }
        EXPECT_FLOAT_EQ(db(i, 2), db_w(i, 2));
    }
    const auto has = [&](const std::string& l) { return std::find(log.begin(), log.end(), l) != log.end(); };
    EXPECT_TRUE(has("*** Reading Hot Start File ***"));
    EXPECT_TRUE(has("Read water level: Datasets/Water_Elevation"));
    EXPECT_TRUE(has("Read water pressure: Datasets/Water_Pressure"));
    // Both level and pressure are in the file; the pressure is read after the level, and the level
    // is then worked out from it again.
    EXPECT_TRUE(has("   Water level calculated from water pressure"));
    EXPECT_TRUE(has("Read current velocity: Datasets/Current_Velocity"));
    EXPECT_TRUE(has("Read bed layer thickness: Datasets/Thickness (2)"));
    // The empty hotstart_solution names no usable solution file, which is logged and leaves
    // last_out_time at -1 without ending the run.
    EXPECT_TRUE(has(" Solution file is missing"));
    // The temporary copy is gone; the hot-start file is untouched.
    EXPECT_FALSE(fs::exists(dir_ / "temp.h5"));
    EXPECT_TRUE(fs::exists(hs_.hs_file));
}

// A cell without water, dry (4) or dried in the step (3: wet flag kept,
// level -999), has the level and the velocity -999 in the file's datasets,
// as the output writes them; read from the datasets alone it starts with
// no current, and the cells with water keep theirs.
TEST_F(HotstartFile, CellWithoutWaterHasNoVelocityInTheFileNorWhenReadBack) {
    fill_state();
    // Cell 3 keeps its wet flag and has only the level to mark it as dried, while cell 4 has both
    // marks; the writer must treat the two alike.
    fs_.eta(3) = -999.0f;
    fs_.eta(4) = -999.0f;
    fs_.iwet(4) = 0;
    hotstart_fields f{g_, fs_};
    write_hotstart_file(hs_, env(), f, 2.0f);
    const flow_state written = fs_;
    vec1<float> u, v;
    int n = 0, st = 0;
    double rt = 0.0;
    float t = 0.0f;
    // The dataset is read directly first, to see what the file itself holds before
    // read_initial_cond turns the marker into a zero velocity.
    read_kolf_vec_last(g_, hs_.hs_file, "Datasets/Current_Velocity", n, u, v, rt, t, st);
    ASSERT_GE(st, 0);
    // The marker is compared exactly and not within a rounding error, as it is stored and never
    // computed.
    EXPECT_EQ(u(3), -999.0f);
    EXPECT_EQ(v(4), -999.0f);
    EXPECT_FLOAT_EQ(u(2), written.u(2));

    alloc(fs_);
    hotstart_ctl rd = hs_;
    rd.cold_start = false;
    rd.ic_file = hs_.hs_file;
    iotest::logged_lines([&] { read_initial_cond(rd, f, hotstart_solution{}); });
    ASSERT_TRUE(rd.vel_read);
    for (int i = 1; i <= 4; ++i) {
        // Cells 1 and 2 have water and must get their own velocity back; -999 must not reach the
        // state as a speed in cells 3 and 4.
        const bool water = i <= 2;
        EXPECT_FLOAT_EQ(fs_.u(i), water ? written.u(i) : 0.0f) << i;
        EXPECT_FLOAT_EQ(fs_.v(i), water ? written.v(i) : 0.0f) << i;
    }
}

TEST_F(HotstartFile, RunStoppedWhileWritingLeavesThePreviousHotStart) {
    fill_state();
    hotstart_fields f{g_, fs_};
    // This complete file, with time 6, is the one that must survive the stopped write.
    write_hotstart_file(hs_, env(), f, 6.0f);
    // A run stopped (kill -9) while writing the next one leaves only a
    // partial temporary, named with the id of its process and recorded by it.
    const pid_t stopped = ::fork();
    if (stopped == 0) {
        // The child keeps the records a running program would, so that a later process can tell
        // whose leftover the partial file is.
        temp_records_on();
        const std::string name = hs_.hs_file + "." + std::to_string(::getpid()) + ".writing";
        // The holder is made with new and not deleted, so no destructor of it runs before the
        // kill.
        new temp_file_held(name);
        // The stream is a temporary object that closes at the end of this statement, so the text
        // is in the file before the kill.
        std::ofstream(name) << "partial";
        ::kill(::getpid(), SIGKILL);
    }
    // The parent waits for the child to end; only then is the partial file sure to be there and
    // its process gone.
    int st = 0;
    ::waitpid(stopped, &st, 0);
    const std::string partial = hs_.hs_file + "." + std::to_string(stopped) + ".writing";
    ASSERT_TRUE(fs::exists(partial));
    temp_records_on();  // (as the program runs)
    hotstart_ctl rd = hs_;
    rd.ic_file = hs_.hs_file;
    read_initial_cond(rd, f, hotstart_solution{});
    // The time 6 comes from the earlier file: the partial one beside it has not been taken for a
    // hot start.
    EXPECT_FLOAT_EQ(rd.ic_time, 6.0f);
    // The next write replaces both.
    write_hotstart_file(hs_, env(), f, 12.0f);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(temp_name_beside(hs_.hs_file, "writing")));
    // Recording is closed and switched off again so that it does not carry over into the tests
    // that follow.
    temp_records_close();
    temp_records_on(false);
    // The time is reset so that the 12 below can only come from the second read.
    rd.ic_time = -999.0f;
    read_initial_cond(rd, f, hotstart_solution{});
    EXPECT_FLOAT_EQ(rd.ic_time, 12.0f);
}

TEST_F(HotstartFile, ATemporaryNameNeverTakesAnExistingFile) {
    // the copy carries this process's id and is made new; a file of that
    // name is passed over
    const std::string own = "temp." + std::to_string(::getpid());
    { std::ofstream(dir_ / "temp.h5") << "user data"; }
    {
        // temp.h5 already exists, but the name with the process id is still free, so it is taken
        // without a suffix.
        const std::string name = hotstart_temp_name(dir_.string() + "/");
        const temp_file_held held(name);
        EXPECT_EQ(name, (dir_ / (own + ".h5")).string());
        // The file already exists, empty, when the name is returned; the name is thereby reserved
        // and not merely found to be free.
        EXPECT_EQ(fs::file_size(name), 0u);
    }
    { std::ofstream(dir_ / (own + ".h5")) << "user data"; }
    {
        // Now the name with the process id is taken by user data, so the next candidate, with -1
        // before the extension, is used.
        const std::string name = hotstart_temp_name(dir_.string() + "/");
        const temp_file_held held(name);
        EXPECT_EQ(name, (dir_ / (own + "-1.h5")).string());
    }
    fill_state();
    hotstart_fields f{g_, fs_};
    write_hotstart_file(hs_, env(), f, 1.0f);
    hotstart_ctl rd = hs_;
    rd.ic_file = hs_.hs_file;
    // The read makes its own copy in the same directory while both plain names are occupied. Both
    // files must keep their text, and the copy must be gone afterwards.
    read_initial_cond(rd, f, hotstart_solution{});
    EXPECT_EQ(file_text(dir_ / "temp.h5"), "user data");
    EXPECT_EQ(file_text(dir_ / (own + ".h5")), "user data");
    EXPECT_FALSE(fs::exists(dir_ / (own + "-1.h5")));
}

TEST_F(HotstartFile, MissingFilesAndVelocities) {
    hotstart_fields f{g_, fs_};
    // A named file that does not exist ends the run; it is not quietly replaced by a cold start.
    hs_.ic_file = path("none.h5");
    EXPECT_EQ(iotest::fatal_text([&] { read_initial_cond(hs_, f, hotstart_solution{}); }),
              "ERROR: Unable to find Initial Condition File: " + path("none.h5"));

    // Only a water level: velocities are zero with the warning.
    fill_state();
    write_kolf_scalar(env(), path("wl.h5"), "Datasets/", "Water_Level", fs_.eta, "m", 3.0f, 1);
    hs_.ic_file = path("wl.h5");
    const Lines log = iotest::logged_lines([&] { read_initial_cond(hs_, f, hotstart_solution{}); });
    EXPECT_TRUE(hs_.eta_read);
    EXPECT_FALSE(hs_.pres_read || hs_.vel_read);
    EXPECT_FLOAT_EQ(hs_.ic_time, 3.0f);
    EXPECT_FLOAT_EQ(fs_.p(2), 9.81f * fs_.eta(2));
    // fill_state had set this to 0.02, so the zero shows that the reader clears velocities it does
    // not find in the file.
    EXPECT_FLOAT_EQ(fs_.u(2), 0.0f);
    EXPECT_NE(std::find(log.begin(), log.end(), "   Setting current velocities to zero"), log.end());
}

// A level or velocity no run can mean ends the run naming the user's file,
// the dataset and the cell; -999, the level written for dry cells, is read.
// The sediment of a hot-start file is taken whole and only as what it
// measures: a bed composition lacking a class leaves the set-up's
// composition as it was (not the file's first classes beside the set-up's
// others), and a depth, concentration, thickness or fraction no bed can
// mean ends the run naming the file, dataset, cell and value.
TEST_F(HotstartFile, SedimentOfTheFileIsTakenWholeAndAsWhatItMeasures) {
    fill_state();
    mat1<float> ctk(5, 3, 0.2f), ctk1(5, 3), db(5, 2, 0.3f), db1(5, 2), pbk1(5, 3);
    std::vector<mat1<float>> pbk(2, mat1<float>(5, 3, 0.25f));
    vec1<float> zb1(5);
    hotstart_fields f{g_, fs_, true, 3, &ctk, &ctk1, &db, &db1, &pbk, &pbk1, &zb1, nullptr};
    const std::string file = path("hs.h5");
    // Every value is restored before spoil runs, so a row carries only its own fault and not that
    // of the row before. The order matters: restore, spoil, write, then put the set-up's values in
    // place for the read.
    const auto write = [&](const std::function<void()>& spoil) {
        fill_state();
        ctk.fill(0.2f);
        db.fill(0.3f);
        for (mat1<float>& p : pbk) p.fill(0.25f);
        g_.zb = vec1<float>{-2.0f, -3.0f, -4.5f, -1.0f, -2.0f};
        spoil();
        // The old file is removed first so that no dataset of an earlier row is left in it.
        fs::remove(file);
        hs_.hs_file = file;
        write_hotstart_file(hs_, env(), f, 3.0f);
        // the set-up's state the file is read into
        for (mat1<float>& p : pbk) p.fill(1.0f / 3.0f);
        // The composition is now 1/3 everywhere while the file holds 0.25, so the two sources can
        // be told apart after a read.
        hs_.ic_file = file;
        hs_.cold_start = false;
    };

    // Class 2 of layer 1 missing: the set-up's composition stays whole.
    write([] {});
    {
        // The dataset is unlinked with the HDF5 library directly, and the file is closed again
        // before the reader opens it.
        const hid_t h = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(h, 0);
        ASSERT_GE(H5Ldelete(h, "Datasets/Fraction_02 (1)", H5P_DEFAULT), 0);
        H5Fclose(h);
    }
    const Lines log = iotest::logged_lines([&] { read_initial_cond(hs_, f, hotstart_solution{}); });
    EXPECT_NE(std::find(log.begin(), log.end(), "WARNING: Problem reading bed composition"), log.end());
    // Not even class 1 or layer 2, which are intact in the file, may have been taken over: 0.25 in
    // any cell or class would be a mix of two compositions.
    for (const mat1<float>& p : pbk)
        for (int i = 1; i <= 5; ++i)
            for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(p(i, k), 1.0f / 3.0f) << i << " " << k;

    struct row {
        std::function<void()> spoil;
        std::string error;
    };
    // Each row spoils one value and expects the full message. Layers count from 0 in pbk but from
    // 1 in the file, so pbk[0](2, 1) is Fraction_01 (1), cell 2. The bed level is stored as a
    // depth with the sign turned, so zb = -3.0e38 is reported as 3.0E+38.
    const row rows[] = {
        {[&] { pbk[0](2, 1) = -1.0f; },
         "ERROR: Invalid bed fraction in dataset: " + file +
             "\n  Dataset: Datasets/Fraction_01 (1), cell 2: -1.0\n  The bed fraction must be from 0 to 1"},
        {[&] { ctk(3, 2) = -0.5f; }, "ERROR: Invalid sediment concentration (kg/m^3) in dataset: " + file +
                                         "\n  Dataset: Datasets/Concentration_02, cell 3: -0.5\n"
                                         "  The sediment concentration (kg/m^3) must be at least 0"},
        {[&] { db(4, 2) = 3.0e38f; }, "ERROR: Invalid bed layer thickness (m) in dataset: " + file +
                                          "\n  Dataset: Datasets/Thickness (2), cell 4: 3.0E+38\n"
                                          "  The bed layer thickness (m) must be from 0 to 1000"},
        {[&] { g_.zb(1) = -3.0e38f; },
         "ERROR: Invalid depth (m) in dataset: " + file +
             "\n  Dataset: Datasets/Depth, cell 1: 3.0E+38\n  The depth (m) must be from -100000 to 100000"},
    };
    for (const row& r : rows) {
        write(r.spoil);
        EXPECT_EQ(iotest::fatal_text([&] { read_initial_cond(hs_, f, hotstart_solution{}); }), r.error);
    }
}

TEST_F(HotstartFile, LevelOrVelocityNoRunCanMeanIsRefusedNamingFileDatasetAndCell) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct row {
        const char* dataset;  // Water_Level, Water_Pressure or Current_Velocity
        int cell;
        float value;
        std::string error;  // empty: read
    };
    const std::string file = path("hs.h5");
    // The first row has no error because -999 is the dry marker and also lies within the allowed
    // range. Level and pressure are checked against limits, which refuses 1.0e38 though it is
    // finite; for the velocity only a finite number is asked.
    const row rows[] = {
        {"Water_Level", 2, -999.0f, ""},
        {"Water_Level", 3, nan,
         "ERROR: Invalid water level in dataset: " + file +
             "\n  Dataset: Datasets/Water_Level, cell 3: NaN\n"
             "  The water level must be from -10000 to 10000"},
        {"Water_Level", 1, 1.0e38f,
         "ERROR: Invalid water level in dataset: " + file +
             "\n  Dataset: Datasets/Water_Level, cell 1: 1.0E+38\n  The water level must be from -10000 to "
             "10000"},
        {"Water_Pressure", 4, -inf,
         "ERROR: Invalid water pressure in dataset: " + file +
             "\n  Dataset: Datasets/Water_Pressure, cell 4: -Infinity\n"
             "  The water pressure must be from -100000 to 100000"},
        {"Current_Velocity", 2, inf,
         "ERROR: Invalid current velocity in dataset: " + file +
             "\n  Dataset: Datasets/Current_Velocity, cell 2: Infinity\n  The current velocity must be a "
             "finite "
             "number"},
    };
    for (const row& r : rows) {
        // The state is filled anew because both the spoiled value and the previous read have
        // changed it.
        fill_state();
        const std::string name = r.dataset;
        fs::remove(file);
        if (name == "Current_Velocity") {
            fs_.u(r.cell) = r.value;
            // A sound level goes into the same file, so the velocity is the only thing wrong with
            // it.
            write_kolf_scalar(env(), file, "Datasets/", "Water_Level", fs_.eta, "m", 3.0f, 1);
            write_kolf_vector(env(), file, "Datasets/", name, fs_.u, fs_.v, "m/s", 3.0f, 1);
        } else {
            (name == "Water_Level" ? fs_.eta : fs_.p)(r.cell) = r.value;
            write_kolf_scalar(env(), file, "Datasets/", name, name == "Water_Level" ? fs_.eta : fs_.p, "m",
                              3.0f, 1);
        }
        hotstart_fields f{g_, fs_};
        // The defaults clear the flags and times of the previous row; they also reset ic_file, so
        // it has to be set after this call.
        hotstart_defaults(hs_, dir_.string() + "/");
        hs_.ic_file = file;
        if (r.error.empty()) {
            read_initial_cond(hs_, f, hotstart_solution{});
            EXPECT_FLOAT_EQ(fs_.eta(r.cell), r.value);
        } else {
            EXPECT_EQ(iotest::fatal_text([&] { read_initial_cond(hs_, f, hotstart_solution{}); }), r.error)
                << name << " " << r.value;
        }
    }
}

TEST_F(HotstartFile, OutputNameThatIsAnInputFileIsRefused) {
    hs_.hs_on = true;
    const std::string cards = iotest::temp_dir().path().string();
    // The hot-start file would overwrite the card file of the run itself, so the name is refused
    // before anything is written.
    hs_.hs_file = path("run.qecards");
    EXPECT_NE(iotest::fatal_text([&] {
                  hotstart_check_output_name(hs_, path("run.qecards"), path("g.h5"));
              }).find("ERROR: Invalid hot start file: "),
              std::string::npos);
    hs_.cold_start = false;
    hs_.ic_file = path("Hot_Start.h5");
    // The same file is spelled with ./ here, so comparing the names as plain text would miss that
    // output and initial condition are one file.
    hs_.hs_file = path("./Hot_Start.h5");
    EXPECT_NE(iotest::fatal_text([&] { hotstart_check_output_name(hs_, path("run.qecards"), path("g.h5")); }),
              "no error");
    // fatal_text gives "no error" when the call returns normally, so a name that clashes with no
    // input is accepted.
    hs_.hs_file = path("Hot_Start_2.h5");
    EXPECT_EQ(iotest::fatal_text([&] { hotstart_check_output_name(hs_, path("run.qecards"), path("g.h5")); }),
              "no error");
}

TEST(HotstartRestartTime, FromTheFileTheSolutionOrZero) {
    struct c {
        float ic_time, last_out, expect;
    };
    // The file's time comes first, even when it is 0: with 0 and a last output of 10 the run
    // restarts at 0. Only a missing time, -999, falls back to the last output, 12.5 here, and when
    // that is missing too the result is 0.
    for (const c& k :
         {c{12.0f, 10.0f, 12.0f}, c{0.0f, 10.0f, 0.0f}, c{-999.0f, 12.5f, 12.5f}, c{-999.0f, -1.0f, 0.0f}}) {
        hotstart_ctl hs;
        hs.ic_time = k.ic_time;
        hs.last_out_time = k.last_out;
        EXPECT_FLOAT_EQ(hotstart_restart_time(hs), k.expect);
    }
}

TEST_F(HotstartFile, DerivedStateDryCellsAndBoundaryGhosts) {
    const float hmin = 0.05f;
    // Cell 1 wet; cell 2 depth 0.03 (dry); cell 3 depth exactly hmin + 1e-5 (wet); cell 4 wet.
    g_.zb = vec1<float>{-2.0f, -2.0f, -2.0f, -1.0f, 0.0f};
    // This plain array counts from 0 and the state from 1, hence eta[i - 1] below. The depths,
    // level less bed, are 2.5, 0.03, 0.05001 and 1.2.
    const float eta[] = {0.5f, -1.97f, -2.0f + hmin + 1.0e-5f, 0.2f};
    for (bool pres_read : {false, true}) {
        // Each pass needs an untouched state, because deriving it changes pressure, velocity and
        // wet flags.
        alloc(fs_);
        for (int i = 1; i <= 4; ++i) {
            // Only the pressure is given and eta stays 0, so the levels and depths checked below
            // must come from p / 9.81; a level of 0 would give cell 1 a depth of 2.0, not 2.5.
            fs_.p(i) = 9.81f * eta[i - 1];
            fs_.u(i) = 0.3f;
            fs_.v(i) = 0.4f;
        }
        hs_.pres_read = pres_read;
        const float p_dry = fs_.p(2);
        // The two lists name the boundary side, face 1 of cell 1, through which cell2cell leads to
        // ghost 5.
        hotstart_derive_state(hs_, hmin, g_, fs_, vec1<int>{1}, vec1<int>{1});
        EXPECT_EQ(fs_.iwet(2), 0);
        // A dry cell keeps the depth hmin and not its real 0.03, so its depth does not fall below
        // the limit.
        EXPECT_FLOAT_EQ(fs_.h(2), hmin);
        EXPECT_FLOAT_EQ(fs_.eta(2), -999.0f);
        EXPECT_FLOAT_EQ(fs_.u(2), 0.0f);
        // A pressure read from the file is kept, 9.81 x -1.97 = -19.326. Otherwise it is set for a
        // surface 0.0001 below the wet limit, 9.81 x -1.9501 = -19.130, so the cell stays just
        // dry.
        EXPECT_FLOAT_EQ(fs_.p(2), pres_read ? p_dry : 9.81f * (-2.0f + hmin - 1.0e-4f));
        EXPECT_FLOAT_EQ(fs_.p1(2), fs_.p(2));
        EXPECT_EQ(fs_.iwet(3), 1) << "depth exactly hmin + 1e-5 is wet";
        // The speed is the length of the velocity, sqrt(0.3 x 0.3 + 0.4 x 0.4) = 0.5.
        EXPECT_FLOAT_EQ(fs_.uv(1), 0.5f);
        EXPECT_FLOAT_EQ(fs_.u1(1), 0.3f);
        // Ghost 5 of boundary cell 1.
        EXPECT_FLOAT_EQ(fs_.u(5), 0.3f);
        EXPECT_FLOAT_EQ(fs_.p(5), fs_.p(1));
        EXPECT_FLOAT_EQ(fs_.eta(5), fs_.eta(1));
        // The ghost began with a bed level of 0.0 and takes over that of cell 1, which makes its
        // depth equal as well.
        EXPECT_FLOAT_EQ(g_.zb(5), -2.0f);
        EXPECT_FLOAT_EQ(fs_.h(5), fs_.h(1));
        // The tolerance allows for rounding, as the depth goes through a multiplication and a
        // division by 9.81.
        EXPECT_NEAR(fs_.h(1), 2.5f, 1e-5f);
    }
}

TEST_F(HotstartFile, ClockAtTheRestartTimeWithItsReport) {
    flow_ctrl fc;
    fc.time_end = 24.0f * 3600.0f;
    hs_.ic_time = 12.0f;
    const Lines log = iotest::logged_lines([&] { hotstart_set_clock(hs_, fc); });
    // 12 hours x 3600 = 43200 seconds. The float clock, the double clock and the start time have
    // to agree, or the run would begin with its clocks apart.
    EXPECT_FLOAT_EQ(fc.timesecs, 43200.0f);
    EXPECT_DOUBLE_EQ(fc.timesecs_dbl, 43200.0);
    EXPECT_FLOAT_EQ(fc.time_start, 43200.0f);
    EXPECT_FLOAT_EQ(hs_.restart_hrs, 12.0f);
    EXPECT_NE(std::find(log.begin(), log.end(), "  Hot Start Time:       12.000 hours"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "  Last Output Time:     -1.000 hours"), log.end());
}

}  // namespace
}  // namespace qel::outtest

namespace qel::outtest {
namespace {

TEST_F(HotstartFile, LastOutputTimeOfTheSolutionFile) {
    fill_state();
    const hotstart_solution sol{path("run_wse.h5"), "Simulation"};
    EXPECT_FLOAT_EQ(read_last_out_time(sol), -1.0f);  // no file yet
    // Each call adds a time to the same dataset, and the last one added, 12.5, is the one to be
    // found.
    for (float t : {0.0f, 6.0f, 12.5f})
        write_kolf_scalar(env(), sol.file, "Simulation/", "Water_Elevation", fs_.eta, "m", t, 1);
    EXPECT_FLOAT_EQ(read_last_out_time(sol), 12.5f);
    // Only velocities under another label: none found.
    EXPECT_FLOAT_EQ(read_last_out_time(hotstart_solution{sol.file, "Other"}), -1.0f);

    hotstart_fields f{g_, fs_};
    write_hotstart_file(hs_, env(), f, 12.5f);
    hs_.ic_file = hs_.hs_file;
    // Reading the initial condition also looks up the last output time, this time from a solution
    // file that exists.
    read_initial_cond(hs_, f, sol);
    EXPECT_FLOAT_EQ(hs_.last_out_time, 12.5f);
}

TEST_F(HotstartFile, AsciiInitialConditionOfTheWrongSizeEndsTheRun) {
    const std::string text =
        "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 3\nNC 3\nNAME \"WSE\"\nTIMEUNITS hours\nTS 0 "
        "1.0\n0.1\n0.2\n0.3\nENDDS\n";
    { std::ofstream(path("ic.dat")) << text; }
    hotstart_fields f{g_, fs_};
    hs_.ic_file = path("ic.dat");
    // The dataset has 3 values and the grid 4 cells, so there is no way to place them and the run
    // ends.
    EXPECT_EQ(iotest::fatal_text([&] { read_initial_cond(hs_, f, hotstart_solution{}); }),
              "ERROR: Invalid initial conditions size\n  Size of dataset does not match grid.");
    // With one value per grid cell the level and pressure are taken.
    {
        std::ofstream(path("ic.dat")) << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 4\nNC 4\nNAME "
                                         "\"WSE\"\nTIMEUNITS hours\nTS 0 1.0\n0.1\n0.2\n0.3\n0.4\nENDDS\n";
    }
    read_initial_cond(hs_, f, hotstart_solution{});
    // The state was all zeros before this read, so the level comes from the file and the pressure
    // follows as 9.81 x 0.3 = 2.943.
    EXPECT_FLOAT_EQ(fs_.eta(3), 0.3f);
    EXPECT_FLOAT_EQ(fs_.p(3), 9.81f * 0.3f);
    // The level is filled in although eta_read stays false, so that flag does not tell whether an
    // ASCII file supplied one.
    EXPECT_FALSE(hs_.eta_read);
}

}  // namespace
}  // namespace qel::outtest
