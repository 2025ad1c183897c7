#pragma once
// The sediment step: advances concentrations, bed and bed composition over
// one completed flow step. Capacities and their corrections are computed
// once; then a fixed-point iteration solves the total-load concentration
// equation of every size class in turn and recomputes the bed change after
// each pass over the classes, until the residual settles or sed_maxiter
// iterations are done. The bed, its gradients and face values, the depth
// and the concentrations follow, then the totals and the step's lines.
#include <functional>
#include <string>

#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "flow/deferred_correction.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"
#include "numerics/der_op.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "sediment/vertical_mixing.hpp"
#include "steering/roller.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// What the sediment step reads and writes of the rest of the model.
struct sed_step_env {
    grid_geom& g;                  // zb, dzbx, dzby, zbk rewritten after a bed change
    flow_ctrl& ctrl;               // dtime, timehrs, time levels, scheme, resnorm(4)
    flow_state& fs;                // iwet, h (rewritten), p, flux, hk; visk, acoef, su, sp borrowed
    const mat1<float>& visk_flow;  // face eddy viscosity of the completed flow step
    const hydro_params& hp;        // hdry
    const fric_state& fr;          // taub, ustar
    const run_control& rc;         // debug mode
    solver_mod& sm;
    deferred_state& defcor;
    const interp_state& interp;
    der_state& ders;
    int slope_limiter = 0;
    const bnd_state& bnd;
    const struct_state* structs = nullptr;  // hydraulic structures, if any
    wave_forcing& waves;                    // wave fields (run modes 3 to 5)
    const met_state& met;                   // wind stress at the surface (vertical mixing)
    const roller_ctrl& rol;                 // roller coefficients (vertical mixing)
    std::function<void()> dump;             // debug field dump before a stop
};

// What the step computes once before its iteration, from the flow of the
// completed step: hiding and exposure, the Dey bed-slope correction, the
// capacities of the chosen formula (Ctkstar, CtstarP) and, for the formulas
// that do not set it themselves, the vertical mixing (epsvk). Also the
// capacities a hot start without concentrations starts its classes from.
void sed_capacity_eval(const q3d_env& q, const sed_params& sp, sed_state& ss);

// One step (nothing when sp.sed_on is off). Sets sp.morph_now.
void sed_imp(sed_step_env& e, sed_params& sp, sed_state& ss);

// The iteration header: " Sediment: iter      Ctk_res       errpbk" with
// the errpbk column, " Sediment: iter      Ctk_res" without.
std::string sed_iter_header(bool two_columns);

// An iteration line: 5X, I9, 1X, ES13.4, 1X [, ES13.4, 1X].
std::string sed_iter_line(int it, float ctk_res, bool two_columns, float errpbk);

// The stopping rule after iteration it of at most maxiter: consulted from
// iteration maxiter/2 on, or earlier when the residual is below 1e-13.
// Single size: Ctk_res <= ctk_tol, or a change from the previous residual
// of at most 1e-8 or 1 % of max(previous, ctk_tol). Graded: Ctk_res <=
// ctk_tol and errpbk <= pbk_tol. Without a stop the previous values are
// updated.
bool sed_iter_stop(int it, sed_params& sp);

}  // namespace qel
