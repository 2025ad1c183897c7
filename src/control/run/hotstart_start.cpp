#include "control/run/hotstart_start.hpp"

#include "boundary/boundary_hooks.hpp"
#include "control/messages.hpp"
#include "control/run/flow_update.hpp"
#include "control/run/output_hooks.hpp"
#include "control/text_utils.hpp"
#include "io/hotstart_init.hpp"
#include "io/hotstart_reader.hpp"
#include "io/statistics_restart.hpp"
#include "transport/sal_boundary.hpp"

namespace qel {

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
    // Concentrations missing from the file become the capacities weighted by
    // the top-layer fractions once the transport capacities are computed;
    // until then they keep the sediment initialisation's values.
    // The ramps of the water-level and velocity boundaries start from the
    // restored state.
    bnd_start_values(m.grid, m.ctrl, m.hydro.hmin, m.flow, m.bnd);
    diag_message("*** Hot Start Initialization Complete ***");
}

void hotstart_step(model& m, float t_prev) {
    if (!m.hotstart.hs_on) return;
    write_hotstart(m.hotstart, hotstart_write_env(m), hotstart_view(m), t_prev, m.ctrl.timehrs);
}

}  // namespace qel
