// The forcing of every open boundary at the time of the step: discharges,
// tidal sums, water-level and velocity series and tidal-database
// constituents, each blended by the start-up ramp r from its start value:
//     value = (1 - r) start + r forcing,   Q = r Q(t).
#include <array>
#include <cmath>
#include <span>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "boundary/nest_interp.hpp"
#include "control/lagrange.hpp"
#include "numerics/series_utils.hpp"

namespace qel {

namespace {

// Weights of a series at t: at most cubic (four points), order torder, the
// window start kept in s between steps.
struct series_fit {
    std::array<float, 4> w{};
    int m = -1;
};

series_fit fit_at(const vec1<float>& times, int n, float t, int torder, int& s) {
    series_fit f;
    if (n < 1) return f;
    if (s < 1) s = 1;
    f.m = plagr_fit(std::span<const float>(times.data(), static_cast<std::size_t>(n)), t, f.w,
                    torder > 0 ? torder : 1, s);
    return f;
}

// Sum of w_j y(s + j) over the window.
float eval_1d(const series_fit& f, const vec1<float>& y, int s) {
    float v = 0.0f;
    for (int j = 0; j <= f.m; ++j) v += f.w[static_cast<std::size_t>(j)] * y(s + j);
    return v;
}

// Sum of w_j y(s + j, c) over the window for cell c of a per-cell series.
float eval_cell(const series_fit& f, const mat1<float>& y, int s, int c) {
    float v = 0.0f;
    for (int j = 0; j <= f.m; ++j) v += f.w[static_cast<std::size_t>(j)] * y(s + j, c);
    return v;
}

inline float blend(float r, float start, float target) {
    return (1.0f - r) * start + r * target;
}

// A cos(w t + arg - phi) in double precision of the argument: the hour of
// the year times the speed of a diurnal constituent reaches 10^3 radians.
inline float harmonic(float amp, float speed, double t, float arg, float phase) {
    return amp * static_cast<float>(std::cos(static_cast<double>(speed) * t + static_cast<double>(arg) -
                                             static_cast<double>(phase)));
}

void update_flux(float t, float r, bnd_flux& q) {
    if (q.qmode == 2 && q.ncurve > 0) {
        const series_fit f = fit_at(q.ctimes, q.ncurve, t, q.torder, q.icurve);
        q.qtotal = r * eval_1d(f, q.cvalues, q.icurve);
    } else {
        q.qtotal = r * q.qconst;
    }
}

// eta = offset + sum_k f_k A_k cos(w_k t' + (V0+u)_k - phi_k + lag_ck)  (nodal corrections)
//     = offset + sum_k A_k cos(w_k t - phi_k + lag_ck)                  (harmonics)
float tide_level(const bnd_tide& b, int c, float t, double t_year) {
    float s = b.wseoff;
    for (int k = 1; k <= b.nconst; ++k) {
        const float lag = b.tcphlag.empty() ? 0.0f : b.tcphlag(c, k);
        if (b.nodalcor)
            s += b.tcfact(k) * harmonic(b.tcamp(k), b.tcspeed(k), t_year, b.tceqarg(k) + lag, b.tcphase(k));
        else
            s += harmonic(b.tcamp(k), b.tcspeed(k), t, lag, b.tcphase(k));
    }
    return s + b.wsegcell(c);
}

void update_tide(float t, double t_year, float r, bnd_tide& b) {
    for (int c = 1; c <= b.nbcells; ++c) b.wsebnd(c) = blend(r, b.wse0(c), tide_level(b, c, t, t_year));
}

void update_wse(float t, float r, bnd_wse& b) {
    float level = b.wseconst;
    if (b.ncurve > 0) {
        const series_fit f = fit_at(b.ctimes, b.ncurve, t, b.torder, b.icurve);
        level = eval_1d(f, b.cvalues, b.icurve);
    }
    level += b.wseoff;
    for (int c = 1; c <= b.nbcells; ++c) b.wsebnd(c) = blend(r, b.wse0(c), level + b.wsegcell(c));
}

void update_mwse(float t, float r, bnd_mwse& b) {
    const series_fit f = fit_at(b.ctimes, b.ncurve, t, b.torder, b.icurve);
    for (int c = 1; c <= b.nbcells; ++c) {
        const float level = f.m >= 0 ? eval_cell(f, b.cvalues, b.icurve, c) : 0.0f;
        b.wsebnd(c) = blend(r, b.wse0(c), level + b.wseoff);
    }
}

void update_mwsevel(float t, float r, bnd_mwsevel& b) {
    // One order for both series, each with its own window.
    const series_fit fw = fit_at(b.ctimes, b.ncurve, t, b.torder, b.icurve);
    const series_fit fv = fit_at(b.vtimes, b.nvcurve, t, b.torder, b.ivcurve);
    for (int c = 1; c <= b.nbcells; ++c) {
        const float level = fw.m >= 0 ? eval_cell(fw, b.cvalues, b.icurve, c) : 0.0f;
        b.wsebnd(c) = blend(r, b.wse0(c), level + b.wseoff);
        const float u = fv.m >= 0 ? eval_cell(fv, b.uvalues, b.ivcurve, c) : 0.0f;
        const float v = fv.m >= 0 ? eval_cell(fv, b.vvalues, b.ivcurve, c) : 0.0f;
        b.ubnd(c) = blend(r, b.ubnd0(c), u);
        b.vbnd(c) = blend(r, b.vbnd0(c), v);
    }
}

// eta_c = offset + sum_k f_k A_ck cos(w_k t' + (V0+u)_k - phi_ck)
template <class Rec>
float tdb_level(const Rec& b, int c, double t_year) {
    float s = b.wseoff;
    for (int k = 1; k <= b.ntdbc; ++k)
        s += b.tdbfact(k) * harmonic(b.tdbamp(c, k), b.tdbspeed(k), t_year, b.tdbeqarg(k), b.tdbphase(c, k));
    return s;
}

template <class Rec>
void tdb_levels(double t_year, Rec& b) {
    for (int c = 1; c <= b.nbcells; ++c) b.wsebnd(c) = tdb_level(b, c, t_year);
}

void update_tdbwse(double t_year, float r, bnd_tdbwse& b) {
    tdb_levels(t_year, b);
    for (int c = 1; c <= b.nbcells; ++c) b.wsebnd(c) = blend(r, b.wse0(c), b.wsebnd(c));
}

void update_tdbwsevel(double t_year, float r, float grid_angle, bnd_tdbwsevel& b) {
    tdb_levels(t_year, b);
    for (int c = 1; c <= b.nbcells; ++c) {
        float u = 0.0f, v = 0.0f;
        for (int k = 1; k <= b.ntdbc; ++k) {
            u += b.tdbfact(k) *
                 harmonic(b.tdbuamp(c, k), b.tdbspeed(k), t_year, b.tdbeqarg(k), b.tdbuphase(c, k));
            v += b.tdbfact(k) *
                 harmonic(b.tdbvamp(c, k), b.tdbspeed(k), t_year, b.tdbeqarg(k), b.tdbvphase(c, k));
        }
        b.ubnd(c) = u;
        b.vbnd(c) = v;
    }
    // East and north components into the grid axes.
    rotate_vector(b.nbcells, grid_angle, b.ubnd, b.vbnd);
    for (int c = 1; c <= b.nbcells; ++c) {
        b.wsebnd(c) = blend(r, b.wse0(c), b.wsebnd(c));
        b.ubnd(c) = blend(r, b.ubnd0(c), b.ubnd(c));
        b.vbnd(c) = blend(r, b.vbnd0(c), b.vbnd(c));
    }
}

}  // namespace

float bnd_harmonic_level(const bnd_tide& b, int c, float t, double start_hrs_of_year) {
    return tide_level(b, c, t, static_cast<double>(t) + start_hrs_of_year);
}
float bnd_harmonic_level(const bnd_tdbwse& b, int c, float t, double start_hrs_of_year) {
    return tdb_level(b, c, static_cast<double>(t) + start_hrs_of_year);
}
float bnd_harmonic_level(const bnd_tdbwsevel& b, int c, float t, double start_hrs_of_year) {
    return tdb_level(b, c, static_cast<double>(t) + start_hrs_of_year);
}

void bnd_update(const grid_geom& g, const flow_ctrl& fc, bnd_state& bs) {
    bnd_update(g, fc, vec1<int>{}, bs);
}

void bnd_update(const grid_geom& g, const flow_ctrl& fc, const vec1<int>& iwet, bnd_state& bs) {
    const float t = fc.timehrs;
    const float r = fc.ramp;
    // Nodal factors and equilibrium arguments refer to 1 January of the
    // start year.
    const double t_year = static_cast<double>(t) + fc.start_hrs_of_year;
    // Nested boundaries read their parents' solutions first (a string only
    // reads the snapshots its parent holds).
    bnd_nest_read(t, bs);
    const auto nest = [&](auto& b) { bnd_nest_string(t, r, fc.start_jday, g.grid_angle, iwet, bs, b); };
    bnd_each_string(bs, bnd_overload{
                            [&](bnd_flux& b) { update_flux(t, r, b); },
                            [&](bnd_tide& b) { update_tide(t, t_year, r, b); },
                            [&](bnd_wse& b) { update_wse(t, r, b); },
                            [&](bnd_mwse& b) { update_mwse(t, r, b); },
                            [&](bnd_mwsevel& b) { update_mwsevel(t, r, b); },
                            [](bnd_xshore&) {},  // from the flow itself, in the iterations
                            [&](bnd_nestwse& b) { nest(b); },
                            [&](bnd_nestwsevel& b) { nest(b); },
                            [&](bnd_tdbwse& b) { update_tdbwse(t_year, r, b); },
                            [&](bnd_tdbwsevel& b) { update_tdbwsevel(t_year, r, g.grid_angle, b); },
                        });
}

}  // namespace qel

