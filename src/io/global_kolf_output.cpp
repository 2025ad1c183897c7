/*
 * Writes the solution as datasets into the model-data file of each output group that is due, and
 * supplies the wet flags, node depths and dataset names that go with them. write_global_kolf asks
 * the groups in turn; a due group gets its own group_writer, which fixes file, prefix, time and
 * wet flags, and its fields are written through that. When the writer is destroyed it notes the
 * time record as whole. Derived fields share the work arrays of oc, so each must be written before
 * its array is filled again. The text output takes its wet flags from here too.
 */
#include "io/global_kolf_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "control/gravity.hpp"
#include "control/stop_signal.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/met_fields.hpp"
#include "hydro/water_properties.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/kolf_writers.hpp"
#include "io/output_work.hpp"
#include "numerics/der_cell.hpp"

namespace qel {

namespace {

constexpr int wet = 0;  // only wet cells carry their value
constexpr int all = 1;  // every active cell carries its value

// The writes of one group: its file, the dataset prefix and the time stamp.
class group_writer {
public:
    // The wet flags are formed from the flow state as it is now, so a writer fits the present
    // state and is not kept for a later step.
    group_writer(const output_ctl& oc, const output_sources& src, const out_group& grp, float time)
        : wet_(wet_of(*src.flow)),
          env_{*src.grid, wet_, src.nodewt, oc.kolf_compression, oc.out_reftime},
          file_(grp.file),
          prefix_(std::string(text_trimmed(oc.sim_label)) + "/"),
          time_(time) {
        // Node flags are attached on a mesh alone; elsewhere global_node_dry returns false and
        // env_ is left as it was built.
        if (global_node_dry(*src.grid, src.nodewt, *src.flow, node_dry_)) env_.node_dry = &node_dry_;
    }
    // The group's datasets are all written (each file closed after its
    // write): the file's last whole record is this one. Not so when a
    // failure ends the run half-way through the group.
    ~group_writer() {
        // While a failure unwinds the stack the exception count is not 0, and wrote_ is still
        // false when a due group found no field to write. In both cases no record is noted.
        if (wrote_ && std::uncaught_exceptions() == 0)
            stop_note_record(text_trimmed(file_), static_cast<double>(time_));
    }
    // A copy would note the record a second time, and its env_ would point at the node flags of
    // the first object. The writer can still be returned by value below, because C++17 builds the
    // returned temporary in place.
    group_writer(const group_writer&) = delete;
    group_writer& operator=(const group_writer&) = delete;

    // wrote_ is set after the write has returned, so a write that throws does not count.
    void scalar(std::string_view name, const vec1<float>& v, std::string_view unit, int cells) const {
        write_kolf_scalar(env_, file_, prefix_, name, v, unit, time_, cells);
        wrote_ = true;
    }
    void vector(std::string_view name, const vec1<float>& x, const vec1<float>& y, std::string_view unit,
                int cells) const {
        write_kolf_vector(env_, file_, prefix_, name, x, y, unit, time_, cells);
        wrote_ = true;
    }
    // Values formed at the nodes of a mesh, written as they are.
    void nodes(std::string_view name, const vec1<float>& v, std::string_view unit) const {
        write_kolf_node_scalar(env_, file_, prefix_, name, v, unit, time_);
        wrote_ = true;
    }

private:
    // Static because it runs while the members are still being initialised, and so must not use
    // them.
    static vec1<int> wet_of(const flow_state& fs) {
        vec1<int> w;
        output_wet_flags(fs, w);
        return w;
    }

