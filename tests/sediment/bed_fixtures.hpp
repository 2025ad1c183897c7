#pragma once
// Small sediment states for the bed-change, bed-layer, mixing-layer and
// avalanching tests: a grid with its geometry, an all-wet flow state and the
// sediment arrays these routines read and write, sized as the sediment
// initialisation sizes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_test_grids.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel::bedtest {

struct bed_case {
    grid_geom g;
    flow_state fs;
    flow_ctrl fc;
    sed_params sp;
    sed_state ss;

    // nsed classes; with two or more, a graded bed of nlayers layers, every
    // layer of equal fractions and 0.1 m thick.
    bed_case(grid_geom grid, int nsed, int nlayers = 5) : g(std::move(grid)) {
        sed_defaults(sp);
        sp.sed_on = true;
        sp.nsed = nsed;
        sp.single_size = nsed == 1;
        sp.nlayers = nsed > 1 ? nlayers : 0;
        sp.repose_angle = std::tan(32.0f * 0.017453292f);
        fc.dtime = 10.0f;
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        const auto n = static_cast<std::size_t>(nsed);
        if (g.zb.size() != nt) g.zb.assign(nt, -2.0f);
        fs.iwet.assign(nt, 1);
        ss.wsfall.assign(n, 0.02f);
        ss.alphat.assign(nt, 1.0f);
        for (auto* m : {&ss.Ctk, &ss.Ctkstar, &ss.CtstarP, &ss.Sb}) m->resize(nt, n, 0.0f);
        ss.dzb.assign(nt, 0.0f);
        ss.zb1 = g.zb;
        ss.hb_zb.assign(nt, -999.0f);
        ss.d50.assign(nt, 0.0002f);
        if (nsed > 1) {
            for (int l = 1; l <= nlayers; ++l) ss.pbk.emplace_back(nt, n, 1.0f / static_cast<float>(nsed));
            ss.pbk1 = ss.pbk[0];
            ss.pbk_work.resize(nt, n, 0.0f);
            ss.pbkx.resize(nt, n, 0.0f);
            ss.db.resize(nt, static_cast<std::size_t>(nlayers), 0.1f);
            ss.db1 = ss.db;
            ss.dzbk.resize(nt, n, 0.0f);
        }
    }
    mat1<float>& P(int l) { return ss.pbk[static_cast<std::size_t>(l - 1)]; }
};

// A fresh diagnostic log in a temporary folder, read back as lines;
// fresh_log starts another within the test. The log named before is named
// again at the end.
struct log_test : ::testing::Test {
    std::filesystem::path dir_;
    std::string before_;
    void SetUp() override {
        before_ = diag_file();
        fresh_log();
    }
    void fresh_log() {
        drop_dir();
        dir_ = testgrid::fresh_temp_dir("sed_bed");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void drop_dir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void TearDown() override {
        diag_set_file(before_);
        drop_dir();
    }
    std::vector<std::string> log_lines() const {
        std::vector<std::string> out;
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
};

}  // namespace qel::bedtest
