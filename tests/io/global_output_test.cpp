// Global model-data output, ASCII output and the debug field dump on a small
// grid: a 3 x 2 Cartesian grid whose input cell 2 is inactive; active cell 3
// (input cell 4) is dry.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "forcing/met_state.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/debug_dump.hpp"
#include "io/global_ascii_output.hpp"
#include "io/global_kolf_output.hpp"
#include "io/kolf_writers.hpp"
#include "io/output_step.hpp"
#include "kolf/kolf_model.hpp"
#include "output_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::outtest {
namespace {

constexpr float nd = -999.0f;

class GlobalOutput : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        three_by_two_numbering(g_);
        g_.x = vec1<float>{0.5f, 0.5f, 1.5f, 2.5f, 2.5f};
        g_.y = vec1<float>{0.5f, 1.5f, 1.5f, 0.5f, 1.5f};
        g_.zb = vec1<float>{-1.0f, -2.0f, 0.5f, -4.0f, -5.0f};
        g_.areap = vec1<float>(5, 1.0f);
        fs_.iwet = vec1<int>{1, 1, 0, 1, 1};
        fs_.p = vec1<float>{9.81f, 19.62f, 29.43f, 39.24f, 49.05f};
        fs_.eta = vec1<float>{1.0f, 2.0f, nd, 4.0f, 5.0f};
        fs_.u = vec1<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        fs_.v = vec1<float>{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        fs_.us = vec1<float>(5, 0.5f);
        fs_.vs = vec1<float>(5, 0.25f);
        for (vec1<float>* a : {&fs_.uv, &fs_.h, &fs_.vis, &fs_.dpx, &fs_.dpy, &fs_.dux, &fs_.duy, &fs_.dvx,
                               &fs_.dvy, &fs_.pp, &fs_.dppx, &fs_.dppy, &fs_.rsp, &fs_.rsu, &fs_.rsv})
            a->assign(5, 0.5f);
        src_.grid = &g_;
        src_.flow = &fs_;
        src_.flow_path = dir_.string() + "/";
        src_.flow_name = "run1";
        oc_.diag_kolf_file = path("run1_diag.h5");
        for (int g = 1; g <= n_out_groups; ++g) {
            oc_.group(g).key = out_group_keys[static_cast<std::size_t>(g - 1)];
            oc_.group(g).file =
                path(std::string("run1") + out_group_suffixes[static_cast<std::size_t>(g - 1)]);
        }
        fc_.timehrs = 1.0f;
        fc_.timesecs = 3600.0f;
        fc_.timesecs_dbl = 3600.0;
        fc_.dtime = 60.0f;
    }

    void list(int g, std::vector<double> times = {1.0}) {
        out_group& grp = oc_.group(g);
        grp.active = true;
        grp.ntimes = static_cast<int>(times.size());
        grp.times = std::move(times);
        grp.next_time = 1;
    }

    void write_kolf() {
        output_pass pass = output_pass_of(fc_);
        write_global_kolf(oc_, fc_, src_, pass);
    }

    // Values of one step of a dataset in the file (ncomp values per input
    // cell); empty when the dataset is not there.
    std::vector<float> read(const std::string& file, const std::string& gpath, int ncomp = 1, int step = 1) {
        hid_t f = -1, grp = -1;
        int st = 0;
        ko_open_file(file, readonly, f, st);
        if (st < 0) return {};
        ko_open_group(f, gpath, grp, st);
        std::vector<float> v;
        if (st >= 0) {
            v.assign(static_cast<std::size_t>(6 * ncomp), 0.0f);
            if (ncomp == 1)
                ko_read_scalar_vals_step(grp, step, 6, v, st);
            else
                ko_read_vector_vals_step(grp, step, 6, 2, v, st);
            if (st < 0) v.clear();
            ko_close_group(grp, st);
        }
        ko_close_file(f, st);
        return v;
    }

