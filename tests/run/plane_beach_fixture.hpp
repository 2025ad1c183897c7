#pragma once
// A coupled run on a plane beach, set up in the test process from card files
// written into a scratch folder: the bed rises at 1:50 from 10 m depth at the
// west end (x = 0) to 0.6 m above still water at the east end, 5 m cells
// across the shore on both grids. The seaward column holds the level at 0;
// the south and north rows are cross-shore boundaries. Waves of Hs 1 m and
// Tp 10 s (one direction bin, a narrow peak in frequency) enter the wave grid
// at its west side. Lateral mixing is off.
//
// The run goes through the same calls as the program's time loop, and the
// model is kept afterwards so that its fields can be compared with the
// analytic solutions. Profiles are the means over the rows between the two
// cross-shore boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/messages.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/time_step_control.hpp"
#include "run/wave_steering.hpp"

namespace qel::runtest {

namespace fs = std::filesystem;

constexpr double beach_g = 9.81;
constexpr double beach_slope = 1.0 / 50.0;  // tan(beta)
constexpr int beach_nx = 106;               // 5 m cells: x = 0 .. 530 m
constexpr int beach_ny = 10;                // 25 m rows
constexpr double beach_dx = 5.0, beach_dy = 25.0;
constexpr double beach_shore_x = 500.0;  // still-water shoreline
constexpr double beach_cf = 0.01;        // drag coefficient of the bed
// The wave friction factor of the QUAD model for which its weak-current
// stress is the linear law tau = (2/pi) rho cf um V: sqrt(fw) = 2/pi.
constexpr double beach_fw = 4.0 / (M_PI * M_PI);

// Still depth of column i (1-based) at its centre.
inline double beach_depth(int i) {
    return 10.0 - (i - 0.5) * beach_dx * beach_slope;
}

// Settings of one plane-beach run.
struct beach_case {
    int dir_bin = 18;         // direction bin of the spectrum (5 degree bins; 18 shore-normal)
    bool roller = false;      // the surface roller
    bool mass_flux = false;   // the wave mass flux (and the roller's part of it with the roller)
    double hours = 2.0;       // run length
    double ramp_hours = 0.5;  // ramp of the forcing
    double interval = 0.25;   // steering interval (hours)
    // Each wave record in two passes, the second for the waves entering the
    // wave grid across its last column (the wave model turns its grid by a
    // half turn for it): the waves in the first pass and a calm second one.
    bool two_pass = false;
    // The beach seen in a mirror across the shoreline: the shore lies at the
    // west end and the waves come from the east. The wave grid stays where it
    // is (origin at the west end), so the waves are those of the second pass
    // (the first is calm).
    bool mirror = false;
    std::string more_cards;  // further cards, before the end of the card file
};

// Wave number of angular frequency w in depth d (linear dispersion).
inline double wave_number(double w, double d) {
    double k = w / std::sqrt(beach_g * d);  // shallow-water start
    for (int it = 0; it < 50; ++it) {
        const double t = std::tanh(k * d);
        const double f = beach_g * k * t - w * w;
        const double df = beach_g * t + beach_g * k * d * (1.0 - t * t);
        k -= f / df;
    }
    return k;
}

// Cross-shore profiles of a finished run, column by column (index 0 is
// column 1), x measured from the seaward end towards the shore.
struct beach_profile {
    std::vector<double> x, depth, eta, h, u, v, whgt, wper, wdir_x, wdir_y, worb, fx, fy, tauy;
    std::vector<int> wet;
    int n() const { return static_cast<int>(x.size()); }
};

class plane_beach_fixture : public program_fixture {
protected:
    plane_beach_fixture() : program_fixture("qel_plane_beach_") {}