    // env_ may hold the address of this array, so the two have to live in the same object.
    vec1<int> node_dry_;
    vec1<int> wet_;  // the cells that hold water
    // Stands after wet_ because members are initialised in the order of their declaration and env_
    // is built from wet_.
    kolf_write_env env_;
    std::string file_, prefix_;
    float time_;
    // Mutable because the group functions take the writer by const reference, which is what lets
    // them accept a temporary.
    mutable bool wrote_ = false;  // a dataset of the group was written
};

// Writes level, pressure and volume error. The flow state is const here, unlike in the text
// output, which fills in the level of the ghost cells.
void wse_group(output_ctl& oc, const flow_ctrl& fc, const output_sources& src, const group_writer& w) {
    const grid_geom& g = *src.grid;
    const flow_state& fs = *src.flow;
    const int n = g.ncells;
    w.scalar("Water_Elevation", fs.eta, "m", wet);
    if (oc.pressure_residuals_output && has_cells(fs.rsp, n))
        w.scalar("Pres_Norm_Res", fs.rsp, "m^2/s^2", wet);
    if (oc.pressure_output) w.scalar("Pressure", fs.p, "m^2/s^2", all);
    if (oc.total_depth_output) w.scalar("Total_Water_Depth", fs.h, "m", wet);
    // The predicted depth and level of a predictor step are not computed by
    // the implicit solver; their datasets are left out.
    if (oc.water_level_gradient_output) {
        vec1<float>& ex = oc.work[0];
        vec1<float>& ey = oc.work[1];
        // The solver's own slopes are used when the scheme is not 0 and both fields cover the
        // cells. Otherwise they come from the pressure gradient: with g = 9.81, a dpx of 0.01962
        // gives 0.002.
        if (fc.solution_scheme == 0 || !has_cells(fs.detax, n) || !has_cells(fs.detay, n)) {
            // d(eta)/dx = dp/dx / g
            each_cell(1, n, work_kind::light_cells, [&](int i) { ex(i) = flow_grav_inv * fs.dpx(i); });
            each_cell(1, n, work_kind::light_cells, [&](int i) { ey(i) = flow_grav_inv * fs.dpy(i); });
            w.scalar("detax", ex, "none", wet);
            w.scalar("detay", ey, "none", wet);
        } else {
            w.scalar("detax", fs.detax, "none", wet);
            w.scalar("detay", fs.detay, "none", wet);
        }
    }
    if (oc.pressure_gradient_output) {
        w.scalar("dpx", fs.dpx, "m/s^2", all);
        w.scalar("dpy", fs.dpy, "m/s^2", all);
    }
    if (oc.pressure_correction_output && has_cells(fs.pp, n))
        w.scalar("Pressure_Correction", fs.pp, "m^2/s^2", all);
    if (oc.pressure_correction_gradient_output && has_cells(fs.dppx, n) && has_cells(fs.dppy, n)) {
        w.scalar("dppx", fs.dppx, "m/s^2", all);
        w.scalar("dppy", fs.dppy, "m/s^2", all);
    }
    // volres fills the array and the result is scaled in place: 0.5 m^3 in a cell 2 m deep with an
    // area of 100 m^2 is 100 x 0.5 / 200 = 0.25 per cent. The depth is a divisor, so the value has
    // a meaning on wet cells only.
    if (oc.vol_res_output && src.volres) {
        vec1<float>& r = oc.work[0];
        src.volres(r);
        // per cent of the cell's water volume: 100 r / (h A)
        each_cell(1, n, work_kind::light_cells,
                  [&](int i) { r(i) = 100.0f * r(i) / (fs.h(i) * g.areap(i)); });
        w.scalar("Vol_Per_Err", r, "%", wet);
    }
}

// Writes the current, its magnitude and its derivatives. Where wave flux is on, the current is u,
// v less the wave flux velocity us, vs.
void vel_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const grid_geom& g = *src.grid;
    const flow_state& fs = *src.flow;
    const int n = g.ncells;
    const bool flux_vel = has_cells(fs.us, n) && has_cells(fs.vs, n);
    if (oc.vel_mag_output) w.scalar("Current_Magnitude", fs.uv, "m/s", wet);
    // Both the switch and the two flux fields are needed. With u = 0.80 and us = 0.10 the current
    // is 0.70 and the total stays 0.80; otherwise u and v go out as the current and there is no
    // total dataset.
    if (src.wave_flux && flux_vel) {
        vec1<float>& cx = oc.work[0];
        vec1<float>& cy = oc.work[1];
        each_cell(1, n, work_kind::light_cells, [&](int i) { cx(i) = fs.u(i) - fs.us(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { cy(i) = fs.v(i) - fs.vs(i); });
        w.vector("Current_Velocity", cx, cy, "m/s", wet);
        if (oc.total_vel_output) {
            w.vector("Total_Flux_Velocity", fs.u, fs.v, "m/s", wet);
            // Nested on purpose of order: the magnitude switch has an effect only when the total
            // velocity itself is written. Components of 0.3 and 0.4 give 0.5.
            if (oc.total_vel_mag_output) {
                vec1<float>& m = oc.work[2];
                each_cell(1, n, work_kind::light_cells,
                          [&](int i) { m(i) = std::sqrt(fs.u(i) * fs.u(i) + fs.v(i) * fs.v(i)); });
                w.scalar("Total_Flux_Velocity_Magnitude", m, "m/s", wet);
            }
        }
    } else {
        w.vector("Current_Velocity", fs.u, fs.v, "m/s", wet);
    }
    if (oc.velocity_gradient_output) {
        w.scalar("dux", fs.dux, "1/s", wet);
        w.scalar("duy", fs.duy, "1/s", wet);
        w.scalar("dvx", fs.dvx, "1/s", wet);
        w.scalar("dvy", fs.dvy, "1/s", wet);
    }
    // curvxy fills both arrays from the gradient of one component, so the results for u are
    // written before the call for v reuses a and b.
    if (oc.velocity_curvature_output && src.grad_op != nullptr) {
        vec1<float>& a = oc.work[0];
        vec1<float>& b = oc.work[1];
        curvxy(*src.grad_op, g, fs.dux, fs.duy, a, b);
        w.scalar("d2udx2", a, "1/m/s", wet);
        w.scalar("d2udy2", b, "1/m/s", wet);
        curvxy(*src.grad_op, g, fs.dvx, fs.dvy, a, b);
        w.scalar("d2vdx2", a, "1/m/s", wet);
        w.scalar("d2vdy2", b, "1/m/s", wet);
    }
    if (oc.streamwise_curvature_output) {
        // kappa = (U^2 dv/dx + U V (dv/dy - du/dx) - V^2 du/dy) / |U|^3, current relative to the wave flux
        vec1<float>& k = oc.work[0];
        // By the formula above, U = 1, V = 0, uv = 1 and dv/dx = 0.5 give 0.5 1/m, a bend of 2 m
        // radius. The squared speed is taken from uv.
        each_cell(1, n, work_kind::light_cells, [&](int i) {
            const float U = flux_vel ? fs.u(i) - fs.us(i) : fs.u(i);
            const float V = flux_vel ? fs.v(i) - fs.vs(i) : fs.v(i);
            k(i) = streamline_curv(U, V, fs.uv(i) * fs.uv(i), fs.dux(i), fs.duy(i), fs.dvx(i), fs.dvy(i));
        });
        w.scalar("Streamwise_Curvature", k, "1/m", wet);
    }
    if (oc.velocity_residuals_output && has_cells(fs.rsu, n) && has_cells(fs.rsv, n)) {
        w.scalar("Vx_Norm_Res", fs.rsu, "m/s", wet);
        w.scalar("Vy_Norm_Res", fs.rsv, "m/s", wet);
    }
}

// Writes the sediment totals and the transport by waves. The total transport has no switch and
// needs both of its components; the residual of the concentration is written in debug mode alone.
void sed_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const int n = src.grid->ncells;
    if (oc.conc_output && has_cells(src.ctot, n)) w.scalar("Concentration", *src.ctot, "kg/m^3", wet);
    if (oc.capac_output && src.sed_model != 3 && has_cells(src.ctotstar, n))
        w.scalar("Capacity", *src.ctotstar, "kg/m^3", wet);
    if (has_cells(src.qtx, n) && has_cells(src.qty, n))
        w.vector("Total_Sediment_Transport", *src.qtx, *src.qty, "kg/m/s", wet);
    if (oc.frac_susp_output && has_cells(src.frac_susp, n))
        w.scalar("Fraction_Suspended", *src.frac_susp, "none", wet);
    if (src.debug_mode && has_cells(src.conc_res, n)) w.scalar("Conc_Res", *src.conc_res, "kg/m^3", wet);
    const wave_forcing* wf = src.waves;
    // The unit vectors of the waves are part of the condition because the second dataset needs a
    // direction. The table of rates is not measured here: it must have a row for each cell and a
    // column for each size class.
    if (src.wave_sed_trans && src.wave_sed_onshore != nullptr && wf != nullptr && has_cells(&wf->wunitx, n) &&
        has_cells(&wf->wunity, n)) {
        // q = sum over the size classes of the wave-induced transport along
        // the waves' direction (onshore positive), the rate the bed change
        // takes: rhos times the volume rate of each class, kg/m/s
        const mat1<float>& qk = *src.wave_sed_onshore;
        vec1<float>& q = oc.work[0];
        each_cell(1, n, work_kind::light_cells, [&](int i) {
            // Classes of opposite sign offset each other: 0.03 and -0.01 add up to 0.02.
            float s = 0.0f;
            for (int k = 1; k <= src.nsed; ++k) s += qk(i, k);
            q(i) = s;
        });
        w.scalar("Wave_Sed_Trans_Onshore", q, "kg/m/s", wet);
        // q has to stay whole in work[0] while both components are formed from it, hence two
        // further arrays. A negative q turns the vector against the waves: -0.02 along (0.6, 0.8)
        // gives (-0.012, -0.016).
        vec1<float>& qx = oc.work[1];
        vec1<float>& qy = oc.work[2];
        each_cell(1, n, work_kind::light_cells, [&](int i) { qx(i) = q(i) * wf->wunitx(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { qy(i) = q(i) * wf->wunity(i); });
        w.vector("Wave_Sed_Trans", qx, qy, "kg/m/s", wet);
    }
}

// Writes the depth and the bed change. On a mesh the depth has one value per node, while the
// change is given at the cells on either kind of grid.
void morph_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const grid_geom& g = *src.grid;
    const int n = g.ncells;
    vec1<float>& d = oc.work[0];
    vec1<float> zbn;
    // Node values go through nodes(), as the cell writers expect one value per cell. When
    // global_node_depth returns false, zbn is not used and the cell depths are written.
    if (global_node_depth(g, src.nodewt, zbn)) {
        w.nodes("Depth", zbn, "m");
    } else {
        each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = -g.zb(i); });
        w.scalar("Depth", d, "m", all);
    }
    // The change is the present bed less the starting one, so erosion is negative: from -1.0 to
    // -1.3 m gives -0.3.
    if (oc.morph_output && has_cells(src.zb_start, n)) {
        const vec1<float>& z0 = *src.zb_start;
        each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = g.zb(i) - z0(i); });
        w.scalar("Morphology_Change", d, "m", all);
    }
}

