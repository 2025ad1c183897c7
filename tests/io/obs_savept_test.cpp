// Observation cells and save points: headers, records, the files a run
// starts or continues, the due times, the cell checks and the nearest-cell
// search, on the small grid of the output tests.
#include <cmath>
#include <random>
#include <sstream>

#include "control/text_utils.hpp"
#include "hydro/flow_state.hpp"
#include "io/obs_cells.hpp"
#include "io/save_points.hpp"
#include "output_fixture.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel::outtest {
namespace {

// A 3 x 2 grid of unit cells whose input cell 2 is inactive.
class PointOutput : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        three_by_two_numbering(g_);
        g_.x = vec1<float>{0.5f, 2.5f, 0.5f, 1.5f, 2.5f};
        g_.y = vec1<float>{0.5f, 0.5f, 1.5f, 1.5f, 1.5f};
        g_.xglobal = g_.x;
        g_.yglobal = g_.y;
        g_.zb = vec1<float>{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        fs_.iwet = vec1<int>{1, 1, 0, 1, 1};
        fs_.u = vec1<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        fs_.v = vec1<float>{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        fs_.eta = vec1<float>{0.012345f, 0.5f, -999.0f, 1.5f, 2.5f};
        fs_.h = vec1<float>(5, 2.0f);
    }

    obs_setup_env obs_env(bool cold = true, bool sed = false, bool sal = false) {
        obs_setup_env e;
        e.flow_path = dir_.string() + "/";
        e.flow_name = "inlet";
        e.dtime_base = 60.0;
        e.cold_start = cold;
        e.sed_on = sed;
        e.sal_on = sal;
        e.grid = &g_;
        return e;
    }

    savept_setup_env sp_env(bool cold = true, bool sed = false) {
        savept_setup_env e;
        e.flow_path = dir_.string() + "/";
        e.flow_name = "inlet";
        e.dtime = 60.0f;
        e.cold_start = cold;
        e.sed_on = sed;
        e.version = 4.1f;
        e.revision = 46;
        e.start_date = {2014, 7, 6, 9, 5, 30};
        e.now = {2026, 12, 1, 8, 3};
        e.grid = &g_;
        return e;
    }

    grid_geom g_;
    flow_state fs_;
};

// The clock of a step of 60 s at time t (s): an output time less than half
// the step ahead of it is written at it.
output_clock step_at(double t) {
    return output_clock{t, 30.0};
}

TEST(ObsLines, HeaderAndRecordOfThreeHundredCellsTakeTwoLinesEach) {
    std::vector<int> ids(300);
    std::vector<float> v(300, 0.5f);
    for (int k = 0; k < 300; ++k) ids[static_cast<std::size_t>(k)] = k + 1;
    const Lines head = obs_header_lines(ids);
    ASSERT_EQ(head.size(), 2u);
    EXPECT_EQ(head[0].size(), 11u + 255u * 10u);
    EXPECT_EQ(head[1].substr(0, 31), "% time(hrs)       256       257");
    EXPECT_EQ(head[1].size(), 11u + 45u * 10u);
    const Lines rec = obs_record_lines(1.5f, v);
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].substr(0, 35), "     1.5000  5.0000E-01  5.0000E-01");
    EXPECT_EQ(rec[1].size(), 45u * 12u);
    EXPECT_EQ(rec[1].substr(0, 12), "  5.0000E-01");
    EXPECT_EQ(obs_header_lines({}), Lines{"% time(hrs)"});
    EXPECT_EQ(obs_record_lines(100000.0f, {}), Lines{" **********"});
}

