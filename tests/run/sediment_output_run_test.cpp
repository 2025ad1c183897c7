// The sediment state on the output side, end to end: a channel run with
// sediment and hourly output writes the sediment and morphology files (and
// the bed-composition and size-fraction files of a graded run) with every
// dataset their tables name for the run's switches; the morphology change is
// the bed minus the bed of the set-up; the sediment statistics hold the
// transport of the hourly outputs; observation cells and save points list
// the concentration, transport, mixing and correction factor. The files are
// read with the HDF5 C API alone.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model_setup.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::runtest::channel_cart;

// One dataset of a model-data file: its times and its values, step by step,
// cell by cell, component by component.
struct h5_series {
    std::vector<double> t;
    std::vector<float> v;
    std::size_t cells = 0, comps = 1;
    float at(std::size_t step, std::size_t cell, std::size_t comp = 0) const {
        return v[(step * cells + cell) * comps + comp];
    }
};

h5_series read_series(const fs::path& file, const std::string& name) {
    h5_series s;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return s;
    const std::string base = "/Simulation/" + name + "/";
    const hid_t dt = H5Dopen2(f, (base + "Times").c_str(), H5P_DEFAULT);
    const hid_t dv = H5Dopen2(f, (base + "Values").c_str(), H5P_DEFAULT);
    if (dt >= 0 && dv >= 0) {
        hsize_t nt = 0, dims[3] = {0, 0, 1};
        hid_t sp = H5Dget_space(dt);
        H5Sget_simple_extent_dims(sp, &nt, nullptr);
        H5Sclose(sp);
        s.t.resize(nt);
        H5Dread(dt, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.t.data());
        sp = H5Dget_space(dv);
        const int rank = H5Sget_simple_extent_ndims(sp);
        H5Sget_simple_extent_dims(sp, dims, nullptr);
        H5Sclose(sp);
        s.cells = dims[1];
        s.comps = rank == 3 ? dims[2] : 1;
        s.v.resize(dims[0] * s.cells * s.comps);
        H5Dread(dv, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.v.data());
    }
    if (dt >= 0) H5Dclose(dt);
    if (dv >= 0) H5Dclose(dv);
    H5Fclose(f);
    return s;
}

herr_t add_name(hid_t, const char* name, const H5L_info_t*, void* out) {
    static_cast<std::set<std::string>*>(out)->insert(name);
    return 0;
}

// The dataset groups of a model-data file (the members of "/Simulation").
std::set<std::string> dataset_names(const fs::path& file) {
    std::set<std::string> names;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    const hid_t g = H5Gopen2(f, "/Simulation", H5P_DEFAULT);
    if (g >= 0) {
        H5Literate(g, H5_INDEX_NAME, H5_ITER_INC, nullptr, add_name, &names);
        H5Gclose(g);
    }
    H5Fclose(f);
    return names;
}

// The numbers of the last line of a text file.
std::vector<double> last_record(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::istringstream s(last);
    std::vector<double> v;
    for (double x; s >> x;) v.push_back(x);
    return v;
}

// A channel of 20 x 3 cells of 50 m, 1 m deep, fed with 100 m^3/s from the
// west (about 0.67 m/s) and held at level 0 in the east; its sediment enters
// as clear water and is picked up from the bed.
class SedimentOutputRun : public qel::runtest::program_fixture {
protected:
    SedimentOutputRun() : program_fixture("qel_sedout_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("chan.cart", channel_cart(20, 3, 50.0f, 1.0f));
        write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    }
    static std::string channel_cards(const std::string& more) {
        return "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN "
               "3\nCALC_SEDIMENT_TRANSPORT ON\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
               "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
               "FLUX_VALUE 100\nEND\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
               "TIME_SERIES_1 4 0 1 2 3\n" +
               more + "END_PARAMETERS\n";
    }
    std::string text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The channel's first hour without sediment, its hot start at 1 h in
    // flow_hs.h5.
    void hot_start_without_sediment() {
        std::string flow = channel_cards("HOT_START_TIME 1\nHOT_START_FILE flow_hs.h5\n");
        flow.erase(flow.find("CALC_SEDIMENT_TRANSPORT ON\n"), 27);
        flow.replace(flow.find("DURATION_RUN 3"), 14, "DURATION_RUN 1");
        write("flow.qecards", flow);
        ASSERT_EQ(run("flow.qecards"), 0) << text("stdout.txt");
        ASSERT_TRUE(fs::exists(dir_ / "flow_hs.h5"));
    }
    static constexpr std::size_t ncells = 60;
};