// Writes the wave and roller fields. The caller must have checked that src.waves exists and covers
// the cells, as it is used here without a test.
void wave_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const int n = src.grid->ncells;
    const flow_state& fs = *src.flow;
    const wave_forcing& wf = *src.waves;
    w.scalar("Wave_Height", wf.whgt, "m", wet);
    w.scalar("Wave_Period", wf.wper, "s", wet);
    vec1<float>& x = oc.work[0];
    vec1<float>& y = oc.work[1];
    vec1<float>& m = oc.work[2];
    // The wave height is laid along the unit direction: 2 m along (0, 1) gives (0, 2).
    if (has_cells(&wf.wunitx, n) && has_cells(&wf.wunity, n)) {
        each_cell(1, n, work_kind::light_cells, [&](int i) { x(i) = wf.whgt(i) * wf.wunitx(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { y(i) = wf.whgt(i) * wf.wunity(i); });
        w.vector("Wave_Height_Vec", x, y, "m", wet);
    }
    if (oc.wave_diss_output) w.scalar("Wave_Dissipation", wf.wdiss, "W/m^2", wet);
    if (oc.wave_break_index_output && has_cells(src.wbrkind, n))
        w.scalar("Wave_Breaking", *src.wbrkind, "none", wet);
    if (oc.wave_rad_output && has_cells(src.wavestrx, n) && has_cells(src.wavestry, n)) {
        const vec1<float>& sx = *src.wavestrx;
        const vec1<float>& sy = *src.wavestry;
        // force per unit area over the water density
        w.vector("Wave_Rad_Str", sx, sy, "m^2/s^2", wet);
        // The magnitude goes into m, as sx and sy are the solver's own arrays and must not be
        // changed.
        each_cell(1, n, work_kind::light_cells,
                  [&](int i) { m(i) = std::sqrt(sx(i) * sx(i) + sy(i) * sy(i)); });
        w.scalar("Wave_Rad_Str_Mag", m, "m^2/s^2", wet);
    }
    if (oc.wave_bot_orb_vel_output) w.scalar("Wave_Bot_Orb_Vel", wf.worb, "m/s", wet);
    if (oc.wave_length_output && has_cells(&wf.wlen, n)) w.scalar("Wave_Length", wf.wlen, "m", wet);
    if (oc.wave_velocity_output && has_cells(fs.us, n) && has_cells(fs.vs, n)) {
        w.vector("Wave_Flux_Velocity", fs.us, fs.vs, "m/s", wet);
        // Reached only when the flux velocity itself is written, so this switch has no effect
        // alone.
        if (oc.wave_velocity_magnitude_output) {
            each_cell(1, n, work_kind::light_cells,
                      [&](int i) { m(i) = std::sqrt(fs.us(i) * fs.us(i) + fs.vs(i) * fs.vs(i)); });
            w.scalar("Wave_Flux_Velocity_Magnitude", m, "m/s", wet);
        }
    }
    // Half of the stored value is written, formed in m so that the source field stays as it is.
    if (oc.roller_energy_output && has_cells(src.rol_energy, n)) {
        const vec1<float>& e = *src.rol_energy;
        each_cell(1, n, work_kind::light_cells, [&](int i) { m(i) = 0.5f * e(i); });
        w.scalar("Roller_Energy", m, "J/m^2", wet);
    }
    // The roller stress is formed on request by a callback that fills x and y. An unset callback
    // leaves the dataset out, even with the switch on.
    if (oc.roller_stress_output && src.roller_stress) {
        src.roller_stress(x, y);
        w.vector("Roller_Stress", x, y, "m^2/s^2", wet);
    }
    if (oc.roller_dissipation_output && src.roller_diss) {
        src.roller_diss(m);
        w.scalar("Roller_Dissipation", m, "W/m^2", wet);
    }
}

// Writes the wind and air pressure fields, and prints the output time itself when a kind of wind
// is on. The caller must have checked that src.met exists.
void met_group(output_ctl& oc, const output_sources& src, output_pass& pass, const group_writer& w) {
    const int n = src.grid->ncells;
    const met_fields& met = *src.met;
    vec1<float>& m = oc.work[0];
    if (met.metsta_on || met.wndfld_on) {
        print_output_time(pass);
        const bool wind = has_cells(&met.wndvelx, n) && has_cells(&met.wndvely, n);
        // Wind type 7 leaves out the velocity and its magnitude, while the stress below is still
        // looked at.
        if (src.wndtype != 7 && wind) {
            w.vector("Wind_Velocity", met.wndvelx, met.wndvely, "m/s", all);
            if (oc.wind_mag_output) {
                each_cell(1, n, work_kind::light_cells,
                          [&](int i) { m(i) = std::hypot(met.wndvelx(i), met.wndvely(i)); });
                w.scalar("Wind_Magnitude", m, "m/s", all);
            }
        }
        const bool stress = has_cells(&met.tauwindx, n) && has_cells(&met.tauwindy, n);
        // the kinematic stress: over the water density
        if (oc.wind_stress_output && stress)
            w.vector("Wind_Stress", met.tauwindx, met.tauwindy, "m^2/s^2", all);
        // Has its own switch, so the magnitude can be written without the stress vector.
        if (oc.wind_stress_mag_output && stress) {
            each_cell(1, n, work_kind::light_cells,
                      [&](int i) { m(i) = std::hypot(met.tauwindx(i), met.tauwindy(i)); });
            w.scalar("Wind_Stress_Magnitude", m, "m^2/s^2", all);
        }
    } else if (met.wnd_curve_on) {
        print_output_time(pass);
        // work[0] is kept for the speed, so the components take the next two arrays. The single
        // wind of the curve is spread over the cells to give datasets of the usual shape.
        vec1<float>& x = oc.work[1];
        vec1<float>& y = oc.work[2];
        each_cell(1, n, work_kind::light_cells, [&](int i) { x(i) = met.wndx; });
        each_cell(1, n, work_kind::light_cells, [&](int i) { y(i) = met.wndy; });
        w.vector("Wind_Velocity", x, y, "m/s", all);
        // One speed serves the whole grid, so it is computed once, outside the loop: (3, 4) gives
        // 5.
        const float speed = std::hypot(met.wndx, met.wndy);
        each_cell(1, n, work_kind::light_cells, [&](int i) { m(i) = speed; });
        w.scalar("Wind_Magnitude", m, "m/s", all);
    }
    // Air pressure does not hang on the wind switches and is written even when no wind is on.
    if (oc.atm_press_output && has_cells(&met.pressatm, n)) w.scalar("Atm_Pressure", met.pressatm, "Pa", all);
    if (oc.atm_press_grad_output && has_cells(&met.dpatmx, n) && has_cells(&met.dpatmy, n)) {
        w.scalar("Atm_Pressure_GradX", met.dpatmx, "Pa/m", all);
        w.scalar("Atm_Pressure_GradY", met.dpatmy, "Pa/m", all);
    }
}

// Writes grain size percentiles in mm. D50 and D90 come from their own fields; the others are
// asked from the sedpercentile callback.
void bedcomp_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const int n = src.grid->ncells;
    vec1<float>& d = oc.work[0];
    // Scales into the work array, as the source is the solver's field: 0.00025 m becomes 0.25 mm.
    const auto mm = [&](const vec1<float>& metres, const char* name) {
        each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = 1000.0f * metres(i); });
        w.scalar(name, d, "mm", all);
    };
    if (has_cells(src.d50, n)) mm(*src.d50, "D50");
    // pct_output is read below with the index of sed_percentiles, so the fixed 11 depends on 90
    // standing at that place in the table.
    const bool d90_on = src.pct_output[11];
    if (d90_on && has_cells(src.d90, n)) mm(*src.d90, "D90");
    // Without the callback the percentiles end here, with D50 and D90 at most.
    if (!src.sedpercentile) return;
    for (std::size_t k = 0; k < sed_percentiles.size(); ++k) {
        const int pct = sed_percentiles[k];
        // 50 and 90 were dealt with above; taking them again would write the same dataset names
        // twice.
        if (pct == 50 || pct == 90 || !src.pct_output[k]) continue;
        // The callback leaves metres in d, which are then scaled in place before the write.
        src.sedpercentile(pct, d);
        each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = 1000.0f * d(i); });
        w.scalar(percentile_name(pct), d, "mm", all);
    }
}

