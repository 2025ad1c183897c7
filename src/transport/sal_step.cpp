#include "transport/sal_step.hpp"

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "flow/debug_checks.hpp"
#include "flow/deferred_frame.hpp"
#include "flow/offset_correction.hpp"
#include "hydro/time_weights.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/team_sums.hpp"
#include "structures/struct_transport.hpp"
#include "transport/field_solve.hpp"
#include "transport/sal_boundary.hpp"

namespace qel {

namespace {

enum : int { scheme_hlpa = 5, scheme_gamma = 6, scheme_hoab = 9 };

// The part of cell p's area that holds water: the pores of a rubble mound.
inline float held_area(const grid_geom& g, const rubblemound* rm, int p) {
    return rm != nullptr ? g.areap(p) * rm_pore_share(*rm, p) : g.areap(p);
}

template <bool three_level>
void assemble(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs, const mat1<float>& visk_step,
              conv_fn f, float schmidt, const sal_state& ss, const rubblemound* rm, mat1<float>& acoef,
              vec1<float>& sp, vec1<float>& susal) {
    const int n = g.ncells;
    const int nmax = g.nmaxfaces;
    const float rdt = 1.0f / ctrl.dtime;
    const float rsc = 1.0f / schmidt;
    each_cell(1, n, work_kind::heavy_cells, [&](int p) {
        // A the area that holds the water: n A in a rubble mound, whose
        // continuity stores n A (h - h1)
        const float area = held_area(g, rm, p);
        if constexpr (three_level) {
            const time_weights w = cell_time_weights(ctrl, fs, p);
            const float c1 = w.t1, c2 = w.t2;
            // sp = (c2 h2 - c1 h1) A / dt, susal = (c1 h1 S1 - c2 h2 S2) A / dt,
            // formed as -sp S1 + c2 h2 (S1 - S2) A / dt: a uniform field
            // then gives susal = -sp S, which the shift to the departures
            // cancels to the bit, as with two levels (formed term by term,
            // the rounding of the two products left each row a departure
            // that the solves spread as noise of a unit in the last place)
            sp(p) = (c2 * fs.h2(p) - c1 * fs.h1(p)) * area * rdt;
            susal(p) = -sp(p) * ss.sal1(p) + c2 * fs.h2(p) * area * rdt * (ss.sal1(p) - ss.sal2(p));
        } else {
            // a0 = A h1 / dt: sp = -a0, susal = a0 S1
            const float a0 = area * fs.h1(p) * rdt;
            sp(p) = -a0;
            susal(p) = a0 * ss.sal1(p);
        }
        const int nf = g.ncface(p);
        for (int k = 1; k <= nf; ++k) {
            // D = nu_t / Sc * h_k * ds/dn, a_k = f(D, F_k)
            const float d = visk_step(k, p) * rsc * fs.hk(k, p) * g.dsxy(k, p);
            acoef(k, p) = f(d, fs.flux(k, p));
        }
        for (int k = nf + 1; k <= nmax; ++k) acoef(k, p) = 0.0f;
    });
}

// HLPA correction of owned face k of cell o, as the face pass of the
// deferred correction forms it: between two wet active cells, with the
// far-upwind cell across the upwind cell's opposite face,
// c = F (S_D - S_C) x, x = (S_C - S_U) / (S_D - S_U) in (0, 1); else none.
inline bool hlpa_owned(const grid_geom& g, const flow_state& fs, const vec1<float>& s, int o, int k,
                       float& c) {
    const int n = g.ncells;
    const int nb = g.cell2cell(k, o);
    if (fs.iwet(o) == 0 || nb > n || fs.iwet(nb) == 0) return false;
    const float f = fs.flux(k, o);
    int ic, id, iu;
    if (f >= 0.0f) {
        const int ko = grid_geom::face_opp(k);
        if (ko == 0) return false;
        ic = o, id = nb, iu = g.cell2cell(ko, o);
    } else {
        ic = nb, id = o, iu = g.cell2cell(k, nb);
    }
    float x;
    if (!defcor_detail::far_normalised(s(ic), s(id), s(iu), x)) return false;
    c = f * (s(id) - s(ic)) * x;
    return true;
}

}  // namespace

void sal_sources_hlpa(const grid_geom& g, const flow_state& fs, const sal_state& ss, mat1<float>& cor,
                      vec1<float>& su) {
    const int n = g.ncells, nt = g.ncells_total;
    const vec1<float>& s = ss.sal;
    team_region(team_size(n, work_kind::heavy_cells), [&] {
        // Face pass: the owner of a face writes its correction c on its own
        // side and -c on the other, 0 where the face carries none; a face to
        // a ghost that the cell does not own carries none.
        team_for(1, n, [&](int i) {
            float* ci = cor.column(i);
            for (int k = 1; k <= g.ncface(i); ++k)
                if (g.cell2cell(k, i) > n) ci[k - 1] = 0.0f;
            for (int j = 1; j <= g.nface_own(i); ++j) {
                const int k = g.face_own(j, i);
                const int nb = g.cell2cell(k, i);
                float c = 0.0f;
                hlpa_owned(g, fs, s, i, k, c);
                ci[k - 1] = c;
                if (nb <= n) cor(g.cell2cell_back(k, i), nb) = -c;
            }
        });
        // su = susal - sum_k c_k
        team_for_nowait(1, n, [&](int i) {
            const float* ci = cor.column(i);
            float sum = 0.0f;
            for (int k = 0; k < g.ncface(i); ++k) sum += ci[k];
            su(i) = ss.susal(i) - sum;
        });
        team_for_nowait(n + 1, nt, [&](int i) { su(i) = ss.susal(i); });
    });
}

namespace {

// The limiter of the salinity gradient on grids with joint or polygonal
// cells. The deferred corrections there move a cell's value along its
// gradient to points off the centre line of a face (the offset correction)
// or take a far-upwind value from it (HLPA, GAMMA and the other NVD
// schemes); with a gradient that is not limited on those cells (no limiter,
// or a ratio limiter, which acts on regular and joint cells only) the
// corrected face values leave the range of the cells about them, and the
// salinity with them: new extremes appear where a front crosses skewed
// cells. The extremum limiters keep every value the gradient extrapolates to
// a face within the cell's own and its neighbours' values; the
// Barth-Jespersen limiter stands in for the others.
int bounded_limiter(int limiter) {
    switch (limiter) {
        case limiter_bj:
        case limiter_bjv:
        case limiter_lcd:
        case limiter_lcdv:
            return limiter;
        default:
            return limiter_bj;
    }
}

void deferred(sal_step_env& e, sal_state& ss, vec1<float>& su) {
    const grid_geom& g = e.g;
    const int s = e.ctrl.advection_scheme;
    const nvd_fn w = nvd_for_scheme(s);
    if (g.ncells_regular >= g.ncells) {
        if (s == scheme_hlpa)
            defcorhlpa(g, e.fs, e.defcor, ss.sal, su);
        else if (s >= scheme_gamma && s <= scheme_hoab)
            defcorgamma(g, e.interp, e.fs, e.defcor, w, ss.sal, su);
        return;
    }
    der_grad_eval(e.ders, e.ders.grad_op_wet, g, bounded_limiter(e.slope_limiter), ss.sal, ss.dsalx,
                  ss.dsaly);
    if (s == scheme_hlpa)
        defcorhlpagrad(g, e.fs, e.defcor, ss.sal, ss.dsalx, ss.dsaly, su);
    else if (s >= scheme_gamma && s <= scheme_hoab)
        defcorgammagrad(g, e.interp, e.fs, e.defcor, w, ss.sal, ss.dsalx, ss.dsaly, su);
    else if (e.ctrl.skewcor)
        defcorparagrad(g, e.fs, e.defcor, ss.dsalx, ss.dsaly, su);
}

// sign -1: S := S - c in every cell, susal := susal + c sp in the active
// cells; sign +1: S := S + c (the source is rebuilt by the next step).
void shift(int nt, int n, float c, sal_state& ss, const vec1<float>& sp, float sign) {
    if (c == 0.0f) return;
    if (sign < 0.0f) {
        each_cell(1, n, work_kind::heavy_cells, [&](int i) { ss.susal(i) += c * sp(i); });
    }
    const float d = sign * c;
    each_cell(1, nt, work_kind::heavy_cells, [&](int i) { ss.sal(i) += d; });
}

// With three time levels the water a dry cell keeps is that of the
// continuity equation, t0 h = t1 h1 - t2 h2 + P (the flow holds it so; P
// the step's rain less its evaporation, rain_dh, which raised the cell's
// depth by P / t0); the cell keeps the salt of the water it held,
//   t0 h S = t1 h1 S1 - t2 h2 S2,  S = (t1 h1 S1 - t2 h2 S2) / (t0 h),
// formed in double on the depth the cell holds: rain dilutes it,
// evaporation concentrates it, and the content the salt balance counts,
// A ((1 + b) h S - b h1 S1), is kept to the rounding of S. A uniform
// salinity without rain or evaporation keeps S1 to the bit. Only where the
// older levels held more salt than the last one (t2 h2 S2 >= t1 h1 S1: no
// salinity of the cell's water holds it) does the cell keep S1, diluted or
// concentrated by the share of its water the rain brought, (t0 h - P) /
// (t0 h). Before, a dry cell kept S1 wherever the last wet step took more
// than half its water (t2 h2 > t1 h1 - t2 h2; 97 ppt m^3 where a column of
// the basin example dried), and the rain diluted it by (h - P) / h, which
// lost P (t0 - 1) / (t0 h) of its salt each step (70 % of a dry beach's in
// six hours of rain).
void sal_dry_three_level(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs, const vec1<float>* rain,
                         sal_state& ss) {
    each_cell(1, g.ncells, work_kind::light_cells, [&](int p) {
        if (fs.iwet(p) != 0) return;
        const float d = rain != nullptr ? (*rain)(p) : 0.0f;
        if (d == 0.0f && ss.sal1(p) == ss.sal2(p)) return;
        const time_weights w = cell_time_weights(ctrl, fs, p);
        const double held = static_cast<double>(w.t0) * fs.h(p);
        const double salt = static_cast<double>(w.t1) * fs.h1(p) * ss.sal1(p) -
                            static_cast<double>(w.t2) * fs.h2(p) * ss.sal2(p);
        if (held > 0.0 && salt > 0.0) {
            ss.susal(p) = static_cast<float>(salt / held);
        } else if (held > d) {
            ss.susal(p) = static_cast<float>(ss.sal1(p) * ((held - d) / held));
        }
    });
}

// With three time levels a dry cell may draw water from its wet neighbours
// at the flow's close (fs.drew_cells, dry_cells_draw): each face F_k < 0 into
// it brought -F_k dt of a wet neighbour's water, which left that neighbour
// through its faces with its salinity S_k of the step. The dry cell takes
// that salt into what it keeps,
//   t0 h S = t1 h1 S1 - t2 h2 S2 - (dt / A) sum_k F_k S_k,
// formed in double after the solve, so that the salt the neighbours gave is
// the salt it gained (before, it kept the salt of its older water alone, and
// the salt of the drawn water was lost). A cell whose levels and wet
// neighbours all hold one salinity, with no rain on it, keeps it to the bit.
// In a rubble mound A is the area of the pores.
void sal_dry_draws(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs, const vec1<float>* rain,
                   const rubblemound* rm, sal_state& ss) {
    const int n = g.ncells;
    const double dt = ctrl.dtime;
    for (const int p : fs.drew_cells) {
        if (p < 1 || p > n || fs.iwet(p) != 0) continue;
        const time_weights w = cell_time_weights(ctrl, fs, p);
        const float s1 = ss.sal1(p);
        bool alike = ss.sal2(p) == s1 && (rain == nullptr || (*rain)(p) == 0.0f);
        double in = 0.0;
        for (int k = 1; k <= g.ncface(p); ++k) {
            const int nb = g.cell2cell(k, p);
            const float f = fs.flux(k, p);
            if (nb > n || fs.iwet(nb) != 1 || !(f < 0.0f)) continue;
            in -= static_cast<double>(f) * ss.sal(nb);
            alike = alike && ss.sal(nb) == s1;
        }
        if (alike) {
            ss.sal(p) = s1;
            continue;
        }
        const double held = static_cast<double>(w.t0) * fs.h(p);
        const double salt = static_cast<double>(w.t1) * fs.h1(p) * s1 -
                            static_cast<double>(w.t2) * fs.h2(p) * ss.sal2(p) + dt * in / held_area(g, rm, p);
        if (held > 0.0 && salt >= 0.0) ss.sal(p) = static_cast<float>(salt / held);
    }
}

// Rain brings water without salt, evaporation takes water and leaves the
// salt. The time term above stands on the water the cell held, h1; the
// continuity of the flow step, A (h - h1) / dt + sum_k F_k = A P / dt,
// gives the cell the depth h, so the diagonal takes the rain's part of the
// new water, sp -= A P / dt, and a wet cell's salt changes only through its
// faces. A dry cell keeps its salt in the water it held before the rain:
// S = S (h - P) / h; with three time levels sal_dry_three_level gives a dry
// cell its salinity, rain included (dry_done). In a rubble mound A is the
// area of the pores, n A.
void sal_rain(const grid_geom& g, const flow_state& fs, float dtime, const vec1<float>& rain,
              const rubblemound* rm, bool dry_done, vec1<float>& sp, vec1<float>& susal) {
    each_cell(1, g.ncells, work_kind::light_cells, [&](int p) {
        const float d = rain(p);
        if (d == 0.0f) return;
        if (fs.iwet(p) == 1) {
            sp(p) -= held_area(g, rm, p) * d / dtime;
        } else if (fs.iwet(p) == 0 && !dry_done && fs.h(p) > d) {
            // A dry cell keeps its salt in the water it holds: h S = h1 S1
            // with h1 = h - d, rain dilutes it, evaporation concentrates it.
            susal(p) *= (fs.h(p) - d) / fs.h(p);
        }
    });
}

// The time term stands on the water the cell held, and the face
// coefficients on continuity: a wet cell's diagonal is sum_k a_k + A (t1 h1
// - t2 h2) / dt (+ the rain's A P / dt), which is A t0 h / dt + sum_k F_k +
// sum_k a_k only where the cell holds exactly the water its faces carried.
// The flow closes each cell's continuity to the rounding of its depth (a
// move below one unit of h is not made, and with three levels that
// rounding passes on through the older levels); the rest,
//   r = A (t0 h - t1 h1 + t2 h2 - P) / dt + sum_k F_k,
// entered the salinity equation as water without salt or salt without
// water, r S of salt made each step, of one sign where a tide drains the
// flats (4e-5 of their salt in 12 h with three levels when their water
// closed only to 1e-5 of its exchange; 2e-7 with two). With three levels
// the diagonal takes it, sp -= r, so that the salt a cell holds, A t0 h S,
// is what its faces carried (a uniform salinity then moves by the
// rounding of the depths: 5e-5 ppt in four hours of a closed basin). With two levels the diagonal keeps
// continuity: the rest is the rounding of the depths, of one sign in a
// cell that drains step after step, and a uniform salinity taking it
// would drift by 1e-5 in half a day. The water the bed's change and the drying depth gave a
// cell (fs.bed_water, fs.floor_water) stays out of r: the salt balance
// books it at the cell's salinity. In a rubble mound A is the area of the
// pores. Cells of gates, weirs and culverts, whose discharges are not face
// fluxes, keep their diagonal. held(p) keeps the r each cell took.
void sal_held_water(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs, const vec1<float>* rain,
                    const rubblemound* rm, vec1<float>& sp, std::vector<double>& held) {
    const std::size_t n = static_cast<std::size_t>(g.ncells);
    held.assign(n + 1, 0.0);
    const bool three = ctrl.time_levels == 2 && fs.h2.size() >= static_cast<std::size_t>(g.ncells_total);
    if (!three) return;
    const bool bed = fs.bed_step && fs.bed_water.size() >= n && fs.floor_water.size() >= n;
    const double rdt = 1.0 / static_cast<double>(ctrl.dtime);
    each_cell(1, g.ncells, work_kind::light_cells, [&](int p) {
        if (fs.iwet(p) != 1) return;
        const double h = fs.h(p), h1 = fs.h1(p), h2 = fs.h2(p);
        const time_weights w = cell_time_weights(ctrl, fs, p);
        const double t0 = w.t0, t1 = w.t1, t2 = w.t2;
        double dh = t0 * h - t1 * h1 + t2 * h2;
        if (rain != nullptr) dh -= (*rain)(p);
        const double a = held_area(g, rm, p);
        double r = a * dh * rdt;
        for (int k = 1; k <= g.ncface(p); ++k) r += fs.flux(k, p);
        if (bed) r -= (static_cast<double>(fs.bed_water(p)) + fs.floor_water(p)) * rdt;
        held[static_cast<std::size_t>(p)] = r;
        sp(p) -= static_cast<float>(r);
    });
}

// The rows of the wet cells in double, on the departures S' = S - c, for
// the closing solve's refinement: the diagonal with the rest r of the
// water the cell holds (sal_held_water), the time term, and the open
// boundaries' inflow terms,
//   sp = -A (t1 h1 - t2 h2 + P) / dt - r - sum_b a_b,
//   su = A (t1 h1 S1 - t2 h2 S2) / dt + sum_b a_b S'_G + c (sp + sum_b a_b).
// Formed in single precision (a_0 S1, the diagonal, their sums with the
// shift), the rows are rounded in every cell each step, and the rounding
// of a drying tide's rows is not even: the salt of its flats drifted by
// 5e-6 of their content in 12 h of 30 s steps. The rest of each row, its
// double value less its single one, goes to the refinement
// (field_refine::rest).
void sal_rows_rest(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs, const sal_params& sp,
                   sal_state& ss, const rubblemound* rm, const vec1<float>* rain, float c, const mat1<float>* cor,
                   field_refine& w) {
    const int n = g.ncells;
    solver_work_size(w.su_rest, n);
    solver_work_size(w.sp_rest, n);
    ss.row_su.resize(static_cast<std::size_t>(n) + 1);
    ss.row_sp.resize(static_cast<std::size_t>(n) + 1);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const bool three = ctrl.time_levels == 2 && fs.h2.size() >= nt && ss.sal2.size() >= nt;
    const double rdt = 1.0 / static_cast<double>(ctrl.dtime);
    each_cell(1, n, work_kind::light_cells, [&](int p) {
        double& dp = ss.row_sp[static_cast<std::size_t>(p)];
        double& ds = ss.row_su[static_cast<std::size_t>(p)];
        dp = ds = 0.0;
        if (fs.iwet(p) != 1) return;
        const time_weights w = cell_time_weights(ctrl, fs, p);
        const double t1 = three ? w.t1 : 1.0, t2 = three ? w.t2 : 0.0;
        const double a = held_area(g, rm, p);
        const double h2 = three ? static_cast<double>(fs.h2(p)) : 0.0;
        // -A (t1 h1 - t2 h2 + P) / dt - r: with the whole of r, -(A t0 h / dt + sum_k F_k) + bed
        dp = -a * (t1 * static_cast<double>(fs.h1(p)) - t2 * h2) * rdt - ss.row_held[static_cast<std::size_t>(p)];
        if (rain != nullptr) dp -= a * (*rain)(p) * rdt;
        ds = a * t1 * static_cast<double>(fs.h1(p)) * ss.sal1(p) * rdt + c * dp;
        if (three) ds -= a * t2 * static_cast<double>(fs.h2(p)) * ss.sal2(p) * rdt;
    });
    // inflow faces: sp -= a_b, su += a_b S'_G
    std::size_t f = 0;
    for (int b = 1; b <= sp.nsalbnd; ++b) {
        const sal_bnd& r = sp.salbnd(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const float ab = f < ss.bnd_coef.size() ? ss.bnd_coef(++f) : 0.0f;
            const int p = r.bcells(j), k = r.bfaces(j);
            if (ab == 0.0f || p < 1 || p > n || fs.iwet(p) != 1) continue;
            ss.row_sp[static_cast<std::size_t>(p)] -= ab;
            ss.row_su[static_cast<std::size_t>(p)] += static_cast<double>(ab) * ss.sal(g.cell2cell(k, p));
        }
    }
    each_cell(1, n, work_kind::light_cells, [&](int p) {
        if (fs.iwet(p) != 1) {
            w.su_rest(p) = w.sp_rest(p) = 0.0f;
            return;
        }
        // With HLPA's face corrections c_k at hand, su = su_row - sum_k c_k:
        // the rounding of their sum stays out of the row.
        double su = ss.row_su[static_cast<std::size_t>(p)];
        if (cor != nullptr) {
            const float* cp = cor->column(p);
            for (int k = 0; k < g.ncface(p); ++k) su -= cp[k];
            w.su_rest(p) = static_cast<float>(su - fs.su(p));
        } else {
            w.su_rest(p) = static_cast<float>(su - ss.susal(p));
        }
        w.sp_rest(p) = static_cast<float>(ss.row_sp[static_cast<std::size_t>(p)] - fs.sp(p));
    });
    w.rest = true;
}

// The salinity the step stores, S = S' + c, from the closing solve's
// departures S' and their low parts (the rest of the refined result that
// the single-precision field cannot hold). Each cell's value rounded to
// the nearest float on its own leaves its content A h S off by up to half
// a unit in the last place; those offsets do not even out, since the
// refined results lie on the side the iteration came from (a drying tide's
// flats gained 1e-5 of their salt in 12 h of 30 s steps). The cells are
// rounded in index order, each to the float below or above its value that
// keeps the content rounded so far nearest to the exact one: each fixed
// chunk of row_chunk cells keeps its content within one cell's rounding of
// the solution's (the chunks, not the team, split the cells, so the result
// is the same on any team). `carry` holds that rounding over the wet cells
// of a chunk.
void sal_store_rounded(const grid_geom& g, const flow_state& fs, const rubblemound* rm, float c,
                       const field_low& low, vec1<float>& sal) {
    const int n = g.ncells, nt = g.ncells_total;
    if (!low.live || low.v.size() < static_cast<std::size_t>(n)) {
        if (c != 0.0f) each_cell(1, nt, work_kind::heavy_cells, [&](int i) { sal(i) += c; });
        return;
    }
    if (c != 0.0f) each_cell(n + 1, nt, work_kind::heavy_cells, [&](int i) { sal(i) += c; });
    each_cell(0, row_chunks(n) - 1, work_kind::row_chunks, [&](int ch) {
        // carry = sum over the chunk's cells done of A h (S_exact - S_stored)
        double carry = 0.0;
        for (int p = chunk_first(ch); p <= chunk_last(ch, n); ++p) {
            const double exact = static_cast<double>(sal(p)) + low.v(p) + c;
            const float s = static_cast<float>(exact);
            if (fs.iwet(p) != 1) {
                sal(p) = s;
                continue;
            }
            const double w = static_cast<double>(held_area(g, rm, p)) * fs.h(p);
            const float other = exact > s ? std::nextafter(s, 2.0f * std::fabs(s) + 1.0f)
                                          : std::nextafter(s, -2.0f * std::fabs(s) - 1.0f);
            const double cs = carry + w * (exact - s), co = carry + w * (exact - other);
            if (std::fabs(co) < std::fabs(cs)) {
                sal(p) = other;
                carry = co;
            } else {
                sal(p) = s;
                carry = cs;
            }
        }
    });
}

// The first inflow salinity below zero of boundary r (at its cell p).
void held_inflow_warning(const grid_geom& g, const sal_bnd& r, int p, float timehrs, float s0, float v) {
    const bool ids = g.cell_id.size() >= static_cast<std::size_t>(p) && p >= 1;
    const std::string kind = r.kind.empty() ? std::string("open") : r.kind;
    diag_warning("Inflow salinity below zero held at 0 ppt: " + r.bidfile + ", path " + r.bidpath,
                 "  Salinity of " + kind + " boundary " + std::to_string(r.number) + ", cell " +
                     std::to_string(ids ? g.cell_id(p) : p) + " at " + number_text(timehrs) + " hrs:",
                 "  series " + number_text(r.salval) + " + start salinity " + number_text(s0) + " = " +
                     number_text(v) + " ppt",
                 "  Later inflow salinities below zero at this boundary are held at 0 without a word");
}

}  // namespace

void coeffsourcesink_sal(const grid_geom& g, const flow_ctrl& ctrl, const flow_state& fs,
                         const mat1<float>& visk_step, conv_fn f, float schmidt, const sal_state& ss,
                         mat1<float>& acoef, vec1<float>& sp, vec1<float>& susal, const rubblemound* mounds) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const bool three = ctrl.time_levels == 2 && ss.sal2.size() >= nt && fs.h2.size() >= nt;
    const rubblemound* rm = mounds != nullptr && mounds->nrubble > 0 ? mounds : nullptr;
    if (three)
        assemble<true>(g, ctrl, fs, visk_step, f, schmidt, ss, rm, acoef, sp, susal);
    else
        assemble<false>(g, ctrl, fs, visk_step, f, schmidt, ss, rm, acoef, sp, susal);
}

