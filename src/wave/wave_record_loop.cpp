// The record loop of the wave model: per record the option table, then one
// pass (or two with iview >= 1); per pass the record's spectrum and its
// analysis, the boundary weights and rotation, the calm and wind-sea rules,
// the grid orientation and the later phases up to the write step.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "wave/calm_record.hpp"
#include "wave/cycle_counters.hpp"
#include "wave/spectrum_points.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

const char* const eof_values = "end of file encountered reading boundary spectrum";

// A record cut by the end of the spectrum file: the model's own line, and a
// warning, since the run ends there with the records before it.
void cut_record(const line_reader& in) {
    wave_print({eof_values});
    diag_warning("The spectrum file " + in.name() + " ends inside a record",
                 "  The records before it are computed; the cut record is not");
}

void rewind_input(line_reader& in) {
    try {
        in.rewind();
    } catch (const io_error& e) {
        diag_error("Could not rewind the spectrum file " + in.name(), std::string(e.detail()));
    }
}

void read_main_header(wave_model& wm, line_reader& in) {
    if (wm.opts.ibnd >= 1) {
        spectrum_read_nested_header(in, wm.grid.azimuth, wm.spc);
    } else {
        spectrum_read_plain_header(in, wm.spc);
    }
}

// One record of the spectrum file passed over; a coupled run goes round the
// file as it does when it reads the records (plain form). False when the
// file holds no record to pass over.
bool skip_main_record(wave_model& wm, double& id) {
    wave_spectrum_in& s = wm.spc;
    line_reader& in = *wm.spec_in;
    if (wm.opts.ibnd >= 1) {
        std::array<double, 8> h{};
        bool ok = spectrum_header_line(in, h);
        if (ok) {
            in.backspace();
            ok = spectrum_skip_nested(in, s.nspec_nest, s.nf, s.nd);
        }
        // The records passed over count as read: the file's place is that of
        // the run that wrote the hot start.
        if (ok) ++s.nest_done;
        id = h[0];
        return ok;
    }
    if (spectrum_skip_plain(in, s, id)) return ++s.plain_read > 0;
    rewind_input(in);
    spectrum_read_plain_header(in, s);
    s.plain_read = 0;
    return spectrum_skip_plain(in, s, id) && ++s.plain_read > 0;
}

// One record of the second spectrum file passed over, going round the file
// as its reading does, so that the records after a hot start stay paired
// with those of the spectrum file.
bool skip_spec2_record(wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    if (spectrum_skip_nested(*wm.spec2_in, s.nspec_spec2, s.spec2_nf, s.spec2_nd)) return true;
    spec2_rewind(wm);
    return spectrum_skip_nested(*wm.spec2_in, s.nspec_spec2, s.spec2_nf, s.spec2_nd);
}

// The run-mode-3 passing over of the records run before a hot start: those
// of the spectrum file and, for a two-pass run, of the second spectrum file.
bool skip_hotstart_records(const run_control& rc, wave_model& wm) {
    const wave_coupling& c = wm.cpl;
    if (rc.run_mode != 3 || c.wave_rec != 1 || c.cold_start || !(c.steering_interval > 0.0f)) return true;
    const int n = c.records_run >= 0
                      ? c.records_run
                      : static_cast<int>(c.time_secs / static_cast<double>(c.steering_interval));
    wave_print_logged({"", wave_line("Skipping ", n, " spectra")});
    const bool second = wm.spc.spec2_used && wm.spec2_in.has_value();
    for (int r = 1; r <= n; ++r) {
        double id = 0.0;
        if (!skip_main_record(wm, id) || (second && !skip_spec2_record(wm))) {
            wave_print({eof_values});
            return false;
        }
        // Each wave run read one wind record in its first pass.
        wave_skip_wind_record(wm);
        spectrum_id_split(id, wm.state.wave_index, wm.state.wave_date);
    }
    wm.state.records_before = n;
    return true;
}

}  // namespace