    void write_case(const beach_case& c) {
        const int nx = beach_nx, ny = beach_ny;
        // still depth of grid column i
        const auto depth = [&](int i) { return beach_depth(c.mirror ? nx + 1 - i : i); };
        write("beach.cart", beach_cart(nx, ny, beach_dx, beach_dy, depth));

        // Cell strings: 1 the seaward column, 2 the south row, 3 the north row.
        std::ostringstream bid;
        bid << "3\n" << ny << "\n";
        for (int j = 1; j <= ny; ++j) bid << (c.mirror ? nx : 1) + (j - 1) * nx << "\n";
        bid << nx << "\n";
        for (int i = 1; i <= nx; ++i) bid << i << "\n";
        bid << nx << "\n";
        for (int i = 1; i <= nx; ++i) bid << i + (ny - 1) * nx << "\n";
        write("beach.bid", bid.str());

        // The wave grid lies on the flow grid.
        std::ostringstream dep;
        dep << nx << " " << ny << " " << beach_dx << " " << beach_dy << "\n";
        for (int j = 1; j <= ny; ++j) {
            for (int i = 1; i <= nx; ++i) dep << depth(i) << (i < nx ? " " : "\n");
        }
        write("waves/beach.dep", dep.str());
        if (c.two_pass || c.mirror) {
            write("waves/beach.sim",
                  "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n"
                  "SPEC2 beach2.spc\n");
            write("waves/beach.opt", "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 2 0\n0\n");
            write("waves/beach.spc", spectrum(c.mirror ? 0 : c.dir_bin));
            write("waves/beach2.spc", spectrum(c.mirror ? c.dir_bin : 0, true));
        } else {
            write("waves/beach.sim",
                  "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
            write("waves/beach.opt", "0 0 1 1 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
            write("waves/beach.spc", spectrum(c.dir_bin));
        }

        std::ostringstream cards;
        cards << "QEL_VERSION 4.1\nGRID_FILE beach.cart\nHYDRO_TIMESTEP 10 sec\n"
              << "DURATION_RUN " << c.hours << " hrs\nDURATION_RAMP " << c.ramp_hours << " hrs\n"
              << "DRYING_DEPTH 0.05\n"
              << "WAVE_SIM_FILE waves/beach.sim\nSTEERING_INTERVAL " << c.interval << " hrs\n"
              << "BOTTOM_FRICTION_COEF_CONSTANT " << beach_cf << "\n"
              << "WAVE-CURRENT_MEAN_STRESS QUAD\nWAVE_BOTTOM_FRICTION_COEFFICIENT " << beach_fw << "\n"
              << "EDDY_VISCOSITY_CONSTANT 0\nEDDY_VISCOSITY_BOTTOM 0\nEDDY_VISCOSITY_HORIZONTAL 0\n"
              << "EDDY_VISCOSITY_WAVE 0\nEDDY_VISCOSITY_BREAKING 0\n"
              << "WAVE_MASS_FLUX " << (c.mass_flux ? "ON" : "OFF") << "\n"
              << "ROLLER " << (c.roller ? "ON" : "OFF") << "\n";
        if (c.roller && c.mass_flux) cards << "ROLLER_MASS_FLUX ON\n";
        cards << "BOUNDARY_BEGIN\nCELLSTRING beach.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
              << "CROSS-SHORE_CELLSTRING beach.bid 2\nCROSS-SHORE_CELLSTRING beach.bid 3\n"
              << c.more_cards << "END_PARAMETERS\n";
        write("beach.qecards", cards.str());
    }

    // One record of Hs 1 m and Tp 10 s in direction bin `bin` of 35 bins of
    // 5 degrees: the frequency shape of the wave beach example. Bin 0 gives
    // a calm record; `second` writes the second spectrum file's form.
    static std::string spectrum(int bin, bool second = false) {
        static const double column[34] = {0,           0,
                                          0,           0,
                                          0,           0,
                                          9.16971e-21, 3.9574e-14,
                                          1.06192e-08, 0.000177173,
                                          0.183795,    11.8548,
                                          47.5423,     11.8548,
                                          0.183795,    0.000177173,
                                          1.06192e-08, 3.9574e-14,
                                          9.16971e-21, 1.32108e-28,
                                          0,           0,
                                          0,           0,
                                          0,           0,
                                          0,           0,
                                          0,           0,
                                          0,           0,
                                          0,           0};
        std::ostringstream s;
        s << (second ? "34 35 1\n" : "34 35\n");
        for (int f = 0; f < 34; ++f) s << 0.04 + 0.01 * f << (f < 33 ? " " : "\n");
        s << (second ? "1 0 0 0.1 0 0 0 0\n" : "1 0 0 0.1 0\n");
        for (int f = 0; f < 34; ++f) {
            for (int d = 1; d <= 35; ++d) s << (d == bin ? column[f] : 0.0) << (d < 35 ? " " : "\n");
        }
        return s.str();
    }

    // Sets the case up and runs it to its end through the calls of the
    // program's time loop; the console output is swallowed.
    std::unique_ptr<model> run_case(const beach_case& c) {
        write_case(c);
        const fs::path old = fs::current_path();
        fs::current_path(dir_);
        std::unique_ptr<model> mp;
        std::ostringstream console;
        auto* buf = std::cout.rdbuf(console.rdbuf());
        try {
            mp = set_up_from_cards((dir_ / "beach.qecards").string());
            std::cout.rdbuf(console.rdbuf());
            model& m = *mp;
            while (m.ctrl.timesecs < m.ctrl.time_end) {
                time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
                if (m.run.wave_present) wave_eval(m);
                flow_imp(m);
                flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
            }
        } catch (...) {
            std::cout.rdbuf(buf);
            fs::current_path(old);
            ADD_FAILURE() << console.str().substr(console.str().size() > 4000 ? console.str().size() - 4000
                                                                              : 0);
            throw;
        }
        std::cout.rdbuf(buf);
        fs::current_path(old);
        return mp;
    }

    // The profiles of a finished run (means over the rows 2 .. ny-1);
    // `flip_y` reverses the alongshore components (waves from the other side
    // of the shore normal), `flip_x` the columns and the cross-shore
    // components (a beach whose shore lies at the west end).
    static beach_profile profile(const model& m, bool flip_y = false, bool flip_x = false) {
        beach_profile p;
        const int nx = beach_nx, ny = beach_ny;
        const double sy = flip_y ? -1.0 : 1.0, sx = flip_x ? -1.0 : 1.0;
        const auto vs = [&](int c) {
            return m.flow.vs.size() >= static_cast<std::size_t>(c) ? m.flow.vs(c) : 0.0f;
        };
        using cell_value = std::function<double(int)>;
        const std::pair<std::vector<double> beach_profile::*, cell_value> fields[] = {
            {&beach_profile::eta, [&](int c) { return m.flow.eta(c); }},
            {&beach_profile::h, [&](int c) { return m.flow.h(c); }},
            {&beach_profile::u, [&](int c) { return sx * m.flow.u(c); }},
            {&beach_profile::v, [&](int c) { return sy * m.flow.v(c); }},
            {&beach_profile::whgt, [&](int c) { return m.waves.whgt(c); }},
            {&beach_profile::wper, [&](int c) { return m.waves.wper(c); }},
            {&beach_profile::wdir_x, [&](int c) { return sx * m.waves.wunitx(c); }},
            {&beach_profile::wdir_y, [&](int c) { return sy * m.waves.wunity(c); }},
            {&beach_profile::worb, [&](int c) { return m.waves.worb(c); }},
            {&beach_profile::fx, [&](int c) { return sx * m.waves.wavestrx(c); }},
            {&beach_profile::fy, [&](int c) { return sy * m.waves.wavestry(c); }},
            // QUAD: tau / rho = cd ue (v - vs) along the current relative to the waves
            {&beach_profile::tauy,
             [&](int c) { return sy * m.fricst.cfrict(c) * m.fricst.uelwc(c) * (m.flow.v(c) - vs(c)); }},
        };
        for (int k = 1; k <= nx; ++k) {
            const int i = flip_x ? nx + 1 - k : k;  // grid column
            p.x.push_back((k - 0.5) * beach_dx);
            p.depth.push_back(beach_depth(k));
            for (const auto& [field, value] : fields) {
                double sum = 0.0;
                for (int j = 2; j <= ny - 1; ++j) sum += value(i + (j - 1) * nx);
                (p.*field).push_back(sum / (ny - 2));
            }
            int wet = 1;
            for (int j = 2; j <= ny - 1; ++j) wet = std::min(wet, m.flow.iwet(i + (j - 1) * nx));
            p.wet.push_back(wet);
        }
        return p;
    }
};

// The breaker line: the column (0-based) of the highest waves.
inline int breaker_column(const beach_profile& p) {
    int ib = 0;
    for (int k = 1; k < p.n(); ++k)
        if (p.whgt[k] > p.whgt[ib]) ib = k;
    return ib;
}

// The last wet column (0-based).
inline int shore_column(const beach_profile& p) {
    int is = 0;
    for (int k = 0; k < p.n(); ++k)
        if (p.wet[k] == 1) is = k;
    return is;
}

// Least-squares slope of y over x on the columns [k0, k1].
inline double fitted_slope(const std::vector<double>& x, const std::vector<double>& y, int k0, int k1) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const int n = k1 - k0 + 1;
    for (int k = k0; k <= k1; ++k) {
        sx += x[k];
        sy += y[k];
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace qel::runtest