TEST_F(PointOutput, ObservationFilesOfTheKindsAndTheirRecords) {
    cards(
        "TIME_SERIES_OBS_CELLS_BEGIN\n1\n4\nEND\nQ_TRANS_OBS_CELLS_BEGIN\n6\nEND\nTIME_SERIES_INCREMENT "
        "90\n");
    init_obs_cells(oc_, obs_env(true, false, true));
    EXPECT_EQ(oc_.obs[0].increment, 90.0f);
    EXPECT_EQ(oc_.obs[2].increment, 60.0f);  // none given: the base step
    EXPECT_EQ(oc_.obs[1].increment, -1.0f);
    for (const char* f : {"inlet_u.txt", "inlet_v.txt", "inlet_eta.txt", "inlet_sal.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir_ / f)) << f;
    // no sediment transport: no sediment files; the vertical profiles are
    // never written, and their files are not started
    for (const char* f : {"inlet_Csus.txt", "inlet_qtx.txt", "inlet_qty.txt", "inlet_velpro.txt", "inlet_Csuspro.txt"})
        EXPECT_FALSE(std::filesystem::exists(dir_ / f)) << f;
    vec1<float> sal(5, 35.0f);
    obs_fields f{fs_};
    f.sal_on = true;
    f.sal = &sal;
    for (int step = 0; step <= 6; ++step) write_obs_series(oc_, step_at(60.0 * step), f);
    // every 90 s, each at the step that reaches it: 0, 90 (step 120 s), 180,
    // 270 (step 300 s) and 360 s
    EXPECT_EQ(file_lines(dir_ / "inlet_eta.txt"),
              (Lines{"% time(hrs)         1         4", "     0.0000  1.2345E-02 -9.9900E+02",
                     "     0.0250  1.2345E-02 -9.9900E+02", "     0.0500  1.2345E-02 -9.9900E+02",
                     "     0.0750  1.2345E-02 -9.9900E+02", "     0.1000  1.2345E-02 -9.9900E+02"}));
    EXPECT_EQ(file_lines(dir_ / "inlet_sal.txt").size(), 8u);  // header and every step
    EXPECT_FALSE(std::filesystem::exists(dir_ / "inlet_velpro.txt"));
}

// The numbers of the last line of a file after its time.
std::vector<double> last_values(const std::filesystem::path& file) {
    std::istringstream in(file_lines(file).back());
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    v.erase(v.begin());
    return v;
}

// A cell without water, dry (active cell 3) or dried during the step (cell
// 2: wet flag kept to the next step, level -999), carries -999 in every
// value of the water in the observation and save-point files, as the
// model-data files write them; cell 1 holds water and its values, and the
// bed fractions and the morphology keep their values everywhere.
TEST_F(PointOutput, CellsWithoutWaterCarryTheMarkerInEveryValueOfTheWater) {
    fs_.eta(2) = -999.0f;
    g_.zb = vec1<float>{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
    cards(
        "TIME_SERIES_OBS_CELLS_BEGIN\n1\n3\n4\nEND\nFLOW_OBS_CELLS_BEGIN\n1\n3\n4\nEND\n"
        "Q_TRANS_OBS_CELLS_BEGIN\n1\n3\n4\nEND\nBED_OBS_CELLS_BEGIN\n1\n3\n4\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"A\"\nCOORDINATES 0.5 0.5\nGROUPS HYDRO SED SALT MORPH\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"B\"\nCOORDINATES 2.5 0.5\nGROUPS HYDRO SED SALT MORPH\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"C\"\nCOORDINATES 0.5 1.5\nGROUPS HYDRO SED SALT MORPH\nEND\n");
    init_obs_cells(oc_, obs_env(true, true, true));
    savept_setup_env e = sp_env(true, true);
    e.sal_on = true;
    init_save_points(oc_, e);
    ASSERT_EQ(oc_.savept[0].point_cells, (std::vector<int>{1, 2, 3}));
    vec1<float> conc(5, 2.0f), rs(5, 0.5f), qx(5, 0.1f), qy(5, 0.2f), sal(5, 35.0f), zb0 = g_.zb;
    std::vector<mat1<float>> pbk(1, mat1<float>(5, 1, 1.0f));
    obs_fields of{fs_};
    of.sed_on = of.sal_on = true;
    of.ctot = &conc, of.rstot = &rs, of.qtx = &qx, of.qty = &qy, of.sal = &sal;
    of.nsed = 1;
    of.pbk = &pbk;
    write_obs_series(oc_, step_at(0.0), of);
    savept_fields sf{g_, fs_};
    sf.sed_on = sf.sal_on = true;
    sf.ctot = &conc, sf.rstot = &rs, sf.qtx = &qx, sf.qty = &qy, sf.sal = &sal, sf.zb_start = &zb0;
    write_save_points(oc_, step_at(0.0), sf);

    const double m = -999.0;
    const std::vector<std::pair<const char*, std::vector<double>>> expect{
        {"inlet_u.txt", {1.0, m, m}},
        {"inlet_v.txt", {-1.0, m, m}},
        {"inlet_eta.txt", {0.012345, m, m}},
        {"inlet_Qx.txt", {2.0, m, m}},
        {"inlet_Qy.txt", {-2.0, m, m}},
        {"inlet_Csus.txt", {1.0, m, m}},
        {"inlet_qtx.txt", {0.1, m, m}},
        {"inlet_qty.txt", {0.2, m, m}},
        {"inlet_sal.txt", {35.0, m, m}},
        {"inlet_bed.txt", {1.0, 1.0, 1.0}},
        {"inlet_eta.sp", {0.012345, m, m}},
        {"inlet_uv.sp", {1.0, -1.0, m, m, m, m}},
        {"inlet_flux.sp", {2.0, -2.0, m, m, m, m}},
        {"inlet_totdep.sp", {2.0, m, m}},
        {"inlet_susp_conc.sp", {1.0, m, m}},
        {"inlet_trans.sp", {0.1, 0.2, m, m, m, m}},
        {"inlet_salt.sp", {35.0, m, m}},
        {"inlet_depth.sp", {1.0, 2.0, 3.0}},
        {"inlet_morph.sp", {0.0, 0.0, 0.0}},
    };
    for (const auto& [file, want] : expect) {
        const std::vector<double> got = last_values(dir_ / file);
        ASSERT_EQ(got.size(), want.size()) << file;
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(got[k], want[k], 1e-4) << file << " value " << k;
    }
}

TEST_F(PointOutput, WrongObservationIdsAreReportedAndLeftOut) {
    cards("FLOW_OBS_CELLS_BEGIN\n2\n3\n99\n-4\nEND\n");
    init_obs_cells(oc_, obs_env());
    EXPECT_EQ(oc_.obs[1].cells, (std::vector<int>{3}));
    EXPECT_EQ(oc_.obs[1].act_cells, (std::vector<int>{2}));
    EXPECT_EQ(file_lines(dir_ / "inlet_Qx.txt"), Lines{"% time(hrs)         3"});
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "WARNING: Observation cell ID is not an active cell of the grid"),
        3);
    write_obs_series(oc_, step_at(0.0), obs_fields{fs_});
    EXPECT_EQ(file_lines(dir_ / "inlet_Qx.txt")[1], "     0.0000  4.0000E+00");  // h u of active cell 2
}

// A hot-started run keeps the records before its start time, drops those
// from it on (it writes them again), and puts its own header before its
// records when the file's cells are others.
TEST_F(PointOutput, HotStartKeepsTheRecordsBeforeItsTimeAndAHeaderForOtherCells) {
    cards("ELEV_OBS_CELLS_BEGIN\n1\nEND\n");
    init_obs_cells(oc_, obs_env());
    for (double t : {0.0, 1.0, 2.0}) write_obs_series(oc_, step_at(3600.0 * t), obs_fields{fs_});
    const Lines before{"% time(hrs)         1", "     0.0000  1.2345E-02", "     1.0000  1.2345E-02"};
    for (const char* ids : {"1", "3"}) {
        output_defaults(oc_);
        cards(std::string("ELEV_OBS_CELLS_BEGIN\n") + ids + "\nEND\n");
        init_obs_cells(oc_, obs_env(false));
        continue_obs_cells(oc_, 2.0f, 0.01f);
        Lines expect = before;
        if (std::string(ids) == "3") expect.push_back("% time(hrs)         3");
        EXPECT_EQ(file_lines(dir_ / "inlet_eta.txt"), expect) << ids;
    }
}

TEST_F(PointOutput, BedCompositionWritesOneLinePerSizeClass) {
    cards("BED_OBS_CELLS_BEGIN\n5\nEND\n");
    init_obs_cells(oc_, obs_env(true, true));
    std::vector<mat1<float>> pbk(2, mat1<float>(5, 3, 0.0f));
    for (int k = 1; k <= 3; ++k) pbk[0](4, k) = 0.1f * static_cast<float>(k);
    obs_fields f{fs_};
    f.sed_on = true;
    f.nsed = 3;
    f.pbk = &pbk;
    write_obs_series(oc_, step_at(7200.0), f);
    EXPECT_EQ(file_lines(dir_ / "inlet_bed.txt"),
              (Lines{"% time(hrs)         5", "     2.0000  1.0000E-01", "     2.0000  2.0000E-01",
                     "     2.0000  3.0000E-01"}));
}

TEST_F(PointOutput, SavePointListFileAndHeader) {
    cards(
        "SAVE_POINT_LABEL \"Inlet run\"\n"
        "SAVE_POINT_BEGIN\nNAME \"Jetty\"\nCOORDINATES 2.4 1.4\nGROUPS HYDRO SED MORPH\nSAVE_POINT_END\n");
    std::ofstream(dir_ / "inlet_salt.sp") << "old\n";  // an earlier run's file of a group not used now
    init_save_points(oc_, sp_env());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "inlet_salt.sp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "inlet_depth.sp"));  // sediment transport off
    const Lines list = file_lines(dir_ / "inlet.spx");
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], "QEL_FLOW_SAVE_PTS_FILENAMES");
    EXPECT_EQ(list[1], "SAVE_POINT_LABEL    \"Inlet run\"");
    EXPECT_EQ(list[2].size(), 200u);
    EXPECT_EQ(std::string(text_trimmed(list[3])), "inlet_uv.sp");  // named from the list's folder
    const Lines expect{"SAVE_POINT_OUTPUT   uv",
                       "REFERENCE_TIME      2014-07-06 09:05:00 UTC",
                       "SAVE_POINT_LABEL    \"Inlet run\"",
                       "CREATION_DATE       2026-12-01 08:03",
                       "QEL_VERSION         4.10.46",
                       "HORIZ_PROJECTION    ",
                       "VERT_DATUM          ",
                       "TIME_UNITS          hrs",
                       "OUTPUT_UNITS        m/sec     ",
                       "NUMBER_POINTS       1",
                       " ",
                       "NAME_BEGIN",
                       "  \"Jetty\"",
                       "NAME_END",
                       " ",
                       "XY_BEGIN",
                       "        2.4000       1.4000",
                       "XY_END",
                       " ",
                       "VECTOR_TS_BEGIN    !Global space"};
    EXPECT_EQ(file_lines(dir_ / "inlet_uv.sp"), expect);
    EXPECT_EQ(oc_.savept[0].point_cells, (std::vector<int>{5}));
}