    int diag_count(const std::string& line) const {
        const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    grid_geom g_;
    flow_state fs_;
    flow_ctrl fc_;
    output_sources src_;
};

TEST_F(GlobalOutput, WaterLevelWetCellsOnlyPressureAndDepthEveryCell) {
    list(og_wse);
    list(og_morph);
    oc_.pressure_output = true;
    write_kolf();
    const std::string wse = path("run1_wse.h5");
    EXPECT_EQ(read(wse, "Simulation/Water_Elevation"), (std::vector<float>{1.0f, nd, 2.0f, nd, 4.0f, 5.0f}));
    EXPECT_EQ(read(wse, "Simulation/Pressure"),
              (std::vector<float>{9.81f, nd, 19.62f, 29.43f, 39.24f, 49.05f}));
    EXPECT_EQ(read(path("run1_morph.h5"), "Simulation/Depth"),
              (std::vector<float>{1.0f, nd, 2.0f, -0.5f, 4.0f, 5.0f}));
    EXPECT_TRUE(read(wse, "Simulation/Total_Water_Depth").empty());  // switch off
    EXPECT_EQ(diag_count(" WRITING GLOBAL OUTPUT -  1 hrs,  0 min,   0.000 s"), 1);
}

// A cell whose depth fell to the drying depth in the step keeps its wet
// flag to the next step, its level -999: every wet-only dataset writes it
// as dry, its depth and velocity as its level.
TEST_F(GlobalOutput, CellThatDriedInTheStepIsDryInEveryWetOnlyDataset) {
    fs_.eta(4) = nd;  // input cell 5
    fs_.h(4) = 0.05f;
    fs_.u(4) = fs_.v(4) = 0.0f;
    list(og_wse);
    list(og_vel);
    list(og_morph);
    oc_.total_depth_output = true;
    write_kolf();
    const std::string wse = path("run1_wse.h5");
    EXPECT_EQ(read(wse, "Simulation/Water_Elevation"), (std::vector<float>{1.0f, nd, 2.0f, nd, nd, 5.0f}));
    EXPECT_EQ(read(wse, "Simulation/Total_Water_Depth"), (std::vector<float>{0.5f, nd, 0.5f, nd, nd, 0.5f}));
    const std::vector<float> vel = read(path("run1_vel.h5"), "Simulation/Current_Velocity", 2);
    ASSERT_EQ(vel.size(), 12u);
    EXPECT_EQ(vel[8], nd);
    EXPECT_EQ(vel[9], nd);
    EXPECT_EQ(vel[10], 5.0f);
    // the bed is written at every cell
    EXPECT_EQ(read(path("run1_morph.h5"), "Simulation/Depth")[4], 4.0f);
}

TEST_F(GlobalOutput, CurrentVelocityWithAndWithoutTheWaveMassFlux) {
    list(og_vel, {1.0, 2.0});
    oc_.total_vel_output = true;
    write_kolf();  // wave mass flux off: (u, v), no total flux velocity whatever the switch
    const std::string vel = path("run1_vel.h5");
    EXPECT_EQ(read(vel, "Simulation/Current_Velocity", 2)[0], 1.0f);
    EXPECT_TRUE(read(vel, "Simulation/Total_Flux_Velocity", 2).empty());
    EXPECT_EQ(read(vel, "Simulation/Current_Magnitude")[0], 0.5f);  // on by default

    src_.wave_flux = true;
    fc_.timehrs = 2.0f;
    fc_.timesecs_dbl = 7200.0;
    write_kolf();
    const std::vector<float> c = read(vel, "Simulation/Current_Velocity", 2, 2);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], 0.5f);    // u - us
    EXPECT_EQ(c[1], -1.25f);  // v - vs
    EXPECT_EQ(read(vel, "Simulation/Total_Flux_Velocity", 2)[0], 1.0f);
}

TEST_F(GlobalOutput, OldCardFileVersionPutsEveryGroupIntoOneFile) {
    for (out_group& g : oc_.groups) g.file = path("run1_sol.h5");
    list(og_wse);
    list(og_eddy);
    write_kolf();
    EXPECT_FALSE(read(path("run1_sol.h5"), "Simulation/Water_Elevation").empty());
    EXPECT_FALSE(read(path("run1_sol.h5"), "Simulation/Eddy_Viscosity").empty());
    EXPECT_FALSE(std::filesystem::exists(path("run1_wse.h5")));
}

