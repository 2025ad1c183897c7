#include "flow/convergence_test.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// Larger of two residuals; a NaN on either side wins, so that a NaN residual
// can never pass for a small one.
inline float res_max(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::nanf("");
    return a > b ? a : b;
}

// Takes the residuals of this iteration into the stall test's record of
// the last two windows (oldest first). Called at every iteration.
void stall_record(conv_state& cs, int iter, int span, float rp, float ruv) {
    const int keep = 2 * std::min(span, conv_state::stall_max);
    if (iter <= 1) cs.recent = 0;
    if (keep < 2) return;
    if (cs.recent == keep) {
        for (int k = 1; k < keep; ++k) {
            cs.recent_p[k - 1] = cs.recent_p[k];
            cs.recent_uv[k - 1] = cs.recent_uv[k];
        }
        --cs.recent;
    }
    cs.recent_p[cs.recent] = rp;
    cs.recent_uv[cs.recent] = ruv;
    ++cs.recent;
}

// True when two windows are recorded and each residual is at or below its
// minimum or its least in the last window is no lower than drop times its
// least in the window before: flat within that factor, as residuals are
// once rounding sets their level, while residuals still converging fall
// by more.
bool stalled(const conv_state& cs, const res_tolerances& tol, const conv_inputs& in) {
    const int span = std::min(tol.stall_iters, conv_state::stall_max);
    if (span < 1 || cs.recent < 2 * span) return false;
    const float ulp = tol.stall_ulps * std::numeric_limits<float>::epsilon();
    const auto flat = [&](const float* r, float least, float scale) {
        const float now = r[2 * span - 1];
        if (now <= least || now <= ulp * scale) return true;
        return *std::min_element(r + span, r + 2 * span) >= tol.stall_drop * *std::min_element(r, r + span);
    };
    return flat(cs.recent_p, tol.p_min, in.p_scale) && flat(cs.recent_uv, tol.v_min, in.uv_scale);
}

// A value as d.dddE+ee, without the blanks of its field.
std::string es_text(float v) {
    const std::string f = format_es(v, 10, 3);
    const std::size_t at = f.find_first_not_of(' ');
    return at == std::string::npos ? f : f.substr(at);
}

// "the v-momentum residual 1.390E-03": the name and value of residual e.
std::string residual_named(const flow_ctrl& fc, int e) {
    static const char* const names[] = {"pressure-correction", "u-momentum", "v-momentum"};
    return std::string("the ") + names[e - 1] + " residual " + es_text(fc.resnorm(e));
}

// The velocity residual of the larger of u and v (a NaN first).
int velocity_residual(const flow_ctrl& fc) {
    const float ru = fc.resnorm(var_u), rv = fc.resnorm(var_v);
    return std::isnan(ru) || !(rv > ru) ? var_u : var_v;
}

std::string card_value(const char* card, float v) {
    return std::string(card) + " " + es_text(v);
}

}  // namespace

