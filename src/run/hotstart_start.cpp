#include "run/hotstart_start.hpp"

#include <algorithm>
#include <cmath>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/hotstart_init.hpp"
#include "io/hotstart_reader.hpp"
#include "io/hotstart_state.hpp"
#include "io/obs_cells.hpp"
#include "io/output_files_start.hpp"
#include "io/save_points.hpp"
#include "io/statistics_restart.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/node_transfer.hpp"
#include "numerics/solver.hpp"
#include "run/flow_update.hpp"
#include "run/output_hooks.hpp"
#include "run/restart_values.hpp"
#include "run/wave_steering.hpp"
#include "sediment/bed_composition.hpp"
#include "sediment/capacity_sequence.hpp"
#include "sediment/const_waves.hpp"
#include "sediment/sed_stats.hpp"
#include "sediment/sed_step.hpp"
#include "structures/structure_hooks.hpp"
#include "transport/sal_boundary.hpp"

namespace qel {

namespace {

// The start values of the ramp of every string holding a level: per kind,
// the levels of its strings, then their velocities.
void add_start_values(state_list& l, bnd_state& bs) {
    bnd_each_kind(bs, [&](auto row, auto& strings) {
        if constexpr (decltype(row)::level) {
            const std::string kind(decltype(row)::name);
            for (int s = 1; s <= bnd_count(strings); ++s)
                l.add(kind + "_" + std::to_string(s) + "_wse0", strings(s).wse0);
            if constexpr (decltype(row)::velocity)
                for (int s = 1; s <= bnd_count(strings); ++s) {
                    l.add(kind + "_" + std::to_string(s) + "_ubnd0", strings(s).ubnd0);
                    l.add(kind + "_" + std::to_string(s) + "_vbnd0", strings(s).vbnd0);
                }
        }
    });
}

// The cross-shore boundaries' velocities, which each step's sweeps start
// from, and their levels.
void add_cross_shore(state_list& l, bnd_state& bs) {
    for (int s = 1; s <= bnd_count(bs.xshstr); ++s) {
        bnd_xshore& b = bs.xshstr(s);
        const std::string stem = "xshore_" + std::to_string(s) + "_";
        l.add(stem + "xsu", b.xsu);
        l.add(stem + "xsv", b.xsv);
        l.add(stem + "xswse", b.xswse);
    }
}

// The text outputs of the run a hot start continues, cut to its records
// before the restart time (the structure outputs, written inside the step,
// to those up to it). None of them is an input of the run.
void continue_text_outputs(model& m, float hrs, float tol) {
    output_ctl& oc = m.output;
    const auto guard = [](const std::vector<std::string>& files, std::string_view what) {
        for (const std::string& f : files)
            if (!f.empty()) input_guard_check_output(f, what);
    };
    for (const obs_group& o : oc.obs)
        if (oc.obs_cells_on && o.on) guard(o.var_files, "observation-cell file");
    for (const savept_group& g : oc.savept)
        if (oc.save_points_on && g.on) guard(g.var_files, "save-point file");
    const std::vector<std::string> structs = struct_output_files(m.structs);
    guard(structs, "structure output file");
    if (oc.obs_cells_on) continue_obs_cells(oc, hrs, tol);
    if (oc.save_points_on) continue_save_points(oc, hrs, tol);
    if (oc.tecplot_on) tecplot_history_continue(oc.tecplot_hist_file, hrs, tol);
    if (oc.super_on) continue_dat_files(oc, hrs, tol);
    for (const std::string& f : structs) series_file_continue(f, hrs, tol);
}

}  // namespace

// The array `name` of the list was read from the file.
bool array_read(const state_list& l, const std::vector<bool>& read, const std::string& name) {
    for (std::size_t k = 0; k < l.items().size(); ++k)
        if (l.items()[k].name == name) return read[k];
    return false;
}

// The clock of the run as the time loop leaves it at the end of a step: the
// master time, the step in force and the state of its automatic halving
// (taken back only by a run of the same base step: a continuation with
// another step starts from its own), the step count, the time-level scheme
// and the last solver outcome.
struct restart_clock {
    vec1<double> values = vec1<double>(15);

    void take(const model& m) {
        const flow_ctrl& fc = m.ctrl;
        values(1) = fc.timesecs_dbl;
        values(2) = fc.dtime_dbl;
        values(3) = fc.dtime;
        values(4) = fc.dtime_prev;
        values(5) = fc.nstep + fc.nstep_before;
        values(6) = fc.nstep_same_dt;
        values(7) = fc.ndt_halvings;
        values(8) = fc.levels_kept;
        values(9) = m.solver.solver_status;
        for (int e = 1; e <= 5; ++e) values(9 + e) = fc.resnorm(e);
        values(15) = fc.dtime_base;
    }
    void give(model& m) const {
        flow_ctrl& fc = m.ctrl;
        fc.timesecs_dbl = values(1);
        fc.timesecs = static_cast<float>(fc.timesecs_dbl);
        fc.time_start = fc.timesecs;
        fc.dtime_prev = static_cast<float>(values(4));
        // The step count of this run starts afresh; the scheme's choice of
        // time levels counts the steps since the run's own start.
        fc.nstep_before = static_cast<int>(values(5)) - fc.nstep;
        fc.time_levels = static_cast<int>(values(8));
        fc.levels_before = fc.time_levels;
        fc.levels_kept = fc.time_levels;
        if (values(15) != fc.dtime_base) return;
        fc.dtime_dbl = values(2);
        fc.dtime = static_cast<float>(values(3));
        fc.nstep_same_dt = static_cast<int>(values(6));
        fc.ndt_halvings = static_cast<int>(values(7));
        m.solver.solver_status = static_cast<int>(values(9));
        for (int e = 1; e <= 5; ++e) fc.resnorm(e) = static_cast<float>(values(9 + e));
    }
};

// The incomplete-LU factors the solvers keep from step to step (the
// pressure correction's, the u, v pair's, each sediment class's and the
// salinity's), by the matrix each set was made of and its state: a run
// continued from the file makes the same factors again and solves on them
// as this run does, so that writing a hot start leaves the run alone.
struct kept_factors {
    std::vector<ilu_kept*> sets;
    std::vector<std::string> names;
    std::vector<vec1<double>> flags;  // per set: held, rebuild due, fresh iterations, two-part order

