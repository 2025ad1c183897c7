/*
 * Builds one routine that works out the total-load correction for a single cell and all its size
 * classes, in two compile-time variants that differ in how they enter the profile table. The two
 * btklog routines run it over the grid on their own, while btk_stage hands the same routine to a
 * longer cell-by-cell sequence. It reads the critical stress, fall velocity, suspended fraction
 * and, for the exponential profile, the mixing, so these must be up to date before it runs.
 */
#include "sediment/total_load_corr.hpp"

#include <cmath>

#include "control/nan_minmax.hpp"
#include "hydro/bed_stress.hpp"
#include "numerics/float_math.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_formulas.hpp"

namespace qel {

namespace {

constexpr float kappa = 0.4f;

// The correction of every wet cell with the table look-up of the profile.
template <bool rouse>
sed_cell_stage btk_cells(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    // Worked out once and captured by value. The environment, parameters and state are captured by
    // reference and must outlive the returned stage.
    const sed_consts cs = sed_consts_of(sp, e.hp);
    return sed_stage_of([&e, &sp, &ss, cs](int i) {
        const int nsed = sp.nsed;
        const flow_state& fs = e.fs;
        const fric_state& fr = e.fr;
        if (fs.iwet(i) == 0) {
            for (int k = 1; k <= nsed; ++k) {
                ss.btk(i, k) = 1.0f;
                ss.bsk(i, k) = 1.0f;
                ss.ubk(i, k) = 0.0f;
            }
            return;
        }
        const float h = fs.h(i);
        const float u = fs.uv(i);
        // Relative roughness z0/h of the cell's logarithmic profile
        const btk_xpos x = btk_table_x(ss.tables, z0_rel_from_cd(fr.uelwc(i), u, fr.cfrict(i)));
        // Grain shear stress: tau' = min(d50^(1/6)/20 / n, 1)^1.5 taub
        const float nr = min_bound(fcbrt(std::sqrt(ss.d50(i))) * 0.05f / fr.manning_n(i), 1.0f);
        // The product nr sqrt(nr) is nr^1.5. With d50 = 0.001 and n = 0.025, nr = 0.0158/0.025 =
        // 0.632 and taug is about half of taub.
        const float taug = nr * std::sqrt(nr) * fr.taub(i);
        const float rumin = 1.0f / max_bound(u, 1.0e-6f);

        for (int k = 1; k <= nsed; ++k) {
            const float ws = ss.wsfall(k);
            float ub = bedload_velocity(cs, taug, ss.taucr(k), ss.diam(k));
            float bs;
            if constexpr (rouse) {
                bs = btk_table_rouse(ss.tables, x, ws / (kappa * fr.ustar(i)));
                ub = max_bound(min_bound(ub, u), 1.0e-20f);
            } else {
                bs = btk_table_exp(ss.tables, x, h * ws / max_bound(ss.epsvk(i, k), 1.0e-6f));
            }
            ss.bsk(i, k) = bs;
            // For the exponential profile ub is stored without a cap at the current speed; only
            // the ratio below is limited.
            ss.ubk(i, k) = ub;
            // R = min(ub/U, 1); btk = 1/(rsk/bsk + (1 - rsk)/max(R, 0.2)) in [0.1, 1],
            // as bsk Rm/(rsk Rm + (1 - rsk) bsk) with Rm = max(R, 0.2)
            const float rm = max_bound(min_bound(ub * rumin, 1.0f), 0.2f);
            const float rs = ss.rsk(i, k);
            // With bs = 0.5, rm = 0.3 and rs = 0.8 this gives 0.15/(0.24 + 0.1) = 0.44.
            const float bt = bs * rm / (rs * rm + (1.0f - rs) * bs);
            ss.btk(i, k) = min_bound(max_bound(bt, 0.1f), 1.0f);
        }
    });
}

}  // namespace

void btklogexp(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, btk_cells<false>(e, sp, ss));
}

void btklogrouse(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, btk_cells<true>(e, sp, ss));
}

sed_cell_stage btk_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    if (sp.btk_method == 1) return btk_cells<false>(e, sp, ss);
    if (sp.btk_method == 2) return btk_cells<true>(e, sp, ss);
    return sed_cell_stage();
}

}  // namespace qel