namespace qel {

namespace {

// Start level of a boundary cell: its water level when wet; a dry cell has
// none (eta = -999) and starts from the forcing, kept at or above its bed
// plus the minimum depth.
inline float start_level(const grid_geom& g, float hmin, const flow_state& fs, int c, float forcing) {
    if (fs.iwet(c) == 1 && fs.eta(c) > -900.0f) return fs.eta(c);
    const float floor = g.zb(c) + hmin;
    return forcing > floor ? forcing : floor;
}

template <class Rec>
void start_levels(const grid_geom& g, float hmin, const flow_state& fs, Rec& b) {
    for (int j = 1; j <= b.nbcells; ++j) b.wse0(j) = start_level(g, hmin, fs, b.bcells(j), b.wsebnd(j));
}

template <class Rec>
void start_velocities(const flow_state& fs, Rec& b) {
    for (int j = 1; j <= b.nbcells; ++j) {
        const int c = b.bcells(j);
        b.ubnd0(j) = fs.iwet(c) == 1 ? fs.u(c) : 0.0f;
        b.vbnd0(j) = fs.iwet(c) == 1 ? fs.v(c) : 0.0f;
    }
}

}  // namespace

void bnd_start_values(const grid_geom& g, const flow_ctrl& fc, float hmin, const flow_state& fs,
                      bnd_state& bs) {
    // The forcing at the restart time without the ramp, for the dry cells.
    flow_ctrl full = fc;
    full.ramp = 1.0f;
    bnd_update(g, full, fs.iwet, bs);
    bnd_each_level_string(bs, [&](auto& b) {
        start_levels(g, hmin, fs, b);
        if constexpr (bnd_row_of<decltype(b)>::velocity) start_velocities(fs, b);
    });
}

}  // namespace qel
