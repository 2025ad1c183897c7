#include "sediment/adaptation.hpp"

#include <cmath>

#include "control/nan_minmax.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_formulas.hpp"

namespace qel {

namespace {

// Fall velocity of cell i: class 1 for a single size, else that of the
// cell's d50 in clear water.
float cell_fallvel(const sed_flow_env& e, const sed_params& sp, const sed_state& ss, int i) {
    if (sp.single_size) return ss.wsfall(1);
    // Soulsby in clear water: ws = (nu/d) (sqrt(107.3296 + 1.049 D*^3) - 10.36)
    const float d = ss.d50(i);
    const float ds = sp.dstar_fac * d;
    return (e.hp.viscos / d) * (std::sqrt(107.3296f + 1.049f * ds * ds * ds) - 10.36f);
}

// Bed-load length of cell i by adapt_bed; other methods keep vLbed.
void adaptlen_bed(const sed_flow_env& e, const sed_params& sp, sed_state& ss, int i, float lmin) {
    const float h = e.fs.h(i);
    switch (sp.adapt_bed) {
        case 2:
            ss.vLbed(i) = max_bound(h / sp.adapt_time_bed, lmin);
            break;  // L = h/T
        case 4:
            ss.vLbed(i) = max_bound(ss.dzb(i) > 0.0f ? sp.adapt_deplen_bed : sp.adapt_erolen_bed, lmin);
            break;
        case 5:
            ss.vLbed(i) = max_bound(sp.adapt_dfac_bed * h, lmin);
            break;  // L = f h
        default:
            break;
    }
}

}  // namespace

void adaptlensus(const sed_flow_env& e, const sed_params& sp, sed_state& ss, int i, float ws) {
    const float lmin = 5.0f * e.hp.hdry;
    const float h = e.fs.h(i), u = e.fs.uv(i);
    float& l = ss.vLsus(i);
    switch (sp.adapt_susp) {
        case 2:
            l = max_bound(h / sp.adapt_time_susp, lmin);
            break;  // L = h/T
        case 3:
            l = max_bound(u * h / (ws * sp.adapt_coef_susp), lmin);
            break;  // L = U h/(alpha ws)
        case 4:
            l = max_bound(ss.dzb(i) > 0.0f ? sp.adapt_deplen_susp : sp.adapt_erolen_susp, lmin);
            break;
        case 5: {
            const float a = adapt_armanini(h, ss.d90(i), ws, e.fr.ustar(i));
            l = max_bound(u * h / (a * ws), lmin);
            break;
        }
        case 6: {
            const float a = adapt_lin(ws, e.fr.ustar(i));
            l = max_bound(u * h / (a * ws), lmin);
            break;
        }
        case 7:
            l = max_bound(adapt_gallappatti(h, u, ws, e.fr.ustar(i)) * u, lmin);
            break;  // L = Ts U
        case 8: {
            // Ts = max(0.05 h/ws, 0.2 s), L = Ts U
            const float ts = max_bound(0.05f * h / ws, 0.2f);
            l = max_bound(ts * u, lmin);
            break;
        }
        default:
            break;
    }
}

sed_cell_stage adaptcoef_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const int method = sp.adapt_tot;
    if (method < 1 || method > 6) return sed_cell_stage();
    return sed_stage_of([&e, &sp, &ss, method](int i) {
        const flow_state& fs = e.fs;
        const float lmin = 5.0f * e.hp.hdry;
        const float ws = cell_fallvel(e, sp, ss, i);
        const float w = static_cast<float>(fs.iwet(i));
        const float h = fs.h(i), u = fs.uv(i);
        float len = 0.0f;
        switch (method) {
            case 1:
                len = sp.adapt_len_tot;
                break;
            case 2:
                // alpha = h/(ws T)
                ss.alphat(i) = w * h / (ws * sp.adapt_time_tot);
                return;
            case 3:
                len = ss.vLtot(i);
                break;
            case 4:
                len = ss.dzb(i) > 0.0f ? sp.adapt_deplen_tot : sp.adapt_erolen_tot;
                break;
            default: {
                adaptlen_bed(e, sp, ss, i, lmin);
                adaptlensus(e, sp, ss, i, ws);
                if (method == 5) {
                    ss.vLtot(i) = max_bound(ss.vLbed(i), ss.vLsus(i));
                } else {
                    // L = (1 - r) L_bed + r L_sus, r the suspended share of the last step
                    const float r = ss.rstot(i);
                    ss.vLtot(i) = (1.0f - r) * ss.vLbed(i) + r * ss.vLsus(i);
                }
                len = ss.vLtot(i);
                break;
            }
        }
        // alpha = U h/(L ws)
        ss.alphat(i) = w * u * h / (ws * len);
    });
}

void adaptcoef(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const sed_cell_stage s = adaptcoef_stage(e, sp, ss);
    if (s) sed_run_stages(e.g.ncells, s);
}

}  // namespace qel