    explicit kept_factors(model& m) {
        const auto put = [this](ilu_kept& k, std::string name) {
            sets.push_back(&k);
            names.push_back(std::move(name));
        };
        put(m.solver.ilu_keep[0], "ilu_pressure");
        put(m.solver.ilu_keep[1], "ilu_velocity");
        for (std::size_t k = 0; k < m.sedst.ilu.size(); ++k)
            put(m.sedst.ilu[k], "ilu_class_" + std::to_string(k + 1));
        if (m.sal.calc_sal) {
            put(m.salst.ilu, "ilu_salinity");
            put(m.salst.ilu_close, "ilu_salinity_closing");
        }
        flags.assign(sets.size(), vec1<double>(4, 0.0));
    }
    void take() {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const ilu_kept& k = *sets[s];
            vec1<double>& f = flags[s];
            f(1) = k.valid ? 1.0 : 0.0;
            f(2) = k.rebuild ? 1.0 : 0.0;
            f(3) = k.fresh_iters;
            f(4) = k.made_two_part ? 1.0 : 0.0;
        }
    }
    void add(state_list& l) {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const std::string& stem = names[s];
            l.add(stem + "_state", flags[s]);
            l.add(stem + "_matrix", sets[s]->made_of);
        }
    }
    // Room for what a file holds: the matrices of the current pattern.
    void size_for(const solver_mod& sm) {
        for (ilu_kept* k : sets) k->made_of.assign(sm.csr.csr_vals.size(), 0.0f);
    }
    // The state of each set read: three switches and a count of iterations.
    void check(const state_list& l, const std::vector<bool>& read, const std::string& file) const {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            if (!array_read(l, read, names[s] + "_state")) continue;
            const vec1<double>& f = flags[s];
            for (int k = 1; k <= 4; ++k) {
                const double v = f(k);
                const bool ok =
                    k == 3 ? (v >= 0.0 && v <= 1.0e9 && v == std::floor(v)) : (v == 0.0 || v == 1.0);
                if (ok) continue;
                diag_error("Invalid solver state in the running state of hot start file: " + file,
                           "  Array: " + std::string(restart_group) + "/" + names[s] + "_state, value " +
                               std::to_string(k) + ": " + number_text(v),
                           k == 3 ? "  The count of iterations must be a whole number, 0 or more"
                                  : "  The switch must be 0 or 1");
            }
        }
    }
    // The sets whose state and matrix were read get their factors again.
    void give(model& m, const state_list& l, const std::vector<bool>& read) {
        const auto was_read = [&](const std::string& name) {
            for (std::size_t k = 0; k < l.items().size(); ++k)
                if (l.items()[k].name == name) return static_cast<bool>(read[k]);
            return false;
        };
        for (std::size_t s = 0; s < sets.size(); ++s) {
            ilu_kept& k = *sets[s];
            const std::string& stem = names[s];
            const vec1<double>& f = flags[s];
            if (!was_read(stem + "_state") || !was_read(stem + "_matrix") || f(1) == 0.0) {
                k.made_of.clear();
                k.valid = false;
                k.rebuild = true;
                continue;
            }
            k.valid = true;
            k.made_two_part = f(4) != 0.0;
            ilu_kept_remake(m.solver, k, m.grid.ncells);
            k.rebuild = f(2) != 0.0;
            k.fresh_iters = static_cast<int>(f(3));
        }
    }
};

