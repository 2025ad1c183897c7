#include "control/run/wave_model_stub.hpp"

#include "wave/wave_model.hpp"

namespace qel {

// Hands the wave model what it reads of the flow run, then runs it.
void wave_model_run(model& m, double steer_time) {
    wave_coupling& cpl = m.wave.cpl;
    cpl.time_secs = m.ctrl.timesecs_dbl;
    cpl.cold_start = m.hotstart.cold_start;
    cpl.bed_method = m.run.bed_method;
    cpl.steering_interval = m.run.steering_interval;
    cpl.out_reftime = m.output.out_reftime;
    cpl.steer_time = steer_time;
    if (m.run.run_mode == 3) cpl.wave_rec = m.steer.wave_rec;
    wave_model_run(m.run, m.wave);
}

}  // namespace qel