void bound_sal(const grid_geom& g, const vec1<int>& iwet, const mat1<float>& flux, const sal_params& sp,
               sal_state& ss, mat1<float>& acoef, vec1<float>& spc, float timehrs) {
    const int n = g.ncells;
    vec1<float>& susal = ss.susal;
    // Dry and wet couplings: a wet cell keeps no link to a dry neighbour; a
    // dry cell keeps the water it held when it dried (the flow holds its
    // depth), and so the salt of that water: S_P = S_P.
    each_cell(1, n, work_kind::heavy_cells, [&](int p) {
        const int nf = g.ncface(p);
        if (iwet(p) == 1) {
            for (int k = 1; k <= nf; ++k) acoef(k, p) *= static_cast<float>(iwet(g.cell2cell(k, p)));
        } else if (iwet(p) == 0) {
            for (int k = 1; k <= nf; ++k) acoef(k, p) = 0.0f;
            susal(p) = ss.sal(p);
            spc(p) = -1.0f;
        }
    });

    // Open boundaries: at inflow (F < 0) the ghost cell holds
    // S_G = salval + S0_j, held at 0 where it lies below zero by more than
    // its rounding; susal += a_k S_G, sp -= a_k; at outflow
    // S_G = S_P. The coefficient each face carried is kept for the step's
    // boundary salt.
    std::size_t nbf = 0;
    for (int b = 1; b <= sp.nsalbnd; ++b) nbf += static_cast<std::size_t>(std::max(sp.salbnd(b).nbcells, 0));
    if (ss.bnd_coef.size() != nbf) ss.bnd_coef.assign(nbf, 0.0f);
    std::size_t f = 0;
    for (int b = 1; b <= sp.nsalbnd; ++b) {
        const sal_bnd& r = sp.salbnd(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            float& a = ss.bnd_coef(++f);
            a = 0.0f;
            const int p = r.bcells(j), k = r.bfaces(j);
            if (p < 1 || p > n || k < 1 || k > g.ncface(p)) continue;
            const int gh = g.cell2cell(k, p);
            if (flux(k, p) < 0.0f) {
                const float s0 = r.sal0.size() >= static_cast<std::size_t>(j) ? r.sal0(j) : 0.0f;
                float v = r.salval + s0;
                // A series that takes the start salinity away exactly (-30
                // over 30, fresh water) may fall below zero by the rounding
                // of its interpolation: that sum is zero and stands as formed.
                if (v < -1.0e-6f * (std::fabs(r.salval) + std::fabs(s0))) {
                    if (!r.held_said) {
                        r.held_said = true;
                        held_inflow_warning(g, r, p, timehrs, s0, v);
                    }
                    v = 0.0f;
                }
                ss.sal(gh) = v;
                susal(p) += v * acoef(k, p);
                spc(p) -= acoef(k, p);
                a = acoef(k, p);
            } else {
                ss.sal(gh) = ss.sal(p);
            }
            acoef(k, p) = 0.0f;
        }
    }
}