// What a time step reads of the step before it, beyond the datasets of the
// hot-start file, as it stands when the hot start is written (after the
// step's sediment and salinity, before its output and before the new values
// become the previous ones): the flow fields of every cell as they stand
// (not through the nodes of a mesh) with their previous time levels, the
// wet/dry flags the next step's newly wet cells are found from, the face
// fluxes, face values, gradients, deferred corrections, pressure-velocity
// coupling terms and eddy viscosities of the last iteration, the bed
// friction, the sediment and salinity state with the fields the output
// reads of them, the start values the boundary ramps blend from (those of
// the run's own start, so that a restart inside the ramp goes on with the
// same ramp), and the clock.
// With `steer`, the steering's state as well (it is read back by the
// initial coupling step, once the wave model is set up).
state_list restart_arrays(model& m, restart_clock& clock, steer_saved* steer = nullptr,
                          kept_factors* factors = nullptr) {
    flow_state& fs = m.flow;
    state_list l;
    l.add("p", fs.p);
    l.add("eta", fs.eta);
    l.add("h", fs.h);
    l.add("u", fs.u);
    l.add("v", fs.v);
    l.add("uv", fs.uv);
    l.add("iwet", fs.iwet);
    l.add("iwet_narrow", fs.iwet_narrow);
    l.add("flux", fs.flux);
    l.add("pk", fs.pk);
    l.add("hk", fs.hk);
    l.add("velk", fs.velk);
    l.add("dpx", fs.dpx);
    l.add("dpy", fs.dpy);
    l.add("dux", fs.dux);
    l.add("duy", fs.duy);
    l.add("dvx", fs.dvx);
    l.add("dvy", fs.dvy);
    l.add("vis", fs.vis);
    l.add("visk", fs.visk);
    // The previous time levels (and the second previous ones of the
    // three-level scheme).
    l.add("p1", fs.p1);
    l.add("h1", fs.h1);
    l.add("u1", fs.u1);
    l.add("v1", fs.v1);
    l.add("iwet1", fs.iwet1);
    l.add("flux1", fs.flux1);
    l.add("p2", fs.p2);
    l.add("h2", fs.h2);
    l.add("u2", fs.u2);
    l.add("v2", fs.v2);
    l.add("iwet2", fs.iwet2);
    // The deferred corrections of the convection terms.
    l.add("face_cor", m.defcor.face_cor);
    l.add("face_cor_v", m.defcor.face_cor_v);
    // The pressure-velocity coupling of the last iteration: momentum
    // coefficients, pseudo-velocities and their gradients.
    for (std::size_t k = 0; k < fs.flux_work.size(); ++k)
        l.add("flux_work_" + std::to_string(k + 1), fs.flux_work[k]);
    l.add("pvfc_work", fs.pvfc_work);
    l.add("defcor_gx", m.defcor.gx);
    l.add("defcor_gy", m.defcor.gy);
    // The face eddy viscosity of the last completed step, and the deferred
    // skewness terms of the last pressure correction, from which the first
    // iteration of the next step starts on joint and polygon cells.
    l.add("visk_face", m.imp.visk_face);
    l.add("pp_temp", m.imp.pp_temp);
    // The bed at the faces, interpolated once under the run's starting wet
    // state, and the bed friction of the last step.
    l.add("zbk", m.grid.zbk);
    fric_state& fr = m.fricst;
    l.add("cfrict", fr.cfrict);
    l.add("uelwc", fr.uelwc);
    l.add("taub", fr.taub);
    l.add("ustar", fr.ustar);
    l.add("fric_term", fr.fric_term);
    l.add("rough_len", fr.rough_len);
    l.add("manning_n", fr.manning_n);
    l.add("bedslope_fac", fr.bedslope_fac);
    l.add("dist2wall", fs.dist2wall);
    l.add("us", fs.us);
    l.add("vs", fs.vs);
    // The culverts' discharges and barrel velocities as the last step left
    // them: the next step relaxes each discharge from its last one, and its
    // first iteration puts the jet of the last step at the outflow end.
    // (The gates and weirs start every step from the levels, and the rubble
    // mounds keep nothing from step to step.)
    l.add("cv_q", m.structs.cv.cv_q);
    l.add("cv_vel", m.structs.cv.cv_vel);
    // The wind and pressure fields of the step, which the output at the hot
    // start time writes (each step forms them afresh from the files, and
    // smooths them over the wet cells of its start).
    met_fields& mf = m.met;
    l.add("met_wndvelx", mf.wndvelx);
    l.add("met_wndvely", mf.wndvely);
    l.add("met_tauwindx", mf.tauwindx);
    l.add("met_tauwindy", mf.tauwindy);
    l.add("met_pressatm", mf.pressatm);
    l.add("met_dpatmx", mf.dpatmx);
    l.add("met_dpatmy", mf.dpatmy);
    if (m.sal.calc_sal) {
        sal_state& st = m.salst;
        l.add("sal", st.sal);
        l.add("sal1", st.sal1);
        l.add("sal2", st.sal2);
        l.add("dsalx", st.dsalx);
        l.add("dsaly", st.dsaly);
        l.add("rssal", st.rssal);
    }
    if (m.sed.sed_on) {
        // The bed and the sediment state as they stand per cell (the
        // datasets of a mesh hold them at the nodes): bed, bed gradients,
        // concentrations, layer thicknesses and fractions, top-layer sizes,
        // the total-load correction, each with its previous levels; the
        // parts of the bed and of the thicknesses below their rounding.
        sed_state& ss = m.sedst;
        l.add("zb", m.grid.zb);
        l.add("zb_low", ss.zb_low);
        l.add("db_low", ss.db_low);
        l.add("zb1", ss.zb1);
        l.add("dzbx", m.grid.dzbx);
        l.add("dzby", m.grid.dzby);
        l.add("Ctk", ss.Ctk);
        l.add("Ctk1", ss.Ctk1);
        l.add("Ctk2", ss.Ctk2);
        l.add("dry_load", ss.dry_load);
        l.add("db", ss.db);
        l.add("db1", ss.db1);
        for (std::size_t k = 0; k < ss.pbk.size(); ++k) l.add("pbk_" + std::to_string(k + 1), ss.pbk[k]);
        l.add("pbk1", ss.pbk1);
        l.add("d50", ss.d50);
        l.add("d90", ss.d90);
        l.add("btk", ss.btk);
        l.add("btk1", ss.btk1);
        l.add("btk2", ss.btk2);
        // The slope term of the last evaluation and the part of each class's
        // bounds its bed took in the last solve: the first iteration of the
        // next step leaves a bed that gives all it holds what they left.
        const std::size_t nt = static_cast<std::size_t>(m.grid.ncells_total);
        const std::size_t ns = static_cast<std::size_t>(m.sed.nsed);
        if (ss.Sb.size1() != nt || ss.Sb.size2() != ns) ss.Sb.resize(nt, ns, 0.0f);
        if (ss.clip_bed.size1() != nt || ss.clip_bed.size2() != ns) ss.clip_bed.resize(nt, ns, 0.0f);
        l.add("Sb", ss.Sb);
        l.add("clip_bed", ss.clip_bed);
        // The sediment balance so far: the load of the water column when the
        // balance began and the sums of every step since, so that the
        // cumulative and net rows of a continued run go on from them.
        // Kept from the first balance step on (the reader sizes them).
        if (m.sed.balance_on && ss.bal_start.size() == static_cast<std::size_t>(m.sed.nsed) + 1 &&
            ss.bal_cum.size() == ss.bal_start.size()) {
            const std::size_t ne = ss.bal_start.size();
            l.add("bal_start", ss.bal_start);
            static_assert(sizeof(sed_balance) == 8 * sizeof(double));
            l.add_values("bal_cum", &ss.bal_cum.front().storage, 8 * ne);
            ss.shallow_cum.resize(ne, 0.0);
            l.add("bal_shallow", ss.shallow_cum);
            ss.clip_cum.resize(ne, 0.0);
            l.add("bal_bounded", ss.clip_cum);
            ss.sort_cum.resize(ne, 0.0);
            l.add("bal_sorting", ss.sort_cum);
            // the bed the Net row counts from (kept from the first balance
            // step, as the sums)
            if (ss.bal_bed0.size() == static_cast<std::size_t>(m.grid.ncells)) l.add("bal_bed0", ss.bal_bed0);
        }
        // The size each class's residual is judged against: its largest
        // concentration after the last solve.
        ss.class_scale.resize(static_cast<std::size_t>(m.sed.nsed), 0.0f);
        l.add("class_scale", ss.class_scale);
        // The gradients of the concentrations, from which the correction of
        // joint and polygon cells starts, and the hiding factors as the
        // bed-slope rule left them.
        l.add("dCtkx", ss.dCtkx);
        l.add("dCtky", ss.dCtky);
        l.add("varsigma", ss.varsigma);
        // What the step left for the output: capacities, transport, load
        // split, adaptation, residual and the step's bed change.
        l.add("Ctkstar", ss.Ctkstar);
        l.add("CtstarP", ss.CtstarP);
        l.add("ctot", ss.ctot);
        l.add("ctotstar", ss.ctotstar);
        l.add("rsk", ss.rsk);
        l.add("rstot", ss.rstot);
        l.add("epsvk", ss.epsvk);
        l.add("qtx", ss.qtx);
        l.add("qty", ss.qty);
        l.add("qbk", ss.qbk);
        l.add("rsc", ss.rsc);
        l.add("alphat", ss.alphat);
        l.add("vLtot", ss.vLtot);
        l.add("vLsus", ss.vLsus);
        l.add("vLbed", ss.vLbed);
        l.add("bsk", ss.bsk);
        l.add("ubk", ss.ubk);
        l.add("Qws", ss.Qws);
        l.add("dzb", ss.dzb);
    }
    add_start_values(l, m.bnd);
    add_cross_shore(l, m.bnd);
    if (m.run.run_mode == 5) steer_wave_fields(m.waves, l);
    l.add("clock", clock.values);
    // The wet-only gradient operator as the run has kept it up to date, step
    // by step where cells wetted or dried (last, see wet_operator_read).
    der_op& op = m.ders.grad_op_wet;
    l.add("wet_op_nstenx", op.nstenx);
    l.add("wet_op_nsteny", op.nsteny);
    l.add("wet_op_istenx", op.istenx);
    l.add("wet_op_isteny", op.isteny);
    l.add("wet_op_wgx", op.wgx);
    l.add("wet_op_wgy", op.wgy);
    l.add("wet_op_nrecx", op.nrecx);
    l.add("wet_op_nrecy", op.nrecy);
    l.add("wet_op_irecx", op.irecx);
    l.add("wet_op_irecy", op.irecy);
    l.add("wet_op_wrecxy", op.wrecxy);
    l.add("wet_op_wrecyx", op.wrecyx);
    l.add("wet_op_wrecxx", op.wrecxx);
    l.add("wet_op_wrecyy", op.wrecyy);
    if (steer != nullptr) steer_state_arrays(m, *steer, l);
    if (factors != nullptr) factors->add(l);
    return l;
}

