#include "run/wave_steering.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "io/hotstart_state.hpp"
#include "io/output_files_start.hpp"
#include "run/hotstart_start.hpp"
#include "run/wave_model_handover.hpp"
#include "steering/getwave.hpp"
#include "steering/grid_overlap.hpp"
#include "steering/roller.hpp"
#include "steering/setwave.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_records.hpp"
#include "steering/steer_tide.hpp"
#include "steering/wave_datasets.hpp"
#include "steering/wave_edges.hpp"
#include "steering/wave_levels.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {

// The wave model's run for the steering time `steer_time`, its log lines
// going into the held diagnostic file. Its option table, record and column
// lines go there only, not to the console, unless the run is in debug mode.
void run_wave_model(model& m, double steer_time) {
    const wave_console_log_only quiet(!m.run.debug_mode);
    diag_file_held held;
    wave_model_run(m, steer_time);
    held.release();
}

// A number written in a field, without the field's blanks.
std::string number_only(const std::string& field) {
    const std::size_t at = field.find_first_not_of(' ');
    return at == std::string::npos ? field : field.substr(at);
}

// The clock time of a wave run (the wave model and the transfer of its
// fields to the flow grid), said after it. The runs made after the run's
// clock has started add up to the wave model's share at its end; the first
// run of a coupled run belongs to its set-up, before that clock starts, and
// stands in its own line only.
class wave_run_clock {
public:
    explicit wave_run_clock(model& m) : m_(m), t0_(wall_seconds()) {}
    void done(double steer_time) {
        const double secs = wall_seconds() - t0_;
        run_control& rc = m_.run;
        if (rc.clock_start > 0.0) {
            rc.wave_clock += secs;
            ++rc.wave_runs;
        }
        diag_message("  Wave run " + std::to_string(m_.steer.wave_rec) + " for " +
                     number_only(format_f(steer_time / 3600.0, 12, 2)) +
                     " h: " + number_only(format_f_grow(secs, 10, 3)) + " s of clock time");
    }

private:
    model& m_;
    double t0_;
};

// The wave model's set-up alone, its log lines going into the held
// diagnostic file, passing over `records_run` records.
void run_wave_setup(model& m, int records_run) {
    diag_file_held held;
    wave_model_prepare(m, records_run);
    held.release();
}

// The wave results to the flow grid as the newer level; the roller's
// datasets stand at the steering time of the run.
void take_wave_results(model& m, double steer_time) {
    roller_output_ref rout;
    rout.kolf_file = m.wave.files.kolf_file;
    rout.out_reftime = m.output.out_reftime;
    rout.steer_time = steer_time;
    getwave(m.grid, m.hydro, m.steer, m.wave, m.roller, rout, m.wgrid, m.waves);
    wave_edge_check(m.steer, m.grid, m.flow.iwet, m.hydro.hdry, m.wgrid);
    for (const bnd_xshore& b : m.bnd.xshstr)
        xshore_wave_check(m.steer, m.waves, m.wgrid, m.flow.iwet, m.hydro.hdry,
                          "CROSS-SHORE_CELLSTRING " + b.bidfile + " " + std::to_string(b.idcs), b.bcells);
}

// The start time and the ramp at it, as the time-step control sets them.
float start_ramp(model& m) {
    flow_ctrl& fc = m.ctrl;
    fc.timehrs = fc.timesecs / 3600.0f;
    fc.ramp = ramp_cosine(fc.timehrs, fc.ramp_duration);
    return fc.ramp;
}

// The wave model found no spectrum record for the steering time t (s): the
// run goes on with the waves of the last wave run (none at the start).
void no_spectrum_record(const model& m, double t) {
    const std::string hours = format_f(t / 3600.0, 12, 2);
    diag_warning("The wave model has no spectrum record for the steering time " +
                     hours.substr(hours.find_first_not_of(' ')) + " h",
                 "  Spectrum file: " + wave_record_file(m.wave),
                 m.steer.wave_rec > 1 ? "  The waves stay those of the last wave run for the rest of the run"
                                      : "  The run goes on without waves");
}

