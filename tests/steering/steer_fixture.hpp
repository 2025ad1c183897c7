#pragma once
// A coupled case in memory: a flow grid (Cartesian, telescoping or a mesh)
// with a wet flow state, and a wave model's grid placed over it, taken
// through the steering initialisation and both table builds into a fresh
// folder (which holds the caches).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "grid/geometry_cart.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_test_grids.hpp"
#include "steering/setwave.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_records.hpp"

namespace qel::steertest {

namespace fs = std::filesystem;

inline constexpr float hdry = 0.05f;

// The flow grid placed on the map: origin (1000, 2000), angle in degrees.
inline void place(grid_geom& g, float angle) {
    g.grid_origin = {1000.0, 2000.0};
    g.grid_angle = angle;
    if (g.ncells_regular > 0) geometry_cart(g);
}

struct wave_spec {
    int ni = 20, nj = 16;
    float dx = 12.0f, dy = 12.0f;
    double x0 = 1000.0, y0 = 2000.0;
    float azimuth = 0.0f;
    float depth = 3.0f;
};

// ni x nj square cells of size d at (x0, y0), turned by az degrees.
inline wave_spec square_wave(int ni, int nj, float d, double x0, double y0, float az) {
    wave_spec w;
    w.ni = ni;
    w.nj = nj;
    w.dx = w.dy = d;
    w.x0 = x0;
    w.y0 = y0;
    w.azimuth = az;
    return w;
}

inline void wave_grid_of(const wave_spec& s, wave_model& wm) {
    wave_grid& w = wm.grid;
    w.ni = s.ni;
    w.nj = s.nj;
    w.x0 = static_cast<float>(s.x0);
    w.y0 = static_cast<float>(s.y0);
    w.azimuth = s.azimuth;
    w.dx_arr.allocate(s.ni, 1, s.dx);
    w.dy_arr.allocate(s.nj, 1, s.dy);
    w.depth_still.allocate(s.ni, s.nj, s.depth);
    for (auto* f : {&wm.cpl.cpl_depth, &wm.cpl.cpl_wl, &wm.cpl.cpl_u, &wm.cpl.cpl_v}) f->allocate(s.ni, s.nj, -999.0f);
}

class SteerCase : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_steer_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "waves");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        rc_.flow_path = dir_.string() + "/";
        rc_.wave_path = (dir_ / "waves").string() + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Steering initialisation and both tables for the grid g and wave grid w.
    void start(const grid_geom& g, const wave_spec& w, bool sed_on = true, int bed_method = 1) {
        init(g, w, sed_on, bed_method);
        build_tables();
        wet_flow();
    }
    // The steering initialisation alone, on fresh records and settings.
    void init(const grid_geom& g, const wave_spec& w, bool sed_on = true, int bed_method = 1) {
        g_ = g;
        wm_ = std::make_unique<wave_model>();
        wave_grid_of(w, *wm_);
        sc_ = steer_ctrl{};
        wf_ = wave_forcing{};
        wg_ = wave_wgrid{};
        rc_.bed_method = bed_method;
        steer_init(rc_, sc_, g_, hdry, sed_on, *wm_, wf_, wg_);
    }
    void build_tables() {
        std::ostringstream sink;
        intpcoef_flwav_init(sc_, g_, wg_, sink);
        intpcoef_wavfl_init(sc_, g_, wg_, wf_, sink);
    }
    // Every cell wet and still.
    void wet_flow() {
        const auto nt = static_cast<std::size_t>(g_.ncells_total);
        fs_.iwet.assign(nt, 1);
        for (vec1<float>* a : {&fs_.p, &fs_.u, &fs_.v, &fs_.us, &fs_.vs}) a->assign(nt, 0.0f);
    }
    void run_setwave(const vec1<float>& zb_start = {}, bool sed_on = true) {
        std::ostringstream out;
        setwave(rc_, sc_, g_, fs_, hdry, sed_on, zb_start, wg_, wf_, wm_->cpl, out);
    }

    std::vector<std::string> log_lines() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    bool logged(const std::string& line) const {
        const auto l = log_lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    fs::path dir_;
    run_control rc_;
    steer_ctrl sc_;
    grid_geom g_;
    std::unique_ptr<wave_model> wm_;
    wave_forcing wf_;
    wave_wgrid wg_;
    flow_state fs_;
};

}  // namespace qel::steertest
