#pragma once
// The residual test that decides, after every outer iteration of the
// implicit flow step, whether the step has failed, goes on, has converged or
// is accepted without full convergence.
#include <string>

#include "hydro/hydro_settings.hpp"
#include "hydro/step_stats.hpp"

namespace qel {

// Outcome of the test, as left in solver_status.
enum conv_status : int {
    conv_failed = 0,     // diverged, or the last iteration ended with residuals too large
    conv_continue = 1,   // not yet converged: iterate again
    conv_converged = 2,  // converged (or stagnated below the minimum residuals)
    conv_accepted = 3,   // last iteration above the targets but acceptable (automatic time step only)
};

// Why the test ended a step without converging: its residuals diverged
// (beyond 5, or ten times their references), were still above their limits
// (PRESSURE_MAX_RESIDUAL, VELOCITY_MAX_RESIDUAL) at the last iteration, were
// below the limits but above their targets at the last iteration, or broke
// the debug guard on the residuals and step extremes.
enum class conv_cause : int { none, diverged, above_limit, above_target, debug_guard };

// What the test keeps between the iterations of one step. Reset at
// iterations 1 and 2 of every step, so nothing carries over between steps.
struct conv_state {
    conv_cause cause = conv_cause::none;         // set with a failed or accepted status
    float resnorm_prev[3] = {0.0f, 0.0f, 0.0f};  // residuals stored by the stagnation test (p, u, v)
    float res_ratio_p = 0.0f;                    // normalised pressure-correction residual
    float res_ratio_uv = 0.0f;                   // normalised velocity residual
    float res_drop_p = 0.0f;                     // decrease of the pressure-correction residual
    float res_drop_uv = 0.0f;                    // decrease of the velocity residual
    // The stall test: the residuals (p, uv) of the last two windows of
    // stall_iters iterations, oldest first.
    static constexpr int stall_max = 8;
    float recent_p[2 * stall_max] = {}, recent_uv[2 * stall_max] = {};
    int recent = 0;
};

// What the test reads besides the flow controls.
struct conv_inputs {
    bool debug_mode = false;  // debug mode: guards on residuals and extremes, debug lines
    bool auto_dt = true;      // automatic time-step reduction (status 3 allowed)
    // Largest |p| and largest |u|, |v| of the wet cells at the start of the
    // step: the scales of what single precision resolves in the fields.
    float p_scale = 0.0f;
    float uv_scale = 0.0f;
};

// Runs the test on the residual norms fc.resnorm(1..3) of iteration fc.iter
// (limit fc.maxit) and returns the status. The first five iterations go on
// unless a residual diverges; the last iteration is tested whatever the
// limit, and a step is accepted there (status 3) only with every residual
// within its limit (PRESSURE_MAX_RESIDUAL, VELOCITY_MAX_RESIDUAL). Besides the rules of the
// absolute and normalised residuals and the stagnation test of the second
// half, a step whose residuals meet the targets (p_target, v_target) and
// have stalled, each either at or below its minimum, or at or below
// stall_ulps rounding units of its field's scale (in.p_scale, in.uv_scale:
// the change the next solve would make is then lost in the rounding of the
// field), or its least over the last stall_iters iterations no lower than
// stall_drop times its least over the stall_iters iterations before, has
// converged (debug code 10): the residuals have come down to
// the level the single-precision state resolves, and further iterations
// would only move the answer within that level. Writes fc.resnorm0 at iterations
// 1 and 2 and the fields of cs. In debug mode the rules with a code write
// their line through diag_message, and the step extremes st (refreshed by
// the caller) are checked against fc.vel_limit and fc.p_limit.
int flow_conv_test(flow_ctrl& fc, conv_state& cs, const step_stats& st, const conv_inputs& in);

// What ended a step that the test failed or accepted (cs.cause, with the
// residuals fc.resnorm of its last iteration): which residual, its value and
// the target or limit it broke, with the card that sets it, e.g. "the
// v-momentum residual 1.390E-03 is above VELOCITY_TARGET_RESIDUAL 1.000E-03
// (below VELOCITY_MAX_RESIDUAL 1.000E-02)". Empty when the test ended no step.
std::string conv_cause_text(const flow_ctrl& fc, const conv_state& cs);

// The debug line of a rule: code in 3 columns, a blank, the iteration in 5
// columns, then for each value three blanks and the value as d.dddddE+ee in
// 12 columns.
std::string conv_debug_line(int code, int iter, std::initializer_list<float> values);

}  // namespace qel
