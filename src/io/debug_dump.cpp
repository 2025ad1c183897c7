/*
 * Writes the solver's present fields as one time step of datasets, for looking into a step that
 * failed. write_debug_fields is the entry and hands on to write_debug_kolf once a diagnostics file
 * is named; that function wraps the output settings in two small lambdas and sends the fields
 * through them in order: bed and flow, sediment, waves, wind. Derived values pass through scratch
 * arrays that are refilled between writes, so a dataset has to be written before its array is used
 * again. The flow state is not read-only here, as the water level is overwritten on the way.
 */
#include "io/debug_dump.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/met_fields.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/ascii_dataset_writers.hpp"
#include "io/kolf_writers.hpp"
#include "io/output_work.hpp"

namespace qel {

namespace {

constexpr int wet = 0;
constexpr int all = 1;

// Every value of the dump is taken as it stands, also for cells past a
// shorter field: those are left at 0.
void fill(int n, vec1<float>& out, const vec1<float>& a, float scale = 1.0f) {
    // With n = 100 and a field of 80 values, cells 1 to 80 are copied and 81 to 100 keep what out
    // held before, so out has to come in zeroed for them to read 0.
    const int m = std::min(n, static_cast<int>(a.size()));
    each_cell(1, m, work_kind::light_cells, [&](int i) { out(i) = scale * a(i); });
}

}  // namespace

void write_debug_kolf(const output_ctl& oc, const output_sources& src, float timehrs) {
    const grid_geom& g = *src.grid;
    flow_state& fs = *src.flow;
    const int nt = g.ncells_total;
    const int n = g.ncells;
    // A label "run1" gives the prefix "run1_diag/", which keeps these datasets apart from those
    // the global output puts under "run1/".
    const std::string prefix = std::string(text_trimmed(oc.sim_label)) + "_diag/";
    // The wet flags are the solver's own iwet, not the stricter ones of output_wet_flags, which
    // also look at the water level.
    const kolf_write_env env{g, fs.iwet, src.nodewt, oc.kolf_compression, oc.out_reftime};
    const std::string& file = oc.diag_kolf_file;
    const auto scalar = [&](const char* name, const vec1<float>& v, const char* unit, int cells) {
        write_kolf_scalar(env, file, prefix, name, v, unit, timehrs, cells);
    };
    const auto vector = [&](const char* name, const vec1<float>& x, const vec1<float>& y, const char* unit,
                            int cells) {
        write_kolf_vector(env, file, prefix, name, x, y, unit, timehrs, cells);
    };
    // Sized with the ghost cells and zeroed, so a field shorter than nt leaves zeros at its end.
    vec1<float> w1(static_cast<std::size_t>(nt), 0.0f), w2(static_cast<std::size_t>(nt), 0.0f),
        w3(static_cast<std::size_t>(nt), 0.0f);

    fill(nt, w1, g.zb, -1.0f);
    scalar("Depth_Debug", w1, "m", all);
    // The integer flags become floats because the scalar writer takes float fields; a flag other
    // than 1 counts as dry.
    each_cell(1, std::min(nt, static_cast<int>(fs.iwet.size())), work_kind::light_cells,
              [&](int i) { w1(i) = fs.iwet(i) == 1 ? 1.0f : 0.0f; });
    scalar("Wet_Debug", w1, "m", all);
    scalar("Total_Depth_Debug", fs.h, "m", all);
    // eta = p / g on wet cells, -999 on dry cells
    const int ne = std::min({nt, static_cast<int>(fs.eta.size()), static_cast<int>(fs.p.size())});
    // The limit ne keeps the loop inside both eta and p. Ghost cells up to ne are recomputed too,
    // and this has to come before the level is written below.
    for (int i = 1; i <= ne; ++i) fs.eta(i) = fs.iwet(i) == 1 ? fs.p(i) * flow_grav_inv : -999.0f;
    scalar("Water_Elevation_Debug", fs.eta, "m", wet);
    vector("Current_Velocity_Debug", fs.u, fs.v, "m/s", wet);
    scalar("dux_Debug", fs.dux, "1/s", wet);
    scalar("duy_Debug", fs.duy, "1/s", wet);
    scalar("dvx_Debug", fs.dvx, "1/s", wet);
    scalar("dvy_Debug", fs.dvy, "1/s", wet);
    scalar("Current_Magnitude_Debug", fs.uv, "m/s", wet);
    scalar("Eddy_Viscosity_Debug", fs.vis, "m^2/s", wet);
    scalar("Pressure_Debug", fs.p, "m^2/s^2", all);
    scalar("dpx_Debug", fs.dpx, "m/s^2", all);
    scalar("dpy_Debug", fs.dpy, "m/s^2", all);
    // From here on a field may not exist in this run, so its dataset is left out when it does not
    // cover n cells.
    if (has_cells(fs.pp, n)) scalar("Pressure_Correction_Debug", fs.pp, "m^2/s^2", all);
    if (has_cells(fs.dppx, n) && has_cells(fs.dppy, n)) {
        scalar("dppx_Debug", fs.dppx, "m/s^2", all);
        scalar("dppy_Debug", fs.dppy, "m/s^2", all);
    }
    if (has_cells(fs.rsu, n)) scalar("Vx_Norm_Res", fs.rsu, "m/s", all);
    if (has_cells(fs.rsv, n)) scalar("Vy_Norm_Res", fs.rsv, "m/s", all);
    if (has_cells(fs.rsp, n)) scalar("Pres_Norm_Res", fs.rsp, "m^2/s^2", all);

    if (src.sed_on) {
        if (has_cells(src.ctot, n)) scalar("Concentration_Debug", *src.ctot, "kg/m^3", wet);
        if (src.sed_model != 3 && has_cells(src.ctotstar, n))
            scalar("Capacity_Debug", *src.ctotstar, "kg/m^3", wet);
        if (has_cells(src.qtx, n) && has_cells(src.qty, n))
            vector("Total_Sediment_Transport_Debug", *src.qtx, *src.qty, "kg/m/s", wet);
        if (has_cells(src.alphat, n)) scalar("alphat_Debug", *src.alphat, "", wet);
        if (src.adapt_method >= 5) {
            if (has_cells(src.vLsus, n)) scalar("vLsus_Debug", *src.vLsus, "", wet);
            if (has_cells(src.vLtot, n)) scalar("vLtot_Debug", *src.vLtot, "", wet);
        }
        // Takes size class 1 alone out of a cell-by-class table and writes it without a unit. A
        // missing table, too few rows or no column skips the dataset, so the calls below need no
        // test of their own.
        const auto class1 = [&](const mat1<float>* a, const char* name) {
            if (a == nullptr || static_cast<int>(a->size1()) < n || a->size2() < 1) return;
            each_cell(1, n, work_kind::light_cells, [&](int i) { w1(i) = (*a)(i, 1); });
            scalar(name, w1, "", wet);
        };
        class1(src.btk, "Beta_t_Debug");
        class1(src.bsk, "Beta_s_Debug");
        if (!src.single_size) {
            if (has_cells(src.d50, n)) {
                // Grain sizes are held in metres: 0.0002 m is written as 0.2 mm.
                fill(n, w1, *src.d50, 1000.0f);
                scalar("D50", w1, "mm", all);
            }
            if (src.sedpercentile) {
                // The pair of percentiles follows the kind of input of the first bed layer: kind 2
                // gives D16 and D84, other kinds give D35 and D90.
                const bool d16_d84 = src.bed_layer1_input == 2;
                const int pa = d16_d84 ? 16 : 35, pb = d16_d84 ? 84 : 90;
                for (const auto& [pct, name] :
                     {std::pair{pa, d16_d84 ? "D16" : "D35"}, std::pair{pb, d16_d84 ? "D84" : "D90"}}) {
                    src.sedpercentile(pct, w1);
                    // sedpercentile leaves metres in w1, so the scaling is done in place before
                    // the write, and the write before the next percentile overwrites w1.
                    each_cell(1, n, work_kind::light_cells, [&](int i) { w1(i) = 1000.0f * w1(i); });
                    scalar(name, w1, "mm", all);
                }
            }
        }
    }

    const wave_forcing* wf = src.waves;
    if (src.waves_on && wf != nullptr && wf->has_fields(n)) {
        scalar("Wave_Height_Debug", wf->whgt, "m", wet);
        scalar("Wave_Period_Debug", wf->wper, "s", wet);
        if (has_cells(wf->wunitx, n) && has_cells(wf->wunity, n)) {
            // The unit vector is stretched to the wave height: 2 m along (0.6, 0.8) gives (1.2,
            // 1.6).
            each_cell(1, n, work_kind::light_cells, [&](int i) { w1(i) = wf->whgt(i) * wf->wunitx(i); });
            each_cell(1, n, work_kind::light_cells, [&](int i) { w2(i) = wf->whgt(i) * wf->wunity(i); });
            vector("Wave_Height_Vec", w1, w2, "m", wet);
        }
        if (has_cells(src.wavestrx, n) && has_cells(src.wavestry, n)) {
            const vec1<float>& sx = *src.wavestrx;
            const vec1<float>& sy = *src.wavestry;
            vector("Wave_Rad_Stress_Debug", sx, sy, "m^2/s^2", wet);
            each_cell(1, n, work_kind::light_cells,
                      [&](int i) { w3(i) = std::sqrt(sx(i) * sx(i) + sy(i) * sy(i)); });
            scalar("Wave_Rad_Str_Mag_Debug", w3, "m^2/s^2", wet);
        }
    }

    if (src.met != nullptr) {
        const met_fields& met = *src.met;
        // The uniform wind is looked at first, so a wind field is dumped only when no wind curve
        // is on.
        if (met.wnd_curve_on) {
            each_cell(1, nt, work_kind::light_cells, [&](int i) { w1(i) = met.wndx; });
            each_cell(1, nt, work_kind::light_cells, [&](int i) { w2(i) = met.wndy; });
            // (the uniform wind itself)
            vector("Wind_Stress_Debug", w1, w2, "m/s", wet);
        } else if (met.wndfld_on && has_cells(met.tauwindx, n) && has_cells(met.tauwindy, n)) {
            vector("Wind_Stress_Debug", met.tauwindx, met.tauwindy, "m^2/s^2", wet);
        }
    }
}

void write_debug_fields(const output_ctl& oc, const output_sources& src, float timehrs) {
    // Without an output file set (a flow step run on its own) there is
    // nowhere to write the dump. The ASCII datasets hold the accepted steps
    // only: a failed step, which the run repeats with a shorter one, goes
    // to the model-data file of the dump alone, not into the files of the
    // ASCII output (Current_Velocity_Debug into <prefix>_vel.dat).
    if (oc.diag_kolf_file.empty()) return;
    write_debug_kolf(oc, src, timehrs);
}

}  // namespace qel