void first_step_coupled(model& m) {
    steer_ctrl& sc = m.steer;
    const float t = m.ctrl.timesecs;
    ++sc.wave_rec;
    // the first wave run (with the wave model's set-up) opens and closes as
    // one: "Starting ... Run" and "Finished ... Run"
    diag_message("*** Starting QEL-Wave Run ***", " ");
    wave_run_clock clock(m);
    run_wave_model(m, t);
    const bool ran = !m.wave.state.ended;
    if (!ran) no_spectrum_record(m, t);
    steer_init(m.run, sc, m.grid, m.hydro.hdry, m.sed.sed_on, m.wave, m.waves, m.wgrid);
    intpcoef_flwav_init(sc, m.grid, m.wgrid);
    intpcoef_wavfl_init(sc, m.grid, m.wgrid, m.waves);
    steer_check_overlap(sc, m.wgrid, m.grid, m.waves);
    roller_alloc(sc, m.wgrid, m.roller);
    steer_coef_free(m.wgrid);
    take_wave_results(m, t);
    if (ran) clock.done(t);
    diag_message("*** Finished QEL-Wave Run ***", " ", "*** Starting QEL-Flow Run ***");

    const float ramp = start_ramp(m);
    sc.t_wave1 = sc.t_wave2 = t;
    sc.tide_wave = steer_tide_level(sc.t_wave2, m.ctrl, m.bnd);
    sc.tide_flow = sc.tide_wave;
    const int nt = m.grid.ncells_total;
    wave_shift_levels(m.waves, nt);
    wave_current_from_level(m.waves, 2, ramp, nt);
}

}  // namespace

void steer_wave_fields(wave_forcing& wf, state_list& l) {
    const auto levels = [&l](const std::string& name, vec1<float>& now, vec1<float>& w1, vec1<float>& w2) {
        l.add("steer_" + name, now);
        l.add("steer_" + name + "_w1", w1);
        l.add("steer_" + name + "_w2", w2);
    };
    levels("whgt", wf.whgt, wf.whgt_w1, wf.whgt_w2);
    levels("wper", wf.wper, wf.wper_w1, wf.wper_w2);
    levels("wbrkind", wf.wbrkind, wf.wbrkind_w1, wf.wbrkind_w2);
    levels("wdiss", wf.wdiss, wf.wdiss_w1, wf.wdiss_w2);
    levels("wavestrx", wf.wavestrx, wf.wavestrx_w1, wf.wavestrx_w2);
    levels("wavestry", wf.wavestry, wf.wavestry_w1, wf.wavestry_w2);
    levels("wunitx", wf.wunitx, wf.wunitx_w1, wf.wunitx_w2);
    levels("wunity", wf.wunity, wf.wunity_w1, wf.wunity_w2);
    for (const auto& [name, a] :
         {std::pair{"wang", &wf.wang}, std::pair{"wlen", &wf.wlen}, std::pair{"worb", &wf.worb},
          std::pair{"worbrep", &wf.worbrep}, std::pair{"u_to_wave", &wf.u_to_wave},
          std::pair{"v_to_wave", &wf.v_to_wave}, std::pair{"wet_mark", &wf.wet_mark},
          std::pair{"rol_energy", &wf.rol_energy}})
        l.add(std::string("steer_") + name, *a);
}

