/*
 * Writes the solution as text datasets for the output groups that are due, and lists beforehand
 * the files those datasets could go to. write_global_ascii asks the groups in turn and gives a due
 * one a short-lived dat_writer, through which the group's fields are written; derived fields are
 * first formed in the work arrays of oc, which the groups share. The wet flags are formed at most
 * once for a grid with cells and serve the later groups of the same call. The table in
 * global_ascii_files repeats the short names of the group functions by hand, so a dataset added in
 * one place has to be added in the other.
 */
#include "io/global_ascii_output.hpp"

#include <cmath>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/met_fields.hpp"
#include "hydro/water_properties.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/ascii_dataset_writers.hpp"
#include "io/global_kolf_output.hpp"
#include "io/output_work.hpp"
#include "numerics/der_cell.hpp"

namespace qel {

namespace {

// Which cells of a dataset carry their values: as in the model-data files,
// the cells that hold water (the others the dry marker -999), or all.
enum class cells { wet, all };

// The writes of one output call: the ASCII prefix, the time stamp and the
// cells that hold water.
class dat_writer {
public:
    // Gathers what is the same for the datasets of one group, so that the group functions pass
    // names and values alone. The wet flags are kept as a pointer: the caller's array has to
    // outlive the writer.
    dat_writer(output_ctl& oc, const output_sources& src, float timehrs, const vec1<int>& wet)
        : prefix_(src.flow_path + std::string(text_trimmed(src.flow_name))),
          env_{dat_cell_count(*src.grid, src.debug_mode), src.grid->grid_angle, oc.out_reftime, timehrs},
          wet_(&wet) {
        // What has been begun is kept in oc and not here, because a new writer is made for each
        // due group and would lose it.
        env_.begun = &oc.dat_begun;
        env_.cold_start = src.cold_start;
    }

    // name is the long dataset name, word the short one used for the file. Cells are wet by
    // default; fields that also have a meaning on dry land, such as the bed, are passed with
    // cells::all.
    void scalar(std::string_view name, std::string_view word, const vec1<float>& v,
                cells c = cells::wet) const {
        write_dat_scalar(prefix_, name, word, v, env_of(c));
    }
    void vector(std::string_view name, std::string_view word, const vec1<float>& x, const vec1<float>& y,
                cells c = cells::wet) const {
        write_dat_vector(prefix_, name, word, x, y, env_of(c));
    }
    // The number of cells from dat_cell_count, which is given debug_mode. The group functions use
    // it both as the end of their loops and as the length an optional field must have.
    int n() const { return env_.n; }

private:
    // Works on a copy, so that a wet-only dataset does not leave its flags behind for a later one
    // that wants all cells.
    dat_write_env env_of(cells c) const {
        dat_write_env e = env_;
        if (c == cells::wet) e.wet = wet_;
        return e;
    }

