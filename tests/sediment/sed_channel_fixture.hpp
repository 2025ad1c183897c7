#pragma once
// A straight channel with sediment, set up from its card file as the
// program sets it up and stepped by the same calls as the flow driver: flow
// step, sediment step, update. Five cells across, square cells of side dx,
// the bed sloping down toward the east at the slope S = Cd U^2/(g h0) that
// carries the discharge U h0 W at the uniform depth h0 under the quadratic
// drag Cd (no wall friction). The discharge enters through the west column
// (cell string 1), the east column (string 2) is held at the level of that
// uniform flow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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
#include "support/test_grids.hpp"

namespace qel::sedtest {

struct channel_spec {
    int nx = 50;                  // cells along the channel
    float dx = 10.0f;             // cell side (m)
    float h0 = 2.0f;              // uniform depth (m)
    float u0 = 1.0f;              // uniform speed (m/s)
    float cd = 0.003f;            // drag coefficient
    float dt = 20.0f;             // time step (s)
    std::string sediment;         // the sediment cards
    // The bed elevation added to the sloping bed at x (m from the west end).
    float (*bump)(float x, const channel_spec&) = nullptr;
    float bump_height = 0.0f, bump_x = 0.0f, bump_sigma = 0.0f;  // read by `bump`
    static constexpr int ny = 5;

    float width() const { return ny * dx; }
    float length() const { return static_cast<float>(nx) * dx; }
    float slope() const { return cd * u0 * u0 / (9.81f * h0); }
};

// A Gaussian mound bump_height exp(-(x - bump_x)^2 / (2 bump_sigma^2)).
inline float gaussian_mound(float x, const channel_spec& c) {
    const float r = (x - c.bump_x) / c.bump_sigma;
    return c.bump_height * std::exp(-0.5f * r * r);
}

class sed_channel {
public:
    // Writes the grid, the cell strings and the cards into a fresh folder and
    // sets the model up; the diagnostic log goes there.
    sed_channel(const std::string& tag, const channel_spec& c) : c_(c), dir_(testgrid::fresh_temp_dir(tag)) {
        const int nx = c.nx, ny = channel_spec::ny;
        std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                        std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < nx; ++k) t += num(c.dx) + "\n";
        t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int k = 0; k < ny; ++k) t += num(c.dx) + "\n";
        t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const float x = (static_cast<float>(i) + 0.5f) * c.dx;
                t += num(-bed(x)) + "\n";
            }
        t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) t += "1\n";
        t += "GRID_ACTIVITY_END\n";
        write("chan.cart", t);
        std::string west = std::to_string(ny) + "\n", east = west;
        for (int j = 0; j < ny; ++j) {
            west += std::to_string(1 + j * nx) + (j + 1 < ny ? " " : "\n");
            east += std::to_string((j + 1) * nx) + (j + 1 < ny ? " " : "\n");
        }
        write("chan.bid", "2\n" + west + east);
        // The water level of the uniform flow at the east end: h0 above the bed there.
        const float level = -c.slope() * c.length();
        write("chan.qecards",
              "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP " + num(c.dt) +
                  "\nDURATION_RUN 1000.0\nDURATION_RAMP 0.05 hrs\n"
                  "BOTTOM_FRICTION_COEF_CONSTANT " + num(c.cd) +
                  "\nUSE_WALL_FRICTION_TERMS OFF\n"
                  "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\n"
                  "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nFLUX_VALUE " +
                  num(c.u0 * c.h0 * c.width()) +
                  "\nEND\nBOUNDARY_END\n"
                  "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT " + num(level) +
                  "\nEND\nBOUNDARY_END\n"
                  "CALC_SEDIMENT_TRANSPORT ON\n" + c.sediment + "END_PARAMETERS\n");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        m_ = runtest::set_up_from_cards((dir_ / "chan.qecards").string());
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    ~sed_channel() {
        std::cout.rdbuf(saved_);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    sed_channel(const sed_channel&) = delete;
    sed_channel& operator=(const sed_channel&) = delete;

    model& m() { return *m_; }
    const channel_spec& spec() const { return c_; }

    // The bed elevation of the sloping channel at x, without and with its bump.
    float base_bed(float x) const { return -c_.h0 - c_.slope() * x; }
    float bed(float x) const { return base_bed(x) + (c_.bump ? c_.bump(x, c_) : 0.0f); }

    // Every class's concentration set to 0 in the cells and their ghosts.
    void zero_concentrations() {
        for (mat1<float>* a : {&m_->sedst.Ctk, &m_->sedst.Ctk1, &m_->sedst.Ctk2}) a->fill(0.0f);
    }

    // Steps until the model time reaches `hours` or `each`, called after
    // every step, returns false; console output swallowed.
    template <class F>
    void run_to(double hours, F each) {
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        model& m = *m_;
        while (m.ctrl.timehrs < hours - 1.0e-6) {
            time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
            flow_imp(m);
            if (m.sed.sed_on) sediment_step(m);
            flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
            if (!each()) break;
        }
        std::cout.rdbuf(old);
    }
    void run_to(double hours) {
        run_to(hours, [] { return true; });
    }

    // Distance of cell i's centre from the west end (m).
    float x_of(int i) const { return m_->grid.x(i) - m_->grid.x(1) + 0.5f * c_.dx; }
    // Column (1..nx) of cell i.
    int column_of(int i) const { return (i - 1) % c_.nx + 1; }

private:
    static std::string num(float v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
        return b;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

    channel_spec c_;
    std::filesystem::path dir_;
    std::unique_ptr<model> m_;
    std::streambuf* saved_ = std::cout.rdbuf();
};

}  // namespace qel::sedtest
