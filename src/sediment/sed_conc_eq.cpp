#include "sediment/sed_conc_eq.hpp"

#include <climits>
#include <cmath>
#include <limits>

#include "control/messages.hpp"
#include "control/nan_minmax.hpp"
#include "control/team_region.hpp"
#include "numerics/team_sums.hpp"
#include "sediment/drying_deposit.hpp"

namespace qel {

namespace {

// s = A alpha ws, the exchange coefficient of a cell (0 for a class that
// does not settle).
inline float exchange_coef(float area, float alpha, float ws) {
    return ws == 0.0f ? 0.0f : area * alpha * ws;
}

// Time term of class ks in cell i, scaled by f = w A / dt: su and sp. The
// implicit coefficient carries the net outflow of the cell's faces, sum F,
// in place of the change of its depth, A (h1 - h)/dt (the two are one where
// the flow's continuity holds): with the face coefficients the equation is
// then the conservative one, the change of the load h C/beta plus the
// transport through the faces, also where the flow's depths are not those
// its fluxes give (a cell held at the drying depth). A cell that was dry at
// the end of the last step starts from the load its water holds while dry,
// dry_load: none once the step it dried has settled it on the bed.
template <bool three_level>
void time_term(const sed_conc_inputs& in, int ks, const sed_state& ss, int i, float f, float& su, float& sp) {
    const flow_state& fs = in.fs;
    const float h = fs.h(i), h1 = fs.h1(i);
    float out = 0.0f;
    if (in.depth_form) {
        // c2 h1 - c3 h2 - c1 h (two levels: h1 - h), times f
        const time_weights w = cell_time_weights(in.ctrl, fs, i);
        out = three_level ? (w.t1 * h1 - w.t2 * fs.h2(i) - w.t0 * h) * f : (h1 - h) * f;
        // only the pores of a rubble mound hold the water whose change the
        // faces carry: n (h1 - h) f
        if (const rubblemound* rm = in.mounds;
            rm != nullptr && rm->nrubble > 0 && static_cast<long>(rm->rm_entry.size()) >= i) {
            const int s = rm->rm_entry(i);
            if (s >= 1) out *= rm->rm_poros(s);
        }
    } else {
        for (int k = 1; k <= in.g.ncface(i); ++k) out += fs.flux(k, i);
    }
    const bool wetting = static_cast<long>(fs.iwet1.size()) >= i && fs.iwet1(i) == 0 &&
                         static_cast<long>(ss.dry_load.size1()) >= i;
    if constexpr (three_level) {
        // su = (c2 h1 C1/beta1 - c3 m2) f, sp = -(c1 h f/beta + sum F), m2 =
        // h2 C2/beta2, or the kept load L/A of a cell dry two steps back; a
        // wetting cell's old levels both hold its kept load L/A
        const time_weights w = cell_time_weights(in.ctrl, fs, i);
        const float c1 = w.t0, c2 = w.t1, c3 = w.t2;
        su = wetting ? (c2 - c3) * (ss.dry_load(i, ks) / in.g.areap(i)) * f
                     : (c2 * h1 * ss.Ctk1(i, ks) / ss.btk1(i, ks) - c3 * older_load(in.g, fs, ss, i, ks)) * f;
        sp = -(c1 * h * f / ss.btk(i, ks) + out);
    } else {
        // su = h1 C1/beta1 f (a wetting cell: L/dt), sp = -(s(h, beta) + sum F),
        // written with the storage factor s(h, beta) = h f / beta of both
        // levels: the load a step leaves, s(h, beta) C, is then the very
        // float factor the next step starts from: the rounding of h f /
        // beta, alike in every cell of a uniform grid, no longer gains or
        // loses a part of the stored load at every step.
        const float s_new = h * f / ss.btk(i, ks);
        su = wetting ? ss.dry_load(i, ks) * (f / in.g.areap(i)) : h1 * f / ss.btk1(i, ks) * ss.Ctk1(i, ks);
        sp = -(s_new + out);
    }
}

// The parts of the system of class ks that stay the same over the step's
// iterations: the face coefficients a_k (with the wet/dry rules), the time
// term of su and sp - A alpha ws. Dry cells get 0 in both. Returns the first
// cell with a face coefficient that is not a number or above 1e20 in size
// (INT_MAX when none).
template <bool three_level>
int assemble_fixed(const sed_conc_inputs& in, conv_fn cf, int ks, const sed_params& sp, const sed_state& ss,
                   mat1<float>& acoef, vec1<float>& su_time, vec1<float>& sp_fixed) {
    const grid_geom& g = in.g;
    const flow_state& fs = in.fs;
    const int n = g.ncells;
    const float rdt = 1.0f / in.ctrl.dtime;
    const float ws = ss.wsfall(ks);
    const float disp = sp.bedload_disp * ss.diam(ks);
    return reduce_cells(
        1, n, work_kind::solver_rows, INT_MAX,
        [&](int& bad, int i) {
            const float area = g.areap(i);
            const int w = fs.iwet(i);
            float s_u = 0.0f, s_p = 0.0f;
            if (w != 0) time_term<three_level>(in, ks, ss, i, static_cast<float>(w) * area * rdt, s_u, s_p);

            // Implicit part of the exchange with the bed A alpha ws (C* - C). A
            // class that does not settle exchanges nothing, whatever alpha
            // (which carries 1/ws) holds.
            s_p -= exchange_coef(area, ss.alphat(i), ws);

            // a_k = f(D_k, F_k), D = visk rs hk dsxy + (1 - rs) disp u*_k
            const int nf = g.ncface(i);
            for (int k = 1; k <= nf; ++k) {
                const int nb = g.cell2cell(k, i);
                const float wk = in.fintp(k, i);
                const float rs = (1.0f - wk) * ss.rsk(i, ks) + wk * ss.rsk(nb, ks);
                const float ustar = (1.0f - wk) * in.ustar(i) + wk * in.ustar(nb);
                const float d = fs.visk(k, i) * rs * fs.hk(k, i) * g.dsxy(k, i) + (1.0f - rs) * disp * ustar;
                const float a = cf(d, fs.flux(k, i));
                acoef(k, i) = a;
                if (std::isnan(a) || std::fabs(a) > 1.0e20f) bad = bad < i ? bad : i;
            }
            for (int k = nf + 1; k <= g.nmaxfaces; ++k) acoef(k, i) = 0.0f;

            if (w == 1) {
                // no sediment passes between wet and dry cells
                for (int k = 1; k <= nf; ++k)
                    if (fs.iwet(g.cell2cell(k, i)) == 0) acoef(k, i) = 0.0f;
            } else {
                // a dry cell is the mean of its wet active neighbours, else the
                // dsxy-weighted mean of its active neighbours
                int nwet = 0;
                for (int k = 1; k <= nf; ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nb <= n && fs.iwet(nb) == 1) ++nwet;
                }
                for (int k = 1; k <= nf; ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nwet > 0)
                        acoef(k, i) = nb <= n && fs.iwet(nb) == 1 ? 1.0f : 0.0f;
                    else
                        acoef(k, i) = nb <= n ? g.dsxy(k, i) : 0.0f;
                }
                s_u = 0.0f;
                s_p = 0.0f;
            }
            su_time(i) = s_u;
            sp_fixed(i) = s_p;
        },
        min_into);
}

}  // namespace

