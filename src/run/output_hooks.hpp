#pragma once
// What the output step and the debug dump read of the model, gathered from
// the model's records for one call.
#include "flow/volume_residual.hpp"
#include "io/output_sources.hpp"
#include "io/statistics_flow.hpp"
#include "io/statistics_sed_sal.hpp"
#include "numerics/series_utils.hpp"
#include "run/model.hpp"
#include "sediment/bed_composition.hpp"
#include "steering/steer_coef.hpp"

namespace qel {

// Inline, so that the flow step's debug-dump hook can use it without
// linking to the run library.
inline output_sources output_sources_of(model& m) {
    output_sources s;
    s.grid = &m.grid;
    s.flow = &m.flow;
    s.nodewt = &m.interp.nodewt;
    s.grad_op = &m.ders.grad_op_all;
    s.fric = &m.fricst;
    s.waves = &m.waves;
    s.met = &m.met;
    // a stress file's field holds stresses, not a wind velocity
    s.wndtype = m.met.wndfld_on ? m.met.wndtype : 0;
    s.flow_path = m.run.flow_path;
    s.flow_name = m.run.flow_name;
    s.debug_mode = m.run.debug_mode;
    s.cold_start = m.hotstart.cold_start;
    s.waves_on = waves_present(m.run.run_mode, m.waves, m.grid.ncells);
    s.wave_flux = m.hydro.wave_flux;
    s.roller_on = m.roller.roller_on;
    s.wavestrx = &m.waves.wavestrx;
    s.wavestry = &m.waves.wavestry;
    s.wbrkind = &m.waves.wbrkind;
    s.rol_energy = &m.waves.rol_energy;
    // The roller's force and dissipation on the wave grid, taken to the flow
    // cells when they are written; the force turned from the wave grid's
    // axes into the flow grid's. A flow cell beyond the table's reach gets 0.
    const roller_ctrl& rc = m.roller;
    if (rc.roller_on && !rc.rol_fx.empty() && m.waves.coef_wavfl.ntarget == m.grid.ncells_total) {
        s.roller_stress = [&m](vec1<float>& x, vec1<float>& y) {
            const auto nt = static_cast<std::size_t>(m.grid.ncells_total);
            x.assign(nt, 0.0f);
            y.assign(nt, 0.0f);
            wave2flow_vec(m.waves, m.wgrid, m.roller.rol_fx, m.roller.rol_fy, x, y);
            rotate_vector(m.grid.ncells_total, m.grid.grid_angle - m.steer.wave_azimuth, x, y);
        };
        s.roller_diss = [&m](vec1<float>& d) {
            d.assign(static_cast<std::size_t>(m.grid.ncells_total), 0.0f);
            wave2flow_scal(m.waves, m.wgrid, m.roller.rol_diss, d);
        };
    }
    s.sed_on = m.sed.sed_on;
    s.nsed = m.sed.nsed;
    s.single_size = m.sed.single_size;
    s.sal_on = m.sal.calc_sal;
    if (m.sal.calc_sal) s.sal = &m.salst.sal;
    if (m.sed.sed_on) {
        const sed_params& sp = m.sed;
        const sed_state& ss = m.sedst;
        s.sed_model = sp.sed_model;
        s.nlayers = sp.nlayers;
        s.adapt_method = sp.adapt_tot;
        s.bed_layer1_input = sp.layers.empty() ? 0 : sp.layer(1).comp_mode;
        s.wave_sed_trans = sp.wave_sed_on;
        for (std::size_t k = 0; k < s.pct_output.size(); ++k) s.pct_output[k] = sp.pct_out[k + 1];
        // An array this run does not allocate stays null.
        const auto sized = []<class A>(const A& a) { return a.size() > 0 ? &a : nullptr; };
        s.ctot = &ss.ctot;
        s.ctotstar = &ss.ctotstar;
        s.qtx = &ss.qtx;
        s.qty = &ss.qty;
        s.frac_susp = &ss.rstot;
        s.conc_res = &ss.rsc;
        s.zb_start = sized(ss.zb_start);
        s.alphat = &ss.alphat;
        s.vLsus = sized(ss.vLsus);
        s.vLtot = sized(ss.vLtot);
        s.d50 = &ss.d50;
        s.d90 = &ss.d90;
        s.Ctk = &ss.Ctk;
        s.Ctkstar = &ss.Ctkstar;
        s.btk = sized(ss.btk);
        s.bsk = sized(ss.bsk);
        s.epsvk = sized(ss.epsvk);
        s.db = sized(ss.db);
        s.pbk = &ss.pbk;
        s.wave_sed_onshore = sized(ss.Qws);
        // Diameter of a percentile of the top layer of a graded bed (one
        // grain size has no bed composition to take percentiles of).
        if (!sp.single_size && ss.lndiamlim.size() > 0 && !ss.pbk.empty()) {
            s.sedpercentile = [&m](int pct, vec1<float>& d) {
                const sed_state& st = m.sedst;
                d.assign(static_cast<std::size_t>(m.grid.ncells_total), 0.0f);
                sedpercentile(pct, m.sed.nsed, st.diamlim, st.lndiamlim, m.grid.ncells, st.pbk.front(), d);
            };
        }
    }
    // Vol_Per_Err: the volume residual of the step just completed
    s.volres = [&m](vec1<float>& r) { flow_volres(m.grid, m.ctrl, m.flow, r); };
    return s;
}

// The flow driver's output block: the output step and the statistics
// groups that are on, once before the first time step (at the restart time
// of a hot-started run, whose files hold the records before it) and after
// every step. It leaves the time fields as it found them.
void flow_output_block(model& m);
// Its two parts: the output step's records, then the statistics groups.
void flow_records_block(model& m);
void flow_statistics_block(model& m);

// What the statistics groups sample of the model at this time.
flow_stat_inputs flow_stat_inputs_of(const model& m);
sed_stat_inputs sed_stat_inputs_of(const model& m);
sal_stat_inputs sal_stat_inputs_of(const model& m);

}  // namespace qel
