#include "control/run/hotstart_start.hpp"

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/messages.hpp"
#include "control/run/flow_update.hpp"
#include "control/run/output_hooks.hpp"
#include "control/run/restart_values.hpp"
#include "control/text_utils.hpp"
#include "io/hotstart_init.hpp"
#include "io/hotstart_reader.hpp"
#include "io/hotstart_state.hpp"
#include "io/statistics_restart.hpp"
#include "sediment/sed_step.hpp"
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

}  // namespace

// What a time step reads of the step before it, beyond the datasets of the
// hot-start file: the flow fields of every cell as they stand (not through
// the nodes of a mesh), the wet/dry flags the next step's newly wet cells
// are found from, the face fluxes, face values, gradients, deferred
// corrections, pressure-velocity coupling terms and eddy viscosities of the
// last iteration, the bed friction, and the start values the boundary ramps
// blend from (those of the run's own start, so that a restart inside the
// ramp goes on with the same ramp).
state_list restart_arrays(model& m) {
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
    // The bed at the faces, interpolated once under the run's starting wet
    // state, and the bed friction of the last step.
    l.add("zbk", m.grid.zbk);
    fric_state& fr = m.fricst;
    l.add("cfrict", fr.cfrict);
    l.add("uelwc", fr.uelwc);
    l.add("taub", fr.taub);
    l.add("ustar", fr.ustar);
    l.add("fric_term", fr.fric_term);
    l.add("bedslope_fac", fr.bedslope_fac);
    l.add("dist2wall", fs.dist2wall);
    l.add("us", fs.us);
    l.add("vs", fs.vs);
    if (m.sal.calc_sal) l.add("sal", m.salst.sal);
    if (m.sed.sed_on) {
        // The bed and the sediment state as they stand per cell (the
        // datasets of a mesh hold them at the nodes): bed, bed gradients,
        // concentrations, layer thicknesses and fractions, top-layer sizes.
        sed_state& ss = m.sedst;
        l.add("zb", m.grid.zb);
        l.add("dzbx", m.grid.dzbx);
        l.add("dzby", m.grid.dzby);
        l.add("Ctk", ss.Ctk);
        l.add("db", ss.db);
        for (std::size_t k = 0; k < ss.pbk.size(); ++k) l.add("pbk_" + std::to_string(k + 1), ss.pbk[k]);
        l.add("d50", ss.d50);
        l.add("d90", ss.d90);
    }
    add_start_values(l, m.bnd);
    return l;
}

hotstart_fields hotstart_view(model& m) {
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
    f.more = [&m](const kolf_write_env& env, const std::string& file, float t) {
        const flow_stat_inputs fl = flow_stat_inputs_of(m);
        const sed_stat_inputs sd = sed_stat_inputs_of(m);
        const sal_stat_inputs sl = sal_stat_inputs_of(m);
        write_stat_running(m.stat, stat_sources{&fl, &sd, &sl}, env, file, t);
        write_restart_state(file, static_cast<double>(t), restart_arrays(m));
    };
    return f;
}

kolf_write_env hotstart_write_env(const model& m) {
    return kolf_write_env{m.grid, m.flow.iwet, &m.interp.nodewt, m.output.kolf_compression,
                          m.output.out_reftime};
}

void hotstart_init(model& m) {
    hotstart_ctl& hs = m.hotstart;
    hotstart_fields f = hotstart_view(m);
    read_initial_cond(hs, f, hotstart_solution{m.output.group(og_wse).file, m.output.sim_label});

    hotstart_set_clock(hs, m.ctrl);
    // The running statistics of the interrupted run, from a hot-start file
    // of this program.
    if (path_extension(std::string(text_trimmed(hs.ic_file))).starts_with("h5"))
        read_statistics(m.stat, m.grid, hs.ic_file, m.output.sim_label, m.ctrl.timesecs);
    hotstart_derive_state(hs, m.hydro.hmin, m.grid, m.flow, m.wd_links.obcells, m.wd_links.obfaces);
    // The start salinity of the boundary cells is that of the restored field:
    // a restarted run's inflow values follow it.
    if (m.sal.calc_sal) sal_bnd_start(m.salst.sal, m.sal);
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
}

bool hotstart_restore_running_state(model& m) {
    hotstart_ctl& hs = m.hotstart;
    const std::string file(text_trimmed(hs.ic_file));
    if (!path_extension(file).starts_with("h5")) return false;
    if (read_restart_state(file, static_cast<double>(hs.restart_hrs), restart_arrays(m)) == 0) return false;
    restart_check_values(m, file);
    flow_state& fs = m.flow;
    // The state is that of the end of a step: the previous time level of
    // the next step is this one.
    fs.u1 = fs.u;
    fs.v1 = fs.v;
    fs.p1 = fs.p;
    fs.h1 = fs.h;
    fs.iwet1 = fs.iwet;
    if (fs.flux1.size1() == fs.flux.size1() && fs.flux1.size2() == fs.flux.size2()) fs.flux1 = fs.flux;
    // The face viscosity the step ended with.
    if (m.imp.visk_face.size1() == fs.visk.size1() && m.imp.visk_face.size2() == fs.visk.size2())
        m.imp.visk_face = fs.visk;
    if (m.sal.calc_sal) m.salst.sal1 = m.salst.sal;
    if (m.sed.sed_on) {
        // The bed and the load the next sediment step starts from.
        sed_state& ss = m.sedst;
        if (ss.zb1.size() == m.grid.zb.size()) ss.zb1 = m.grid.zb;
        if (ss.Ctk1.size1() == ss.Ctk.size1()) ss.Ctk1 = ss.Ctk;
        if (ss.Ctk2.size1() == ss.Ctk.size1()) ss.Ctk2 = ss.Ctk;
        if (!ss.pbk.empty() && ss.pbk1.size1() == ss.pbk.front().size1()) ss.pbk1 = ss.pbk.front();
        if (ss.db1.size1() == ss.db.size1()) ss.db1 = ss.db;
    }
    diag_message("   Read the running state of the flow: " + file + " (" + restart_group + ")");
    return true;
}

void hotstart_step(model& m, float t_prev) {
    if (!m.hotstart.hs_on) return;
    if (!write_hotstart(m.hotstart, hotstart_write_env(m), hotstart_view(m), t_prev, m.ctrl.timehrs)) return;
    // A run started from this file factors its linear systems afresh at its
    // first solve; so does this run, and the two go on alike.
    for (ilu_kept& k : m.solver.ilu_keep) k.rebuild = true;
}

}  // namespace qel