double sal_boundary_salt(const grid_geom& g, const mat1<float>& flux, float dt, const sal_params& sp,
                         const sal_state& ss, sal_budget* parts) {
    // Summed over the cells' rows, the salinity equation leaves at each open
    // face F_k S_P (the face's share of continuity) + a_k (S_P - S_G).
    double out = 0.0;
    std::size_t f = 0;
    for (int b = 1; b <= sp.nsalbnd; ++b) {
        const sal_bnd& r = sp.salbnd(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            ++f;
            const int p = r.bcells(j), k = r.bfaces(j);
            if (p < 1 || p > g.ncells || k < 1 || k > g.ncface(p) || f > ss.bnd_coef.size()) continue;
            const double sp_ = ss.sal(p), sg = ss.sal(g.cell2cell(k, p));
            const double c =
                static_cast<double>(flux(k, p)) * sp_ + static_cast<double>(ss.bnd_coef(f)) * (sp_ - sg);
            out += c;
            if (parts != nullptr)
                (c > 0.0 ? parts->out : parts->in) += std::fabs(c) * static_cast<double>(dt);
        }
    }
    return out * static_cast<double>(dt);
}

std::string sal_iter_line(int it, float res) {
    return "     " + format_i(it, 10) + "  " + format_e(res, 13, 4) + " ";
}