std::string conv_cause_text(const flow_ctrl& fc, const conv_state& cs) {
    const res_tolerances& tol = fc.res_tol;
    const float rp = fc.resnorm(var_pp);
    const int ev = velocity_residual(fc);
    const float ruv = fc.resnorm(ev);
    // The residuals of the last iteration against a pair of bounds: those
    // above `bound`, each with its card, the other bound after it.
    const auto against = [&](float p_bound, float v_bound, const char* p_card, const char* v_card,
                             const char* relation, const char* p_other, float p_other_v, const char* v_other,
                             float v_other_v, const char* other_relation) {
        std::vector<std::string> parts;
        if (rp > p_bound)
            parts.push_back(residual_named(fc, var_pp) + " is " + relation + " " + card_value(p_card, p_bound) +
                            " (" + other_relation + " " + card_value(p_other, p_other_v) + ")");
        if (ruv > v_bound)
            parts.push_back(residual_named(fc, ev) + " is " + relation + " " + card_value(v_card, v_bound) +
                            " (" + other_relation + " " + card_value(v_other, v_other_v) + ")");
        std::string text;
        for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? "" : ", and ") + parts[k];
        return text;
    };
    switch (cs.cause) {
    case conv_cause::above_target:
        return against(tol.p_target, tol.v_target, "PRESSURE_TARGET_RESIDUAL", "VELOCITY_TARGET_RESIDUAL", "above",
                       "PRESSURE_MAX_RESIDUAL", tol.p_max, "VELOCITY_MAX_RESIDUAL", tol.v_max, "below");
    case conv_cause::above_limit:
        // the test of the normalised residuals weighs the pressure residual
        // against its limit, that of the absolute residuals either
        return against(tol.p_max, tol.v_max, "PRESSURE_MAX_RESIDUAL", "VELOCITY_MAX_RESIDUAL", "above",
                       "PRESSURE_TARGET_RESIDUAL", tol.p_target, "VELOCITY_TARGET_RESIDUAL", tol.v_target,
                       "its target");
    case conv_cause::diverged: {
        const float rmax = rp > ruv ? rp : ruv;
        if (std::isnan(rp) || std::isnan(ruv) || rmax > 5.0f)
            return (std::isnan(rp) || !(ruv > rp) ? residual_named(fc, var_pp) : residual_named(fc, ev)) +
                   " is beyond 5 (or not a number)";
        return "the residuals grew: " + residual_named(fc, var_pp) + " is " + es_text(cs.res_ratio_p) +
               " times, the velocity residual " + es_text(cs.res_ratio_uv) +
               " times its second iteration's";
    }
    case conv_cause::debug_guard:
        return "a residual above 0.1, or a velocity or water level of the step beyond VELOCITY_MAX or WSE_MAX "
               "(DEBUG_MODE)";
    case conv_cause::none:
        break;
    }
    return {};
}

std::string conv_debug_line(int code, int iter, std::initializer_list<float> values) {
    std::string line = format_i(code, 3) + " " + format_i(iter, 5);
    for (float v : values) line += "   " + format_es(v, 12, 5);
    return line;
}

