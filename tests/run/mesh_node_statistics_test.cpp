// The statistics at the nodes of a mesh, end to end: a channel of
// quadrilaterals fed from the west and held at level 0 in the east, 1 m deep
// up to a step onto land along its north side that the water never reaches.
// A node on the step touches cells that are wet at every sample and cells
// that are never wet; a node on the land touches none that is ever wet. The
// node statistics are checked against the node's own series, written at
// every sampling time of the window:
//   - a cell never wet is left out of every statistic: where the cells left
//     are wet at every sample, a mean statistic (hydroperiod, residual
//     current, net transport) is the time mean of the node's series, and a
//     maximum is no smaller than the series' peak (a mean of maxima is never
//     below the maximum of the means);
//   - the length of a maximum vector at a node is no larger than its
//     maximum magnitude (the mean of vectors is no longer than the mean of
//     their lengths);
//   - a node none of whose cells was ever wet holds the dry marker its series
//     hold, and a hydroperiod of 0.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 10, ny = 3;
constexpr float side = 100.0f;
constexpr int land_row = ny;  // node row on land

// Node depth (positive down): 1 m, and 4 m above the datum on the north
// edge. The cells of the top row take the mean of their nodes, 1.5 m above
// the datum: the water never reaches them.
float node_depth(int j) {
    return j < land_row ? 1.0f : -4.0f;
}

int node_id(int i, int j) {
    return 1 + i + j * (nx + 1);
}

// Node string 1 along the west end of the water, 2 along its east end.
std::string channel_2dm() {
    std::ostringstream f;
    f << "MESH2D\n";
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            f << "E4Q " << ++e << ' ' << node_id(i, j) << ' ' << node_id(i + 1, j) << ' '
              << node_id(i + 1, j + 1) << ' ' << node_id(i, j + 1) << " 1\n";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node_id(i, j) << ' ' << side * i << ' ' << side * j << ' ' << node_depth(j) << '\n';
    for (const int i : {0, nx}) {
        f << "NS";
        for (int j = 0; j < land_row; ++j) f << ' ' << (j == land_row - 1 ? -node_id(i, j) : node_id(i, j));
        f << '\n';
    }
    return f.str();
}

// One dataset of a model-data file, every step.
struct series {
    std::vector<double> t;
    std::vector<float> v;
    std::size_t nodes = 0, comps = 1;
    float at(std::size_t step, std::size_t node, std::size_t comp = 0) const {
        return v[(step * nodes + node) * comps + comp];
    }
};

series read_series(const fs::path& file, const std::string& name) {
    series s;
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
        s.nodes = dims[1];
        s.comps = rank == 3 ? dims[2] : 1;
        s.v.resize(dims[0] * s.nodes * s.comps);
        H5Dread(dv, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.v.data());
    }
    if (dt >= 0) H5Dclose(dt);
    if (dv >= 0) H5Dclose(dv);
    H5Fclose(f);
    return s;
}

// Per node of a series: wet at every step (no dry marker), and the time
// mean and largest length of its values.
struct formed {
    std::vector<bool> always, never;
    std::vector<double> mean_x, mean_y;
    std::vector<float> peak;
};

formed form(const series& s) {
    formed f;
    const std::size_t n = s.t.size();
    for (std::size_t k = 0; k < s.nodes; ++k) {
        double sx = 0.0, sy = 0.0;
        float peak = -1.0e30f;
        int dry = 0;
        for (std::size_t t = 0; t < n; ++t) {
            const float x = s.at(t, k), y = s.comps == 2 ? s.at(t, k, 1) : 0.0f;
            if (x == -999.0f) {
                ++dry;
                continue;
            }
            sx += x;
            sy += y;
            peak = std::max(peak, s.comps == 2 ? std::hypot(x, y) : x);
        }
        f.always.push_back(dry == 0);
        f.never.push_back(dry == static_cast<int>(n));
        f.mean_x.push_back(sx / static_cast<double>(n));
        f.mean_y.push_back(sy / static_cast<double>(n));
        f.peak.push_back(peak);
    }
    return f;
}

class MeshNodeStatistics : public qel::runtest::program_fixture {
protected:
    MeshNodeStatistics() : program_fixture("qel_meshstat_") {}
};

