#include "flow/water_balance.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

std::string wb_value(double v) {
    return format_es(static_cast<float>(v), 10, 3);
}

// " Current   " or " Cumulative" and the five columns: storage, net outflow,
// evaporation, precipitation, balance.
std::string wb_line(const char* label, double s, double q, double ev, double p, double b) {
    return std::string(label) + " " + wb_value(s) + "  " + wb_value(q) + "  " + wb_value(ev) + "    " +
           wb_value(p) + "  " + wb_value(b);
}

}  // namespace

wb_step wb_step_sums(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs,
                     const met_state& met, std::span<const float> share) {
    wb_step s;
    const int n = g.ncells;
    const double dt = fc.dtime;
    const bool three_level = fc.time_levels != 1 && fs.h2.size() == fs.h.size();
    for (int i = 1; i <= n; ++i) {
        const float dh = three_level
                             ? fc.tcoef_new * fs.h(i) - fc.tcoef_old * fs.h1(i) + fc.tcoef_older * fs.h2(i)
                             : fs.h(i) - fs.h1(i);
        const float a =
            share.size() >= static_cast<std::size_t>(n) ? share[static_cast<std::size_t>(i) - 1] : 1.0f;
        s.storage += dh * g.areap(i) * a;
        double out = 0.0;
        for (int k = 1; k <= g.ncface(i); ++k) out += fs.flux(k, i);
        s.outflow_cells += dt * out;
    }
    for (int b = 1; b <= bs.nbndstr; ++b) {
        const bnd_string& str = bs.bndstr(b);
        for (int j = 1; j <= str.nbcells; ++j) s.outflow_bnd += dt * fs.flux(str.bfaces(j), str.bcells(j));
    }
    if (met.precip_on) {
        for (int i = 1; i <= n; ++i) {
            s.precip += g.areap(i) * met.rain_rate * dt * fc.ramp / 3600.0;
            s.evap += g.areap(i) * met.evap_rate * dt * fc.ramp / -3600.0;
        }
    }
    return s;
}

std::array<std::string, 6> wb_accumulate(flow_state& fs, const wb_step& s, bool precip_on) {
    auto& t = fs.wb_totals;
    t[wb_storage] += s.storage;
    t[wb_outflow_cells] += s.outflow_cells;
    t[wb_outflow_bnd] += s.outflow_bnd;
    if (precip_on) {
        t[wb_precip] += s.precip;
        t[wb_evap] += s.evap;
    }
    const double stored = std::fabs(t[wb_storage]);
    if (stored > fs.wb_storage_max) fs.wb_storage_max = stored;

    const double b1 = s.storage + s.outflow_bnd - s.precip - s.evap;
    const double b2 = s.storage + s.outflow_cells - s.precip - s.evap;
    const double b3 = t[wb_storage] + t[wb_outflow_bnd] - t[wb_precip] - t[wb_evap];
    const double b4 = t[wb_storage] + t[wb_outflow_cells] - t[wb_precip] - t[wb_evap];
    const double d_step = std::fabs(s.storage) + std::fabs(s.outflow_bnd) + s.precip - s.evap;
    const double pct_step = 100.0 * b1 / (d_step > 1.0e-10 ? d_step : 1.0e-10);
    const double pct_run = 100.0 * b3 / (fs.wb_storage_max > 1.0e-10 ? fs.wb_storage_max : 1.0e-10);

    return {wb_line(" Current   ", s.storage, s.outflow_bnd, s.evap, s.precip, b1),
            wb_line(" Current   ", s.storage, s.outflow_cells, s.evap, s.precip, b2),
            wb_line(" Cumulative", t[wb_storage], t[wb_outflow_bnd], t[wb_evap], t[wb_precip], b3),
            wb_line(" Cumulative", t[wb_storage], t[wb_outflow_cells], t[wb_evap], t[wb_precip], b4),
            " Current Water Percent Mass Error:  " + wb_value(pct_step),
            " Cumulative Water Percent Mass Error:  " + wb_value(pct_run)};
}

void flow_mass_balance(const grid_geom& g, const flow_ctrl& fc, flow_state& fs, const bnd_state& bs,
                       const met_state& met, std::span<const float> share) {
    const wb_step s = wb_step_sums(g, fc, fs, bs, met, share);
    const std::array<std::string, 6> l = wb_accumulate(fs, s, met.precip_on);
    diag_message(" ", l[0], l[1], l[2], l[3], l[4], l[5]);
}

}  // namespace qel