TEST_F(PointOutput, SavePointRecordsInGlobalAxesAndAHotStartWritesFromItsTimeOnAgain) {
    g_.grid_angle = 90.0f;
    g_.cell_id = vec1<int>{1, 3, 4, 5, 6};
    cards(
        "SAVE_POINT_BEGIN\nNAME \"A\"\nCELL 4\nCOORDINATES 0.6 0.4\nGROUPS FLOW\nEND\n"
        "SAVE_POINT_BEGIN\nNAME \"B\"\nCELL 3\nGROUPS FLOW\nEND\n");
    init_save_points(oc_, sp_env());
    // the coordinates decide; a given cell that differs is reported, both
    // as input-grid ids; a point given by its cell (input cell 3, the
    // second active one) sits in it
    EXPECT_EQ(oc_.savept[0].point_cells, (std::vector<int>{1, 2}));
    EXPECT_EQ(oc_.savept[0].point_cell_ids, (std::vector<int>{1, 3}));
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    const auto warned =
        std::find(log.begin(), log.end(), "WARNING: Specific cell ID for Save Point may be incorrect");
    ASSERT_NE(warned, log.end());
    EXPECT_EQ(*(warned + 1), "  Specified Cell ID:  4");
    EXPECT_EQ(*(warned + 2), "  Calculated Cell ID:  1");
    savept_fields f{g_, fs_};
    write_save_points(oc_, step_at(9000.0), f);
    // (u, v) = (1, -1) and (2, -2) turned by 90 degrees: (1, 1) and (2, 2)
    const Lines uv = file_lines(dir_ / "inlet_uv.sp");
    EXPECT_EQ(uv.back(), "  2.5000E+00  1.0000E+00  1.0000E+00  2.0000E+00  2.0000E+00");
    write_save_points(oc_, step_at(10800.0), f);
    write_save_points(oc_, step_at(12600.0), f);
    // a run hot-started at 3 h keeps the records before it and writes those
    // from it on again, once each
    continue_save_points(oc_, 3.0f, 0.01f);
    EXPECT_EQ(file_lines(dir_ / "inlet_uv.sp"), uv);
    write_save_points(oc_, step_at(10800.0), f);
    const Lines again = file_lines(dir_ / "inlet_uv.sp");
    ASSERT_EQ(again.size(), uv.size() + 1);
    EXPECT_EQ(again.back(), "  3.0000E+00  1.0000E+00  1.0000E+00  2.0000E+00  2.0000E+00");
}