// Writes the values by size class and by bed layer, one dataset for each column of the tables.
// Classes and layers are counted from 1.
void sedfrac_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    const int n = src.grid->ncells;
    vec1<float>& c = oc.work[0];
    // Returns a reference to the shared array c, good until the next call. Each use below writes
    // the column at once, so two columns must not be asked for in one write.
    const auto column = [&](const mat1<float>& a, int k) -> const vec1<float>& {
        each_cell(1, n, work_kind::light_cells, [&](int i) { c(i) = a(i, k); });
        return c;
    };
    // Tests the table before column indexes it: it must exist, have a row for each cell and reach
    // column k.
    const auto cols_ok = [n](const mat1<float>* a, int k) {
        return a != nullptr && static_cast<int>(a->size1()) >= n && static_cast<int>(a->size2()) >= k;
    };
    for (int k = 1; k <= src.nsed; ++k) {
        if (cols_ok(src.Ctk, k))
            w.scalar("Concentration" + class_text(k), column(*src.Ctk, k), "kg/m^3", wet);
        if (src.sed_model != 3 && cols_ok(src.Ctkstar, k))
            w.scalar("Capacity" + class_text(k), column(*src.Ctkstar, k), "kg/m^3", wet);
    }
    for (int l = 1; l <= src.nlayers; ++l) {
        if (cols_ok(src.db, l)) w.scalar("Thickness" + layer_text(l), column(*src.db, l), "m", all);
        // Skips the fractions of a layer that has no table, after its thickness has been written.
        if (src.pbk == nullptr || static_cast<int>(src.pbk->size()) < l) continue;
        // Layers count from 1 but the vector from 0, so layer 1 is entry 0.
        const mat1<float>& p = (*src.pbk)[static_cast<std::size_t>(l - 1)];
        for (int k = 1; k <= src.nsed; ++k)
            if (cols_ok(&p, k)) w.scalar(fraction_name(k, l), column(p, k), "none", all);
    }
}