// Whether every array of the wet-only gradient operator that the run holds
// was read back.
bool wet_operator_read(const state_list& l, const std::vector<bool>& read) {
    bool any = false;
    for (std::size_t k = 0; k < l.items().size(); ++k) {
        if (!l.items()[k].name.starts_with("wet_op_")) continue;
        if (!read[k]) return false;
        any = true;
    }
    return any;
}

// What the run goes on from in place of the array `name` of the running
// state that it could not take.
static std::string restart_instead(const std::string& name) {
    if (name == "clock") return "the hot start time and the run's own time step";
    if (name.starts_with("wet_op_")) return "the gradient operator built from the restored wet state";
    if (name.starts_with("ilu_")) return "factors made afresh at the first solve";
    if (name == "bal_bed0") return "the start bed of the grid for the bed of the sediment balance's Net row";
    if (name.starts_with("bal_")) return "a sediment balance that begins at this run's first step";
    if (name.starts_with("met_")) return "the wind and pressure fields formed again at the hot start time";
    if (name.starts_with("cv_"))
        return "culvert discharges and barrel velocities of 0, from which its first step relaxes the "
               "discharge as a cold start does";
    if (name.starts_with("stat_"))
        return "the running statistics of the file's datasets, averaged from its nodes on a mesh";
    static const std::vector<std::string> datasets = {"p",    "eta", "h",   "u",  "v",
                                                      "iwet", "zb",  "Ctk", "db", "sal"};
    for (const std::string& d : datasets)
        if (name == d) return "the values made from the file's datasets";
    if (name.starts_with("pbk_")) return "the values made from the file's datasets";
    return "the values of this run's own start";
}

