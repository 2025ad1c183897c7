#include "control/run/output_hooks.hpp"

#include "io/kolf_writers.hpp"
#include "io/output_step.hpp"

namespace qel {

void flow_output_block(model& m) {
    if (!(m.ctrl.timehrs > m.hotstart.last_out_time)) return;
    output_step(m.output, m.ctrl, output_sources_of(m));
    const kolf_write_env env{m.grid, m.flow.iwet, &m.interp.nodewt, m.output.kolf_compression,
                             m.output.out_reftime};
    if (m.stat.flow.on) flow_stat(m.stat, flow_stat_inputs_of(m), env);
    if (m.stat.sediment.on) sed_stat(m.stat, sed_stat_inputs_of(m), env);
    if (m.stat.salinity.on) sal_stat(m.stat, sal_stat_inputs_of(m), env);
}

flow_stat_inputs flow_stat_inputs_of(const model& m) {
    return flow_stat_inputs{m.grid,          m.flow,         &m.ders.grad_op_wet,
                            m.ctrl.timesecs, m.ctrl.timehrs, m.ctrl.dtime};
}

// The sediment transport, its residual and the salinity residual are not
// kept per cell by their modules yet: those fields sample as zero.
sed_stat_inputs sed_stat_inputs_of(const model& m) {
    return sed_stat_inputs{m.grid, nullptr, nullptr, nullptr, m.ctrl.timesecs, m.ctrl.timehrs};
}

sal_stat_inputs sal_stat_inputs_of(const model& m) {
    return sal_stat_inputs{m.grid, m.sal.calc_sal ? &m.salst.sal : nullptr, nullptr, m.ctrl.timesecs,
                           m.ctrl.timehrs};
}

}  // namespace qel