int flow_conv_test(flow_ctrl& fc, conv_state& cs, const step_stats& st, const conv_inputs& in) {
    const float rp = fc.resnorm(var_pp);
    const float ru = fc.resnorm(var_u);
    const float rv = fc.resnorm(var_v);
    const float ruv = res_max(ru, rv);
    const float rmax = res_max(rp, ruv);
    const int iter = fc.iter;
    const bool last = iter == fc.maxit;
    const res_tolerances& tol = fc.res_tol;
    const float p_ratio_tol = fc.res_rel_p;
    const float v_ratio_tol = fc.res_rel_v;

    const auto debug = [&](int code, std::initializer_list<float> values) {
        if (in.debug_mode) diag_message(conv_debug_line(code, iter, values));
    };

    // 1. The normalisers are the residuals of iteration 2 (of iteration 1
    //    when the step ends there).
    if (iter <= 2) {
        for (int e = 1; e <= 3; ++e) {
            const float r = fc.resnorm(e);
            fc.resnorm0(e) = r > 1.0e-15f ? r : 1.0e-15f;
            cs.resnorm_prev[e - 1] = fc.resnorm0(e);
        }
    }

    stall_record(cs, iter, tol.stall_iters, rp, ruv);

    cs.cause = conv_cause::none;
    const auto ends = [&](conv_cause why, int status) {
        cs.cause = why;
        return status;
    };

    // 2. Divergence: a residual beyond 5 (or not a number) fails at once.
    if (!(rmax <= 5.0f)) return ends(conv_cause::diverged, conv_failed);
    // 3. The first iterations go on, whatever their residuals, up to the
    //    last: the last iteration is always tested, however few the
    //    iterations (a limit of five or fewer would otherwise accept every
    //    step it ends, whatever its residuals).
    if (iter <= 5 && !last) return conv_continue;
    // 4. Debug guard on the residuals and the step extremes.
    if (in.debug_mode && (rmax > 0.1f || std::fabs(st.stat_u) > fc.vel_limit ||
                          std::fabs(st.stat_v) > fc.vel_limit || std::fabs(st.stat_p) > fc.p_limit))
        return ends(conv_cause::debug_guard, conv_failed);

    // 5. Normalised residuals.
    cs.res_ratio_p = rp / fc.resnorm0(var_pp);
    cs.res_ratio_uv = res_max(ru / fc.resnorm0(var_u), rv / fc.resnorm0(var_v));
    const float xp = cs.res_ratio_p, xuv = cs.res_ratio_uv;

    // 6. Divergence by normalised residuals.
    if ((xp >= 10.0f * p_ratio_tol || xuv >= 10.0f * v_ratio_tol) && rp > tol.p_target) {
        debug(2, {xp, xuv, rp});
        return ends(conv_cause::diverged, conv_failed);
    }
    // 7. Last iteration: normalised residuals too large.
    if (last) {
        if ((xp >= p_ratio_tol || xuv >= v_ratio_tol) && rp > tol.p_max) {
            debug(4, {xp, xuv, rp});
            return ends(conv_cause::above_limit, conv_failed);
        }
        // Accepted above the target only within the limits: a residual
        // above its limit at the last iteration fails the step (rule 9).
        if ((xp >= p_ratio_tol / 5.0f || xuv >= v_ratio_tol / 5.0f) && rp > tol.p_target &&
            rp <= tol.p_max && ruv <= tol.v_max) {
            debug(12, {xp, xuv, rp});
            return ends(conv_cause::above_target, in.auto_dt ? conv_accepted : conv_failed);
        }
    }
    // 8. Convergence by absolute residuals.
    if (rp <= tol.p_min && ruv <= tol.v_min) {
        debug(5, {rp, ruv});
        return conv_converged;
    }
    // 9. Last iteration: residuals above the maxima or the targets.
    if (last) {
        if (rp > tol.p_max || ruv > tol.v_max) {
            debug(8, {rp, ruv});
            return ends(conv_cause::above_limit, conv_failed);
        }
        if (rp > tol.p_target || ruv > tol.v_target) {
            debug(13, {xp, xuv, rp, ruv});
            return ends(conv_cause::above_target, in.auto_dt ? conv_accepted : conv_failed);
        }
    }
    // Residuals at the targets that no longer fall: converged.
    if (rp <= tol.p_target && ruv <= tol.v_target &&
        stalled(cs, tol, in)) {
        debug(10, {rp, ruv});
        return conv_converged;
    }
    // 10-11. Only even iterations of the second half test for stagnation,
    //        and only against residuals stored at an earlier iteration
    //        (at iteration 2 the stored ones are its own).
    if (iter <= fc.maxit / 2) return conv_continue;
    if (iter % 2 == 1 || iter <= 2) return conv_continue;

    // 12. Stagnation: a residual that grew keeps the stored values.
    cs.res_drop_p = cs.resnorm_prev[0] - rp;
    cs.res_drop_uv = res_max(cs.resnorm_prev[1], cs.resnorm_prev[2]) - ruv;
    if (cs.res_drop_p < 0.0f || cs.res_drop_uv < 0.0f) return conv_continue;
    // 13. Residuals that no longer fall count as converged.
    if (cs.res_drop_p <= tol.p_min && cs.res_drop_uv <= tol.v_min) {
        debug(9, {cs.res_drop_p, cs.res_drop_uv, rp, ruv});
        return conv_converged;
    }
    // 14.
    cs.resnorm_prev[0] = rp;
    cs.resnorm_prev[1] = ru;
    cs.resnorm_prev[2] = rv;
    return conv_continue;
}

}  // namespace qel