// Says what of the group "Restart" of `file` a hot start could not take:
// a group of another time or without one, and each array that was not read,
// with what the run uses instead. The run then does not go on bit for bit
// as the run that wrote the file would have.
static void report_restart_left(const std::string& file, float restart_hrs, const restart_report& r) {
    if (!r.group) return;
    const std::string title = "The running state of hot start file " + file + " is not read";
    const std::string instead =
        "  The run goes on from the file's datasets alone, not exactly as the run that wrote it";
    if (!r.time_read) {
        diag_warning(title, "  The group " + std::string(restart_group) + " has no time that can be read",
                     instead);
        return;
    }
    if (!(std::fabs(r.time - static_cast<double>(restart_hrs)) <= 1.0e-6)) {
        diag_warning(title,
                     "  Its time, " + number_text(r.time) + " hrs, is not that of the file's datasets, " +
                         number_text(static_cast<double>(restart_hrs)) + " hrs",
                     instead);
        return;
    }
    // the flow's arrays are all written by this program: one missing is said
    // (a solver's factors are written only while it holds them)
    std::vector<std::string> left = r.skipped;
    for (const std::string& s : r.missing)
        if (!s.starts_with("ilu_")) left.push_back(s);
    restart_say_skipped(file, left, restart_instead);
}

void restart_say_skipped(const std::string& file, const std::vector<std::string>& skipped,
                         const std::function<std::string(const std::string&)>& instead) {
    if (skipped.empty()) return;
    std::vector<std::string> lines{"Part of the running state of hot start file " + file + " is not read"};
    for (const std::string& s : skipped) {
        const std::string name = s.substr(0, s.find(':'));
        lines.push_back("  " + std::string(restart_group) + "/" + s);
        lines.push_back("    The run uses " + instead(name));
    }
    lines.push_back("  The run does not go on exactly as the run that wrote the file");
    diag_warning_lines(lines);
}

// The water the active cells of a mesh hold, sum A h, as restored from a
// file's values at the nodes (`now`), and as it would be if the same
// averaging were done once more (`again`): the cells' pressures to the
// nodes as the hot-start file forms its Water_Pressure there, back to the
// cells as the start reads them, each depth as the start derives it. The
// averaging moves water where the level curves or meets the shore; done
// once more it moves about as much again as it moved the file's water.
static void mesh_water_averaged(const model& m, double& now, double& again) {
    const grid_geom& g = m.grid;
    const flow_state& fs = m.flow;
    now = again = 0.0;
    vec1<float> pn(static_cast<std::size_t>(g.nnodes), 0.0f),
        pc(static_cast<std::size_t>(g.ncells_total), 0.0f);
    interp_cell2node(g, m.interp.nodewt, fs.iwet, fs.p, pn, 1);
    interp_node2cell(g, pn, pc);
    const float hmin = m.hydro.hmin;
    for (int i = 1; i <= g.ncells; ++i) {
        const double a = g.areap(i);
        now += a * fs.h(i);
        // D = p/g - zb, the least depth where the level leaves less
        float d = flow_grav_inv * pc(i) - g.zb(i);
        if (d < hmin + 1.0e-5f) d = hmin;
        again += a * d;
    }
}

// Says, when a hot start goes on from the datasets of `file` alone (`why`:
// the file holds no running state, or one the run does not take), what the
// run makes again that the datasets do not hold: the water of the dry cells
// (a dataset holds a dry cell's level as its wet neighbours', not its water:
// each starts with the least depth hmin, sum A hmin over them; the cells
// counted are those the datasets' levels leave dry, which the running state
// of the file may count otherwise), on a mesh the cells' levels and
// velocities (the file holds them at the nodes) and the faces' beds, whose
// cells the wet state at the hot-start time chooses, the
// sediment's total-load correction factors and the steering's counters.
static void say_datasets_alone(const model& m, const std::string& file, const std::string& why) {
    std::vector<std::string> lines{"The run starts from the datasets of hot start file " + file + " alone",
                                   why, "  It makes again what they do not hold:"};
    const grid_geom& g = m.grid;
    const flow_state& fs = m.flow;
    int ndry = 0;
    double area = 0.0, water = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (fs.iwet(i) != 0) continue;
        ++ndry;
        area += g.areap(i);
        // V = sum A h over the dry cells
        water += static_cast<double>(g.areap(i)) * fs.h(i);
    }
    if (ndry > 0) {
        lines.push_back("  - the water of the " + std::to_string(ndry) +
                        " cells the datasets' levels leave dry (" + number_text(area) +
                        " m^2): the datasets hold none of it, they start with the least depth, " +
                        number_text(m.hydro.hmin) + " m, " + number_text(water) + " m^3 in all;");
        lines.push_back("    water they held beyond it" +
                        std::string(m.sal.calc_sal ? ", and its salt," : "") +
                        " is not in the run (each 1 cm of it " + number_text(0.01 * area) + " m^3)");
    }
    if (g.ncells_poly > 0) {
        const std::string levels =
            "  - the cells' levels and velocities, averaged from the file's values at the nodes";
        double now = 0.0, again = 0.0;
        if (m.interp.nodewt.size() == 0) {
            lines.push_back(levels);
        } else {
            mesh_water_averaged(m, now, again);
            lines.push_back(levels + ": the cells hold " + number_text(std::round(now), 15) +
                            " m^3 of water;");
            lines.push_back("    the averaging moves water: done once more it changes theirs by " +
                            number_text(std::round(again - now), 15) +
                            " m^3, about what it changed of the file's");
        }
        lines.push_back("  - the faces' beds (" + std::string(restart_group) +
                        "/zbk), formed again from the cells wet at the hot-start time");
    }
    if (m.sed.sed_on)
        lines.push_back("  - the sediment's total-load correction factors, from the restored flow");
    if (m.run.run_mode == 3 || m.run.run_mode == 4)
        lines.push_back("  - the steering's counters: the steering starts afresh at the hot-start time");
    lines.push_back("  The run follows the run that wrote the file only approximately");
    diag_warning_lines(lines);
}