namespace {

// The flow fields the last wave run was given, on the wave model's input
// grid and as the steering placed them on the wave grid, and the roller
// energy and dissipation that run's roller started from.
void wave_run_inputs(model& m, state_list& l) {
    wave_coupling& c = m.wave.cpl;
    for (const auto& [name, a] : {std::pair{"cpl_depth", &c.cpl_depth}, std::pair{"cpl_wl", &c.cpl_wl},
                                  std::pair{"cpl_u", &c.cpl_u}, std::pair{"cpl_v", &c.cpl_v}})
        l.add_values(std::string("steer_") + name, a->data(), a->size());
    wave_wgrid& wg = m.wgrid;
    for (const auto& [name, a] :
         {std::pair{"depth_wg", &wg.depth_wg}, std::pair{"htot_wg", &wg.htot_wg},
          std::pair{"wse_wg", &wg.wse_wg}, std::pair{"u_wg", &wg.u_wg}, std::pair{"v_wg", &wg.v_wg}})
        l.add(std::string("steer_") + name, *a);
    l.add("steer_rol_e_start", m.roller.work.e_start);
    l.add("steer_rol_diss_start", m.roller.work.diss_start);
}

// The wave results on the wave grid and the roller's fields after the last
// wave run.
void wave_grid_arrays(model& m, state_list& l) {
    wave_wgrid& wg = m.wgrid;
    roller_ctrl& rc = m.roller;
    for (const auto& [name, a] :
         {std::pair{"wavestrx_wg", &wg.wavestrx_wg}, std::pair{"wavestry_wg", &wg.wavestry_wg},
          std::pair{"whgt_wg", &wg.whgt_wg}, std::pair{"wper_wg", &wg.wper_wg},
          std::pair{"wbrkind_wg", &wg.wbrkind_wg}, std::pair{"wdiss_wg", &wg.wdiss_wg},
          std::pair{"wunitx_wg", &wg.wunitx_wg}, std::pair{"wunity_wg", &wg.wunity_wg},
          std::pair{"rol_e", &rc.rol_e}, std::pair{"rol_fx", &rc.rol_fx}, std::pair{"rol_fy", &rc.rol_fy},
          std::pair{"rol_diss", &rc.rol_diss}})
        l.add(std::string("steer_") + name, *a);
}

// The file and time of the hot start a run continues, when it restored the
// running state of the run that wrote it.
bool continued_from(const model& m, std::string& file, double& hrs) {
    const hotstart_ctl& hs = m.hotstart;
    if (hs.cold_start || !hs.running_read) return false;
    file = std::string(text_trimmed(hs.ic_file));
    hrs = static_cast<double>(hs.restart_hrs);
    return true;
}

// What the steering goes on from in place of the array `name` of its running
// state that the hot start could not take (run mode 3 or 4).
std::string steer_instead(int run_mode, const std::string& name) {
    if (name == "steer_scalars")
        return run_mode == 3 ? "no steering state of the file: a wave run at this run's start, as a run "
                               "without a hot start makes"
                             : "no steering state of the file: the wave datasets from their first record, as "
                               "a run without a hot start takes them";
    if (name.ends_with("_w1")) return "the values of this run's set-up as the older wave level";
    if (run_mode != 3) return "the dataset records loaded at this run's start";
    if (name.starts_with("steer_cpl_"))
        return "the wave model's own depths, with no flow level or current, in the wave run made again "
               "for T2";
    return "the values of the wave run made again for T2";
}

// The arrays of the steering's running state read from `file` at `hrs`;
// those the file holds but that could not be taken (of another length, ...)
// are added to `skipped`, once each.
void read_steer_state(const std::string& file, double hrs, const state_list& l,
                      std::vector<std::string>& skipped) {
    restart_report r;
    read_restart_state(file, hrs, l, nullptr, &r);
    for (const std::string& s : r.skipped)
        if (std::find(skipped.begin(), skipped.end(), s) == skipped.end()) skipped.push_back(s);
}

// The steering scalars taken from the hot start `file` before the run goes
// on from them: a record count and record index that are whole numbers,
// times and levels that are numbers a run can hold, a flag of 0 or 1.
// Anything else ends the run naming the value.
void check_scalars(const steer_saved& saved, const std::string& file) {
    const vec1<double>& c = saved.scalars;
    const auto bad = [&](int k, const std::string& what, const std::string& rule) {
        diag_error("Invalid steering state in the running state of hot start file: " + file,
                   "  Array: " + std::string(restart_group) + "/steer_scalars, value " + std::to_string(k) +
                       " (" + what + "): " + number_text(c(k)),
                   "  The " + what + " must be " + rule);
    };
    const auto whole = [](double v, double lo, double hi) {
        return v >= lo && v <= hi && v == std::floor(v);
    };
    if (!whole(c(1), 0.0, INT_MAX)) bad(1, "wave record counter", "a whole number, 0 or more");
    for (int k : {2, 3})
        if (!(std::fabs(c(k)) <= 1.0e12))
            bad(k, k == 2 ? "steering time T1 (s)" : "steering time T2 (s)",
                "a time from -1.0E+12 to 1.0E+12 s");
    for (int k : {4, 5})
        if (!(std::fabs(c(k)) <= 10000.0))
            bad(k, k == 4 ? "boundary level of the flow (m)" : "boundary level of the waves (m)",
                "a level from -10000 to 10000 m");
    if (!whole(c(6), INT_MIN, INT_MAX)) bad(6, "wave record index", "a whole number");
    if (!(c(7) == 0.0 || c(7) == 1.0)) bad(7, "flag of the datasets' end", "0 or 1");
}

// The steering scalars of the hot start; false when the file holds none or
// none the run can take (said, with what it uses instead).
bool read_scalars(const model& m, const std::string& file, double hrs, steer_saved& saved) {
    state_list l;
    l.add("steer_scalars", saved.scalars);
    restart_report r;
    const bool read = read_restart_state(file, hrs, l, nullptr, &r) == 1;
    const int mode = m.run.run_mode;
    restart_say_skipped(file, r.skipped,
                        [mode](const std::string& name) { return steer_instead(mode, name); });
    if (read)
        check_scalars(saved, file);
    else
        diag_warning("The hot start file holds no state of the steering: " + file,
                     "  It was written by a run without waves, or before the steering kept its state",
                     "  The steering starts afresh at the hot-start time, as a run that starts cold does");
    return read;
}

// Run mode 3 after a hot start whose file holds the steering's state; false
// (nothing done) otherwise.
bool first_step_continued(model& m) {
    std::string file;
    double hrs = 0.0;
    steer_saved saved;
    if (!continued_from(m, file, hrs) || !read_scalars(m, file, hrs, saved)) return false;
    steer_ctrl& sc = m.steer;
    steer_ctrl kept = sc;
    saved.give(kept);
    // A file written before the first cycle holds no run to continue.
    if (kept.wave_rec < 2) return false;

    run_wave_setup(m, kept.wave_rec - 1);
    // The wave model's file (its own datasets, the roller's) keeps the
    // records of the runs before the hot start; the run made for T2 and
    // those after it are written again.
    if ((m.wave.opts.ikolf >= 1 || m.roller.roller_on) && !m.wave.files.kolf_file.empty())
        output_file_continue(m.wave.files.kolf_file, static_cast<float>(hrs),
                             static_cast<float>(m.ctrl.dtime_base / 7200.0));
    steer_init(m.run, sc, m.grid, m.hydro.hdry, m.sed.sed_on, m.wave, m.waves, m.wgrid);
    intpcoef_flwav_init(sc, m.grid, m.wgrid);
    intpcoef_wavfl_init(sc, m.grid, m.wgrid, m.waves);
    roller_alloc(sc, m.wgrid, m.roller);
    steer_coef_free(m.wgrid);

    // The run made for T2, again, on the flow fields it was given then and
    // with the roller energy its roller started from.
    std::vector<std::string> skipped;
    {
        state_list inputs;
        wave_run_inputs(m, inputs);
        read_steer_state(file, hrs, inputs, skipped);
        roller_ctrl& rc = m.roller;
        if (!rc.work.e_start.empty() && rc.rol_e.size() == rc.work.e_start.size()) rc.rol_e = rc.work.e_start;
        if (!rc.work.diss_start.empty() && rc.rol_diss.size() == rc.work.diss_start.size())
            rc.rol_diss = rc.work.diss_start;
    }
    sc.wave_rec = kept.wave_rec;
    diag_message("*** Starting QEL-Wave Run ***", " ");
    wave_run_clock clock(m);
    run_wave_model(m, kept.t_wave2);
    if (m.wave.state.ended) {
        // The records ran out before T2, as they did in the run that wrote
        // the file: its waves are those of the file's levels below.
        no_spectrum_record(m, kept.t_wave2);
        diag_message(" ", "*** No QEL-Wave run: no spectrum record ***");
    } else {
        take_wave_results(m, kept.t_wave2);
        clock.done(kept.t_wave2);
    }

    // Then every level as the run that wrote the file held it.
    state_list l;
    steer_wave_fields(m.waves, l);
    wave_grid_arrays(m, l);
    wave_run_inputs(m, l);
    read_steer_state(file, hrs, l, skipped);
    restart_say_skipped(file, skipped, [](const std::string& name) { return steer_instead(3, name); });
    saved.give(sc);
    start_ramp(m);
    diag_message("*** Finished QEL-Wave Run ***", " ", "*** Starting QEL-Flow Run ***");
    return true;
}

// Run mode 4 after a hot start whose file holds the steering's state: the
// records, levels and times of the run that wrote it.
void datasets_continued(model& m) {
    std::string file;
    double hrs = 0.0;
    steer_saved saved;
    if (!continued_from(m, file, hrs) || !read_scalars(m, file, hrs, saved)) return;
    state_list l;
    steer_wave_fields(m.waves, l);
    std::vector<std::string> skipped;
    read_steer_state(file, hrs, l, skipped);
    restart_say_skipped(file, skipped, [](const std::string& name) { return steer_instead(4, name); });
    saved.give(m.steer);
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
    if (wave_record_load(m.grid, m.flow.iwet, sc, sc.wave_rec, 1, wf, t1, work) < 0) no_first_record(sc);
    sc.t_wave2 = std::max(t1, static_cast<double>(t));
    sc.t_wave1 = std::min(t1, static_cast<double>(t));
    wave_current_from_level(wf, 1, ramp, nt);

    // the newer level from the second record, or the first one again
    ++sc.wave_rec;
    double t2 = sc.t_wave2;
    if (wave_record_load(m.grid, m.flow.iwet, sc, sc.wave_rec, 2, wf, t2, work) < 0) {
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
    if (wave_record_load(m.grid, m.flow.iwet, sc, sc.wave_rec, 2, m.waves, t2, m.wgrid.flow_smooth) < 0) {
        // the datasets do not grow during the run: the forcing holds from here
        sc.wave_dsets_ended = true;
        return;
    }
    sc.t_wave2 = t2;
}

}  // namespace

void steer_saved::take(const steer_ctrl& sc) {
    scalars(1) = sc.wave_rec;
    scalars(2) = sc.t_wave1;
    scalars(3) = sc.t_wave2;
    scalars(4) = sc.tide_flow;
    scalars(5) = sc.tide_wave;
    scalars(6) = sc.steer_wave_index;
    scalars(7) = sc.wave_dsets_ended ? 1.0 : 0.0;
}

void steer_saved::give(steer_ctrl& sc) const {
    sc.wave_rec = static_cast<int>(scalars(1));
    sc.t_wave1 = scalars(2);
    sc.t_wave2 = scalars(3);
    sc.tide_flow = static_cast<float>(scalars(4));
    sc.tide_wave = static_cast<float>(scalars(5));
    sc.steer_wave_index = static_cast<int>(scalars(6));
    sc.wave_dsets_ended = scalars(7) != 0.0;
}

void steer_state_arrays(model& m, steer_saved& saved, state_list& l) {
    if (m.run.run_mode != 3 && m.run.run_mode != 4) return;
    saved.take(m.steer);
    l.add("steer_scalars", saved.scalars);
    steer_wave_fields(m.waves, l);
    if (m.run.run_mode != 3) return;
    wave_grid_arrays(m, l);
    wave_run_inputs(m, l);
}

// A hot start whose running state the run did not take (a file of its
// datasets alone, of another time, over another bed, or an ASCII file)
// holds no state of the steering either: said once, as for a file written
// by a run without waves.
static void say_steering_afresh(const model& m) {
    const hotstart_ctl& hs = m.hotstart;
    if (hs.cold_start || hs.running_read) return;
    diag_warning(
        "The hot start file holds no state of the steering: " + std::string(text_trimmed(hs.ic_file)),
        "  The run goes on from its datasets alone, without the running state of the run that wrote it",
        "  The steering starts afresh at the hot-start time, as a run that starts cold does");
}

void steer_first_step(model& m) {
    if (m.run.run_mode == 3 || m.run.run_mode == 4) say_steering_afresh(m);
    if (m.run.run_mode == 3 && !first_step_continued(m)) first_step_coupled(m);
    if (m.run.run_mode == 4) {
        first_step_datasets(m);
        datasets_continued(m);
    }
}

void steering_cycle(model& m) {
    steer_ctrl& sc = m.steer;
    const float t = m.ctrl.timesecs;
    ++sc.wave_rec;
    sc.t_wave1 = sc.t_wave2;
    sc.tide_flow = steer_tide_level(t, m.ctrl, m.bnd);
    wave_shift_levels(m.waves, m.grid.ncells_total);
    sc.t_wave2 = static_cast<float>(sc.t_wave2 + m.run.steering_interval);
    sc.tide_wave = steer_tide_level(sc.t_wave2, m.ctrl, m.bnd);
    setwave(m.run, sc, m.grid, m.flow, m.hydro.hdry, m.sed.sed_on, m.sedst.zb_start, m.wgrid, m.waves,
            m.wave.cpl);
    diag_message("*** Starting QEL-Wave run ***", " ");
    // Once the spectrum input has ended no wave run is made: the forcing
    // holds the last wave run's fields (the newer level stays as it was).
    const bool had_records = !m.wave.state.ended;
    wave_run_clock clock(m);
    if (had_records) run_wave_model(m, sc.t_wave2);
    if (m.wave.state.ended) {
        if (had_records) no_spectrum_record(m, sc.t_wave2);
        diag_message(" ", "*** No QEL-Wave run: no spectrum record ***");
    } else {
        diag_message(" ", "*** QEL-Wave run succesful ***");
        take_wave_results(m, sc.t_wave2);
        clock.done(sc.t_wave2);
    }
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
