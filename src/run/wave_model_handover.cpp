#include "run/wave_model_handover.hpp"

#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"

namespace qel {

namespace {

// What the wave model reads of the flow run.
void hand_over(model& m, double steer_time) {
    wave_coupling& cpl = m.wave.cpl;
    cpl.time_secs = m.ctrl.timesecs_dbl;
    cpl.cold_start = m.hotstart.cold_start;
    cpl.bed_method = m.run.bed_method;
    cpl.steering_interval = m.run.steering_interval;
    cpl.out_reftime = m.output.out_reftime;
    cpl.steer_time = steer_time;
    if (m.run.run_mode == 3) cpl.wave_rec = m.steer.wave_rec;
}

}  // namespace

void wave_model_run(model& m, double steer_time) {
    hand_over(m, steer_time);
    wave_model_run(m.run, m.wave);
}

void wave_model_run_alone(model& m, bool records_log_only) {
    hand_over(m, 0.0);
    // The outputs the run replaces take their names once its first record
    // is written; a run that stops before it, or has no record to compute,
    // leaves those of an earlier run as they were.
    wave_outputs_hold();
    try {
        wave_model_setup(m.run, m.wave);
        const wave_console_log_only quiet(records_log_only);
        wave_model_records(m.run, m.wave);
    } catch (...) {
        wave_outputs_discard(m.wave.outs);
        throw;
    }
    if (m.wave.state.itms <= 1) wave_outputs_discard(m.wave.outs);
}

void wave_model_prepare(model& m, int records_run) {
    hand_over(m, 0.0);
    wave_coupling& cpl = m.wave.cpl;
    cpl.wave_rec = 1;
    cpl.records_run = records_run;
    wave_model_setup(m.run, m.wave);
    cpl.records_run = -1;
}

}  // namespace qel
