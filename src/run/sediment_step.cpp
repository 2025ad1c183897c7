/*
 * Gathers the model's records into one environment and runs the sediment solve on it under the
 * flow step's thread team.
 */
#include "run/sediment_step.hpp"

#include "control/run_threads.hpp"
#include "io/debug_dump.hpp"
#include "run/flow_imp.hpp"
#include "run/output_hooks.hpp"

namespace qel {

// The values are positional, so their order must follow sed_step_env. The dump captures m by
// reference: m must outlive the environment, and timehrs is read when the dump runs.
sed_step_env sediment_env(model& m) {
    return {m.grid,
            m.ctrl,
            m.flow,
            m.imp.visk_face,
            m.hydro,
            m.fricst,
            m.run,
            m.solver,
            m.defcor,
            m.interp,
            m.ders,
            m.der.slope_limiter,
            m.bnd,
            &m.structs,
            m.waves,
            m.met,
            m.roller,
            [&m] { write_debug_fields(m.output, output_sources_of(m), m.ctrl.timehrs); }};
}

void sediment_step(model& m) {
    const run_threads_scope threads(flow_step_team(m));
    sed_step_env e = sediment_env(m);
    sed_imp(e, m.sed, m.sedst);
}

}  // namespace qel