// Writes bed stress and roughness. Without a friction state the group writes nothing, and its
// writer then notes no record.
void fric_group(output_ctl& oc, const output_sources& src, const group_writer& w) {
    if (src.fric == nullptr) return;
    const int n = src.grid->ncells;
    const fric_state& fr = *src.fric;
    const flow_state& fs = *src.flow;
    vec1<float>& v = oc.work[0];
    if (oc.mean_bed_shear_stress_output && has_cells(&fr.taub, n))
        w.scalar("Bed_Shear_Stress_Mean", fr.taub, "Pa", wet);
    // The relative roughness is worked back by z0_rel_from_cd from the friction coefficient, the
    // speed and uelwc, so both friction fields have to be there.
    if (oc.normalized_apparent_roughness_output && has_cells(&fr.cfrict, n) && has_cells(&fr.uelwc, n)) {
        each_cell(1, n, work_kind::light_cells,
                  [&](int i) { v(i) = z0_rel_from_cd(fr.uelwc(i), fs.uv(i), fr.cfrict(i)); });
        w.scalar("Norm_App_Rough", v, "-", wet);
    }
    const bool z0 = has_cells(&fr.rough_len, n);
    // The roughness length is given as a share of the depth: 0.001 m under 2 m of water is 0.0005.
    if (oc.normalized_bed_roughness_output && z0) {
        each_cell(1, n, work_kind::light_cells, [&](int i) { v(i) = fr.rough_len(i) / fs.h(i); });
        w.scalar("Norm_Rough", v, "-", wet);
    }
    // A roughness length of 0.001 m gives a height of 0.03 m.
    if (oc.roughness_height_output && z0) {
        // k_s = 30 z0
        each_cell(1, n, work_kind::light_cells, [&](int i) { v(i) = 30.0f * fr.rough_len(i); });
        w.scalar("Roughness_Height_Total", v, "m", wet);
    }
    // Joins the switch, the test of the field and the write for the stored fields. The unit is a
    // metre unless the call names another, as the Manning coefficient does.
    const auto height = [&](bool on, const vec1<float>& a, const char* name, const char* unit = "m") {
        if (on && has_cells(&a, n)) w.scalar(name, a, unit, wet);
    };
    height(oc.ripple_roughness_height_output, fr.rough_ripple, "Roughness_Height_Ripple");
    height(oc.megaripple_roughness_height_output, fr.rough_megaripple, "Roughness_Height_Megaripple");
    height(oc.dune_roughness_height_output, fr.rough_dune, "Roughness_Height_Dune");
    height(oc.grain_roughness_height_output, fr.rough_grain, "Roughness_Height_Grain");
    height(oc.transport_roughness_height_output, fr.rough_transport, "Roughness_Height_Transport_Current");
    height(oc.mannings_coef_output, fr.manning_n, "Mannings_Coefficient", "s/m^(1/3)");
}

}  // namespace

