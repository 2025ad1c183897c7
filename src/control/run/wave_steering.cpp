#include "control/run/wave_steering.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/run/wave_model_stub.hpp"
#include "control/time_calendar.hpp"
#include "steering/getwave.hpp"
#include "steering/grid_overlap.hpp"
#include "steering/roller.hpp"
#include "steering/setwave.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_records.hpp"
#include "steering/steer_tide.hpp"
#include "steering/wave_datasets.hpp"
#include "steering/wave_levels.hpp"

namespace qel {

namespace {

// The wave model's run for the steering time `steer_time`, its log lines
// going into the held diagnostic file.
void run_wave_model(model& m, double steer_time) {
    diag_hold_file();
    try {
        wave_model_run(m, steer_time);
    } catch (...) {
        diag_release_file();
        throw;
    }
    diag_release_file();
}

// The wave results to the flow grid as the newer level; the roller's
// datasets stand at the steering time of the run.
void take_wave_results(model& m, double steer_time) {
    roller_output_ref rout;
    rout.kolf_file = m.wave.files.kolf_file;
    rout.out_reftime = m.output.out_reftime;
    rout.steer_time = steer_time;
    getwave(m.grid, m.hydro, m.steer, m.wave, m.roller, rout, m.wgrid, m.waves);
}

// The start time and the ramp at it, as the time-step control sets them.
float start_ramp(model& m) {
    flow_ctrl& fc = m.ctrl;
    fc.timehrs = fc.timesecs / 3600.0f;
    fc.ramp = ramp_cosine(fc.timehrs, fc.ramp_duration);
    return fc.ramp;
}

void first_step_coupled(model& m) {
    steer_ctrl& sc = m.steer;
    const float t = m.ctrl.timesecs;
    ++sc.wave_rec;
    run_wave_model(m, t);
    steer_init(m.run, sc, m.grid, m.hydro.hdry, m.sed.sed_on, m.wave, m.waves, m.wgrid);
    const vec1<int>& ob = m.wd_links.obcells;
    intpcoef_flwav_init(sc, m.grid, std::span<const int>(ob.data(), ob.size()), m.wgrid);
    intpcoef_wavfl_init(sc, m.grid, m.wgrid, m.waves);
    steer_check_overlap(sc, m.wgrid, m.grid, m.waves);
    roller_alloc(sc, m.wgrid, m.roller);
    steer_coef_free(m.wgrid);
    take_wave_results(m, t);
    diag_message("*** Finished QEL-Wave Run ***", " ", "*** Starting QEL-Flow Run ***");

    const float ramp = start_ramp(m);
    sc.t_wave1 = sc.t_wave2 = t;
    sc.tide_wave = steer_tide_level(sc.t_wave2, m.ctrl, m.bnd);
    sc.tide_flow = sc.tide_wave;
    const int nt = m.grid.ncells_total;
    wave_shift_levels(m.waves, nt);
    wave_current_from_level(m.waves, 2, ramp, nt);
}

void no_first_record(const steer_ctrl& sc) {
    diag_warning("No wave record in dataset " + sc.dset_height, "  The waves stay at zero height");
}

void first_step_datasets(model& m) {
    steer_ctrl& sc = m.steer;
    wave_forcing& wf = m.waves;
    const float t = m.ctrl.timesecs;
    const float ramp = start_ramp(m);
    const int nt = m.grid.ncells_total;
    steer_alloc_flow(m.grid, m.hydro.hdry, wf);
    smooth_work& work = m.wgrid.flow_smooth;

    // the older level from the first record, in force from the start
    ++sc.wave_rec;
    double t1 = sc.t_wave1;
    if (wave_record_load(m.grid, m.flow.iwet, m.hydro.rhow, sc, sc.wave_rec, 1, wf, t1, work) < 0)
        no_first_record(sc);
    sc.t_wave2 = std::max(t1, static_cast<double>(t));
    sc.t_wave1 = std::min(t1, static_cast<double>(t));
    wave_current_from_level(wf, 1, ramp, nt);

    // the newer level from the second record, or the first one again
    ++sc.wave_rec;
    double t2 = sc.t_wave2;
    if (wave_record_load(m.grid, m.flow.iwet, m.hydro.rhow, sc, sc.wave_rec, 2, wf, t2, work) < 0) {
        wave_copy_old_to_new(wf, nt);
        sc.wave_dsets_ended = true;
    } else {
        sc.t_wave2 = t2;
    }
}

// The next dataset record as the newer level (run mode 4).
void dataset_record(model& m) {
    steer_ctrl& sc = m.steer;
    ++sc.wave_rec;
    sc.t_wave1 = sc.t_wave2;
    wave_shift_levels(m.waves, m.grid.ncells_total);
    double t2 = sc.t_wave2;
    if (wave_record_load(m.grid, m.flow.iwet, m.hydro.rhow, sc, sc.wave_rec, 2, m.waves, t2,
                         m.wgrid.flow_smooth) < 0) {
        // the datasets do not grow during the run: the forcing holds from here
        sc.wave_dsets_ended = true;
        return;
    }
    sc.t_wave2 = t2;
}

}  // namespace

void steer_first_step(model& m) {
    if (m.run.run_mode == 3) first_step_coupled(m);
    if (m.run.run_mode == 4) first_step_datasets(m);
}

void steering_cycle(model& m) {
    steer_ctrl& sc = m.steer;
    const float t = m.ctrl.timesecs;
    diag_message(" ", "*** QEL-Flow run succesful ***");
    ++sc.wave_rec;
    sc.t_wave1 = sc.t_wave2;
    sc.tide_flow = steer_tide_level(t, m.ctrl, m.bnd);
    wave_shift_levels(m.waves, m.grid.ncells_total);
    sc.t_wave2 = static_cast<float>(sc.t_wave2 + m.run.steering_interval);
    sc.tide_wave = steer_tide_level(sc.t_wave2, m.ctrl, m.bnd);
    setwave(m.run, sc, m.grid, m.flow, m.hydro.hdry, m.sed.sed_on, m.sedst.zb_start, m.wgrid, m.waves,
            m.wave.cpl);
    diag_message("*** Starting QEL-Wave run ***", " ");
    run_wave_model(m, sc.t_wave2);
    diag_message(" ", "*** QEL-Wave run succesful ***");
    take_wave_results(m, sc.t_wave2);
    if (m.sed.sed_on) std::fill(m.waves.wet_mark.begin(), m.waves.wet_mark.end(), 0.0f);
    diag_message(" ", "*** Starting QEL-Flow Run ***");
    if (sc.t_wave1 > sc.t_wave2)
        diag_error("Wave boundary input time series is wrong at: ", free_line("  Flow time (s):", t));
}

void wave_eval(model& m) {
    steer_ctrl& sc = m.steer;
    const float t = m.ctrl.timesecs;
    if (m.run.run_mode == 3 && t > static_cast<float>(sc.t_wave2)) steering_cycle(m);
    if (m.run.run_mode == 4 && !sc.wave_dsets_ended && t > static_cast<float>(sc.t_wave2) - 1.0e-6f)
        dataset_record(m);

    wave_forcing& wf = m.waves;
    wave_blend(t, static_cast<float>(sc.t_wave1), static_cast<float>(sc.t_wave2), sc.temporal_interp, wf,
               m.grid.ncells_total);
    // the roller energy of the last wave run on the flow cells
    const bool roller_energy = m.roller.roller_on && m.hydro.wave_flux && !m.roller.rol_e.empty();
    if (roller_energy) wave2flow_scal(wf, m.wgrid, m.roller.rol_e, wf.rol_energy);
    wave_ramp(m.ctrl.ramp, roller_energy, wf, m.grid.ncells);
}

}  // namespace qel