// "susp_epsv" and "susp_beta": the mixing coefficient and the correction
// factor of class 1 for one class, their concentration-weighted means over
// several, the plain mean in clear water.
TEST_F(PointOutput, SedimentSeriesHoldTheMixingAndCorrectionOfTheClasses) {
    cards("SAVE_POINT_BEGIN\nNAME \"A\"\nCOORDINATES 0.5 0.5\nGROUPS SED\nEND\n"
          "SAVE_POINT_BEGIN\nNAME \"B\"\nCOORDINATES 1.5 1.5\nGROUPS SED\nEND\n");
    init_save_points(oc_, sp_env(true, true));
    ASSERT_EQ(oc_.savept[1].point_cells, (std::vector<int>{1, 4}));
    struct sed_case {
        int nsed;
        std::vector<float> conc1, conc4;  // per class at cells 1 and 4
        std::vector<float> eps, beta;     // per class, the same in every cell
        float eps1, eps4, beta1, beta4;   // expected at cells 1 and 4
    };
    const std::vector<sed_case> cases{
        {1, {2.0f}, {0.0f}, {0.01f}, {0.4f}, 0.01f, 0.01f, 0.4f, 0.4f},
        // sum C_k x_k / sum C_k: (1 0.01 + 3 0.03) / 4 = 0.025; (1 0.2 + 3 0.6) / 4 = 0.5
        {2, {1.0f, 3.0f}, {0.0f, 0.0f}, {0.01f, 0.03f}, {0.2f, 0.6f}, 0.025f, 0.02f, 0.5f, 0.4f},
        {3, {0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, {0.01f, 0.02f, 0.06f}, {0.3f, 0.6f, 0.9f}, 0.06f, 0.03f, 0.9f,
         0.6f},
    };
    double hour = 0.0;
    for (const sed_case& c : cases) {
        mat1<float> conc(5, static_cast<std::size_t>(c.nsed), 0.0f), eps(5, static_cast<std::size_t>(c.nsed), 0.0f),
            beta(5, static_cast<std::size_t>(c.nsed), 0.0f);
        for (int k = 1; k <= c.nsed; ++k) {
            const auto j = static_cast<std::size_t>(k - 1);
            conc(1, k) = c.conc1[j];
            conc(4, k) = c.conc4[j];
            for (int i = 1; i <= 5; ++i) {
                eps(i, k) = c.eps[j];
                beta(i, k) = c.beta[j];
            }
        }
        savept_fields f{g_, fs_};
        f.sed_on = true;
        f.nsed = c.nsed;
        f.Ctk = &conc;
        f.epsvk = &eps;
        f.btk = &beta;
        hour += 1.0;
        write_save_points(oc_, step_at(3600.0 * hour), f);
        std::istringstream e(file_lines(dir_ / "inlet_susp_epsv.sp").back()),
            b(file_lines(dir_ / "inlet_susp_beta.sp").back());
        float t = 0.0f, e1 = 0.0f, e4 = 0.0f, b1 = 0.0f, b4 = 0.0f;
        e >> t >> e1 >> e4;
        b >> t >> b1 >> b4;
        EXPECT_NEAR(e1, c.eps1, 1.0e-6f) << c.nsed;
        EXPECT_NEAR(e4, c.eps4, 1.0e-6f) << c.nsed;
        EXPECT_NEAR(b1, c.beta1, 1.0e-5f) << c.nsed;
        EXPECT_NEAR(b4, c.beta4, 1.0e-5f) << c.nsed;
    }
    // a run that computes neither writes zeros
    EXPECT_EQ(savept_class_mean(nullptr, nullptr, 2, 1), 0.0f);
}

TEST(SavePointLines, VectorRecordOfTwoHundredPoints) {
    std::vector<float> v(400, -1.0f);
    const Lines rec = savept_record_lines(2.5f, v);
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].size(), 12u + 255u * 12u);
    EXPECT_EQ(rec[1].size(), 145u * 12u);
    EXPECT_EQ(rec[1].substr(0, 12), " -1.0000E+00");
}