// A cell flagged wet still holds no water when its level is the null value. The comparison is
// exact, so a level that is not a number passes as water and stays visible in the output.
bool cell_holds_water(const flow_state& fs, int i) {
    return fs.iwet(i) == 1 && fs.eta(i) != kolf_null_value;
}

// wet gets the length of iwet, starting from 0, so cells past the end of eta count as dry. With
// 100 flags and 90 levels, cells 91 to 100 stay 0.
void output_wet_flags(const flow_state& fs, vec1<int>& wet) {
    wet.assign(fs.iwet.size(), 0);
    const std::size_t n = std::min(fs.iwet.size(), fs.eta.size());
    for (std::size_t i = 1; i <= n; ++i) wet(i) = cell_holds_water(fs, static_cast<int>(i)) ? 1 : 0;
}

// The same flags for cells 1 to ncells, but ghost cells go by iwet alone, so a null level does not
// make them dry.
void text_wet_flags(const grid_geom& g, const flow_state& fs, vec1<int>& wet) {
    output_wet_flags(fs, wet);
    // The count is held at 0 or more before the conversion, as a negative one would become a huge
    // unsigned start. wet has the length of iwet, so the index stays inside both.
    for (std::size_t i = static_cast<std::size_t>(std::max(g.ncells, 0)) + 1; i <= wet.size(); ++i)
        wet(i) = fs.iwet(i) == 1 ? 1 : 0;
}