void wave_spectrum_setup(const run_control& rc, wave_model& wm) {
    wave_options& o = wm.opts;
    // Propagation modes that exclude each other.
    if (o.iprp == 2 && o.iview == 2) {
        wave_print({"*** Conflict: iprp(=iview)= 2, reset to 0 ***"});
        wave_option_reset(o, "iprp", "iprp 2 and iview 2 exclude each other", "iprp 0");
        o.iprp = 0;
    }
    if (o.iprp == 2 && o.iview == 1) {
        wave_print({"*** Given: iview=1 but iprp=2, reset to 0 ***"});
        wave_option_reset(o, "iview", "iview 1 and iprp 2 exclude each other", "iview 0");
        o.iview = 0;
    }
    if (o.iview >= 1) wave_spec2_input(wm, rc.run_mode);
    if (o.iprp == 1 && !wm.spc.spec2_used) {
        // Without a second spectrum file a run of iprp 1 has one pass.
        if (o.iview != 0)
            wave_option_reset(o, "iview",
                              "iview " + std::to_string(o.iview) +
                                  " is not used: iprp 1 and no second spectrum file in use (SPEC2 " +
                                  wm.files.spec2_file + ", read with iview 2)",
                              "iview 0");
        o.iview = 0;
    }

    if (o.ibnd != 0) wave_nest_input(wm, rc.run_mode);
    read_main_header(wm, *wm.spec_in);
    if (o.ibnd < 1) {
        // A plain spectrum file has no azimuth of its own: its direction bins
        // are those of the wave grid, from its i axis, and it is not turned.
        wm.spc.nspec_nest = 1;
        wm.spc.nest_azimuth = wm.grid.azimuth;
    }
    if (!skip_hotstart_records(rc, wm)) wm.state.ended = true;
}

