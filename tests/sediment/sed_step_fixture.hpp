#pragma once
// A sediment step on a whole model set up in memory: a closed basin that
// stays wet, its face fluxes set from a transport stream function (so the
// water's continuity holds exactly), the sediment state of the set-up, and
// a capacity field given by the test in place of a formula.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "run/flow_model_fixture.hpp"
#include "run/flow_update.hpp"
#include "run/sediment_step.hpp"
#include "sediment/sed_init.hpp"
#include "support/stream_current.hpp"

namespace qel::sedtest {

using runtest::field_fn;

// The two ends of face k of active cell i, in the order that puts the
// outward normal on the right: a Cartesian or telescoping face from its
// cell's size, a mesh face from its nodes. Rounded to the millimetre so
// that the cells on both sides and the faces meeting at a corner see the
// same point.
inline void face_ends(const grid_geom& g, int i, int k, double& xa, double& ya, double& xb, double& yb) {
    const auto snap = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    if (g.grid_type == 2) {
        const int nf = g.ncface(i);
        const int na = g.cell2node(k, i), nb = g.cell2node(k % nf + 1, i);
        xa = g.node_x(na), ya = g.node_y(na), xb = g.node_x(nb), yb = g.node_y(nb);
        // face k runs from node k to node k+1; swap when the normal is on the left
        const double tx = xb - xa, ty = yb - ya;
        if (ty * g.fnx(k, i) - tx * g.fny(k, i) < 0.0) std::swap(xa, xb), std::swap(ya, yb);
    } else {
        // The face's middle lies on the cell's side, level with the centre
        // of the smaller of the two cells (a telescoping cell meets two
        // smaller neighbours along one side).
        const double nx = g.fnx(k, i), ny = g.fny(k, i);
        const int nb = g.cell2cell(k, i);
        const bool finer = nb <= g.ncells && (std::fabs(nx) > 0.5 ? g.cell_dy(nb) < g.cell_dy(i)
                                                                    : g.cell_dx(nb) < g.cell_dx(i));
        const int c = finer ? nb : i;
        double mx = g.x(c), my = g.y(c);
        if (std::fabs(nx) > 0.5)
            mx = g.x(i) + 0.5 * nx * g.cell_dx(i);
        else
            my = g.y(i) + 0.5 * ny * g.cell_dy(i);
        const double hl = 0.5 * g.ds(k, i);
        xa = mx + ny * hl, ya = my - nx * hl;
        xb = mx - ny * hl, yb = my + nx * hl;
    }
    xa = snap(xa), ya = snap(ya), xb = snap(xb), yb = snap(yb);
}

// Face volume fluxes F = psi(b) - psi(a) of the transport stream function
// psi (m^3/s), psi quantised to 2^-10 so that every difference and the sum
// around a cell are exact: continuity holds to the last bit.
inline void stream_fluxes(const grid_geom& g, const std::function<double(double, double)>& psi, flow_state& fs) {
    const auto q = [&](double x, double y) { return static_cast<float>(std::round(psi(x, y) * 1024.0) / 1024.0); };
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            double xa, ya, xb, yb;
            face_ends(g, i, k, xa, ya, xb, yb);
            fs.flux(k, i) = q(xb, yb) - q(xa, ya);
        }
}

// Cell velocities of the same stream function.
using testcurrent::stream_velocities;

// Sediment on, with one class of each diameter (mm) and no capacity
// formula (the test gives the capacity); two or more classes make a graded
// bed of equal fractions in every layer.
inline void sed_test_classes(sed_params& sp, const std::vector<float>& diam_mm) {
    sed_defaults(sp);
    sp.sed_on = true;
    sp.nsed = static_cast<int>(diam_mm.size());
    sed_class_resize(sp);
    for (int k = 1; k <= sp.nsed; ++k) {
        sp.cls(k).diameter = diam_mm[static_cast<std::size_t>(k - 1)];
        sp.cls(k).diam_mode = 1;
    }
    if (sp.nsed >= 2) {
        sp.single_size = false;
        bed_layer_resize(sp);
        for (int l = 1; l <= sp.nlayers; ++l) {
            sp.layer(l).specified = true;
            sp.layer(l).comp_mode = 4;
            sp.layer(l).fractions.assign(diam_mm.size(), 1.0f / static_cast<float>(diam_mm.size()));
        }
    }
    sp.sed_formula = 0;
}

// A closed, wet basin with one or more size classes and no capacity
// formula: the test sets CtstarP.
struct sed_basin {
    std::unique_ptr<model> mp;
    model& m() { return *mp; }

    sed_basin(grid_geom g, float depth, std::vector<float> diam_mm, const std::function<void(model&)>& tune = {}) {
        runtest::flow_model_opts o;
        o.dt = 10.0f;
        mp = runtest::make_flow_model(
            std::move(g), [depth](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
        model& mm = *mp;
        sed_test_classes(mm.sed, diam_mm);
        if (tune) tune(mm);
        sed_init({mm.grid, mm.hydro, mm.ctrl, mm.structs, mm.run, mm.waves, mm.flow.h, mm.bnd}, mm.sed, mm.sedst);
        mm.imp.visk_face.fill(0.05f);
    }

    // Face fluxes and cell velocities of the current of stream function psi.
    void current(const std::function<double(double, double)>& psi) {
        stream_fluxes(mp->grid, psi, mp->flow);
        stream_velocities(mp->grid, psi, mp->flow);
    }

    // One step: the flow's fields as the test sets them, the sediment step,
    // the end-of-step copies.
    void step() {
        model& mm = *mp;
        time_step_control(mm.ctrl, mm.run, mm.progress, mm.solver.solver_status);
        sediment_step(mm);
        flow_update(mm.grid, mm.ctrl, mm.flow, mm.sed, mm.sedst, mm.sal, mm.salst);
    }

    // Bed material of class k in the layers of cell i, sum_l db pbk (m).
    double layer_content(int i, int k) {
        const sed_state& ss = mp->sedst;
        double s = 0.0;
        for (std::size_t l = 0; l < ss.pbk.size(); ++l)
            s += static_cast<double>(ss.db(i, static_cast<std::ptrdiff_t>(l + 1))) * ss.pbk[l](i, k);
        return s;
    }

    // Suspended mass sum A h C / beta of the active cells (kg).
    double suspended() {
        model& mm = *mp;
        double s = 0.0;
        for (int k = 1; k <= mm.sed.nsed; ++k)
            for (int i = 1; i <= mm.grid.ncells; ++i)
                s += static_cast<double>(mm.grid.areap(i)) * mm.flow.h(i) * mm.sedst.Ctk(i, k) / mm.sedst.btk(i, k);
        return s;
    }
};

// A circulating current in a Lx x Ly basin: psi = Q sin(pi x/Lx) sin(pi y/Ly),
// zero on the walls.
inline std::function<double(double, double)> gyre(double lx, double ly, double q) {
    return [=](double x, double y) {
        return q * std::sin(std::numbers::pi * x / lx) * std::sin(std::numbers::pi * y / ly);
    };
}

// Capacity varying over the basin, so that some cells erode and others
// deposit.
inline void set_capacity(model& m, float c0) {
    for (int k = 1; k <= m.sed.nsed; ++k)
        for (int i = 1; i <= m.grid.ncells_total; ++i)
            m.sedst.CtstarP(i, k) = c0 * (1.0f + 0.8f * std::sin(0.05f * m.grid.x(i)) * std::cos(0.07f * m.grid.y(i))) /
                                    static_cast<float>(k);
}

}  // namespace qel::sedtest