TEST(NearestCell, TheLowerNumberWinsATieAndTheBinsAgreeWithASearchOfAllCells) {
    const vec1<float> x{0.0f, 2.0f, 1.0f}, y{0.0f, 0.0f, 5.0f};
    EXPECT_EQ(nearest_cell(x, y, 3, 1.0f, 0.0f), 1);
    EXPECT_EQ(nearest_cell(x, y, 3, 1.0f, 100.0f), 3);  // far outside: still the nearest
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-50.0f, 150.0f);
    const int n = 2000;
    vec1<float> cx(n), cy(n);
    for (int i = 1; i <= n; ++i) {
        cx(i) = std::round(pos(rng));  // on whole metres: many ties
        cy(i) = std::round(pos(rng) / 4.0f);
    }
    for (int k = 0; k < 300; ++k) {
        const float px = std::round(pos(rng) * 1.2f), py = std::round(pos(rng) / 3.0f);
        float best = 1.0e10f;
        int ibest = 1;
        for (int i = 1; i <= n; ++i) {
            const float d = std::sqrt((px - cx(i)) * (px - cx(i)) + (py - cy(i)) * (py - cy(i)));
            if (d < best) {
                best = d;
                ibest = i;
            }
        }
        ASSERT_EQ(nearest_cell(cx, cy, n, px, py), ibest) << px << " " << py;
    }
}

}  // namespace
}  // namespace qel::outtest