// Returns false without touching node_dry when the grid is no mesh or has no node weights; the
// caller must then not use the flags.
bool global_node_dry(const grid_geom& g, const mat1<float>* nodewt, const flow_state& fs,
                     vec1<int>& node_dry) {
    // On a mesh a dry node carries no wet-only value: no cell around it
    // that holds water, or a level below its bed.
    if (g.ncells_poly <= 0 || nodewt == nullptr) return false;
    // Uses the same flags as the cell datasets, so that nodes and cells agree on where there is
    // water.
    vec1<int> wet;
    output_wet_flags(fs, wet);
    mesh_dry_nodes(g, *nodewt, wet, fs.eta, node_dry);
    return true;
}

// Returns false and leaves depth alone when the grid is no mesh or has no node weights, which
// tells the caller to write cell depths.
bool global_node_depth(const grid_geom& g, const mat1<float>* nodewt, vec1<float>& depth) {
    // On a mesh the bed is formed at the nodes: the mesh's node depths
    // where the bed has not moved (depth = -zb).
    if (g.ncells_poly <= 0 || nodewt == nullptr) return false;
    mesh_node_bed(g, *nodewt, depth);
    // mesh_node_bed gives elevations, so the sign is turned in place: -3.5 becomes a depth of 3.5.
    for (float& z : depth) z = -z;
    return true;
}