TEST_F(GlobalOutput, FrictionDatasetsFollowTheirSwitches) {
    fric_state fr;
    fr.rough_len = vec1<float>(5, 0.001f);
    fr.taub = vec1<float>(5, 2.0f);
    fr.manning_n = vec1<float>(5, 0.025f);
    src_.fric = &fr;
    list(og_fric);
    oc_.mean_bed_shear_stress_output = oc_.roughness_height_output = oc_.mannings_coef_output = true;
    write_kolf();
    const std::string f = path("run1_fric.h5");
    EXPECT_EQ(read(f, "Simulation/Bed_Shear_Stress_Mean")[0], 2.0f);
    EXPECT_FLOAT_EQ(read(f, "Simulation/Roughness_Height_Total")[0], 0.03f);  // 30 z0
    EXPECT_EQ(read(f, "Simulation/Mannings_Coefficient")[3], nd);             // dry cell
    EXPECT_TRUE(read(f, "Simulation/Norm_Rough").empty());
    EXPECT_EQ(diag_count(" WRITING GLOBAL OUTPUT -  1 hrs,  0 min,   0.000 s"), 0);  // no announce
}

TEST_F(GlobalOutput, SizeClassAndLayerDatasetNames) {
    struct name_case {
        std::string got, want;
    };
    for (const name_case& c :
         {name_case{class_text(1), "_01"}, name_case{class_text(12), "_12"}, name_case{layer_text(1), " (1)"},
          name_case{layer_text(10), " (10)"}, name_case{percentile_name(5), "D 5"},
          name_case{percentile_name(16), "D16"}, name_case{fraction_name(1, 1), "Fraction_01   (1)"},
          name_case{fraction_name(3, 10), "Fraction_03   (10)"},
          name_case{"Thickness" + layer_text(2), "Thickness (2)"}})
        EXPECT_EQ(c.got, c.want);

    // Three classes, two layers
    mat1<float> ctk(5, 3, 0.1f), db(5, 2, 0.2f);
    std::vector<mat1<float>> pbk(2, mat1<float>(5, 3, 0.3f));
    src_.nsed = 3;
    src_.nlayers = 2;
    src_.Ctk = &ctk;
    src_.Ctkstar = &ctk;
    src_.db = &db;
    src_.pbk = &pbk;
    list(og_sedfrac);
    write_kolf();
    const std::string f = path("run1_sedfrac.h5");
    for (const char* name : {"Concentration_01", "Concentration_03", "Capacity_03", "Thickness (1)",
                             "Fraction_01   (1)", "Fraction_03   (2)", "Thickness (2)"})
        EXPECT_FALSE(read(f, std::string("Simulation/") + name).empty()) << name;
    EXPECT_FLOAT_EQ(read(f, "Simulation/Fraction_02   (2)")[3], 0.3f);  // every cell
}

TEST_F(GlobalOutput, WaveAndUniformWindAnnounceOnceAndTheAsciiOutputHasNoWind) {
    wave_forcing wf;
    for (vec1<float>* a :
         {&wf.whgt, &wf.wper, &wf.wang, &wf.worb, &wf.worbrep, &wf.wdiss, &wf.wunitx, &wf.wunity, &wf.wlen})
        a->assign(5, 1.0f);
    met_state met;
    met.wnd_curve_on = true;
    met.wndx = 3.0f;
    met.wndy = 4.0f;
    src_.waves = &wf;
    src_.waves_on = true;
    src_.met = &met;
    list(og_wave);
    list(og_met);
    oc_.super_on = true;
    output_step(oc_, fc_, src_);
    EXPECT_EQ(read(path("run1_met.h5"), "Simulation/Wind_Magnitude")[0], 5.0f);
    EXPECT_EQ(read(path("run1_met.h5"), "Simulation/Wind_Velocity", 2)[1], 4.0f);
    EXPECT_FALSE(read(path("run1_wave.h5"), "Simulation/Wave_Height_Vec", 2).empty());
    EXPECT_EQ(diag_count(" WRITING GLOBAL OUTPUT -  1 hrs,  0 min,   0.000 s"), 1);
    EXPECT_TRUE(std::filesystem::exists(path("run1_Hs.dat")));
    EXPECT_TRUE(std::filesystem::exists(path("run1_wav.dat")));
    EXPECT_FALSE(std::filesystem::exists(path("run1_wind.dat")));
}