    std::string prefix_;
    dat_write_env env_;
    const vec1<int>* wet_;
};

bool has(const vec1<float>& a, int n) {
    return has_cells(a, n);
}
// For the optional fields that output_sources holds by pointer, so both kinds are tested with the
// same call.
bool has(const vec1<float>* a, int n) {
    return has_cells(a, n);
}

// Writes the level and the pressure fields. The level of the ghost cells is first filled in from
// their pressure, which changes the flow state itself; cells 1 to ncells keep the level the solver
// gave them.
void wse(output_ctl& oc, const output_sources& src, const dat_writer& w) {
    const grid_geom& g = *src.grid;
    flow_state& fs = *src.flow;
    const int n = w.n();
    // ghost cells: eta = p / g
    for (int i = g.ncells + 1; i <= g.ncells_total && i <= static_cast<int>(fs.eta.size()); ++i)
        fs.eta(i) = flow_grav_inv * fs.p(i);
    w.scalar("Water_Elevation", "eta", fs.eta);
    if (oc.pressure_residuals_output && has(fs.rsp, n)) w.scalar("Pres_Norm_Res", "rsp", fs.rsp);
    // Pressure keeps its value on dry cells, as do its gradients and its correction below, while
    // level and depth get the dry marker there.
    if (oc.pressure_output) w.scalar("Pressure", "p", fs.p, cells::all);
    if (oc.total_depth_output) w.scalar("Total_Water_Depth", "h", fs.h);
    // As p = g eta, the slope of the level is the pressure gradient over g: with g = 9.81, a dpx
    // of 0.00981 gives 0.001.
    if (oc.water_level_gradient_output) {
        vec1<float>& ex = oc.work[0];
        vec1<float>& ey = oc.work[1];
        each_cell(1, n, work_kind::light_cells, [&](int i) { ex(i) = flow_grav_inv * fs.dpx(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { ey(i) = flow_grav_inv * fs.dpy(i); });
        w.scalar("detax", "detax", ex);
        w.scalar("detay", "detay", ey);
    }
    if (oc.pressure_gradient_output) {
        w.scalar("dpx", "dpx", fs.dpx, cells::all);
        w.scalar("dpy", "dpy", fs.dpy, cells::all);
    }
    if (oc.pressure_correction_output && has(fs.pp, n))
        w.scalar("Pressure_Correction", "pp", fs.pp, cells::all);
    if (oc.pressure_correction_gradient_output && has(fs.dppx, n) && has(fs.dppy, n)) {
        w.scalar("dppx", "dppx", fs.dppx, cells::all);
        w.scalar("dppy", "dppy", fs.dppy, cells::all);
    }
}

// Writes the current and its derivatives. Where wave flux is on, the solver's u and v hold the
// wave flux velocity us, vs as well as the current, and the two are separated here.
void vel(output_ctl& oc, const output_sources& src, const dat_writer& w) {
    const grid_geom& g = *src.grid;
    const flow_state& fs = *src.flow;
    const int n = w.n();
    const bool flux_vel = has(fs.us, n) && has(fs.vs, n);
    // The current is what remains after the wave flux is taken off: u = 0.50 and us = 0.05 give
    // 0.45. With wave flux off, or where us or vs is missing, u and v are written as they are and
    // no total velocity follows.
    if (src.wave_flux && flux_vel) {
        vec1<float>& cx = oc.work[0];
        vec1<float>& cy = oc.work[1];
        each_cell(1, n, work_kind::light_cells, [&](int i) { cx(i) = fs.u(i) - fs.us(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { cy(i) = fs.v(i) - fs.vs(i); });
        w.vector("Current_Velocity", "vel", cx, cy);
        if (oc.total_vel_output) w.vector("Total_Velocity", "totvel", fs.u, fs.v);
    } else {
        w.vector("Current_Velocity", "vel", fs.u, fs.v);
    }
    if (oc.velocity_gradient_output) {
        w.scalar("dux", "dux", fs.dux);
        w.scalar("duy", "duy", fs.duy);
        w.scalar("dvx", "dvx", fs.dvx);
        w.scalar("dvy", "dvy", fs.dvy);
    }
    // curvxy turns the gradient of one velocity component into both arrays, so the two results for
    // u must be written before the call for v overwrites them.
    if (oc.velocity_curvature_output && src.grad_op != nullptr) {
        vec1<float>& a = oc.work[0];
        vec1<float>& b = oc.work[1];
        curvxy(*src.grad_op, g, fs.dux, fs.duy, a, b);
        w.scalar("d2udx2", "d2udx2", a);
        w.scalar("d2udy2", "d2udy2", b);
        curvxy(*src.grad_op, g, fs.dvx, fs.dvy, a, b);
        w.scalar("d2vdx2", "d2vdx2", a);
        w.scalar("d2vdy2", "d2vdy2", b);
    }
    // The third argument of streamline_curv is the squared speed, taken from the solver's uv and
    // not formed again from U and V.
    if (oc.streamwise_curvature_output) {
        vec1<float>& k = oc.work[0];
        each_cell(1, n, work_kind::light_cells, [&](int i) {
            const float U = flux_vel ? fs.u(i) - fs.us(i) : fs.u(i);
            const float V = flux_vel ? fs.v(i) - fs.vs(i) : fs.v(i);
            k(i) = streamline_curv(U, V, fs.uv(i) * fs.uv(i), fs.dux(i), fs.duy(i), fs.dvx(i), fs.dvy(i));
        });
        w.scalar("curv", "curv", k);
    }
    if (oc.velocity_residuals_output && has(fs.rsu, n) && has(fs.rsv, n)) {
        w.scalar("Vx_Norm_Res", "rsu", fs.rsu);
        w.scalar("Vy_Norm_Res", "rsv", fs.rsv);
    }
}

// Writes the sediment totals, leaving out a field that is missing. The transport has no switch of
// its own and needs both components; the capacity is not written for sediment model 3.
void sed(output_ctl& oc, const output_sources& src, const dat_writer& w) {
    const int n = w.n();
    if (oc.conc_output && has(src.ctot, n)) w.scalar("Concentration", "Ct", *src.ctot);
    if (oc.capac_output && src.sed_model != 3 && has(src.ctotstar, n))
        w.scalar("Capacity", "Ctstar", *src.ctotstar);
    if (has(src.qtx, n) && has(src.qty, n)) w.vector("Total_Sediment_Transport", "Qt", *src.qtx, *src.qty);
    if (oc.frac_susp_output && has(src.frac_susp, n)) w.scalar("Fraction_Suspended", "rs", *src.frac_susp);
}

// Writes the depth and the bed change. The array d serves both, so the depth must be written
// before the change is formed.
void morph(output_ctl& oc, const output_sources& src, const dat_writer& w) {
    const grid_geom& g = *src.grid;
    const int n = w.n();
    vec1<float>& d = oc.work[0];
    each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = -g.zb(i); });
    w.scalar("Depth", "dep", d, cells::all);
    // A positive change is deposition: a bed raised from -2.0 to -1.8 m gives 0.2, while its depth
    // falls from 2.0 to 1.8.
    if (oc.morph_output && has(src.zb_start, n)) {
        const vec1<float>& z0 = *src.zb_start;
        each_cell(1, n, work_kind::light_cells, [&](int i) { d(i) = g.zb(i) - z0(i); });
        w.scalar("Morphology_Change", "dzb", d, cells::all);
    }
}

// Writes the wave and roller fields. src.waves is used without a test, so the caller must have
// checked that it exists and covers the cells. The work arrays have fixed parts here: x and y take
// vectors, m takes scalars.
void wave(output_ctl& oc, const output_sources& src, const dat_writer& w) {
    const int n = w.n();
    const flow_state& fs = *src.flow;
    const wave_forcing& wf = *src.waves;
    vec1<float>& x = oc.work[0];
    vec1<float>& y = oc.work[1];
    vec1<float>& m = oc.work[2];
    w.scalar("Wave_Height", "Hs", wf.whgt);
    w.scalar("Wave_Period", "Tp", wf.wper);
    // The vector points along the waves and is as long as the wave height: 1.5 m along (0.8, 0.6)
    // gives (1.2, 0.9).
    if (has(wf.wunitx, n) && has(wf.wunity, n)) {
        each_cell(1, n, work_kind::light_cells, [&](int i) { x(i) = wf.whgt(i) * wf.wunitx(i); });
        each_cell(1, n, work_kind::light_cells, [&](int i) { y(i) = wf.whgt(i) * wf.wunity(i); });
        w.vector("Wave_Vector", "wav", x, y);
    }
    if (oc.wave_diss_output) w.scalar("Wave_Dissipation", "wdiss", wf.wdiss);
    if (oc.wave_break_index_output && has(src.wbrkind, n)) w.scalar("Wave_Breaking", "wbrkind", *src.wbrkind);
    if (oc.wave_rad_output && has(src.wavestrx, n) && has(src.wavestry, n))
        w.vector("Wave_Stress", "rad", *src.wavestrx, *src.wavestry);
    if (oc.wave_bot_orb_vel_output) w.scalar("Wave_Bot_Orb_Vel", "wOrb", wf.worb);
    if (oc.wave_length_output && has(wf.wlen, n)) w.scalar("Wave_Length", "wLen", wf.wlen);
    if (oc.wave_velocity_output && has(fs.us, n) && has(fs.vs, n))
        w.vector("Wave_Flux_Velocity", "wvel", fs.us, fs.vs);
    // Half of the stored value goes out: 300 is written as 150.
    if (oc.roller_energy_output && has(src.rol_energy, n)) {
        const vec1<float>& e = *src.rol_energy;
        each_cell(1, n, work_kind::light_cells, [&](int i) { m(i) = 0.5f * e(i); });
        w.scalar("Roller_Energy", "rolenergy", m);
    }
    // The stress is formed on request: the callback fills both components, overwriting the wave
    // vector, which is already written by then.
    if (oc.roller_stress_output && src.roller_stress) {
        src.roller_stress(x, y);
        w.vector("Roller_Stress", "rolstress", x, y);
    }
    if (oc.roller_dissipation_output && src.roller_diss) {
        src.roller_diss(m);
        w.scalar("Roller_Dissipation", "roldiss", m);
    }
}

// Writes the wind fields. The output time is printed in here and not by the caller, because it
// depends on the kind of wind that is on.
void met(output_ctl& oc, const output_sources& src, output_pass& pass, const dat_writer& w) {
    const int n = w.n();
    const met_fields& mt = *src.met;
    // Station or field wind goes before the uniform wind curve. Wind type 7 drops the velocity but
    // can still have a stress dataset.
    if (mt.metsta_on || mt.wndfld_on) {
        print_output_time(pass);
        if (src.wndtype != 7 && has(mt.wndvelx, n) && has(mt.wndvely, n))
            w.vector("Wind_Velocity", "wind", mt.wndvelx, mt.wndvely, cells::all);
        if (oc.wind_stress_output && has(mt.tauwindx, n) && has(mt.tauwindy, n))
            w.vector("Wind_Stress", "wndstr", mt.tauwindx, mt.tauwindy, cells::all);
    } else if (mt.wnd_curve_on) {
        // A uniform wind has its output time printed but gets no text dataset.
        print_output_time(pass);
    }
}

}  // namespace

// Names what could be written, not what will be: a row counts when its group is active and its
// switch is on, while the tests for missing fields are not repeated. A run whose wave lengths are
// missing therefore still lists "wLen" if that switch is set. For a check against the inputs, a
// name too many does less harm than a name left out.
std::vector<std::string> global_ascii_files(const output_ctl& oc, std::string_view prefix) {
    // the short names of each group's datasets, as the writers above write
    // them, with the switch each needs (none: always)
    struct dataset {
        int group;
        const char* word;
        // A pointer to the member, not to a value, so that one static table can be read against
        // the oc of each call.
        bool output_ctl::*sw;
    };
    // One switch may stand in several rows, as velocity_gradient_output does for four files; each
    // file needs a row of its own.
    static const dataset table[] = {
        {og_wse, "eta", nullptr},
        {og_wse, "rsp", &output_ctl::pressure_residuals_output},
        {og_wse, "p", &output_ctl::pressure_output},
        {og_wse, "h", &output_ctl::total_depth_output},
        {og_wse, "detax", &output_ctl::water_level_gradient_output},
        {og_wse, "detay", &output_ctl::water_level_gradient_output},
        {og_wse, "dpx", &output_ctl::pressure_gradient_output},
        {og_wse, "dpy", &output_ctl::pressure_gradient_output},
        {og_wse, "pp", &output_ctl::pressure_correction_output},
        {og_wse, "dppx", &output_ctl::pressure_correction_gradient_output},
        {og_wse, "dppy", &output_ctl::pressure_correction_gradient_output},
        {og_vel, "vel", nullptr},
        {og_vel, "totvel", &output_ctl::total_vel_output},
        {og_vel, "dux", &output_ctl::velocity_gradient_output},
        {og_vel, "duy", &output_ctl::velocity_gradient_output},
        {og_vel, "dvx", &output_ctl::velocity_gradient_output},
        {og_vel, "dvy", &output_ctl::velocity_gradient_output},
        {og_vel, "d2udx2", &output_ctl::velocity_curvature_output},
        {og_vel, "d2udy2", &output_ctl::velocity_curvature_output},
        {og_vel, "d2vdx2", &output_ctl::velocity_curvature_output},
        {og_vel, "d2vdy2", &output_ctl::velocity_curvature_output},
        {og_vel, "curv", &output_ctl::streamwise_curvature_output},
        {og_vel, "rsu", &output_ctl::velocity_residuals_output},
        {og_vel, "rsv", &output_ctl::velocity_residuals_output},
        {og_eddy, "vis", nullptr},
        {og_sed, "Ct", &output_ctl::conc_output},
        {og_sed, "Ctstar", &output_ctl::capac_output},
        {og_sed, "Qt", nullptr},
        {og_sed, "rs", &output_ctl::frac_susp_output},
        {og_morph, "dep", nullptr},
        {og_morph, "dzb", &output_ctl::morph_output},
        {og_salt, "sal", nullptr},
        {og_wave, "Hs", nullptr},
        {og_wave, "Tp", nullptr},
        {og_wave, "wav", nullptr},
        {og_wave, "wdiss", &output_ctl::wave_diss_output},
        {og_wave, "wbrkind", &output_ctl::wave_break_index_output},
        {og_wave, "rad", &output_ctl::wave_rad_output},
        {og_wave, "wOrb", &output_ctl::wave_bot_orb_vel_output},
        {og_wave, "wLen", &output_ctl::wave_length_output},
        {og_wave, "wvel", &output_ctl::wave_velocity_output},
        {og_wave, "rolenergy", &output_ctl::roller_energy_output},
        {og_wave, "rolstress", &output_ctl::roller_stress_output},
        {og_wave, "roldiss", &output_ctl::roller_dissipation_output},
        {og_met, "wind", nullptr},
        {og_met, "wndstr", &output_ctl::wind_stress_output},
    };
    std::vector<std::string> files;
    // The null test has to come before oc.*d.sw, since a null member pointer must not be applied.
    // An inactive group drops its rows whatever their switches say.
    for (const dataset& d : table)
        if (oc.group(d.group).active && (d.sw == nullptr || oc.*d.sw))
            files.push_back(dat_file_name(prefix, d.word));
    return files;
}

void write_global_ascii(output_ctl& oc, flow_ctrl& fc, const output_sources& src, output_pass& pass) {
    const grid_geom& g = *src.grid;
    // Comes before the groups, which index the work arrays without testing their size.
    output_work_size(oc, g.ncells_total);
    // due stands first in each condition below, so is_output_time is asked about a group even when
    // its fields turn out to be missing.
    const auto due = [&](int grp) { return is_output_time(oc, grp, fc, pass); };
    // The cells that hold water, formed at the first group due.
    vec1<int> wet;
    // An empty wet means that no writer was made so far in this call. The flags stay valid for
    // later groups: wse changes the level of ghost cells alone, and those are flagged from iwet
    // without looking at the level.
    const auto writer = [&] {
        if (wet.empty()) text_wet_flags(g, *src.flow, wet);
        return dat_writer(oc, src, fc.timehrs, wet);
    };

    if (due(og_wse)) {
        print_output_time(pass);
        wse(oc, src, writer());
    }
    if (due(og_vel)) {
        print_output_time(pass);
        vel(oc, src, writer());
    }
    if (due(og_eddy)) {
        print_output_time(pass);
        writer().scalar("Eddy_Viscosity", "vis", src.flow->vis);
    }
    if (due(og_sed)) {
        print_output_time(pass);
        sed(oc, src, writer());
    }
    if (due(og_morph)) {
        print_output_time(pass);
        morph(oc, src, writer());
    }
    if (due(og_salt) && has(src.sal, g.ncells)) writer().scalar("Salinity", "sal", *src.sal);
    // The null test has to stand before has_fields, and wave relies on both having passed.
    if (due(og_wave) && src.waves != nullptr && src.waves->has_fields(g.ncells)) {
        print_output_time(pass);
        wave(oc, src, writer());
    }
    // met prints the output time itself, so nothing is printed here.
    if (due(og_met) && src.met != nullptr) met(oc, src, pass, writer());
    // The bed-composition, size-fraction and friction groups have no ASCII datasets.
}

}  // namespace qel