// Says once which statistics groups of a mesh run go on from the node values
// of a hot-start file written before the file kept their sums per cell: the
// sums are then the nodes' averaged onto the cells. (On other grids the
// running datasets hold the cells' own values.) An array of another size is
// already named by report_restart_left.
static void report_stat_from_nodes(const model& m, const std::string& file, const state_list& arrays,
                                   const std::vector<bool>& read, const restart_report& found) {
    if (m.grid.ncells_poly <= 0) return;
    for (const std::string& s : found.skipped)
        if (s.starts_with("stat_")) return;
    const std::vector<std::string> groups = stat_groups_without_cells(m.stat, arrays, read);
    if (groups.empty()) return;
    std::string list;
    for (const std::string& g : groups) list += (list.empty() ? "" : ", ") + g;
    diag_warning("The hot start file holds no running statistics per cell: " + file,
                 "  Statistics groups: " + list,
                 "  The run takes their sums from the file's node values, averaged onto the cells:",
                 "  its statistics do not go on exactly as those of the run that wrote the file");
}

// The model-data files a continued run goes on in hold the records of the
// run it continues under that run's SIMULATION_LABEL: a run of another
// label writes a group of its own beside them, which is said.
void say_other_labels(const output_ctl& oc) {
    const std::string label(text_trimmed(oc.sim_label));
    std::vector<std::string> other;
    for (const std::string& f : oc.kolf_files)
        for (const std::string& l : model_data_labels(f))
            if (l != label && std::find(other.begin(), other.end(), l) == other.end()) other.push_back(l);
    if (other.empty()) return;
    std::string list;
    for (const std::string& l : other) list += (list.empty() ? "" : ", ") + l;
    diag_warning("The output files this run goes on in hold another SIMULATION_LABEL: " + list,
                 "  This run's label: " + label + "; its records go into a group of that name beside them",
                 "  To go on in the groups of the run it continues, give its label on SIMULATION_LABEL");
}

// The step that reached the hot-start time, as the clock of the running
// state holds it; the base step for a file without it, or of a run of
// another base step (whose clock this run does not take).
double hotstart_step_secs(const model& m) {
    const std::string file(text_trimmed(m.hotstart.ic_file));
    const double base = m.ctrl.dtime_base;
    if (!path_extension(file).starts_with("h5")) return base;
    restart_clock clock;
    state_list l;
    l.add("clock", clock.values);
    if (read_restart_state(file, static_cast<double>(m.hotstart.restart_hrs), l) == 0) return base;
    const double step = clock.values(3);
    return clock.values(15) == base && step > 0.0 && step <= base ? step : base;
}

hotstart_fields hotstart_view(model& m) {
    return hotstart_view(m, nullptr);
}

hotstart_fields hotstart_view(model& m, std::shared_ptr<const stat_ctl> sampled) {
    hotstart_fields f{m.grid, m.flow};
    if (m.sed.sed_on) {
        f.sed_on = true;
        f.nsed = m.sed.nsed;
        f.Ctk = &m.sedst.Ctk;
        f.Ctk1 = &m.sedst.Ctk1;
        f.db = &m.sedst.db;
        f.db1 = &m.sedst.db1;
        f.pbk = &m.sedst.pbk;
        f.pbk1 = &m.sedst.pbk1;
        f.zb1 = &m.sedst.zb1;
    }
    if (m.sal.calc_sal) f.sal = &m.salst.sal;
    // The statistics gathered so far go with the state.
    f.more = [&m, sampled](const kolf_write_env& env, const std::string& file, float t) {
        stat_ctl now = sampled ? *sampled : hotstart_stat_sampled(m);
        write_stat_running(now, env, file, t);
        restart_clock clock;
        clock.take(m);
        steer_saved steer;
        kept_factors factors(m);
        factors.take();
        state_list arrays = restart_arrays(m, clock, &steer, &factors);
        if (m.sal.calc_sal) sal_bnd_restart_arrays(m.sal, arrays);
        // the statistics sums per cell as gathered (the datasets of a mesh
        // hold them at the nodes)
        stat_restart_arrays(now, false, arrays);
        write_restart_state(file, static_cast<double>(t), arrays);
    };
    return f;
}

kolf_write_env hotstart_write_env(const model& m) {
    return kolf_write_env{m.grid, m.flow.iwet, &m.interp.nodewt, m.output.kolf_compression,
                          m.output.out_reftime};
}

// D50 and D90 of a graded bed from the top layer's fractions as the file
// gave them (the friction and the capacities read them).
static void hotstart_bed_percentiles(model& m) {
    sed_state& ss = m.sedst;
    const int nsed = m.sed.nsed;
    if (!m.sed.sed_on || nsed < 2 || ss.pbk.empty() || ss.diamlim.size() == 0) return;
    sedpercentile(50, nsed, ss.diamlim, ss.lndiamlim, m.grid.ncells, ss.pbk.front(), ss.d50);
    sedpercentile(90, nsed, ss.diamlim, ss.lndiamlim, m.grid.ncells, ss.pbk.front(), ss.d90);
}