// Layer 3 gives " (3)" and layer 12 gives " (12)", with the leading space as part of the text.
std::string layer_text(int layer) {
    char b[16];
    std::snprintf(b, sizeof b, layer < 10 ? " (%1d)" : " (%2d)", layer);
    return b;
}

// Class numbers are filled with a zero to two digits: 3 gives "_03" and 12 gives "_12".
std::string class_text(int cls) {
    char b[16];
    std::snprintf(b, sizeof b, "_%02d", cls);
    return b;
}

// The number is padded with a space to two places: 16 gives "D16", while 5 would give "D 5".
std::string percentile_name(int pct) {
    char b[16];
    std::snprintf(b, sizeof b, "D%2d", pct);
    return b;
}

// Both parts are padded to five characters before they are joined, so the layer starts at the same
// place in each name with a class of up to four digits. Class 3 in layer 2 gives "Fraction_03",
// three spaces and "(2)"; the padding at the end is trimmed off.
std::string fraction_name(int cls, int layer) {
    std::string c = class_text(cls), l = layer_text(layer);
    c.resize(std::max<std::size_t>(c.size(), 5), ' ');
    l.resize(std::max<std::size_t>(l.size(), 5), ' ');
    return std::string(text_trimmed("Fraction" + c + l));
}

void write_global_kolf(output_ctl& oc, flow_ctrl& fc, const output_sources& src, output_pass& pass) {
    const grid_geom& g = *src.grid;
    // Comes before the groups, which index the work arrays without testing their size.
    output_work_size(oc, g.ncells_total);
    // due is the first test of each condition below, so is_output_time is asked about a group even
    // when its fields are missing.
    const auto due = [&](int grp) { return is_output_time(oc, grp, fc, pass); };
    // Called once the group is known to be due. The writer is a temporary that ends with the
    // statement using it, so the record of one group is noted before the next group starts.
    const auto writer = [&](int grp) { return group_writer(oc, src, oc.group(grp), fc.timehrs); };

    if (due(og_wse)) {
        print_output_time(pass);
        wse_group(oc, fc, src, writer(og_wse));
    }
    if (due(og_vel)) {
        print_output_time(pass);
        vel_group(oc, src, writer(og_vel));
    }
    if (due(og_eddy)) {
        print_output_time(pass);
        writer(og_eddy).scalar("Eddy_Viscosity", src.flow->vis, "m^2/s", wet);
    }
    if (due(og_sed)) {
        print_output_time(pass);
        sed_group(oc, src, writer(og_sed));
    }
    if (due(og_morph)) {
        print_output_time(pass);
        morph_group(oc, src, writer(og_morph));
    }
    if (due(og_salt) && has_cells(src.sal, g.ncells))
        writer(og_salt).scalar("Salinity", *src.sal, "ppt", wet);
    // wave_group relies on these tests; the null test must come before has_fields.
    if (due(og_wave) && src.waves != nullptr && src.waves->has_fields(g.ncells)) {
        print_output_time(pass);
        wave_group(oc, src, writer(og_wave));
    }
    // met_group prints the time itself, as that depends on the kind of wind.
    if (due(og_met) && src.met != nullptr) met_group(oc, src, pass, writer(og_met));
    if (due(og_bedcomp)) bedcomp_group(oc, src, writer(og_bedcomp));
    if (due(og_sedfrac)) sedfrac_group(oc, src, writer(og_sedfrac));
    if (due(og_fric)) fric_group(oc, src, writer(og_fric));
}

}  // namespace qel
