/*
 * Sums the per-class sediment values of each active cell into totals and condenses the wet cells
 * into one line of extremes. sed_output_fields rebuilds the class capacities and rates from the
 * stored state and then hands over to sed_total, which only sums what it finds. The statistics
 * line reads the ctot that sed_total leaves in the state, so the totals must be current before it
 * is built.
 */
#include "sediment/sed_stats.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "hydro/wave_forcing.hpp"
#include "numerics/team_sums.hpp"
#include "sediment/bed_slope.hpp"

namespace qel {

namespace {

// An extreme and its cell. A candidate replaces it when its size is larger,
// or equal at a lower cell, so the result is the same for any order of
// visits and any split of the cells over threads.
struct extreme {
    // With no wet cell, or only zeros, the result stays 0 at cell 1.
    float v = 0.0f;
    int cell = 1;
    // The size is passed apart from the value so that the sign survives: with -0.02 held for cell
    // 9, an offer of 0.02 from cell 4 ties in size and wins by its lower cell. A size that is not
    // a number fails both comparisons and is never taken.
    void offer(float c, float size_c, int i) {
        const float size_v = std::fabs(v);
        if (size_c > size_v || (size_c == size_v && size_c > 0.0f && i < cell)) {
            v = c;
            cell = i;
        }
    }
    void merge(const extreme& o) { offer(o.v, std::fabs(o.v), o.cell); }
};

}  // namespace

void sed_total(const grid_geom& g, const flow_state& fs, const wave_forcing* wf, const sed_params& sp,
               sed_state& ss) {
    const int n = g.ncells, nsed = sp.nsed;
    const float rsc = 1.0f / sp.schmidt;
    // Guards both the null wf and an unallocated Qws, since the loop indexes them without further
    // checks.
    const bool waves = sp.wave_sed_on && wf != nullptr && ss.Qws.size() > 0;
    each_cell(1, n, work_kind::solver_rows, [&](int i) {
        float ct = 0.0f, cs = 0.0f, rc = 0.0f, gx = 0.0f, gy = 0.0f, qb = 0.0f, qw = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            const float c = ss.Ctk(i, k), rs = ss.rsk(i, k);
            ct += c;
            cs += ss.Ctkstar(i, k);
            rc += rs * c;
            gx += rs * ss.dCtkx(i, k);
            gy += rs * ss.dCtky(i, k);
            qb += ss.qbk(i, k);
            if (waves) qw += ss.Qws(i, k);
        }
        ss.ctot(i) = ct;
        ss.ctotstar(i) = cs;
        // The floor avoids 0/0 in a cell without sediment, which gets 0. With C = 0.3 and 0.1 and
        // rs = 0.5 and 0.1, rc is 0.16 and the fraction 0.4.
        ss.rstot(i) = rc / (ct > 1.0e-15f ? ct : 1.0e-15f);
        // qt = u h ctot - Kd sum rs dC/dx - slope_diff_coef dzb/dx sum qb (+ e_wave sum Qws)
        const float h = fs.h(i);
        const float kd = h * fs.vis(i) * rsc;
        float qx = fs.u(i) * h * ct - kd * gx - sp.slope_diff_coef * g.dzbx(i) * qb;
        float qy = fs.v(i) * h * ct - kd * gy - sp.slope_diff_coef * g.dzby(i) * qb;
        if (waves) {
            qx += wf->wunitx(i) * qw;
            qy += wf->wunity(i) * qw;
        }
        const float w = static_cast<float>(fs.iwet(i));
        ss.qtx(i) = qx * w;
        ss.qty(i) = qy * w;
    });
}

void sed_output_fields(const grid_geom& g, const flow_state& fs, const wave_forcing* wf, const sed_params& sp,
                       sed_state& ss) {
    const int n = g.ncells, nsed = sp.nsed;
    // Without bed layers there is no front() to read; the totals then keep their old values too.
    if (ss.pbk.empty()) return;
    const bool waves = sp.wave_sed_on && wf != nullptr && static_cast<int>(ss.Qws.size1()) >= n &&
                       static_cast<int>(ss.Qws.size2()) >= nsed && static_cast<int>(ss.QwsP.size1()) >= n &&
                       static_cast<int>(ss.QwsP.size2()) >= nsed;
    each_cell(1, n, work_kind::solver_rows, [&](int i) {
        const float hu = fs.h(i) * fs.uv(i);
        for (int k = 1; k <= nsed; ++k) {
            // C* = CtstarP p1, the capacity of the class in the cell's bed
            ss.Ctkstar(i, k) = ss.CtstarP(i, k) * ss.pbk.front()(i, k);
            // With the slope term off, qbk keeps its stored values, and sed_total still sums them.
            if (sp.slope_diff_on) ss.qbk(i, k) = bedload_rate(hu, ss.rsk(i, k), ss.Ctk(i, k));
            if (waves) ss.Qws(i, k) = ss.QwsP(i, k) * ss.pbk.front()(i, k);
        }
    });
    // Must follow the loop, as it sums the Ctkstar, qbk and Qws just written.
    sed_total(g, fs, wf, sp, ss);
}

std::string sed_step_stat_line(const grid_geom& g, const vec1<int>& iwet, const sed_params& sp,
                               const sed_state& ss) {
    const int n = g.ncells, nsed = sp.nsed;
    const bool graded = nsed > 1 && ss.pbk1.size() > 0;
    // ct: the largest concentration, dz: bed change, dp: change of a fraction
    struct extremes {
        extreme ct, dz, dp;
    };
    const auto [ct, dz, dp] = reduce_cells(
        1, n, work_kind::solver_rows, extremes{},
        [&](extremes& x, int i) {
            if (iwet(i) != 1) return;
            // The signed total serves as its own size, so a negative one is never reported.
            x.ct.offer(ss.ctot(i), ss.ctot(i), i);
            x.dz.offer(ss.dzb(i), std::fabs(ss.dzb(i)), i);
            if (graded)
                for (int k = 1; k <= nsed; ++k) {
                    // Positive where the fraction fell: 0.30 before and 0.25 now gives 0.05.
                    const float d = ss.pbk1(i, k) - ss.pbk.front()(i, k);
                    x.dp.offer(d, std::fabs(d), i);
                }
        },
        [](extremes& all, const extremes& x) {
            all.ct.merge(x.ct);
            all.dz.merge(x.dz);
            all.dp.merge(x.dp);
        });
    const bool ids = g.cell_id.size() >= static_cast<std::size_t>(n) && n > 0;
    const auto id = [&](int i) { return ids ? g.cell_id(i) : i; };
    std::string line = "   Ct(" + format_i(id(ct.cell), 6) + ")=" + format_f(ct.v, 9, 5) + ", dzb(" +
                       format_i(id(dz.cell), 6) + ")=" + format_f(dz.v, 9, 5);
    // Depends on nsed alone: if pbk1 is empty, the entry still appears, as 0 at cell 1.
    if (nsed > 1) line += ", dpbk(" + format_i(id(dp.cell), 6) + ")=" + format_f(dp.v, 9, 5);
    return line;
}

void sed_step_stat(const grid_geom& g, const vec1<int>& iwet, const sed_params& sp, const sed_state& ss) {
    diag_message(sed_step_stat_line(g, iwet, sp, ss));
}

}  // namespace qel
