#include <algorithm>
#include <filesystem>

#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "wave/point_outputs.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_depth.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

bool exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Opens a main input file that must exist.
void open_required(const wave_model& wm, std::optional<line_reader>& in, const std::string& name,
                   const char* word, const char* what) {
    if (const std::string kind = not_regular_kind(name); !kind.empty())
        diag_error("The wave model's " + std::string(what) + " " + name + " is not a regular file",
                   "  It is " + kind);
    if (!exists(name))
        sim_missing_file(wm.sim_name, wm.files, word, what, name,
                         "The wave model's " + std::string(what) + " " + name + " does not exist");
    try {
        in.emplace(name);
    } catch (const io_error& e) {
        diag_error("Could not open the wave model's " + std::string(what) + " " + name,
                   std::string(e.detail()));
    }
}

}  // namespace

void wave_banner() {
    const std::string s39 = wave_stars(39);
    wave_print({"QEL-Wave V-3.2, last update 20 May 2013", s39,
                "  QEL-Wave: steady-state spectral wave model", "  of the QEL coastal process model", s39,
                ""});
}

void wave_open_inputs(wave_model& wm) {
    open_required(wm, wm.opts_in, wm.files.opts_file, "OPTS", "options file");
    open_required(wm, wm.spec_in, wm.files.spec_file, "SPEC", "spectrum file");
    open_required(wm, wm.dep_in, wm.files.dep_file, "DEP", "depth file");

    // The structure file is optional: a missing or empty file means no
    // structure cells (it is never created).
    wm.struc_in.reset();
    // A structure file that is there but no regular file cannot be read.
    if (const std::string kind = not_regular_kind(wm.files.struc_file); !kind.empty())
        diag_error("Could not read the structure file " + wm.files.struc_file, "  It is " + kind);
    try {
        if (exists(wm.files.struc_file)) {
            wm.struc_in.emplace(wm.files.struc_file);
            if (wm.struc_in->next()) {
                wm.struc_in->backspace();
            } else {
                wm.struc_in.reset();
            }
        }
        // A "struct.dat" in the working folder takes the place of the named file.
        if (exists("struct.dat")) {
            wave_print_logged({" *** struct.dat FILE FOUND ***", "     Read struct.dat file", ""});
            wm.struc_in.emplace("struct.dat");
        } else if (wm.files.struc_line > 0 && !exists(wm.files.struc_file)) {
            // A structure file the simulation file names and that is not
            // there: the run has no structure cells, and says so.
            diag_warning(
                "The structure file " + wm.files.struc_file + " does not exist",
                "  Named on line " + std::to_string(wm.files.struc_line) + " of " + wm.sim_name + " (STRUC)",
                "  The run has no structure cells");
        }
    } catch (const io_error& e) {
        diag_error("Could not read the structure file " + e.file(), std::string(e.detail()));
    }
}

// Files the simulation file names and the options leave unread, each named
// with the option that leaves it so, as the mud field's is.
void unused_input_warnings(const wave_model& wm, int mode) {
    const wave_options& o = wm.opts;
    const sim_files& f = wm.files;
    const auto named = [&](std::string_view word, const std::string& file) {
        return f.line_of(word) > 0 && exists(file);
    };
    const auto warn = [&](const char* option, int value, const std::string& what, const std::string& file,
                          const std::string& used) {
        wave_option_reset(
            o, option,
            std::string(option) + " " + std::to_string(value) + ": the " + what + " " + file + " is not read",
            used);
    };
    if (named("CURR", f.curr_file)) {
        if (mode == 3)
            diag_warning("The current file " + f.curr_file + " is not read",
                         "  A coupled run takes the steering's current, whatever option icur says",
                         wave_option_place(o, "icur"));
        else if (o.icur <= 0)
            warn("icur", o.icur, "current file", f.curr_file, "no current (icur 1 or 2 reads the file)");
    }
    if (o.ibf == 0 && named("FRIC", f.fric_file))
        warn("ibf", o.ibf, "friction field file", f.fric_file,
             "the least friction coefficient, 0.001, in every cell (ibf 1 to 3 reads the file)");
    if (o.iark != 2 && named("FREF", f.fref_file))
        warn("iark", o.iark, "forward-reflection field file", f.fref_file,
             o.iark == 0 ? "no forward reflection (iark 2 reads the file)"
                         : "the constant coefficient ark (iark 2 reads the file)");
    if (o.iarkr != 2 && named("BREF", f.bref_file))
        warn("iarkr", o.iarkr, "backward-reflection field file", f.bref_file,
             o.iarkr == 0 ? "no backward reflection (iarkr 2 reads the file)"
                          : "the constant coefficient arkr (iarkr 2 reads the file)");
    if (o.iroll != 0 && o.ibre < 2)
        wave_option_reset(
            o, "iroll",
            "iroll " + std::to_string(o.iroll) + " has no effect with ibre " + std::to_string(o.ibre),
            "no roller (the roller is fed by the breaking dissipation of ibre 2)");
}