void hotstart_init(model& m) {
    hotstart_ctl& hs = m.hotstart;
    hotstart_fields f = hotstart_view(m);
    read_initial_cond(hs, f, hotstart_solution{m.output.group(og_wse).file, m.output.sim_label});
    hotstart_bed_percentiles(m);

    hotstart_set_clock(hs, m.ctrl);
    // The output files of the run it continues keep their records before the
    // restart time; those from it on this run writes again. A record less
    // than half a step before it was written by the output of the step that
    // reached that time (after the hot start), which this run writes again:
    // half of that step, which may be the base step halved.
    const float tol = static_cast<float>(hotstart_step_secs(m) / 7200.0);
    say_other_labels(m.output);
    continue_output_files(m.output, hs.restart_hrs, tol);
    stat_ctl& sc = m.stat;
    if (sc.flow.on || sc.sediment.on || sc.salinity.on || sc.wave.on) {
        // the statistics windows that ended by the restart time are kept, and
        // those the run it continues wrote are done
        output_file_continue(sc.stat_file, hs.restart_hrs, tol, kept_steps::pairs);
        stat_windows_written(sc, m.ctrl.timesecs);
    }
    continue_text_outputs(m, hs.restart_hrs, tol);
    // The running statistics of the interrupted run, from a hot-start file
    // of this program.
    if (path_extension(std::string(text_trimmed(hs.ic_file))).starts_with("h5"))
        read_statistics(m.stat, m.grid, hs.ic_file, m.output.sim_label, m.ctrl.timesecs);
    hotstart_derive_state(hs, m.hydro.hmin, m.grid, m.flow, m.wd_links.obcells, m.wd_links.obfaces);
    if (m.sal.calc_sal) hotstart_sal_start(m);
    flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    // Concentrations missing from the file are set from the capacities at
    // the end of the set-up (hotstart_conc_at_capacity), once the friction
    // of the restored flow is known; until then they keep the sediment
    // initialisation's values.
    // The ramps of the water-level and velocity boundaries start from the
    // restored state.
    bnd_start_values(m.grid, m.ctrl, m.hydro.hmin, m.flow, m.bnd);
    diag_message("*** Hot Start Initialization Complete ***");
}

void hotstart_sal_start(model& m) {
    sal_params& sp = m.sal;
    // Without them in the file, the start salinity of the boundary cells is
    // that of the restored field.
    sal_bnd_start(m.salst.sal, sp);
    if (sp.nsalbnd <= 0) return;
    const std::string file(text_trimmed(m.hotstart.ic_file));
    state_list arrays;
    sal_bnd_restart_arrays(sp, arrays);
    std::vector<bool> read;
    if (path_extension(file).starts_with("h5"))
        read_restart_state(file, static_cast<double>(m.hotstart.restart_hrs), arrays, &read);
    read.resize(arrays.items().size(), false);
    std::string missing;
    int nmissing = 0;
    for (int b = 1, k = 0; b <= sp.nsalbnd; ++b) {
        if (sp.salbnd(b).nbcells <= 0) continue;
        if (!read[static_cast<std::size_t>(k++)])
            missing += (nmissing++ == 0 ? " " : ", ") + std::to_string(b);
    }
    if (nmissing == 0) return;
    diag_warning("The hot start file holds no start salinity of salinity boundaries: " + file,
                 "  Salinity boundaries:" + missing,
                 "  Their inflow salinity is the series value plus the salinity their cells hold at the",
                 "  restart, not at the start of the run that wrote the file: the restarted run's inflow",
                 "  salinity may differ from that run's");
}

void hotstart_conc_at_capacity(model& m) {
    if (m.hotstart.cold_start || !m.hotstart.conc_missing || !m.sed.sed_on) return;
    sed_state& ss = m.sedst;
    const sed_flow_env fe{m.grid, m.hydro, m.flow, m.fricst, m.waves, m.run.run_mode};
    sed_capacity_eval(q3d_env{fe, m.met, m.roller}, m.sed, ss);
    // C_k = p_k,1 C*_k,P: the capacity of the class as if the bed were all
    // of it, weighted by its fraction in the top layer
    const mat1<float>& p1 = ss.pbk.front();
    const int n = m.grid.ncells;
    for (int k = 1; k <= m.sed.nsed; ++k)
        for (int i = 1; i <= n; ++i) {
            const float c = p1(i, k) * ss.CtstarP(i, k);
            ss.Ctk(i, k) = c;
            ss.Ctkstar(i, k) = c;
        }
    ss.Ctk1 = ss.Ctk;
    if (ss.Ctk2.size() == ss.Ctk.size()) ss.Ctk2 = ss.Ctk;
    // The totals over the classes, which the outputs of the hot-start time
    // show, from these concentrations and capacities.
    sed_total(m.grid, m.flow, &m.waves, m.sed, ss);
}

void hotstart_sed_start(model& m) {
    const hotstart_ctl& hs = m.hotstart;
    if (hs.cold_start || !m.sed.sed_on || hs.running_read) return;
    const sed_params& sp = m.sed;
    sed_state& ss = m.sedst;
    // Constant waves follow the restored depths, as at the start of a step.
    if (m.run.run_mode == 5 && sp.const_wave_on) const_wave_fields(m.flow.h, m.grid.ncells, sp, m.waves);
    // The evaluations a step makes before its iteration (hiding, capacities
    // with their corrections, adaptation and the total-load correction
    // beta = btk), from the restored flow, bed and waves: those the step
    // that reached the file's time made from the same state.
    const sed_flow_env fe{m.grid, m.hydro, m.flow, m.fricst, m.waves, m.run.run_mode};
    sed_capacity_sequence(q3d_env{fe, m.met, m.roller}, sp, ss, sed_step_stages(sp));
    // The load the water holds, h C / beta, is the file's: the first step's
    // time term reads it with beta of the previous level(s).
    ss.btk1 = ss.btk;
    if (ss.btk2.size() == ss.btk.size()) ss.btk2 = ss.btk;
    // What the output of the hot-start time shows of the sediment.
    sed_output_fields(m.grid, m.flow, &m.waves, sp, ss);
}

