/*
 * Closes a hydrodynamic step by turning the solved pressure and face fluxes into cell fields. One
 * loop over the active cells writes only each cell's own entries, so its order does not matter.
 * The flux boundaries are then checked against the stored face fluxes, and the structures act
 * last, on velocities already bounded or zeroed.
 */
#include "flow/end_of_step.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "hydro/wetting_drying.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

// Limits v to [lo, hi] as min(max(v, lo), hi).
inline float bound(float v, float lo, float hi) {
    // A NaN v fails this comparison and becomes lo.
    const float m = v > lo ? v : lo;
    return m < hi ? m : hi;
}

}  // namespace

bool flux_bnd_mismatch(float qc, float qs) {
    if (qs == 0.0f) return qc != 0.0f;
    // Written so that a NaN inflow counts as a mismatch.
    return !(std::fabs((qc - qs) / qs) <= 0.001f);
}

void velface_eta(const grid_geom& g, const hydro_params& hp, const bnd_state& bs, const struct_state& ss,
                 run_control& rc, imp_state& st, flow_state& fs, bool dry_kept) {
    const int n = g.ncells;
    const bool cartesian = g.ncells_poly < 1;
    const float hmin = hp.hmin;

    each_cell(1, n, work_kind::flow_cells, [&](int p) {
        const int nf = g.ncface(p);
        for (int k = 1; k <= nf; ++k) st.visk_face(k, p) = fs.visk(k, p);

        // A cell exactly at hmin takes the dry branch even when flagged wet.
        if (fs.h(p) > hmin && fs.iwet(p) == 1) {
            if (cartesian) {
                float xmin = 1.0e6f, xmax = -1.0e6f, ymin = 1.0e6f, ymax = -1.0e6f;
                for (int k = 1; k <= nf; ++k) {
                    const float t = fs.flux(k, p) / (fs.hk(k, p) * g.ds(k, p));
                    // Flux and normal both point outward, so their signs cancel. Faces across the
                    // other axis give 0: with 0.5 and 0.3 on the x-faces, u = 0.8 is cut to 0.5.
                    const float xk = g.fnx(k, p) * t, yk = g.fny(k, p) * t;
                    if (xk < xmin) xmin = xk;
                    if (xk > xmax) xmax = xk;
                    if (yk < ymin) ymin = yk;
                    if (yk > ymax) ymax = yk;
                }
                fs.u(p) = bound(fs.u(p), xmin, xmax);
                fs.v(p) = bound(fs.v(p), ymin, ymax);
                fs.eta(p) = fs.p(p) * flow_grav_inv;
                const float du = fs.u(p) - fs.us(p), dv = fs.v(p) - fs.vs(p);
                fs.uv(p) = std::sqrt(du * du + dv * dv);
            } else {
                fs.eta(p) = fs.p(p) * flow_grav_inv;
            }
        } else {
            // A cell still flagged wet is raised to hmin even with dry_kept.
            if (fs.h(p) < hmin && !(dry_kept && fs.iwet(p) == 0)) fs.h(p) = hmin;
            fs.u(p) = 0.0f;
            fs.v(p) = 0.0f;
            fs.us(p) = 0.0f;
            fs.vs(p) = 0.0f;
            fs.uv(p) = 0.0f;
            fs.eta(p) = -999.0f;
        }
    });

    for (const bnd_flux& q : bs.qstr) {
        float qc = 0.0f;
        // Outward flux is positive, so subtracting makes inflow positive: fluxes -2 and -3 give qc
        // = 5, which passes against qs = 5.004 but not 5.01.
        for (int i = 1; i <= q.nbcells; ++i) qc -= fs.flux(q.bfaces(i), q.bcells(i));
        const float qs = q.qtotal;
        if (flux_bnd_mismatch(qc, qs)) {
            rc.msg_lines[1] = free_line("  Flux Boundary:   ", q.idcs);
            rc.msg_lines[2] = free_line("  Specified Flux:  ", qs, " m^3/s");
            rc.msg_lines[3] = free_line("  Calculated Flux: ", qc, " m^3/s");
            diag_warning("Problem distributing flow at flux boundary ", rc.msg_lines[1], rc.msg_lines[2],
                         rc.msg_lines[3]);
        }
    }

    // Run before the loop, these adjustments would be clamped or zeroed.
    struct_velface(g, ss, fs);
}

}  // namespace qel
