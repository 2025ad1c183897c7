#include "run/flow_run.hpp"

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/stop_signal.hpp"
#include "flow/step_continuity.hpp"
#include "flow/water_balance.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "run/banner.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_setup.hpp"
#include "run/flow_update.hpp"
#include "run/hotstart_start.hpp"
#include "run/output_hooks.hpp"
#include "run/salinity_step.hpp"
#include "run/sediment_step.hpp"
#include "run/time_step_control.hpp"
#include "run/wave_steering.hpp"
#include "sediment/sed_balance_log.hpp"
#include "transport/sal_balance.hpp"

namespace qel {

void flow_run(model& m) {
    flow_setup(m);
    // The time loop below ends at the first step at or past the end time.
    check_run_end(m.ctrl, m.run.card_file);
    log_run_start(m.run);
    // the speed at the end counts from here: a hot start's time when the
    // run continues another
    m.run.sim_start = m.ctrl.timesecs_dbl;
    m.progress.t_last_print = m.ctrl.timesecs;
    flow_output_block(m);
    hotstart_continue(m);
    stop_note_model_time(m.ctrl.timesecs_dbl / 3600.0);

    // What came after the steps accepted above their targets.
    above_target_next next;
    while (run_goes_on(m.ctrl)) {
        const float t_prev = m.ctrl.timehrs;
        const int halvings = m.ctrl.ndt_halvings;
        time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        if (next.last && m.ctrl.ndt_halvings > halvings) ++next.halved;
        if (m.run.wave_present) wave_eval(m);
        const long above = m.imp.tally.above_targets;
        flow_imp(m);
        next.last = m.imp.tally.above_targets > above;
        // The next step's length follows from how the flow step ended; the
        // sediment and salinity solves share the solver's status and leave
        // their own in it.
        const int flow_status = m.solver.solver_status;
        if (m.sed.sed_on) sediment_step(m);
        if (m.sal.calc_sal) salinity_step(m);
        m.solver.solver_status = flow_status;
        // the step's solution stands: the model has reached its time
        stop_note_model_time(m.ctrl.timesecs_dbl / 3600.0);
        // The step's records first, then its statistics, then the hot start:
        // a run stopped between them leaves a hot start whose time every
        // file reaches, from which it can be continued.
        flow_records_block(m);
        std::shared_ptr<const stat_ctl> sampled = hotstart_stat_before(m, t_prev);
        flow_statistics_block(m);
        hotstart_step(m, t_prev, std::move(sampled));
        flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    }

    // A continued run's water and salt balances begin at its hot start (the
    // sediment balance goes on from the run it continues, as its table says),
    // and so do the counts of its steps.
    const std::string span =
        m.hotstart.cold_start
            ? std::string()
            : " from its hot start at " + number_text(static_cast<double>(m.hotstart.restart_hrs)) + " h";
    // Said once, when the flow has reached its end (not between the wave runs
    // of a coupled run, where the flow is only half-way).
    flow_steps_summary(m.imp.tally, next, m.ctrl.dtime_base, m.ctrl.timesecs_dbl - m.run.sim_start, span);
    flow_water_balance_summary(m.flow, span);
    if (m.sal.calc_sal) sal_balance_summary(m.salst, span);
    if (m.sed.sed_on) sed_run_summary(m.grid, m.sed, m.sedst);
    diag_message(" ", "*** QEL-Flow run succesful ***");
    log_run_end(m.run, m.ctrl.timesecs_dbl - m.run.sim_start, &m.imp_time);
    hydro_dealloc(m.flow);
}

}  // namespace qel