TEST_F(SedimentOutputRun, OneSizeWritesItsDatasetsStatisticsAndPoints) {
    write("one.qecards",
          channel_cards("SEDIMENT_GRAIN_SIZE 0.2\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
                        "FRAC_SUSP_OUTPUT ON\nSEDIMENT_STATISTICS 1 3 1\n"
                        "Q_TRANS_OBS_CELLS_BEGIN\n30\nEND\nTIME_SERIES_INCREMENT 3600\n"
                        "SAVE_POINT_BEGIN\nNAME \"mid\"\nCOORDINATES 475 75\nGROUPS \"SED MORPH\"\nEND\n"));
    ASSERT_EQ(run("one.qecards", 120), 0) << text("stdout.txt");

    // every dataset of the sediment and morphology tables for these switches
    EXPECT_EQ(dataset_names(dir_ / "one_sed.h5"),
              (std::set<std::string>{"Concentration", "Capacity", "Total_Sediment_Transport",
                                     "Fraction_Suspended"}));
    EXPECT_EQ(dataset_names(dir_ / "one_morph.h5"), (std::set<std::string>{"Depth", "Morphology_Change"}));
    int code = 0;
    const std::string dump = h5dump("-H '" + (dir_ / "one_sed.h5").string() + "'", code);
    EXPECT_EQ(code, 0) << dump;

    const h5_series c = read_series(dir_ / "one_sed.h5", "Concentration");
    const h5_series q = read_series(dir_ / "one_sed.h5", "Total_Sediment_Transport");
    ASSERT_EQ(q.t, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    ASSERT_EQ(q.cells, ncells);
    ASSERT_EQ(q.comps, 2u);
    ASSERT_EQ(c.cells, ncells);
    // the current carries sediment downstream everywhere by the end
    for (std::size_t i = 0; i < ncells; ++i) {
        EXPECT_GT(c.at(3, i), 0.0f) << i;
        EXPECT_GT(q.at(3, i, 0), 0.0f) << i;
    }

    // Morphology_Change = zb - zb_start, zb = -Depth, zb_start = -1 m
    const h5_series d = read_series(dir_ / "one_morph.h5", "Depth");
    const h5_series dz = read_series(dir_ / "one_morph.h5", "Morphology_Change");
    ASSERT_EQ(d.t, dz.t);
    ASSERT_EQ(dz.cells, ncells);
    float largest = 0.0f;
    for (std::size_t s = 0; s < dz.t.size(); ++s)
        for (std::size_t i = 0; i < ncells; ++i) {
            EXPECT_NEAR(dz.at(s, i), -d.at(s, i) + 1.0f, 1.0e-6f) << s << " " << i;
            largest = std::max(largest, std::fabs(dz.at(s, i)));
        }
    EXPECT_GT(largest, 1.0e-5f);  // the clear inflow has taken bed away

    // Net transport of the window 1..3 h sampled hourly: the mean of the
    // samples, (q1 + q2 + q3) / 3.
    const h5_series net = read_series(dir_ / "one_stat.h5", "Sed_Transp_Net");
    ASSERT_EQ(net.t, (std::vector<double>{1.0, 3.0}));
    ASSERT_EQ(net.cells, ncells);
    for (std::size_t i = 0; i < ncells; ++i)
        for (std::size_t k = 0; k < 2; ++k) {
            const float expect = (q.at(1, i, k) + q.at(2, i, k) + q.at(3, i, k)) / 3.0f;
            EXPECT_NEAR(net.at(1, i, k), expect, 0.01f * std::fabs(expect) + 1.0e-9f) << i << " " << k;
            EXPECT_EQ(net.at(0, i, k), 0.0f);
        }
    EXPECT_GT(net.at(1, 29, 0), 0.0f);

    // observation cell 30 and the save point on it (x 475 m, y 75 m)
    const std::vector<double> csus = last_record(dir_ / "one_Csus.txt");
    const std::vector<double> qtx = last_record(dir_ / "one_qtx.txt");
    ASSERT_EQ(csus.size(), 2u);
    ASSERT_EQ(qtx.size(), 2u);
    EXPECT_NEAR(csus[0], 3.0, 1.0e-4);
    EXPECT_GT(csus[1], 0.0);
    EXPECT_NEAR(qtx[1], q.at(3, 29, 0), 1.0e-3 * std::fabs(q.at(3, 29, 0)));
    const std::vector<double> sc = last_record(dir_ / "one_susp_conc.sp");
    const std::vector<double> tr = last_record(dir_ / "one_trans.sp");
    const std::vector<double> ev = last_record(dir_ / "one_susp_epsv.sp");
    const std::vector<double> be = last_record(dir_ / "one_susp_beta.sp");
    ASSERT_EQ(sc.size(), 2u);
    ASSERT_EQ(tr.size(), 3u);
    ASSERT_EQ(ev.size(), 2u);
    ASSERT_EQ(be.size(), 2u);
    EXPECT_NEAR(sc[1], csus[1], 1.0e-3 * csus[1]);
    EXPECT_NEAR(tr[1], q.at(3, 29, 0), 1.0e-3 * std::fabs(q.at(3, 29, 0)));
    // a vertical mixing of the order of kappa u* h / 6 (u* a few cm/s, h 1 m)
    // and a correction factor in (0, 1]
    EXPECT_GT(ev[1], 1.0e-4);
    EXPECT_LT(ev[1], 0.1);
    EXPECT_GT(be[1], 0.0);
    EXPECT_LE(be[1], 1.0);
    const std::vector<double> mo = last_record(dir_ / "one_morph.sp");
    ASSERT_EQ(mo.size(), 2u);
    EXPECT_NEAR(mo[1], dz.at(3, 29), 1.0e-3 * std::fabs(dz.at(3, 29)) + 1.0e-9);
}

TEST_F(SedimentOutputRun, GradedRunWritesBedCompositionAndSizeFractions) {
    write("graded.qecards",
          channel_cards(
              "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"
              "BED_LAYERS_MAX_NUMBER 6\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
              "BED_OUT_TIMES_LIST 1\nSEDMIX_OUT_TIMES_LIST 1\n"));
    ASSERT_EQ(run("graded.qecards", 120), 0) << text("stdout.txt");
    EXPECT_EQ(dataset_names(dir_ / "graded_sed.h5"),
              (std::set<std::string>{"Concentration", "Capacity", "Total_Sediment_Transport"}));
    EXPECT_EQ(dataset_names(dir_ / "graded_morph.h5"), (std::set<std::string>{"Depth", "Morphology_Change"}));
    // fractions given by class: the 35th, 50th and 90th percentiles
    EXPECT_EQ(dataset_names(dir_ / "graded_bedcomp.h5"), (std::set<std::string>{"D50", "D90", "D35"}));
    std::set<std::string> frac{"Concentration_01", "Concentration_02", "Concentration_03",
                               "Capacity_01",      "Capacity_02",      "Capacity_03"};
    for (int l = 1; l <= 6; ++l) {
        frac.insert("Thickness (" + std::to_string(l) + ")");
        for (int k = 1; k <= 3; ++k)
            frac.insert("Fraction_0" + std::to_string(k) + "   (" + std::to_string(l) + ")");
    }
    EXPECT_EQ(dataset_names(dir_ / "graded_sedfrac.h5"), frac);

    // percentiles of the top layer in order, within the class range (mm)
    const h5_series d35 = read_series(dir_ / "graded_bedcomp.h5", "D35");
    const h5_series d50 = read_series(dir_ / "graded_bedcomp.h5", "D50");
    const h5_series d90 = read_series(dir_ / "graded_bedcomp.h5", "D90");
    ASSERT_EQ(d35.t, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    ASSERT_EQ(d35.cells, ncells);
    for (std::size_t s = 0; s < d35.t.size(); ++s)
        for (std::size_t i = 0; i < ncells; ++i) {
            EXPECT_GT(d35.at(s, i), 0.05f);
            EXPECT_LT(d35.at(s, i), d50.at(s, i)) << s << " " << i;
            EXPECT_LT(d50.at(s, i), d90.at(s, i)) << s << " " << i;
            EXPECT_LT(d90.at(s, i), 0.6f);
        }
    // at the start the bed is the given mixture everywhere: the median is
    // inside the middle class, whose fraction straddles 50 %
    EXPECT_GT(d50.at(0, 0), 0.14f);
    EXPECT_LT(d50.at(0, 0), 0.29f);

    // the class concentrations add up to the total
    const h5_series ct = read_series(dir_ / "graded_sed.h5", "Concentration");
    std::vector<h5_series> ck;
    for (int k = 1; k <= 3; ++k)
        ck.push_back(read_series(dir_ / "graded_sedfrac.h5", "Concentration_0" + std::to_string(k)));
    for (std::size_t i = 0; i < ncells; ++i) {
        const float sum = ck[0].at(3, i) + ck[1].at(3, i) + ck[2].at(3, i);
        EXPECT_NEAR(sum, ct.at(3, i), 1.0e-5f + 1.0e-5f * ct.at(3, i)) << i;
        EXPECT_GT(ck[0].at(3, i), 0.0f) << i;
    }
}

// Constant waves with wave-induced transport: the sediment file also holds
// the onshore wave-induced transport, as a scalar and along the waves, in
// kg/m/s.
TEST_F(SedimentOutputRun, WaveInducedTransportDatasetsInAConstantWaveRun) {
    write("cw.qecards",
          channel_cards("SEDIMENT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 0.3\nCONSTANT_WAVE_PERIOD 5\n"
                        "CONSTANT_WAVE_DIRECTION 30\nWAVE_INDUCED_SED_TRANS ON\nSED_OUT_TIMES_LIST 1\n"));
    ASSERT_EQ(run("cw.qecards", 120), 0) << text("stdout.txt");
    EXPECT_EQ(dataset_names(dir_ / "cw_sed.h5"),
              (std::set<std::string>{"Concentration", "Capacity", "Total_Sediment_Transport",
                                     "Wave_Sed_Trans_Onshore", "Wave_Sed_Trans"}));
    const h5_series q = read_series(dir_ / "cw_sed.h5", "Wave_Sed_Trans_Onshore");
    const h5_series v = read_series(dir_ / "cw_sed.h5", "Wave_Sed_Trans");
    ASSERT_EQ(q.cells, ncells);
    ASSERT_EQ(v.t, q.t);
    for (std::size_t s = 0; s < q.t.size(); ++s)
        for (std::size_t i = 0; i < ncells; ++i)
            EXPECT_NEAR(std::hypot(v.at(s, i, 0), v.at(s, i, 1)), std::fabs(q.at(s, i)),
                        1.0e-6f + 1.0e-5f * std::fabs(q.at(s, i)));
    // the rate the bed change takes, a mass per metre and second as the
    // total transport: every dataset of the file says kg, none m^2/s
    int code = -1;
    const std::string units = h5dump("-A " + (dir_ / "cw_sed.h5").string(), code);
    ASSERT_EQ(code, 0) << units;
    EXPECT_EQ(units.find("m^2/s"), std::string::npos) << units;
}

// A hot start from a file without concentrations (here that of a run
// without sediment) starts each class at its capacity under the restored
// flow, weighted by its fraction in the top layer, in the previous level
// too; moving water gives every wet cell a capacity.
// The number after `label` on the last line of the text that starts with it.
double last_value(const std::string& text, const std::string& label) {
    const std::size_t at = text.rfind("\n" + label);
    if (at == std::string::npos) return std::nan("");
    std::istringstream s(text.substr(at + 1 + label.size()));
    double v = std::nan("");
    s >> v;
    return v;
}

// The channel's clear inflow erodes its bed (with a morphologic factor of
// 20), and the sediment step keeps each cell's level through the bed change:
// the water the channel holds, read from the outputs as the sum of
// A (level + depth), changes by what the open boundaries brought less what
// they took and the water the bed change gave the cells, the line the run's
// water balance has for it. Without that line the water the outputs hold is
// off by the whole bed change.
TEST_F(SedimentOutputRun, WaterBalanceCountsTheWaterTheBedChangeGaveTheCells) {
    write("bed.qecards", channel_cards("SEDIMENT_GRAIN_SIZE 0.2\nMORPH_ACCEL_FACTOR 20\nWATER_BALANCE ON\n"
                                       "WSE_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"));
    ASSERT_EQ(run("bed.qecards", 120), 0) << text("stdout.txt");
    const std::string log = text("QEL_DIAG.txt");
    const h5_series eta = read_series(dir_ / "bed_wse.h5", "Water_Elevation");
    const h5_series depth = read_series(dir_ / "bed_morph.h5", "Depth");
    ASSERT_EQ(eta.t, depth.t);
    ASSERT_EQ(eta.cells, ncells);
    ASSERT_EQ(depth.cells, ncells);
    const std::size_t last = eta.t.size() - 1;
    // water held and the bed's change, from the outputs (m^3)
    double held = 0.0, bed = 0.0;
    for (std::size_t i = 0; i < ncells; ++i) {
        held += 2500.0 * ((eta.at(last, i) + depth.at(last, i)) - (eta.at(0, i) + depth.at(0, i)));
        bed += 2500.0 * (depth.at(last, i) - depth.at(0, i));
    }
    // the run's lines: the bed change, the stored water with it, and the
    // net outflow of the open boundaries from the last cumulative line
    const double bed_line = last_value(log, "   Bed change (water it gave the cells):");
    const double stored = last_value(log, "   Stored (change of storage):");
    const double error = last_value(log, "   Error (stored - in + out - bed):");
    const double outflow = [&] {
        // the first of the last step's two cumulative lines: through the
        // open-boundary faces
        const std::string key = "\n Cumulative  ";
        const std::size_t last = log.rfind(key);
        if (last == std::string::npos || last == 0) return std::nan("");
        const std::size_t at = log.rfind(key, last - 1);
        if (at == std::string::npos) return std::nan("");
        std::istringstream s(log.substr(at + key.size(), log.find('\n', at + 1) - at - key.size()));
        double storage = 0.0, q = std::nan("");
        s >> storage >> q;
        return q;
    }();
    const std::string figures = "held " + std::to_string(held) + ", bed " + std::to_string(bed) +
                                ", lines: bed " + std::to_string(bed_line) + ", stored " +
                                std::to_string(stored) + ", outflow " + std::to_string(outflow) + ", error " +
                                std::to_string(error);
    EXPECT_GT(bed, 500.0) << figures;  // the bed eroded and gave the cells water
    EXPECT_NEAR(bed_line, bed, 2.0e-3 * bed) << figures;
    EXPECT_NEAR(stored, held, 2.0e-3 * held) << figures;
    // the balance closes with the bed change counted, and not without it
    EXPECT_NEAR(held, -outflow + bed_line, 0.01 * bed) << figures;
    EXPECT_GT(std::fabs(held + outflow), 0.9 * bed) << figures;
    EXPECT_LT(std::fabs(error), 1.0) << figures;
}

// One size class, and three.
const std::string sediment_cards[] = {"SEDIMENT_GRAIN_SIZE 0.2\n",
                                      "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                                      "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"};

TEST_F(SedimentOutputRun, HotStartWithoutConcentrationsStartsTheClassesAtCapacity) {
    ASSERT_NO_FATAL_FAILURE(hot_start_without_sediment());
    for (const std::string& sed : sediment_cards) {
        write("sed.qecards", channel_cards(sed + "INITIAL_CONDITION_FILE flow_hs.h5\n"));
        const auto m = qel::runtest::set_up_from_cards((dir_ / "sed.qecards").string());
        ASSERT_FALSE(m->hotstart.cold_start) << sed;
        ASSERT_TRUE(m->hotstart.conc_missing) << sed;
        const qel::sed_state& ss = m->sedst;
        const qel::mat1<float>& p1 = ss.pbk.front();
        for (int i = 1; i <= m->grid.ncells; ++i) {
            ASSERT_EQ(m->flow.iwet(i), 1);
            for (int k = 1; k <= m->sed.nsed; ++k) {
                EXPECT_GT(ss.CtstarP(i, k), 0.0f) << sed << i << " " << k;
                EXPECT_FLOAT_EQ(ss.Ctk(i, k), p1(i, k) * ss.CtstarP(i, k)) << sed << i << " " << k;
                EXPECT_EQ(ss.Ctkstar(i, k), ss.Ctk(i, k));
                EXPECT_EQ(ss.Ctk1(i, k), ss.Ctk(i, k));
            }
        }
        // the finer the class, the larger its potential capacity
        for (int k = 2; k <= m->sed.nsed; ++k) EXPECT_GT(ss.CtstarP(30, k - 1), ss.CtstarP(30, k));
    }
}

// The record the continued run writes at its hot-start time shows the
// classes at their capacity: the concentration (the sum over the classes)
// equals the capacity in every cell, and moving water gives each a
// capacity. (It held 0 in both, the totals over the classes being formed
// only by the first sediment step.)
TEST_F(SedimentOutputRun, RecordAtTheHotStartTimeShowsTheClassesAtCapacity) {
    ASSERT_NO_FATAL_FAILURE(hot_start_without_sediment());
    for (const std::string& sed : sediment_cards) {
        std::string cards = channel_cards(sed + "INITIAL_CONDITION_FILE flow_hs.h5\nSED_OUT_TIMES_LIST 1\n");
        cards.replace(cards.find("DURATION_RUN 3"), 14, "DURATION_RUN 2");
        write("sed.qecards", cards);
        ASSERT_EQ(run("sed.qecards", 120), 0) << text("stdout.txt");
        const h5_series c = read_series(dir_ / "sed_sed.h5", "Concentration");
        const h5_series cap = read_series(dir_ / "sed_sed.h5", "Capacity");
        ASSERT_FALSE(c.t.empty()) << sed;
        ASSERT_EQ(c.t.front(), 1.0) << sed;
        ASSERT_EQ(cap.t, c.t) << sed;
        for (std::size_t i = 0; i < ncells; ++i) {
            EXPECT_GT(c.at(0, i), 0.0f) << sed << " cell " << i + 1;
            EXPECT_FLOAT_EQ(c.at(0, i), cap.at(0, i)) << sed << " cell " << i + 1;
        }
    }
}

}  // namespace

namespace {

// The statistics of a run against the same statistics formed from its dense
// output: the global output written at every sampling time of the window.
class StatisticsAgainstDenseOutput : public SedimentOutputRun {
protected:
    // Per cell of the dense series `d` (steps 0..n-1): the mean of each
    // component, the mean magnitude, the largest magnitude with the vector
    // of that step, and the largest first component.
    struct formed {
        std::vector<double> mean_x, mean_y, mean_mag;
        std::vector<float> max_mag, max_x, max_y, max_first;
    };
    static formed form(const h5_series& d) {
        formed f;
        const std::size_t n = d.t.size();
        for (std::size_t i = 0; i < d.cells; ++i) {
            double sx = 0.0, sy = 0.0, sm = 0.0;
            float mm = -1.0f, mx = 0.0f, my = 0.0f, mf = d.at(0, i);
            for (std::size_t k = 0; k < n; ++k) {
                const float x = d.at(k, i), y = d.comps == 2 ? d.at(k, i, 1) : 0.0f;
                const float m = std::sqrt(x * x + y * y);
                sx += x;
                sy += y;
                sm += m;
                if (m > mm) {
                    mm = m;
                    mx = x;
                    my = y;
                }
                mf = std::max(mf, x);
            }
            f.mean_x.push_back(sx / n);
            f.mean_y.push_back(sy / n);
            f.mean_mag.push_back(sm / n);
            f.max_mag.push_back(mm);
            f.max_x.push_back(mx);
            f.max_y.push_back(my);
            f.max_first.push_back(mf);
        }
        return f;
    }
    static void expect_near(double a, double b, double scale, const std::string& what) {
        EXPECT_NEAR(a, b, 1.0e-5 * scale + 1.0e-12) << what;
    }
};

// A channel fed from the west and held at -0.5 m in the east, in steps of
// 420 s with a half-hourly window of 3.5 h: every level lies below zero, the
// transport is about constant, and the step does not divide the interval.
TEST_F(StatisticsAgainstDenseOutput, LevelsBelowZeroSteadyTransportAndAStepThatDoesNotDivideTheInterval) {
    std::string c = channel_cards(
        "DURATION_RAMP 0.5\nSEDIMENT_GRAIN_SIZE 0.2\nTIME_LIST_2 1 1.0 3.5 0.5\nWSE_OUT_TIMES_LIST 2\n"
        "VEL_OUT_TIMES_LIST 2\nSED_OUT_TIMES_LIST 2\nFLOW_STATISTICS 1 3.5 0.5\nSEDIMENT_STATISTICS 1 3.5 "
        "0.5\n");
    c = std::regex_replace(c, std::regex("HYDRO_TIMESTEP 60"), "HYDRO_TIMESTEP 420");
    c = std::regex_replace(c, std::regex("DURATION_RUN 3"), "DURATION_RUN 3.5");
    c = std::regex_replace(c, std::regex("WSE_CONSTANT 0.0"), "WSE_CONSTANT -0.5");
    write("steady.qecards", c);
    ASSERT_EQ(run("steady.qecards", 120), 0) << text("stdout.txt");
    // the summary counts the samples, and the window takes all six
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Samples:                          6")) << text("QEL_DIAG.txt");

    const h5_series eta = read_series(dir_ / "steady_wse.h5", "Water_Elevation");
    const h5_series vel = read_series(dir_ / "steady_vel.h5", "Current_Velocity");
    const h5_series q = read_series(dir_ / "steady_sed.h5", "Total_Sediment_Transport");
    ASSERT_EQ(eta.t.size(), 6u);
    ASSERT_EQ(vel.t.size(), 6u);
    ASSERT_EQ(q.t.size(), 6u);
    const formed e = form(eta), v = form(vel), tr = form(q);
    const auto stat = [&](const char* name) { return read_series(dir_ / "steady_stat.h5", name); };
    const h5_series wl = stat("Water_Level_Max"), hp = stat("Hydroperiod"), cm = stat("Current_Max"),
                    cmm = stat("Current_Max_Mag"), cr = stat("Current_Residual"),
                    net = stat("Sed_Transp_Net"), gross = stat("Sed_Transp_Gross_Mag"),
                    smax = stat("Sed_Transp_Max"), smm = stat("Sed_Transp_Max_Mag");
    ASSERT_EQ(wl.t, (std::vector<double>{1.0, 3.5}));
    ASSERT_EQ(net.t, (std::vector<double>{1.0, 3.5}));
    float top = -1.0e9f, qmax = 0.0f;
    for (std::size_t i = 0; i < ncells; ++i) {
        const std::string at = "cell " + std::to_string(i + 1);
        // every level below zero, its maximum the largest sampled
        EXPECT_LT(e.max_first[i], 0.0f) << at;
        EXPECT_EQ(wl.at(1, i), e.max_first[i]) << at;
        top = std::max(top, wl.at(1, i));
        EXPECT_EQ(hp.at(1, i), 1.0f) << at;
        // the velocity of the largest speed, and that speed
        EXPECT_EQ(cm.at(1, i, 0), v.max_x[i]) << at;
        EXPECT_EQ(cm.at(1, i, 1), v.max_y[i]) << at;
        EXPECT_NEAR(cmm.at(1, i), v.max_mag[i], 1.0e-6f * v.max_mag[i]) << at;
        expect_near(cr.at(1, i, 0), v.mean_x[i], v.max_mag[i], at);
        // transports: the means, the largest magnitude with its vector
        expect_near(net.at(1, i, 0), tr.mean_x[i], tr.max_mag[i], at);
        expect_near(net.at(1, i, 1), tr.mean_y[i], tr.max_mag[i], at);
        expect_near(gross.at(1, i), tr.mean_mag[i], tr.max_mag[i], at);
        EXPECT_EQ(smax.at(1, i, 0), tr.max_x[i]) << at;
        EXPECT_EQ(smax.at(1, i, 1), tr.max_y[i]) << at;
        EXPECT_NEAR(smm.at(1, i), tr.max_mag[i], 1.0e-6f * tr.max_mag[i]) << at;
        qmax = std::max(qmax, tr.max_mag[i]);
    }
    std::printf("[steady channel] highest Water_Level_Max %.4f m; largest transport %.4g kg/m/s\n", top,
                qmax);
    EXPECT_LT(top, 0.0f);
    EXPECT_GT(qmax, 0.0f);
}

// A channel closed in the west with a tide of 0.4 m and 1 h period in the
// east: the current, and with it the transport, reverses within the window.
TEST_F(StatisticsAgainstDenseOutput, ReversingTransport) {
    write("tide.qecards",
          "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 300\nDURATION_RUN 2\nDURATION_RAMP 0.25\n"
          "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n"
          "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nHARMONIC_BEGIN\nHARMONIC 360.0 0.4 0.0\nEND\nBOUNDARY_END\n"
          "TIME_LIST_1 1 0.5 2.0 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n"
          "GLOBAL_STATISTICS 0.5 2 0.25\nEND_PARAMETERS\n");
    ASSERT_EQ(run("tide.qecards", 120), 0) << text("stdout.txt");
    const h5_series vel = read_series(dir_ / "tide_vel.h5", "Current_Velocity");
    const h5_series q = read_series(dir_ / "tide_sed.h5", "Total_Sediment_Transport");
    const h5_series eta = read_series(dir_ / "tide_wse.h5", "Water_Elevation");
    ASSERT_EQ(q.t.size(), 7u);
    const formed v = form(vel), tr = form(q), e = form(eta);
    const auto stat = [&](const char* name) { return read_series(dir_ / "tide_stat.h5", name); };
    const h5_series net = stat("Sed_Transp_Net"), gross = stat("Sed_Transp_Gross_Mag"),
                    smax = stat("Sed_Transp_Max"), smm = stat("Sed_Transp_Max_Mag"), cm = stat("Current_Max"),
                    wl = stat("Water_Level_Max");
    ASSERT_EQ(net.t, (std::vector<double>{0.5, 2.0}));
    bool reversed = false;
    const float qtop = *std::max_element(tr.max_mag.begin(), tr.max_mag.end());
    EXPECT_GT(qtop, 0.0f);
    for (std::size_t i = 0; i < ncells; ++i) {
        const std::string at = "cell " + std::to_string(i + 1);
        // the current runs both ways at the samples
        float lo = 0.0f, hi = 0.0f;
        for (std::size_t k = 0; k < vel.t.size(); ++k) {
            lo = std::min(lo, vel.at(k, i, 0));
            hi = std::max(hi, vel.at(k, i, 0));
        }
        reversed = reversed || (lo < -0.2f * v.max_mag[i] && hi > 0.2f * v.max_mag[i]);
        expect_near(net.at(1, i, 0), tr.mean_x[i], tr.max_mag[i], at);
        expect_near(gross.at(1, i), tr.mean_mag[i], tr.max_mag[i], at);
        EXPECT_EQ(smax.at(1, i, 0), tr.max_x[i]) << at;
        EXPECT_EQ(smax.at(1, i, 1), tr.max_y[i]) << at;
        EXPECT_NEAR(smm.at(1, i), tr.max_mag[i], 1.0e-6f * tr.max_mag[i]) << at;
        // the largest vector is one that occurred: no longer than the largest magnitude
        EXPECT_LE(std::hypot(smax.at(1, i, 0), smax.at(1, i, 1)), smm.at(1, i) + 1.0e-6f * qtop) << at;
        EXPECT_EQ(cm.at(1, i, 0), v.max_x[i]) << at;
        EXPECT_EQ(wl.at(1, i), e.max_first[i]) << at;
        // the net transport of a reversing flow is smaller than its gross
        EXPECT_LE(std::fabs(net.at(1, i, 0)), gross.at(1, i) + 1.0e-6f * qtop) << at;
    }
    EXPECT_TRUE(reversed);
}

}  // namespace