namespace {

// Reads a nested record of the spectrum file; false when the input ends.
// "nest.dat" at its end gives its last record again in a cycle of a
// file-based steering series (one record per run). Any other run ends there,
// as it does at the end of a nested spectrum file: a wave-only run with the
// records before it, a coupled run with the waves of its last wave run (the
// steering says so), so that a coupled run fed by "nest.dat" or by its
// nested spectrum file goes on alike.
bool read_nested_record(const run_control& rc, wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    line_reader& in = *wm.spec_in;
    const int nspec = wm.state.nspec;
    bool ran_out = false;
    if (!s.nest_skipped) {
        // The records of earlier steering cycles.
        s.nest_skipped = true;
        for (int c = 1; c <= wm.cycles.nest_cycle; ++c) {
            if (!spectrum_skip_nested(in, s.nspec_nest, s.nf, s.nd)) {
                if (!s.nest_file_used) {
                    wave_print({eof_values});
                    return false;
                }
                ran_out = true;
                break;
            }
            ++s.nest_done;
        }
    }
    spec_read st = spec_read::end_header;
    if (!ran_out) st = spectrum_read_nested(in, nspec, false, s);
    if (st == spec_read::ok) {
        ++s.nest_done;
        return true;
    }
    const bool reuse = s.nest_file_used && rc.run_mode != 3 && wm.state.isteer == 1;
    if (!reuse) {
        if (st == spec_read::end_values) cut_record(in);
        return false;
    }
    // "nest.dat" at its end: its last complete record is used again.
    const int n = s.nest_done;
    if (n < 1)
        diag_error("The nested spectrum file " + in.name() + " holds no complete record of " +
                   std::to_string(s.nspec_nest) + " spectra");
    wave_print({" ", wave_line(" *** Reset Input Spectrum to No.", n), " "});
    rewind_input(in);
    spectrum_read_nested_header(in, wm.grid.azimuth, s);
    for (int r = 1; r < n; ++r) spectrum_skip_nested(in, s.nspec_nest, s.nf, s.nd);
    if (spectrum_read_nested(in, nspec, false, s) != spec_read::ok)
        diag_error("The nested spectrum file " + in.name() + " changed while it was read");
    s.nest_done = n;
    return true;
}

// The record of pass 0 or 1 from the spectrum file; false when the input
// ends.
bool read_record_values(const run_control& rc, wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    s.restarted = false;
    if (wm.opts.ibnd >= 1) return read_nested_record(rc, wm);
    line_reader& in = *wm.spec_in;
    spec_read st = spectrum_read_plain(in, s);
    if (st == spec_read::end_header && rc.run_mode == 3) {
        // A coupled run uses the records again from the first.
        wave_print({" ", " *** Reset Input Spectrum ***", " "});
        rewind_input(in);
        spectrum_read_plain_header(in, s);
        const int read_before = s.plain_read;
        s.plain_read = 0;
        st = spectrum_read_plain(in, s);
        s.restarted = true;
        // A file of one record holds steady waves: it is read again without
        // a word; one of several records says once that it starts again,
        // naming the wave run by the steering's count, which a continued run
        // carries on from the runs before its hot start.
        if (st == spec_read::ok && !s.restart_told && read_before > 1) {
            s.restart_told = true;
            diag_warning("The spectrum file has no record left for wave run " +
                             std::to_string(wm.cpl.wave_rec) + ": it starts again from its first record",
                         "  Spectrum file: " + in.name(),
                         "  The later wave runs take its records again in turn (said once)");
        }
    }
    if (st == spec_read::end_values) cut_record(in);
    if (st == spec_read::ok) ++s.plain_read;
    return st == spec_read::ok;
}

// A coupled run adds the record's water level to the flow's level on the
// wave grid, as a wave-only run adds it to its depths: said once, at the
// first record that carries one, since the flow's level may hold it already.
void record_level_warning(const wave_model& wm) {
    const wave_spectrum_in& s = wm.spc;
    char id[32];
    std::snprintf(id, sizeof id, "%.0f", s.rec_id);
    char level[32];
    std::snprintf(level, sizeof level, "%.2f", static_cast<double>(s.water_level));
    diag_warning(
        "The spectrum records of " + wm.spec_in->name() +
            " carry water levels: a coupled run adds them to the flow's water level on the wave grid",
        "  Record id " + std::string(id) + " (wave run " + std::to_string(wm.cpl.wave_rec) +
            "): water level " + level + " m",
        "  The wave model's depth is the bed depth plus the flow's level plus the record's level;",
        "  give the records level 0 where the flow carries that level (tide, surge) already",
        "  (said once; the levels of later records are added as well)");
}

// Reads the record of pass 0 or 1; false when the input ends.
bool read_record(const run_control& rc, wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    const bool read = read_record_values(rc, wm);
    if (read && rc.run_mode == 3 && s.water_level != 0.0f && !s.level_told) {
        s.level_told = true;
        record_level_warning(wm);
    }
    return read;
}

// The record of the second pass from the second spectrum file; false when
// the file ends. A coupled run uses its records again from the first, as it
// does those of the spectrum file, so that the two stay paired record by
// record; the wave model would otherwise stop at the end of the second file
// and leave the flow the first pass of its last record for the rest of the
// run.
bool read_spec2_record(const run_control& rc, wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    line_reader& in = *wm.spec2_in;
    std::array<double, 8> h{s.rec_id, s.wind_speed, s.wind_dir, s.peak_freq, s.water_level, 0.0, 0.0, 0.0};
    for (int n = 1; n <= wm.state.nspec; ++n) {
        h[5] = h[6] = h[7] = 0.0;
        bool read = spectrum_header_line(in, h);
        if (!read && n == 1 && rc.run_mode == 3) {
            wave_print({" ", " *** Reset 2nd Input Spectrum ***", " "});
            spec2_rewind(wm);
            read = spectrum_header_line(in, h);
        }
        if (!read) {
            wave_print({eof_values});
            return false;
        }
        float ws = static_cast<float>(h[1]);
        float wd = static_cast<float>(h[2]);
        const float fp = static_cast<float>(h[3]);
        if (std::fabs(ws) < 0.001f) wd = 0.0f;
        if (wm.state.iprp_rec == 1) ws = 0.0f;
        if (n == 1) {
            s.wind_dir = wd;
            s.wind_speed = ws;
            wave_print({wave_line("Wave Spc Input Index =", h[0])});
        } else {
            s.wind_speed = std::max(s.wind_speed, ws);
        }
        if (std::fabs(fp) > 0.001f) s.peak_freq = fp;
        s.nest_x[static_cast<std::size_t>(n)] = static_cast<float>(h[5]);
        s.nest_y[static_cast<std::size_t>(n)] = static_cast<float>(h[6]);
        s.nest_h[static_cast<std::size_t>(n)] = static_cast<float>(h[7]);
        spec_table& t = n == 1 ? s.spec : s.spec_multi[static_cast<std::size_t>(n - 2)];
        if (!spectrum_read_table(in, s.nf, s.nd, t, {h[0], n, nullptr})) {
            wave_print({eof_values});
            return false;
        }
    }
    return true;
}

// wave_index and wave_date of the record, with its console line.
void record_index(wave_model& wm) {
    wave_run_state& st = wm.state;
    wave_spectrum_in& s = wm.spc;
    spectrum_id_split(s.rec_id, st.wave_index, st.wave_date);
    // The wave run of the record in the whole run: a continued coupled run
    // counts on from the runs made before its hot start.
    const int run = st.itms + st.records_before;
    // A file read again from its start counts its plain ids on from the
    // wave run; a dated record keeps its own id (the count would print a
    // date no record has).
    if (s.restarted && st.wave_date <= 0)
        st.wave_index = run + static_cast<int>(std::fmod(s.rec_id, 100000.0)) - 1;
    if (st.iprp_rec == 1) s.wind_speed = 0.0f;
    if (st.wave_date <= 0) st.wave_index = std::max({run, st.wave_index, st.iidate});
    wave_print({spectrum_index_line(st.wave_index, st.wave_date), ""});
}

void reset_bins(wave_spectrum_in& s) {
    s.nfc = s.nf;
    s.ndc1 = 1;
    s.ndc = s.nd;
    s.freqs_rec.fill(0.0f);
    std::copy(s.freqs.begin(), s.freqs.end(), s.freqs_rec.begin());
    s.fast_mode = 0;
}

// The calm record: no solver, calm values on the input grid.
void calm_record(wave_model& wm) {
    wave_grid& g = wm.grid;
    g.imod = 0;
    orient_working_grid(g, wm.spc.water_level, false);
    wm.state.calm = true;
    wave_calm_fields(wm);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(2 * g.ni));
    for (int i = 1; i <= g.ni; ++i) {
        lines.push_back(wave_line("Column ", i));
        lines.push_back(wave_line("Average wave height = ", 0.01f));
    }
    wave_print(lines);
}