namespace {

// A wind, water-level or friction file the simulation file names that is
// not there: the run goes on without it, as without a structure or mud
// file, and says so.
void missing_named_files(const wave_model& wm, int mode) {
    const sim_files& f = wm.files;
    const auto warn = [&](const char* word, const std::string& file, const char* what,
                          const std::string& outcome) {
        const long line = f.line_of(word);
        if (line <= 0 || exists(file)) return;
        diag_warning("The " + std::string(what) + " " + file + " does not exist",
                     "  Named on line " + std::to_string(line) + " of " + wm.sim_name + " (" + word + ")",
                     outcome);
    };
    warn("WIND", f.wind_file, "wind file",
         wm.wind_in ? "  The run reads " + wm.wind_in->name() + " of the working folder in its place"
                    : std::string("  The run has no wind file"));
    // The water-level file is read by a wave-only run alone.
    if (mode != 3)
        warn(f.line_of("SUR") > f.line_of("ETA") ? "SUR" : "ETA", f.eta_file, "water-level file",
             "  The run adds no water level to the depths");
    warn("FRIC", f.fric_file, "friction field file", "  The run has no friction field");
}

}  // namespace

void wave_model_setup(const run_control& rc, wave_model& wm) {
    const int mode = rc.run_mode;
    wm.state = wave_run_state{};
    wm.cst = wave_constants{};
    wm.grid = wave_grid{};
    wm.spc = wave_spectrum_in{};
    spectrum_allocate(wm.spc);
    wm.cycles = wave_cycles{};
    wm.runup = wave_runup_work{};
    wm.spec2_in.reset();
    wm.wind_in.reset();

    // Banner, simulation file and the main inputs.
    if (mode == 3) {
        wm.sim_name = sim_read_inpath(rc, wm.files, wm.grid);
    } else {
        wave_banner();
        wm.sim_name = sim_name_arg(rc);
        sim_read(wm.sim_name, wm.files, wm.grid);
    }
    wave_open_inputs(wm);

    // Wind input and its cycle counter.
    wave_wind_input(wm, mode);

    // Options, "std.dat", threads and range checks; the wind file they read.
    wave_options_read(*wm.opts_in, wm.sim_name, mode, wm.opts);
    // With ibnd not 0 a "nest.dat" of the working folder is the spectrum
    // input: no output of the run may be it (known before the first write).
    if (wm.opts.ibnd != 0 && exists("nest.dat"))
        input_guard_add("nest.dat", "wave nested spectrum file of the working folder (read with ibnd " +
                                        std::to_string(wm.opts.ibnd) + ")");
    wave_wind_checks(wm);

    // Depth grid, cell sizes and water level.
    wave_depth_read(*wm.dep_in, wm.files.eta_file, wm.opts.iwet, mode, wm.grid);
    wm.dep_in.reset();

    // The coupled run's flow fields on the input grid, no value (-999) until
    // the steering places them.
    if (mode == 3) {
        for (auto* f : {&wm.cpl.cpl_depth, &wm.cpl.cpl_wl, &wm.cpl.cpl_u, &wm.cpl.cpl_v})
            f->allocate(wm.grid.ni, wm.grid.nj, -999.0f);
    }

    // Structure cells, then the reflection, mud and friction fields.
    struct_cells_read(wm.struc_in, mode, wm.grid, wm.opts, wm.structs);
    wave_field_files_read(wm.files, wm.grid, mode, wm.opts, wm.fields);

    // Files the simulation file names and the options leave unused: a mud
    // field that is not there, a model-data output that ikolf 0 does not
    // write (a steering cycle's file is named so that it writes none).
    if (wm.files.mud_line > 0 && !wm.fields.mud_on)
        diag_warning("The mud field file " + wm.files.mud_file + " does not exist",
                     "  Named on line " + std::to_string(wm.files.mud_line) + " of " + wm.sim_name + " (MUD)",
                     "  The run has no mud");
    missing_named_files(wm, mode);
    if (wm.files.kolf_line > 0 && wm.opts.ikolf == 0 && !sim_steering(wm.sim_name))
        diag_warning("Simulation file " + wm.sim_name + ", line " + std::to_string(wm.files.kolf_line) +
                         ": KOLF names the model-data output " + wm.files.kolf_file +
                         ", and option ikolf 0 writes no wave fields to it",
                     "  Option ikolf 1 writes them", wave_option_place(wm.opts, "ikolf"));

    unused_input_warnings(wm, mode);

    // The observation cells and nest points, checked against the grid.
    wave_cell_lists_read(*wm.opts_in, wm.grid.ni, wm.grid.nj, wm.opts);

    // File-based steering: the cycle number of the simulation file's name.
    if (wm.opts.ikolf == 0 && sim_steering(wm.sim_name)) {
        wm.state.isteer = 1;
        wm.state.iidate = sim_steering_cycle(wm.sim_name);
    }

    // The gridded text outputs and their headers.
    wave_open_field_outputs(wm, mode);

    // Spectrum files and their counters.
    wave_spectrum_setup(rc, wm);
    if (wm.files.line_of("SPEC2") > 0 && exists(wm.files.spec2_file) && !wm.spc.spec2_used)
        wave_option_reset(wm.opts, "iview",
                          "iview " + std::to_string(wm.opts.iview) + ": the second spectrum file " +
                              wm.files.spec2_file + " is not read",
                          wm.opts.iview == 0 ? std::string("one pass (iview 2 reads the file)")
                                             : std::string("a second pass without incident spectra (iview 2 "
                                                           "reads the file)"));
    wave_open_point_outputs(wm);
    wave_open_nest_outputs(wm);

    // The solver's state and the driver's pass data, sized from the grid and
    // the spectrum file (the working frequencies may grow by three bins).
    wave_solver_allocate(wm.solver, wm.grid.ni, wm.grid.nj, std::min(wm.spc.nf + 3, spec_nf_room),
                         std::max(wm.spc.nd, 1), 0,
                         static_cast<int>(wm.opts.obs_cells.size() + wm.opts.nest_points.size()));
    wave_pass_allocate(wm);
    wm.eta_rd.reset();
    wm.cur_in.reset();

    wm.state.itms = 0;
    wm.grid.imod = 0;
    if (wm.opts.iprp == 1 || wm.opts.iwnd == 1) {
        wm.wind_in.reset();
        wm.cycles.wind_on = false;
    }
    wm.set_up = true;
}

void wave_model_run(const run_control& rc, wave_model& wm) {
    const bool continuation = rc.run_mode == 3 && wm.cpl.wave_rec > 1 && wm.set_up;
    if (continuation) {
        wm.grid.imod = 0;
    } else {
        wave_model_setup(rc, wm);
    }
    wave_model_records(rc, wm);
}

void wave_model_records(const run_control& rc, wave_model& wm) {
    // The records: all of them in a wave-only run, one per call in a
    // coupled run.
    bool more = !wm.state.ended;
    while (more) {
        more = wave_record(rc, wm);
        // A record is written: the files held for it take their names.
        if (more) wave_outputs_release(wm.outs);
        if (rc.run_mode == 3) break;
    }
    if (!more) {
        wm.state.ended = true;
        if (wm.spc.spec2_used) wm.spec2_in.reset();
    }

    // The options file is closed at every return; the spectrum file stays
    // open for the next wave run of a coupled run. The grid counts describe
    // the input grid again.
    wm.opts_in.reset();
    orient_restore(wm.grid);
}

}  // namespace qel
