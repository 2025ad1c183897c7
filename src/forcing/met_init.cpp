/*
 * Drives the wind and pressure sources from the flow's control record. wind_init has to run first,
 * because it sizes the per-cell arrays in met_state that later calls fill. Each step evaluates
 * curves and stations through met_step_eval and gridded records through met_field_step, at the
 * time and ramp copied into a met_clock. wind_lagrangian_update then combines that wind with the
 * current velocity into a stress coefficient per cell.
 */
#include "forcing/met_init.hpp"

#include <cmath>

#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/time_calendar.hpp"
#include "forcing/met_fields.hpp"
#include "forcing/met_stations.hpp"
#include "forcing/wind_drag.hpp"
#include "forcing/wind_grid.hpp"
#include "io/output_cards.hpp"

namespace qel {

met_clock met_clock_of(const flow_ctrl& fc) {
    met_clock c;
    c.start_day = fc.start_jday;
    c.run_duration = fc.run_duration;
    c.timehrs = fc.timehrs;
    c.ramp = fc.ramp;
    return c;
}

void wind_init(const grid_geom& g, met_state& ms) {
    // The density enters through pres_curve_eval alone; with no output record given, the output
    // settings stay untouched.
    wind_init(g, flow_ctrl{}, run_control{}, 1025.0f, ms);
}

void wind_init(const grid_geom& g, const flow_ctrl& fc, const run_control& rc, float rhow, met_state& ms,
               output_ctl* out, der_state* ders) {
    const met_clock clk = met_clock_of(fc);
    const int nt = g.ncells_total;
    if (ms.wndfld_on || ms.metsta_on) {
        ms.wndvelx.assign(nt, 0.0f);
        ms.wndvely.assign(nt, 0.0f);
        // Has to precede both tests of wndframe below: windpresfield_eval writes tauwindx and
        // tauwindy for a type 7 file whatever the frame, so they must be allocated even if the
        // frame was given as 1.
        if (ms.wndtype == 7) ms.wndframe = 0;
        if (ms.wndframe == 0) {
            ms.tauwindx.assign(nt, 0.0f);
            ms.tauwindy.assign(nt, 0.0f);
        }
    }
    if (ms.wndframe == 1) ms.wndcoef.assign(nt, 0.001f);
    if (ms.metsta_on) metsta_init(g, clk, rc.flow_path, ms);
    if (ms.wnd_curve_on) wind_curve_init(clk, g.grid_angle, ms);
    if (ms.pres_curve_on) pres_curve_init(clk, rc.flow_path, ms);
    if ((ms.wndfld_on || ms.presfld_on) && rc.debug_mode) ms.wgrid_out = true;
    if (ms.wndfld_on || ms.presfld_on) windpres_field_init(g, clk, rc.flow_path, ders, ms);
    // The curve and station files of precipitation are not read.
    if (!ms.precip_curve_card.empty())
        diag_warning("Precipitation and evaporation curve files are not read: " + ms.precip_curve_card,
                     "  Only the constant precipitation and evaporation rates act");
    if (ms.wnd_curve_on) wind_curve_eval(clk, ms);
    if (ms.pres_curve_on) pres_curve_eval(clk, rhow, ms);
    if (ms.metsta_on) metsta_eval(g, clk, ms);
    // The meteorological output group writes at the times of the list the
    // WIND_OUT_TIMES_LIST card chose, unless the output cards chose one.
    if (out && ms.wind_out_list >= 1 && ms.wind_out_list <= n_time_lists &&
        out->group(og_met).list_index == 0)
        out->group(og_met).list_index = ms.wind_out_list;
    // For type 7 wndvelx and wndvely hold the file's stresses, so output of them as velocities
    // would mislead.
    if (ms.wndtype == 7 && ms.wndfld_on && out) {
        out->output_wind_velocity = false;
        out->wind_mag_output = false;
    }
}

void met_step_eval(const grid_geom& g, const flow_ctrl& fc, float rhow, met_state& ms) {
    if (!ms.wnd_curve_on && !ms.pres_curve_on && !ms.metsta_on) return;
    const met_clock clk = met_clock_of(fc);
    if (ms.wnd_curve_on) wind_curve_eval(clk, ms);
    if (ms.pres_curve_on) pres_curve_eval(clk, rhow, ms);
    if (ms.metsta_on) metsta_eval(g, clk, ms);
}

// Time should not go back between calls: records are read forward without rewinding, and a time
// before the held pair gets the earlier record unblended.
void met_field_step(const grid_geom& g, const flow_ctrl& fc, der_state& ders, met_state& ms,
                    const vec1<int>* iwet) {
    if (!ms.wndfld_on && !ms.presfld_on) return;
    windpresfield_eval(g, met_clock_of(fc), &ders, ms, iwet);
}

void met_restart_eval(const grid_geom& g, const flow_ctrl& fc, float rhow, der_state& ders, met_state& ms,
                      const vec1<int>* iwet) {
    // the time and ramp as the step that reached the hot start time had them
    met_clock clk = met_clock_of(fc);
    // clk is a copy, so fc keeps its own time and ramp. 5400 s gives 1.5 h, and the ramp is
    // computed from that value, hence the order.
    clk.timehrs = fc.timesecs / 3600.0f;
    clk.ramp = ramp_cosine(clk.timehrs, fc.ramp_duration);
    if (ms.wnd_curve_on) wind_curve_eval(clk, ms);
    if (ms.pres_curve_on) pres_curve_eval(clk, rhow, ms);
    if (ms.wndfld_on || ms.presfld_on) windpresfield_eval(g, clk, &ders, ms, iwet);
    if (ms.metsta_on) metsta_eval(g, clk, ms);
}

void wind_lagrangian_update(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, met_state& ms) {
    const int n = g.ncells;
    const bool curve = ms.wnd_curve_on;
    // A wind curve takes precedence over the per-cell wind, whose arrays must cover the active
    // cells before they are read.
    const bool field = !curve && (ms.wndfld_on || ms.metsta_on) && static_cast<int>(ms.wndvelx.size()) >= n;
    if (!curve && !field) return;
    // wind_init allocates wndcoef for frame 1; left empty, it ends the call here.
    if (static_cast<int>(ms.wndcoef.size()) < n) return;
    const bool waves = static_cast<int>(fs.us.size()) >= n && static_cast<int>(fs.vs.size()) >= n;
    const float c0 = fc.ramp * ms.rhoa_rhow, df = ms.dragfac;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        const float wx = curve ? ms.wndx : ms.wndvelx(i);
        const float wy = curve ? ms.wndy : ms.wndvely(i);
        const float usi = waves ? fs.us(i) : 0.0f, vsi = waves ? fs.vs(i) : 0.0f;
        // Wr = W - u + us
        const float rx = wx - fs.u(i) + usi, ry = wy - fs.v(i) + vsi;
        const float r = std::sqrt(rx * rx + ry * ry);
        // With W = (4, 4), u = (1, 0) and no wave drift, Wr = (3, 4) and r = 5, so the cell gets
        // c0 * 5 * Cd(5) * area.
        ms.wndcoef(i) = c0 * r * wind_drag_coef(r, df) * g.areap(i);
    });
}

}  // namespace qel