TEST_F(MeshNodeStatistics, ACellNeverWetIsLeftOutOfEveryStatisticOfItsNodes) {
    write("chan.2dm", channel_2dm());
    write(
        "tide.qecards",
        "QEL_VERSION 4.1\nGRID_FILE chan.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 2\nDURATION_RAMP 0.25 hrs\n"
        "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n"
        "BOUNDARY_BEGIN\nNODESTRING chan.2dm 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
        "FLUX_VALUE 100\nEND\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nNODESTRING chan.2dm 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
        "TIME_LIST_1 1 0.5 2.0 0.125\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n"
        "GLOBAL_STATISTICS 0.5 2 0.125\nEND_PARAMETERS\n");
    ASSERT_EQ(run("tide.qecards", 120), 0);

    const series eta = read_series(dir_ / "tide_wse.h5", "Water_Elevation");
    const series vel = read_series(dir_ / "tide_vel.h5", "Current_Velocity");
    const series q = read_series(dir_ / "tide_sed.h5", "Total_Sediment_Transport");
    ASSERT_EQ(eta.t.size(), 13u);
    ASSERT_EQ(vel.t.size(), 13u);
    ASSERT_EQ(q.t.size(), 13u);
    const std::size_t nn = static_cast<std::size_t>((nx + 1) * (ny + 1));
    ASSERT_EQ(eta.nodes, nn);
    const formed e = form(eta), v = form(vel), tr = form(q);

    const auto stat = [&](const char* name) {
        const series s = read_series(dir_ / "tide_stat.h5", name);
        EXPECT_EQ(s.t, (std::vector<double>{0.5, 2.0})) << name;
        return s;
    };
    const series hp = stat("Hydroperiod"), wl = stat("Water_Level_Max"), cm = stat("Current_Max"),
                 cmm = stat("Current_Max_Mag"), cr = stat("Current_Residual"), smax = stat("Sed_Transp_Max"),
                 smm = stat("Sed_Transp_Max_Mag"), net = stat("Sed_Transp_Net"),
                 gross = stat("Sed_Transp_Gross_Mag");
    // the scalar statistics of the flow and the sediment at the land nodes
    const char* others[] = {"Flow_Curvature",   "Current_Residual_Mag", "Water_Level_Grad_Max_Mag",
                            "Cur_Grad_Max_Mag", "Vx_Norm_Res_Avg",      "Pres_Norm_Res_Max",
                            "dudx_Max",         "Sed_Transp_Net_Mag",   "Conc_Norm_Res"};

    const float vtop = *std::max_element(v.peak.begin(), v.peak.end());
    const float qtop = *std::max_element(tr.peak.begin(), tr.peak.end());
    ASSERT_GT(vtop, 0.3f);
    ASSERT_GT(qtop, 1.0e-3f);
    int step_nodes = 0;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const std::size_t k = static_cast<std::size_t>(node_id(i, j) - 1);
            const std::string at = "node " + std::to_string(k + 1) + " in row " + std::to_string(j);
            if (j == land_row) {
                // no cell around it is ever wet: its series are dry throughout
                // and so are its statistics
                EXPECT_TRUE(e.never[k] && v.never[k] && tr.never[k]) << at;
                EXPECT_EQ(hp.at(1, k), 0.0f) << at;
                for (const series* s : {&wl, &cm, &cmm, &cr, &smax, &smm, &net, &gross})
                    for (std::size_t c = 0; c < s->comps; ++c) EXPECT_EQ(s->at(1, k, c), -999.0f) << at;
                for (const char* name : others)
                    EXPECT_EQ(read_series(dir_ / "tide_stat.h5", name).at(1, k), -999.0f)
                        << at << " " << name;
                continue;
            }
            // every cell around it wet at every sample, or (on the step) at none
            ASSERT_TRUE(e.always[k] && v.always[k] && tr.always[k]) << at;
            if (j == land_row - 1) ++step_nodes;
            EXPECT_EQ(hp.at(1, k), 1.0f) << at;
            // mean statistics: the time means of the node's series
            EXPECT_NEAR(cr.at(1, k, 0), v.mean_x[k], 1.0e-5 * vtop) << at;
            EXPECT_NEAR(cr.at(1, k, 1), v.mean_y[k], 1.0e-5 * vtop) << at;
            EXPECT_NEAR(net.at(1, k, 0), tr.mean_x[k], 1.0e-5 * qtop) << at;
            EXPECT_NEAR(net.at(1, k, 1), tr.mean_y[k], 1.0e-5 * qtop) << at;
            // maxima: no smaller than the peak of the node's series
            EXPECT_GE(wl.at(1, k), e.peak[k] - 1.0e-6f) << at;
            EXPECT_GE(cmm.at(1, k), v.peak[k] * (1.0f - 1.0e-6f)) << at;
            EXPECT_GE(smm.at(1, k), tr.peak[k] * (1.0f - 1.0e-6f)) << at;
            EXPECT_GE(gross.at(1, k), std::hypot(tr.mean_x[k], tr.mean_y[k]) * (1.0 - 1.0e-5)) << at;
            // a maximum vector no longer than the maximum magnitude
            EXPECT_LE(std::hypot(cm.at(1, k, 0), cm.at(1, k, 1)), cmm.at(1, k) * (1.0f + 1.0e-6f)) << at;
            EXPECT_LE(std::hypot(smax.at(1, k, 0), smax.at(1, k, 1)), smm.at(1, k) * (1.0f + 1.0e-6f)) << at;
        }
    EXPECT_EQ(step_nodes, nx + 1);
    // the first step of every statistic is the window start's zero field
    for (const series* s : {&hp, &wl, &cmm, &smm})
        for (std::size_t k = 0; k < nn; ++k) EXPECT_EQ(s->at(0, k), 0.0f);
}

}  // namespace