TEST_F(GlobalOutput, AsciiFilesStayBesideTheCardFileAndHoldTheCurrent) {
    std::filesystem::create_directory(dir_ / "out");
    for (out_group& g : oc_.groups) g.file = (dir_ / "out" / ("run1" + g.key + ".h5")).string();
    list(og_vel, {1.0, 2.0});
    list(og_wse);
    oc_.super_on = true;
    oc_.total_vel_output = true;
    output_step(oc_, fc_, src_);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / "run1VEL.h5"));
    const Lines vel = file_lines(path("run1_vel.dat"));
    ASSERT_GE(vel.size(), 12u);
    EXPECT_EQ(vel[6], "NAME \"Current_Velocity\"");
    EXPECT_EQ(vel[10], " 1.00000E+00 -1.00000E+00");
    EXPECT_FALSE(std::filesystem::exists(path("run1_totvel.dat")));  // no wave mass flux
    // The water level of ghost cells is p / g (none here); the DATA lines list
    // both files, named from the super file's folder.
    const Lines sup = file_lines(path("run1_sol.sup"));
    EXPECT_NE(std::find(sup.begin(), sup.end(), "DATA    \"run1_eta.dat\""), sup.end());
    EXPECT_NE(std::find(sup.begin(), sup.end(), "DATA    \"run1_vel.dat\""), sup.end());

    src_.wave_flux = true;
    fc_.timehrs = 2.0f;
    fc_.timesecs_dbl = 7200.0;
    output_step(oc_, fc_, src_);
    const Lines tot = file_lines(path("run1_totvel.dat"));
    ASSERT_GE(tot.size(), 11u);
    EXPECT_EQ(tot[10], " 1.00000E+00 -1.00000E+00");
    EXPECT_EQ(file_lines(path("run1_vel.dat"))[16], " 5.00000E-01 -1.25000E+00");  // u - us, v - vs
}

