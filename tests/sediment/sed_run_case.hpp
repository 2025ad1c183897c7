#pragma once
// A run of the whole model on a card file of its own: the files written into
// a fresh folder, the model set up from them as the program sets it up, and
// stepped to the end as the flow driver steps it. The sediment tests that
// keep account of the sediment build their cases on it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/model_setup.hpp"
#include "run/sediment_step.hpp"
#include "run/time_step_control.hpp"
#include "sediment/bed_change.hpp"
#include "support/test_grids.hpp"

namespace qel::sedtest {

// A value as a card file holds it (seven significant digits).
inline std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.7g", v);
    return b;
}

class card_case {
public:
    explicit card_case(const std::string& tag) : dir_(testgrid::fresh_temp_dir(tag)) {}
    ~card_case() {
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    card_case(const card_case&) = delete;
    card_case& operator=(const card_case&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    // Sets the model up from the card file of that name in the folder, its
    // log kept there.
    void start(const std::string& cards) {
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        m_ = runtest::set_up_from_cards((dir_ / cards).string());
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    model& m() { return *m_; }

    // Steps to the end of the run as the flow driver does; each() after
    // every step's sediment step. Console output swallowed.
    template <class F>
    void run(F each) {
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        model& m = *m_;
        while (m.ctrl.timesecs < m.ctrl.time_end) {
            time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
            flow_imp(m);
            sediment_step(m);
            each();
            flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
            quiet.str("");
        }
        std::cout.rdbuf(old);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<model> m_;
};

// The bed's density in the account (kg/m^3): (1 - n) rho_s / morfac.
inline double bed_density(const model& m) {
    const double m_acc = std::max(static_cast<double>(m.sed.morfac), 1.0);
    return m.sed.rhosed * (1.0 - static_cast<double>(m.sed.porosity)) / m_acc;
}

// The sediment of the model (kg): the load A h C/beta of every wet cell,
// the load every dry cell's water holds (none once it has settled on the
// bed, but where a structure holds the bed), and the bed's change since the
// start times the bed's density.
inline double sediment_held(const model& m) {
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    const double rho_bed = bed_density(m);
    double s = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= m.sed.nsed; ++k)
            s += m.flow.iwet(i) != 0 ? g.areap(i) * static_cast<double>(m.flow.h(i)) * ss.Ctk(i, k) / ss.btk(i, k)
                                     : static_cast<double>(ss.dry_load(i, k));
        s += g.areap(i) * rho_bed * (bed_kept(g, ss, i) - ss.zb_start(i));
    }
    return s;
}

}  // namespace qel::sedtest