std::string sal_minmax_line(const grid_geom& g, const vec1<int>& iwet, const vec1<float>& sal) {
    // Over the wet cells: the sum, the count, the largest and the smallest
    // salinity and the first cell holding each. The cells go in fixed
    // chunks, each scanned in cell order, the chunks then taken in order, so
    // the first cell of an extreme and the sum do not depend on the team.
    struct scan {
        double sum = 0.0;
        int count = 0;
        float smax = -1.0e6f, smin = 1.0e6f;
        int imax = 1, imin = 1;
    };
    const int nch = row_chunks(g.ncells);
    std::vector<scan> part(static_cast<std::size_t>(nch));
    each_cell(0, nch - 1, loop_work{g.ncells, work_kind::light_cells}, [&](int ch) {
        scan a;
        for (int i = chunk_first(ch), e = chunk_last(ch, g.ncells); i <= e; ++i) {
            if (iwet(i) != 1) continue;
            const float s = sal(i);
            a.sum += static_cast<double>(s);
            ++a.count;
            if (s > a.smax) a.smax = s, a.imax = i;
            if (s < a.smin) a.smin = s, a.imin = i;
        }
        part[static_cast<std::size_t>(ch)] = a;
    });
    double sum = 0.0;
    int count = 0;
    float smax = -1.0e6f, smin = 1.0e6f;
    int imax = 1, imin = 1;
    for (const scan& a : part) {
        sum += a.sum;
        count += a.count;
        if (a.smax > smax) smax = a.smax, imax = a.imax;
        if (a.smin < smin) smin = a.smin, imin = a.imin;
    }
    const double mean = sum / static_cast<double>(count < 2 ? 1 : count);
    const bool ids = g.cell_id.size() >= static_cast<std::size_t>(g.ncells) && g.ncells > 0;
    const int idmax = ids ? g.cell_id(imax) : imax;
    const int idmin = ids ? g.cell_id(imin) : imin;
    return "   salavg=" + format_f(static_cast<float>(mean), 6, 3) + ", salmax(" + format_i(idmax, 6) +
           ")=" + format_f(smax, 6, 3) + ", salmin(" + format_i(idmin, 6) + ")=" + format_f(smin, 6, 3);
}