// One pass of a record; false when the input ends.
bool run_pass(const run_control& rc, wave_model& wm) {
    const bool mode3 = rc.run_mode == 3;
    wave_options& o = wm.opts;
    wave_run_state& st = wm.state;
    wave_spectrum_in& s = wm.spc;
    wave_grid& g = wm.grid;

    // Pass initialisation: a second pass starts without an incident spectrum.
    s.spec.clear();
    std::fill(s.bnd_weight.begin(), s.bnd_weight.end(), 1.0f);
    std::fill(s.bnd_dir_shift.begin(), s.bnd_dir_shift.end(), 0.0f);
    st.iprp_rec = o.iprp;
    s.ndc1 = 1;
    s.fast_mode = 0;
    st.calm = false;
    wave_pass_clear(wm);
    const std::string itms_line = wave_line("inside time loop, itms = ", st.itms);
    wave_print({" ", itms_line, " "});
    if (mode3) diag_log_lines({itms_line});

    // The record's spectrum.
    bool pass2_empty = false;
    if (st.npass != 2) {
        wave_record_levels(wm, rc.run_mode);
        reset_bins(s);
        if (!read_record(rc, wm)) return false;
        st.wind_dir_rad = false;
        record_index(wm);
    } else {
        // The second pass looks the other way: the wind turns by 180 deg
        // (the first pass's reduction left its direction in radians).
        float th = st.wind_dir_rad ? s.wind_dir / deg2rad_f : s.wind_dir;
        st.wind_dir_rad = false;
        if (th < 0.0f) th += 360.0f;
        s.wind_dir = th - 180.0f;
        reset_bins(s);
        if (s.spec2_used) {
            if (!read_spec2_record(rc, wm)) return false;
        } else {
            pass2_empty = true;
        }
    }

    // Bin widths, incident height, calm and fast-mode rules, direction bins.
    spectrum_rules rules;
    rules.ibnd = o.ibnd;
    rules.iview = o.iview;
    rules.iprp_rec = st.iprp_rec;
    rules.pass2_empty = pass2_empty;
    rules.g = wm.cst.g;
    st.windsea_freqs = spectrum_analyse_head(rules, s);
    if (st.windsea_freqs) wave_windsea_freqs(wm);
    spectrum_analyse_tail(rules, s);

    // Spectrum points, boundary weights, rotation, principal direction.
    spectrum_point_rules pr;
    pr.nspec = st.nspec;
    pr.npass = st.npass;
    pr.nested = o.ibnd >= 1 && !pass2_empty;
    spectrum_boundary(pr, g, s);

    if (st.npass != 2) {
        wave_print_coupled({wave_line("Original 4*sqrt(E) :", s.hs0, "m")}, mode3);
        wave_print({wave_line("isteer,iidate =", st.isteer, st.iidate)});

        // A calm record skips the solver.
        if (wm.cycles.wind_on) s.wind_speed = 1.0f;
        if (!wm.cycles.wind_on && s.wind_speed < 0.1f && st.isteer == 0 && hs_below_calm(s.hs0, g.hs_min)) {
            calm_record_warning(st.itms, s.hs0, g.hs_min);
            calm_record(wm);
            wave_write_step(wm);
            return true;
        }
    }
    if (st.npass == 0) {
        if (o.ibnd >= 1) {
            if (s.hs0 < 0.01f) s.hs0 = 0.02f;
        } else if (s.wind_speed >= 0.1f && s.hs0 < 0.01f) {
            st.iprp_rec = 2;  // a wind-sea record
        }
    }
    if (pass2_empty && std::fabs(s.wind_dir) >= 120.0f && !wm.cycles.wind_on) {
        // Wind blowing away from the opposite half plane: nothing to compute.
        wave_zero_fields(wm);
        g.imod = 2;
        orient_working_grid(g, s.water_level);
        wave_write_step(wm);
        return true;
    }

    // Orientation of the computational grid.
    if (st.npass == 2) {
        wave_print({" ", orient_line(2)});
        g.imod = 2;
    } else if (st.npass == 1) {
        g.imod = 0;
    } else if (s.wind_speed >= 0.1f && st.iprp_rec == 2) {
        // With a wind file the grid turns to the file's wind, not to the
        // header's direction (a header wind of 0 would march across or
        // against the file's wind).
        if (wm.cycles.wind_on && wm.wind_in) s.wind_dir = wave_stage_wind_record(wm);
        orient_by_wind(g, s);
    } else {
        g.imod = 0;
    }
    if (st.npass == 0) wave_print({" "});
    orient_working_grid(g, s.water_level);
    if (s.hs0 < 0.005f && s.wind_speed >= 0.1f) s.main_dir_rad = s.wind_dir * deg2rad_f;

    // The phases of the pass up to the solver, then its outputs.
    wave_condition_grid_a(wm);
    wave_record_fields(wm, rc.run_mode);
    wave_condition_grid_b(wm);
    wave_record_cell_lists(wm);
    wave_corner_currents(wm, rc.run_mode);
    wave_freq_reduce(wm, rc.run_mode);
    wave_solve_pass(wm);
    wave_write_step(wm);
    return true;
}

}  // namespace

