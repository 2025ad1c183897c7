#include "hydro/hydro_init.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/math_functions.hpp"
#include "control/messages.hpp"
#include "control/run_threads.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/hydro_card_settle.hpp"
#include "hydro/water_properties.hpp"

namespace qel {

namespace {

// Salinity at which the UNESCO density at temperature t equals rho.
float salinity_for_density(float t, float rho) {
    std::array<float, 3> x{25.0f, 35.0f, 0.0f};
    std::array<float, 2> r{};
    float step_tol = 0.001f, res_tol = 0.001f;
    int iters = 100;
    secant_root([t](float s) { return dens_seawater_unesco(t, s); }, rho, x, r, step_tol, res_tol, iters);
    return x[2];
}

// Inner iterations (pressure, u, v, sediment, salinity) of each solver.
constexpr int sweep_table[9][5] = {
    {40, 10, 10, 10, 10}, {100, 30, 30, 15, 15}, {80, 20, 20, 15, 15}, {15, 5, 5, 5, 5}, {20, 5, 5, 3, 3},
    {20, 5, 5, 3, 3},     {30, 7, 7, 5, 5},      {30, 7, 7, 5, 5},      {30, 7, 7, 5, 5}};

void solver_iteration_defaults(int ncells, flow_ctrl& fc) {
    if (fc.isolver < 0 || fc.isolver > 8) return;
    for (int k = 1; k <= 5; ++k)
        if (fc.nsweep0(k) == 0) fc.nsweep(k) = sweep_table[fc.isolver][k - 1];
    if (fc.maxit0 != 0) return;
    if (fc.isolver == 1 || fc.isolver == 2)
        fc.maxit = ncells / 5000 + 30;
    else if (fc.isolver >= 3)
        fc.maxit = ncells / 10000 + 20;
}

}  // namespace

void hydro_init(grid_geom& g, hydro_params& hp, flow_ctrl& fc, flow_state& fs, const wetdry_links& links,
                wetdry_work& work, const std::function<void(vec1<float>&)>& read_cell_lats) {
    // Every later step divides by the time step: a card file without one
    // (or with a zero or negative one) stops here.
    if (!(fc.dtime >= 1.0e-6f)) {
        char value[32];
        std::snprintf(value, sizeof value, "%.7g", static_cast<double>(fc.dtime));
        diag_error("Invalid time step: ", std::string(value));
    }

    // The settings of several cards, settled whatever the cards' order.
    hydro_settle_switches(hp, fc);

    // 1-2. Density and viscosity.
    switch (hp.dens_method) {
        case 0: hp.salw = salinity_for_density(hp.tempw, hp.rhow); break;
        case 1: hp.rhow = dens_seawater_eckart(hp.tempw, hp.salw); break;
        case 2: hp.rhow = dens_seawater_unesco(hp.tempw, hp.salw); break;
        case 3: hp.rhow = dens_seawater_unesco_b(hp.tempw, hp.salw); break;
        default: break;
    }
    if (hp.visc_method == 1)
        hp.viscos = visc_kin_water(hp.tempw);
    else if (hp.visc_method == 2)
        hp.viscos = visc_dyn_seawater(hp.tempw, hp.salw) / hp.rhow;
    hydro_warn_salinity_replaced(hp);

    // 3. Ramp, at least one time step long.
    fc.ramp = 1.0f;
    hydro_settle_ramp(fc);
    fc.ramp_steps = static_cast<int>(fc.ramp_duration * 3600.0f / fc.dtime);
    if (fc.ramp_steps > 1) fc.ramp = ramp_cosine(fc.timehrs, fc.ramp_duration);

    // 4. Time.
    fc.timesecs = fc.time_start;
    fc.timehrs = fc.time_start / 3600.0f;
    fc.timesecs_dbl = static_cast<double>(fc.time_start);
    fc.ndt_halvings = 0;
    fc.nstep = 0;
    fc.nstep_same_dt = 0;

    // 5. Time levels and progress interval. Every step is computed by the
    // implicit scheme: SOLUTION_SCHEME EXPLICIT or SEMI_IMPLICIT, named in a
    // warning where it was read, leaves the run the implicit run (its levels,
    // arrays, step lines and summary).
    fc.solution_scheme = 0;
    fc.time_levels = fc.weighting > 1.0e-4f ? 2 : 1;
    fc.nprint = 20;

    // 6. Flow state.
    hydro_alloc(g, hp, fc, fs);

    // 7. Drying depths.
    hydro_settle_drying(g, hp);

    // 8. First wetting and drying.
    flow_wetdry(g, hp, links, fs, work, 0);

    // 9. Previous time levels.
    fs.u1 = fs.u;
    fs.v1 = fs.v;
    fs.p1 = fs.p;
    fs.h1 = fs.h;
    if (fc.time_levels == 2) {
        fs.u2 = fs.u1;
        fs.v2 = fs.v1;
        fs.p2 = fs.p1;
        fs.h2 = fs.h1;
        fs.iwet2 = fs.iwet;
        fc.tcoef_new = 1.0f + fc.weighting / 2.0f;
        fc.tcoef_old = 1.0f + fc.weighting;
        fc.tcoef_older = fc.weighting / 2.0f;
    }

    // 10. Average latitude from the cell latitudes.
    const std::string lat = std::string(text_trimmed(g.lat_path));
    if (read_cell_lats && !lat.empty() && lat != "NONE" && g.ncells > 0) {
        g.cell_lat.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
        read_cell_lats(g.cell_lat);
        float sum = 0.0f;
        for (int i = 1; i <= g.ncells; ++i) sum += g.cell_lat(i);
        const float given = g.avg_lat;
        g.avg_lat = sum / static_cast<float>(g.ncells);
        g.cell_lat.clear();
        if (g.avg_lat_card.given())
            diag_warning(g.avg_lat_card.card + " " + number_text(given) +
                             " deg is replaced by the mean of the cell latitudes (CELL_LATITUDES)",
                         "  Using " + number_text(g.avg_lat, 4) + " deg for the Coriolis parameter",
                         g.avg_lat_card.where);
    }

    // 11. Coriolis parameter.
    hp.fcor0 = two_omega * std::sin(deg2rad_f * g.avg_lat);
    hp.fcor.assign(static_cast<std::size_t>(g.ncells_total), hp.fcor0);
    if (hp.coriolis_plane == 2) {
        hp.fcor_beta = two_omega * std::cos(deg2rad_f * g.avg_lat) / earth_radius;
        const bool proj = g.ncells_regular > 0 && g.yglobal.size() == static_cast<std::size_t>(g.ncells_total);
        const vec1<float>& y = proj ? g.yglobal : g.y;
        float sum = 0.0f;
        for (int i = 1; i <= g.ncells; ++i) sum += y(i);
        const float yref = g.ncells > 0 ? sum / static_cast<float>(g.ncells) : 0.0f;
        for (int i = 1; i <= g.ncells_total; ++i) hp.fcor(i) = hp.fcor0 + hp.fcor_beta * (y(i) - yref);
    }

    // 12. Subgrid mixing length.
    const float ch = hp.visc_coefs[visc_horiz];
    hp.sgs_l2 = g.area_avg * ch * ch;
    hp.sgs_l4 = hp.sgs_l2 * hp.sgs_l2;

    // 13-14. Turbulence and advection adjustments; SIP and ICCG need
    // five-point systems.
    hydro_settle_schemes(g, hp, fc);

    // 15-16. Iteration defaults, baselines and residual norms.
    solver_iteration_defaults(g.ncells, fc);
    fc.maxit0 = fc.maxit;
    for (int k = 1; k <= 5; ++k) {
        fc.nsweep0(k) = fc.nsweep(k);
        fc.resnorm0(k) = 1.0e10f;
        fc.resnorm(k) = 0.0f;
    }

    // 17. Threads: those of the card, fewer on a small grid (where the
    // threads would cost more than they save, above all on a shared
    // machine). The summary shows both counts.
    if (fc.nthreads > 0) set_run_threads(flow_step_threads(g.ncells, fc.nthreads));

    // 18. Skewness correction only where cells are joint or polygonal.
    if (g.ncells_joint == 0 && g.ncells_poly == 0) fc.skewcor = false;
}

}  // namespace qel