void sed_class_prepare(const sed_conc_inputs& in, conv_fn f, int ks, const sed_params& sp,
                       const sed_state& ss, mat1<float>& acoef, vec1<float>& su_time, vec1<float>& sp_fixed) {
    const std::size_t nt = static_cast<std::size_t>(in.g.ncells_total);
    const bool three = sed_three_levels(in.ctrl) && ss.Ctk2.size() >= nt * ss.Ctk.size2() &&
                       ss.btk2.size() >= nt * ss.btk.size2() && in.fs.h2.size() >= nt;
    const int bad = three ? assemble_fixed<true>(in, f, ks, sp, ss, acoef, su_time, sp_fixed)
                          : assemble_fixed<false>(in, f, ks, sp, ss, acoef, su_time, sp_fixed);
    if (bad != INT_MAX) {
        if (in.fail_dump) in.fail_dump(bad);
        diag_error("Problem calculating transport capacity");
    }
}

void sed_class_sources(const sed_conc_inputs& in, int ks, const sed_params& sp, sed_state& ss,
                       const vec1<float>& su_time, const vec1<float>& sp_fixed, vec1<float>& su,
                       vec1<float>& spc, vec1<float>* start) {
    const grid_geom& g = in.g;
    const flow_state& fs = in.fs;
    const int n = g.ncells;
    const float ws = ss.wsfall(ks);
    const mat1<float>& p1 = ss.pbk.front();
    // Where the sand a cell's bed holds is kept (bed_supply.hpp), the step
    // takes no more of it: the bed gives the water at most
    //   e = max(rhos (1 - n) class_held / (morfac dt) + min(Sb_s, 0), 0)   (kg/m^2/s),
    // Sb_s the slope term of the last evaluation, so that the bed change
    // morfac dt (Sb - e) / (rhos (1 - n)) takes what it holds (what the
    // slope term then takes beyond, the bed cannot give: bed_supply_limit).
    const bool limited = sp.morph_now && ss.sand_held.size() >= static_cast<std::size_t>(n) &&
                         ss.supply_cap.size1() >= static_cast<std::size_t>(n);
    const float per_m = limited ? sp.rhosed * (1.0f - sp.porosity) / (sp.morfac * in.ctrl.dtime) : 0.0f;
    const bool flag = limited && sp.single_size && ss.sand_short.size() >= static_cast<std::size_t>(n);
    each_cell(1, n, work_kind::solver_rows, [&](int i) {
        // C* = CtstarP p1; explicit part of the exchange A alpha ws C*
        const float cstar = ss.CtstarP(i, ks) * p1(i, ks);
        ss.Ctkstar(i, ks) = cstar;
        const int w = fs.iwet(i);
        const float s = exchange_coef(g.areap(i), ss.alphat(i), ws);
        // (su and spc may be su_time and sp_fixed themselves)
        float u = w == 1 ? su_time(i) + s * cstar : 0.0f, v = sp_fixed(i);
        if (limited) {
            ss.supply_cap(i, ks) = -1.0f;
            const float aw = ss.alphat(i) * ws;
            // a step that would take more, alpha ws (C* - C) > e at the
            // concentration it starts from, takes e: the exchange A e with
            // no part in C (its implicit part, A alpha ws, given back)
            if (w == 1 && s > 0.0f && aw > 0.0f && ss.sand_held(i) < std::numeric_limits<float>::infinity()) {
                // the slope term's part (Sb less the bounds' part, clip_bed
                // of the last solve) that takes from the bed leaves less
                float slope = ss.Sb(i, ks);
                if (ss.clip_bed.size1() >= static_cast<std::size_t>(n))
                    slope += ss.clip_bed(i, ks) / (g.areap(i) * in.ctrl.dtime);
                const float e = max_bound(per_m * ss.class_held(i, ks) + min_bound(slope, 0.0f), 0.0f);
                if (aw * (cstar - ss.Ctk(i, ks)) > e) {
                    u = su_time(i) + g.areap(i) * e;
                    v = sp_fixed(i) + s;
                    ss.supply_cap(i, ks) = e / aw;
                    if (flag) ss.sand_short[static_cast<std::size_t>(i) - 1] = 1;
                }
            }
        }
        su(i) = u;
        spc(i) = v;
        if (w != 0) {
            if (start != nullptr) (*start)(i) = ss.Ctk(i, ks);
            return;
        }
        // A dry cell next to wet cells starts the solve from the
        // concentration of its lowest-numbered wet neighbour (wet cells are
        // not written here).
        int from = INT_MAX;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb <= n && fs.iwet(nb) == 1 && nb < from) from = nb;
        }
        if (from != INT_MAX) ss.Ctk(i, ks) = ss.Ctk(from, ks);
        if (start != nullptr) (*start)(i) = ss.Ctk(i, ks);
    });
}

void sed_supply_capped(int n, int ks, sed_state& ss) {
    if (ss.supply_cap.size1() < static_cast<std::size_t>(n)) return;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        if (ss.supply_cap(i, ks) >= 0.0f) ss.Ctkstar(i, ks) = ss.Ctk(i, ks) + ss.supply_cap(i, ks);
    });
}

void coeffsourcesink_c(const sed_conc_inputs& in, conv_fn f, int ks, const sed_params& sp, sed_state& ss,
                       mat1<float>& acoef, vec1<float>& su, vec1<float>& spc) {
    sed_class_prepare(in, f, ks, sp, ss, acoef, su, spc);
    sed_class_sources(in, ks, sp, ss, su, spc, su, spc);
}

}  // namespace qel