void sal_minmax(const grid_geom& g, const vec1<int>& iwet, const vec1<float>& sal) {
    diag_print_lines({sal_minmax_line(g, iwet, sal)});
}

void sal_imp(sal_step_env& e, sal_params& sp, sal_state& ss) {
    const grid_geom& g = e.g;
    flow_state& fs = e.fs;
    sal_bnd_tindex(e.ctrl.timehrs, sp);
    const rubblemound* mounds = e.structs != nullptr && e.structs->rm.nrubble > 0 ? &e.structs->rm : nullptr;
    coeffsourcesink_sal(g, e.ctrl, fs, e.visk_step, conv_for_transport(e.ctrl.advection_scheme),
                        sp.sal_schmidt, ss, fs.acoef, fs.sp, ss.susal, mounds);
    bound_sal(g, fs.iwet, fs.flux, sp, ss, fs.acoef, fs.sp, e.ctrl.timehrs);
    const bool dry_three =
        e.ctrl.time_levels == 2 && ss.sal2.size() >= ss.sal.size() && fs.h2.size() >= ss.sal.size();
    if (dry_three) sal_dry_three_level(g, e.ctrl, fs, e.rain_dh, ss);
    if (e.rain_dh != nullptr) sal_rain(g, fs, e.ctrl.dtime, *e.rain_dh, mounds, dry_three, fs.sp, ss.susal);
    const bool linked = e.structs != nullptr &&
                        e.structs->tg.ntidegate + e.structs->wr.nweir + e.structs->cv.nculvert > 0;
    if (!linked) sal_held_water(g, e.ctrl, fs, e.rain_dh, mounds, fs.sp, ss.row_held);

    // The iterations solve for the departure S' = S - c from one reference
    // salinity c (the previous salinity of the first wet cell). The system is
    // the same with su' = su + c sp; every term of it and the deferred
    // corrections depend on differences of S only. Rounding then scales with
    // the departure, not with the salinity itself, so a uniform field stays
    // uniform to the last bit however the water moves.
    const int nt = g.ncells_total;
    float c = 0.0f;
    for (int i = 1; i <= g.ncells; ++i)
        if (fs.iwet(i) == 1) {
            c = ss.sal1(i);
            break;
        }
    shift(nt, g.ncells, c, ss, fs.sp, -1.0f);
    // The solves are judged against the salinity itself, whose rounding the
    // departures carry back; a step starts from the stored salinity alone.
    const field_accuracy accuracy{sp.sal_tol, std::fabs(c)};
    ss.low.fill_zero();

    // The structures act on the departures: a receiving cell takes
    // q_in (S'_giver - S'_P), which is q_in (S_giver - S_P), so neither their
    // diagonal nor their inflow enters the shift. The inflow is taken at
    // every iteration from the giving side's current iterate: the giving
    // cell's salt leaves with its water through continuity at its new
    // salinity, and the receiving cell must take the same.
    if (e.structs != nullptr) struct_sal_links(g, *e.structs, fs.acoef, fs.sp);
    const auto copy_source = [&] {
        each_cell(1, nt, work_kind::heavy_cells, [&](int i) { fs.su(i) = ss.susal(i); });
        if (e.structs != nullptr) struct_sal_inflow(g, *e.structs, ss.sal, fs.su);
    };
    // With HLPA on regular cells the copy and the correction are one pass;
    // the structures' inflow follows it.
    const bool fused = e.ctrl.advection_scheme == scheme_hlpa && g.ncells_regular >= g.ncells;
    const auto sources = [&] {
        if (!fused) {
            copy_source();
            deferred(e, ss, fs.su);
            return;
        }
        deferred_alloc(g, e.defcor);
        sal_sources_hlpa(g, fs, ss, e.defcor.face_cor, fs.su);
        if (e.structs != nullptr) struct_sal_inflow(g, *e.structs, ss.sal, fs.su);
    };
    if (e.rc.debug_mode) {
        copy_source();
        linsys_nan_check(g, fs, e.sm, e.dump, var_sal);
    }
    diag_message("Salinity: itersal  ResidueSal");

    float& res = e.ctrl.resnorm(var_sal);
    res = 100.0f;
    int n = sp.sal_maxit > 0 ? sp.sal_maxit + 1 : 1;
    for (int it = 1; it <= sp.sal_maxit; ++it) {
        sources();
        transport_solve(g, e.ctrl, fs, e.rc, e.sm, fs.acoef, fs.su, fs.sp, ss.rssal, ss.sal, var_sal, ss.ilu,
                        accuracy, ss.refine, &ss.low);
        if (it == 1 || it % 10 == 0) std::cout << sal_iter_line(it, res) << '\n';
        if (res < sp.sal_tol && it > 5) {
            n = it;
            break;
        }
    }
    // The relaxed equation a_P/r S_P = sum_k a_k S_k + su_P + (1 - r)/r a_P S0_P
    // is the cell's conservative one plus (1 - r)/r a_P (S0_P - S_P): it
    // vanishes only where the iteration has come to rest, and each relaxed
    // solve goes a share r of the way, so the last iterate lies short of
    // the solution on the side it came from, in every cell alike, and the
    // step made or lost that salt (in a closed basin 1e-4 of its salt in a
    // day of 30 s steps, all of one sign). The step closes with one solve
    // of the unrelaxed equation from the sources of its last iterate, in
    // mixed precision: the salt its faces carried is then what its cells
    // gained, to the rounding of the stored salinity. Its matrix, with the
    // diagonal unrelaxed, keeps factors of its own, so that neither set is
    // made afresh for the other's. The lines, the residual and rssal stay
    // those of the iteration.
    if (sp.sal_maxit > 0 && e.ctrl.relax(var_sal) < 1.0f) {
        const float relax = e.ctrl.relax(var_sal), last = res;
        if (ss.close_res.size() != ss.rssal.size()) ss.close_res.assign(ss.rssal.size(), 0.0f);
        e.ctrl.relax(var_sal) = 1.0f;
        sources();
        if (!linked) sal_rows_rest(g, e.ctrl, fs, sp, ss, mounds, e.rain_dh, c, fused ? &e.defcor.face_cor : nullptr, ss.refine);
        transport_solve(g, e.ctrl, fs, e.rc, e.sm, fs.acoef, fs.su, fs.sp, ss.close_res, ss.sal, var_sal,
                        ss.ilu_close, field_closing_accuracy(std::fabs(c)), ss.refine, &ss.low);
        ss.refine.rest = false;
        e.ctrl.relax(var_sal) = relax;
        res = last;
    }
    sal_store_rounded(g, fs, mounds, c, ss.low, ss.sal);
    if (dry_three) sal_dry_draws(g, e.ctrl, fs, e.rain_dh, mounds, ss);
    ss.salt_out = sal_boundary_salt(g, fs.flux, e.ctrl.dtime, sp, ss);
    ss.last_iter = n;
    const std::string closing = sal_iter_line(n, res);
    if (n % 10 != 0) std::cout << closing << '\n';
    diag_log_lines({closing});
    sal_minmax(g, fs.iwet, ss.sal);
}

}  // namespace qel
