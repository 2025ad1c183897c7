/*
 * Runs the salinity solve on the model's records, then the salt balance on the state that solve
 * leaves, both under one thread scope.
 */
#include "run/salinity_step.hpp"

#include "control/run_threads.hpp"
#include "io/debug_dump.hpp"
#include "run/flow_imp.hpp"
#include "run/output_hooks.hpp"
#include "transport/sal_balance.hpp"
#include "transport/sal_step.hpp"

namespace qel {

void salinity_step(model& m) {
    const run_threads_scope threads(flow_step_team(m));
    sal_step_env e{m.grid,     m.ctrl,
                   m.flow,     m.imp.visk_face,
                   m.run,      m.solver,
                   m.defcor,   m.interp,
                   m.ders,     m.der.slope_limiter,
                   &m.structs, [&m] { write_debug_fields(m.output, output_sources_of(m), m.ctrl.timehrs); }};
    // Rain is handed over only when rain_dh has one value per active cell; with precipitation on
    // but the array still empty, e.rain_dh keeps its default.
    if (m.met.precip_on && m.flow.rain_dh.size() == static_cast<std::size_t>(m.grid.ncells))
        e.rain_dh = &m.flow.rain_dh;
    sal_imp(e, m.sal, m.salst);
    sal_balance_step(m.grid, m.ctrl, m.flow, m.sal, m.salst, &m.structs);
}

}  // namespace qel