bool hotstart_restore_running_state(model& m) {
    hotstart_ctl& hs = m.hotstart;
    const std::string file(text_trimmed(hs.ic_file));
    // Over another bed the running state's depths, face depths and friction
    // are those of the file's bed: the run goes on from the file's levels.
    if (!path_extension(file).starts_with("h5")) return false;
    if (hs.bed_differs) {
        say_datasets_alone(
            m, file, "  It was written over another bed than the grid's (its running state is not used)");
        return false;
    }
    restart_clock clock;
    clock.take(m);
    // Room for the sediment balance of a run that had begun it.
    sed_state& ss = m.sedst;
    const bool balance = m.sed.sed_on && m.sed.balance_on;
    if (balance) {
        ss.bal_start.assign(static_cast<std::size_t>(m.sed.nsed) + 1, 0.0);
        ss.bal_cum.assign(ss.bal_start.size(), sed_balance{});
        ss.shallow_cum.assign(ss.bal_start.size(), 0.0);
        ss.clip_cum.assign(ss.bal_start.size(), 0.0);
        ss.sort_cum.assign(ss.bal_start.size(), 0.0);
        ss.bal_bed0.assign(static_cast<std::size_t>(m.grid.ncells), 0.0);
    }
    if (m.sed.sed_on && ss.ilu.size() != static_cast<std::size_t>(m.sed.nsed))
        ss.ilu.assign(static_cast<std::size_t>(m.sed.nsed), {});
    kept_factors factors(m);
    factors.size_for(m.solver);
    state_list arrays = restart_arrays(m, clock, nullptr, &factors);
    // The statistics sums read back from the running datasets, per cell as
    // the run that wrote the file gathered them.
    stat_restart_arrays(m.stat, true, arrays);
    std::vector<bool> read;
    restart_report found;
    const int nread = read_restart_state(file, static_cast<double>(hs.restart_hrs), arrays, &read, &found);
    report_restart_left(file, hs.restart_hrs, found);
    if (!found.group || nread > 0) report_stat_from_nodes(m, file, arrays, read, found);
    // Without it the balance begins at the continued run's first step (also
    // where the file holds no running state at all).
    ss.bal_continued = balance && array_read(arrays, read, "bal_start");
    if (balance && !array_read(arrays, read, "bal_start")) {
        ss.bal_start.clear();
        ss.bal_cum.assign(ss.bal_cum.size(), sed_balance{});
        ss.shallow_cum.assign(ss.bal_cum.size(), 0.0);
        ss.clip_cum.assign(ss.bal_cum.size(), 0.0);
        ss.sort_cum.assign(ss.bal_cum.size(), 0.0);
    }
    // The bed of the Net row: that of the balance's first step where the
    // balance begins here (set then); a continued balance without it (a
    // file written before it was kept) counts from the grid's start bed.
    if (balance && (!ss.bal_continued || !array_read(arrays, read, "bal_bed0"))) ss.bal_bed0.clear();
    if (nread == 0) {
        say_datasets_alone(
            m, file,
            found.group
                ? "  Its running state (group " + std::string(restart_group) + ") is not taken, as said above"
                : "  The file holds no running state (group " + std::string(restart_group) + ")");
        return false;
    }
    restart_check_values(m, file);
    if (array_read(arrays, read, "clock")) restart_check_clock(m, clock.values, file);
    if (wet_operator_read(arrays, read)) restart_check_operator(m.grid, m.ders.grad_op_wet, file);
    factors.check(arrays, read, file);
    // what no check above holds to its own meaning
    restart_check_arrays(m.grid, arrays, read, file);
    factors.give(m, arrays, read);
    const float t_set = m.ctrl.timesecs;
    clock.give(m);
    // The statistics sums read back hold the sample of the restart time,
    // marked with the clock set from the hot-start time in hours; the clock
    // is now that of the run it continues, which its first output block reads.
    for (stat_group* g : {&m.stat.flow, &m.stat.sediment, &m.stat.salinity})
        if (g->t_last_sample == t_set) g->t_last_sample = m.ctrl.timesecs;
    // Without the operator of the run that wrote the file, the operator
    // follows the restored wet state.
    if (!wet_operator_read(arrays, read))
        der_coef_wet_all(m.der, m.grid, wet_flags{m.flow.iwet, m.flow.iwet1}, m.interp, m.ders);
    hs.running_read = true;
    diag_message("   Read the running state of the flow: " + file + " (" + restart_group + ")");
    return true;
}

void hotstart_continue(model& m) {
    if (m.hotstart.running_read) flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
}

stat_ctl hotstart_stat_sampled(const model& m) {
    const flow_stat_inputs fl = flow_stat_inputs_of(m);
    const sed_stat_inputs sd = sed_stat_inputs_of(m);
    const sal_stat_inputs sl = sal_stat_inputs_of(m);
    return stat_sampled_now(m.stat, stat_sources{&fl, &sd, &sl});
}

std::shared_ptr<const stat_ctl> hotstart_stat_before(const model& m, float t_prev) {
    if (!m.hotstart.hs_on || !hotstart_due(m.hotstart, t_prev, m.ctrl.timehrs)) return nullptr;
    return std::make_shared<const stat_ctl>(hotstart_stat_sampled(m));
}

void hotstart_step(model& m, float t_prev, std::shared_ptr<const stat_ctl> sampled) {
    if (!m.hotstart.hs_on) return;
    // The file only reads the run: the factors the solvers keep go into it
    // (kept_factors), and a run started from it makes them again.
    write_hotstart(m.hotstart, hotstart_write_env(m), hotstart_view(m, std::move(sampled)), t_prev,
                   m.ctrl.timehrs);
}

}  // namespace qel