std::string wave_record_file(const wave_model& wm) {
    return wm.spec_in ? wm.spec_in->name() : wm.files.spec_file;
}

bool wave_record(const run_control& rc, wave_model& wm) {
    const bool mode3 = rc.run_mode == 3;
    wave_options& o = wm.opts;
    wave_run_state& st = wm.state;
    wave_grid& g = wm.grid;

    // Record head: breaking formula 2 or 4; a coupled run always sets up.
    if (o.iwvb != 2 && o.iwvb != 4) {
        wave_option_reset(
            o, "iwvb",
            "iwvb " + std::to_string(o.iwvb) + " is not a breaking formula the model runs (it runs 2 and 4)",
            "iwvb 2: Hb k = 0.88 tanh((0.76 kh + 0.29) kh / 0.88), the exponential breaking fraction");
        o.iwvb = 2;
    }
    if (mode3 && o.irs == 0) o.irs = 1;
    wave_print(wave_options_echo(o, false));
    if (mode3) diag_log_lines(wave_options_echo(o, true));
    g.imod = 0;
    ++st.itms;

    if (wm.spc.nest_file_used && st.itms == 2) {
        wave_print({" ", wave_line("inside time loop, itms = ", st.itms), " "});
        if (st.isteer == 1) {
            wave_print_logged(
                {"Nested spectra under file-based steering: one record per run, the run ends here"});
            return false;
        }
    }

    const int passes = o.iview >= 1 ? 2 : 1;
    for (int p = 1; p <= passes; ++p) {
        st.npass = o.iview >= 1 ? p : 0;
        st.nspec = st.npass == 2 ? wm.spc.nspec_spec2 : wm.spc.nspec_nest;
        if (st.npass == 1) g.imod = 0;
        if (!run_pass(rc, wm)) return false;
        // The first pass's results, turned by a half turn, for the second.
        if (st.npass == 1 && (o.iwet == -1 || o.iwet == -3)) wave_save_first_pass(wm);
    }
    if (o.ikolf >= 1) wave_write_kolf(wm, rc.run_mode);
    if (!mode3) {
        orient_restore(g);
        g.imod = 0;
    }
    return true;
}

}  // namespace qel
