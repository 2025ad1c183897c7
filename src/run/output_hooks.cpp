#include "run/output_hooks.hpp"

#include "io/kolf_writers.hpp"
#include "io/output_step.hpp"
#include "io/statistics_flow.hpp"

namespace qel {

void flow_output_block(model& m) {
    flow_records_block(m);
    flow_statistics_block(m);
}

void flow_records_block(model& m) {
    // An output group stamps the time fields with its listed time for its
    // writers; the statistics sample at the step's own time, which the
    // output step gives back, and so do the time loop and the rest of the
    // step: no listed time moves the clock.
    const float hrs = m.ctrl.timehrs, secs = m.ctrl.timesecs;
    output_step(m.output, m.ctrl, output_sources_of(m));
    m.ctrl.timehrs = hrs;
    m.ctrl.timesecs = secs;
}

void flow_statistics_block(model& m) {
    const float hrs = m.ctrl.timehrs, secs = m.ctrl.timesecs;
    const kolf_write_env env{m.grid, m.flow.iwet, &m.interp.nodewt, m.output.kolf_compression,
                             m.output.out_reftime};
    stat_file_batch batch(m.stat);
    if (m.stat.flow.on) flow_stat(m.stat, flow_stat_inputs_of(m), env);
    if (m.stat.sediment.on) sed_stat(m.stat, sed_stat_inputs_of(m), env);
    if (m.stat.salinity.on) sal_stat(m.stat, sal_stat_inputs_of(m), env);
    batch.commit();
    m.ctrl.timehrs = hrs;
    m.ctrl.timesecs = secs;
}

flow_stat_inputs flow_stat_inputs_of(const model& m) {
    return flow_stat_inputs{m.grid,         m.flow,       &m.ders.grad_op_wet,          m.ctrl.timesecs,
                            m.ctrl.timehrs, m.ctrl.dtime, output_clock_of(m.ctrl).reach};
}

// The total sediment transport and the concentration residual of the last
// sediment step; the salinity and the normalised residual of its last solve
// (r/a_P of the entering iterate, as the solver leaves it).
sed_stat_inputs sed_stat_inputs_of(const model& m) {
    const bool on = m.sed.sed_on;
    return sed_stat_inputs{m.grid,
                           on ? &m.sedst.qtx : nullptr,
                           on ? &m.sedst.qty : nullptr,
                           on ? &m.sedst.rsc : nullptr,
                           m.ctrl.timesecs,
                           m.ctrl.timehrs,
                           output_clock_of(m.ctrl).reach,
                           &m.flow.iwet,
                           &m.flow.eta};
}

sal_stat_inputs sal_stat_inputs_of(const model& m) {
    const bool on = m.sal.calc_sal;
    return sal_stat_inputs{m.grid,
                           on ? &m.salst.sal : nullptr,
                           on ? &m.salst.rssal : nullptr,
                           m.ctrl.timesecs,
                           m.ctrl.timehrs,
                           output_clock_of(m.ctrl).reach,
                           &m.flow.iwet,
                           &m.flow.eta};
}

}  // namespace qel