TEST_F(GlobalOutput, DebugDumpWetOnlyAndEveryCellDatasets) {
    oc_.super_on = true;  // no ASCII files on a Cartesian grid
    met_state met;        // no wind
    src_.met = &met;
    src_.sed_on = true;  // single grain size: no grain diameters
    vec1<float> d50(5, 0.0002f);
    src_.d50 = &d50;
    fs_.p(3) = 1.0f;
    write_debug_fields(oc_, src_, 1.5f);
    const std::string f = path("run1_diag.h5");
    const std::vector<float> eta = read(f, "Simulation_diag/Water_Elevation_Debug");
    const std::vector<float> want{1.0f, nd, 2.0f, nd, 4.0f, 5.0f};  // p / g, -999 on dry cells
    ASSERT_EQ(eta.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_FLOAT_EQ(eta[k], want[k]) << k;
    EXPECT_EQ(fs_.eta(3), nd);
    EXPECT_EQ(read(f, "Simulation_diag/Current_Velocity_Debug", 2)[6], nd);  // input cell 4
    EXPECT_EQ(read(f, "Simulation_diag/Pressure_Debug")[3], 1.0f);
    EXPECT_EQ(read(f, "Simulation_diag/Depth_Debug")[3], -0.5f);
    EXPECT_EQ(read(f, "Simulation_diag/Wet_Debug")[3], 0.0f);
    EXPECT_EQ(read(f, "Simulation_diag/Pres_Norm_Res")[3], 0.5f);
    EXPECT_TRUE(read(f, "Simulation_diag/Wind_Stress_Debug", 2).empty());
    EXPECT_TRUE(read(f, "Simulation_diag/D50").empty());
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(e.path().extension(), ".dat") << e.path();

    src_.single_size = false;
    write_debug_fields(oc_, src_, 1.6f);
    EXPECT_FLOAT_EQ(read(f, "Simulation_diag/D50")[0], 0.2f);  // mm
}

// Run on its own by the test below: writes time steps into the file
// QEL_WRITE_FILE names until it is killed, or QEL_WRITE_RECORDS of them when
// that is given.
TEST_F(GlobalOutput, DISABLED_WriteUntilKilled) {
    const char* file = std::getenv("QEL_WRITE_FILE");
    if (file == nullptr) GTEST_SKIP();
    const char* records = std::getenv("QEL_WRITE_RECORDS");
    const long last = records != nullptr ? std::atol(records) : 0;
    const kolf_write_env env{g_, fs_.iwet, nullptr, 0, 0.0};
    for (int k = 0; last <= 0 || k < last; ++k) {
        fs_.eta(1) = static_cast<float>(k);
        write_kolf_scalar(env, file, "Simulation/", "Water_Elevation", fs_.eta, "m", static_cast<float>(k),
                          0);
        write_kolf_vector(env, file, "Simulation/", "Current_Velocity", fs_.u, fs_.v, "m/s",
                          static_cast<float>(k), 0);
    }
}

// Each write closes its file and a new file takes its name only when its
// first dataset is complete: a run killed at any write leaves a file that
// HDF5 tools read. The writer is this program's test above, killed with
// SIGKILL just before a chosen write to the file or its temporary names
// (the probe tests/tools/kill_at_write.c): the writes are counted, never
// timed, so the kills fall at the same instants on any machine.
TEST_F(GlobalOutput, FileOfARunKilledMidwayStaysReadable) {
    const std::string file = path("run1_wse.h5");
    // The killed writer cannot remove its scratch folders: they are made
    // inside this test's folder, which is removed at its end.
    const std::string child_tmp = path("child_tmp");
    std::filesystem::create_directories(child_tmp);
    const std::string count = path("writes.txt");
    // The writer under the probe, killed at write `at` (none: 0) after
    // `records` records (0: until killed); its wait status.
    const auto write_probed = [&](long at, long records) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("TMPDIR", child_tmp.c_str(), 1);
            ::setenv("QEL_WRITE_FILE", file.c_str(), 1);
            ::setenv("QEL_WRITE_RECORDS", std::to_string(records).c_str(), 1);
            ::setenv("QEL_KILL_FILE", "run1_wse.h5*", 1);
            ::setenv("QEL_KILL_AT", std::to_string(at).c_str(), 1);
            ::setenv("QEL_KILL_COUNT", count.c_str(), 1);
            ::setenv("LD_PRELOAD", QEL_KILL_PROBE, 1);
            const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
            ::execl(exe.c_str(), exe.c_str(), "--gtest_also_run_disabled_tests",
                    "--gtest_filter=GlobalOutput.DISABLED_WriteUntilKilled", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return st;
    };
    // the writes of two records (the file made, then a record added to
    // it), counted in a run that ends of itself
    const int whole = write_probed(0, 2);
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
    long writes = 0;
    std::ifstream(count) >> writes;
    ASSERT_GE(writes, 4) << "writes to the file in two records";
    EXPECT_FALSE(read(file, "Simulation/Water_Elevation").empty());
    // kills at every write of the two records, or at 40 spread over them
    const long step = std::max(1L, writes / 40);
    int files_left = 0;
    for (long n = 1; n <= writes; n += step) {
        SCOPED_TRACE("killed at write " + std::to_string(n) + " of " + std::to_string(writes));
        std::filesystem::remove(file);
        const int st = write_probed(n, 0);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        if (!std::filesystem::exists(file)) continue;  // killed before its first write was complete
        ++files_left;
        int code = -1;
        testfiles::run_command("h5dump -H '" + file + "' >/dev/null 2>&1", code);
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(read(file, "Simulation/Water_Elevation").empty());
    }
    // the kills in the second record left the file of the first
    EXPECT_GT(files_left, 0);
}

}  // namespace
}  // namespace qel::outtest
