#include "flow/water_balance.hpp"

#include <cmath>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/time_weights.hpp"

namespace qel {

namespace {

std::string wb_value(double v) {
    return format_es(static_cast<float>(v), 10, 3);
}

// A run total: eleven digits, so that the error row can be checked from the
// rows above it (the totals are kept in double precision).
std::string wb_total(double v) {
    return format_es(v, 18, 10);
}

// " Current   " or " Cumulative" and the five columns: storage, net outflow,
// evaporation, precipitation, balance.
std::string wb_line(const char* label, double s, double q, double ev, double p, double b) {
    return std::string(label) + " " + wb_value(s) + "  " + wb_value(q) + "  " + wb_value(ev) + "    " +
           wb_value(p) + "  " + wb_value(b);
}

// Water that crossed the open boundaries in the step, in and out apart
// (dtime times the face fluxes, positive out of the cell).
void wb_exchange_add(const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs, const wb_step& s,
                     double& in, double& out) {
    for (int b = 1; b <= bs.nbndstr; ++b) {
        const bnd_string& str = bs.bndstr(b);
        for (int j = 1; j <= str.nbcells; ++j) {
            // in double, as the boundary outflow of the balance (wb_step_sums)
            // takes it: in and out then give its error to the last digit
            const double q = static_cast<double>(fc.dtime) * fs.flux(str.bfaces(j), str.bcells(j));
            (q > 0.0 ? out : in) += std::fabs(q);
        }
    }
    // Precipitation adds water; the evaporation term is negative when
    // water evaporates.
    in += s.precip + (s.evap > 0.0 ? s.evap : 0.0);
    out += s.evap < 0.0 ? -s.evap : 0.0;
}

// The run's error, stored - in + out - bed change (m^3), the bed change
// being what the bed displaced and what the drying depth added.
double wb_run_error(const flow_state& fs) {
    const auto& t = fs.wb_totals;
    // The flow's storage term counts from the depths the bed updates left:
    // the water the cells hold changed by both.
    const double stored = t[wb_storage] + t[wb_bed_moved];
    return stored + t[wb_outflow_bnd] - t[wb_precip] - t[wb_evap] - t[wb_bed] - t[wb_bed_floor];
}

}  // namespace

// The columns' names, each right-aligned over its column of the step lines.
std::string wb_heading() {
    auto col = [](const char* name, int width) {
        const std::string t(name);
        return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
    };
    return std::string(" Volume m^3") + col("Storage", 11) + col("Outflow", 12) + col("Evaporation", 12) +
           col("Precipitation", 14) + col("Balance", 12);
}

std::vector<std::string> wb_run_summary(const flow_state& fs, bool& above) {
    const auto& t = fs.wb_totals;
    const double error = wb_run_error(fs);
    const double exchange = fs.wb_in > fs.wb_out ? fs.wb_in : fs.wb_out;
    std::vector<std::string> l{
        " Water balance of the run (m^3):", "   In (open boundaries, precipitation):  " + wb_total(fs.wb_in),
        "   Out (open boundaries, evaporation):   " + wb_total(fs.wb_out)};
    if (t[wb_bed] != 0.0 || t[wb_bed_moved] != 0.0) {
        l.push_back("   Bed change (water it gave the cells): " + wb_total(t[wb_bed]));
        if (t[wb_bed_floor] != 0.0)
            l.push_back("   Drying depth kept (water it added):   " + wb_total(t[wb_bed_floor]));
        l.push_back("   Stored (change of storage):           " + wb_total(t[wb_storage] + t[wb_bed_moved]));
        l.push_back("   Error (stored - in + out - bed):      " + wb_total(error));
    } else {
        l.push_back("   Stored (change of storage):           " + wb_total(t[wb_storage]));
        l.push_back("   Error (stored - in + out):            " + wb_total(error));
    }
    above = false;
    if (exchange > 1.0e-10) {
        const double share = 100.0 * error / exchange;
        l.push_back("   Error share of the exchange (%):      " + wb_value(share));
        above = !(std::fabs(share) <= wb_warn_percent);
    } else {
        l.emplace_back("   No water came in or went out: the error is the change of storage");
    }
    return l;
}

void flow_water_balance_summary(const flow_state& fs, const std::string& span) {
    bool above = false;
    std::vector<std::string> l = wb_run_summary(fs, above);
    if (!span.empty()) l[0] = " Water balance of the run" + span + " (m^3):";
    std::vector<std::string> lines{" "};
    lines.insert(lines.end(), l.begin(), l.end());
    diag_message_lines(lines);
    if (above) {
        const double error = wb_run_error(fs);
        const double exchange = fs.wb_in > fs.wb_out ? fs.wb_in : fs.wb_out;
        diag_warning("The run's water balance is off by more than 0.1 % of the water exchanged",
                     "  Error: " + std::string(text_trimmed(wb_value(error))) +
                         " m^3, exchange (the larger of in and out): " +
                         std::string(text_trimmed(wb_value(exchange))) + " m^3",
                     "  The water levels and fluxes of this run do not keep its water: check the time "
                     "step, wetting and drying and the boundaries");
    }
}

void wb_bed_change(flow_state& fs, double displaced, double floor, double moved, bool report) {
    fs.wb_totals[wb_bed] += displaced;
    fs.wb_totals[wb_bed_floor] += floor;
    fs.wb_totals[wb_bed_moved] += moved;
    if (report)
        diag_message(" Bed change, water it gave the cells:   " + wb_value(displaced) + "  cumulative " +
                     wb_value(fs.wb_totals[wb_bed]));
}

wb_step wb_step_sums(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const bnd_state& bs,
                     const met_state& met, std::span<const float> share) {
    wb_step s;
    const int n = g.ncells;
    const double dt = fc.dtime;
    // Each cell's form in every step of a three-level run, also in its
    // first step, of the plain two-level terms: `Stored` is the change of
    // the water the cells hold (docs/numerics.md, "Three time levels").
    const bool three_level = (fc.time_levels != 1 || fc.weighting > 1.0e-4f) && fs.h2.size() == fs.h.size();
    for (int i = 1; i <= n; ++i) {
        const float a =
            share.size() >= static_cast<std::size_t>(n) ? share[static_cast<std::size_t>(i) - 1] : 1.0f;
        if (three_level) {
            s.storage += three_level_change(cell_time_weights(fc, fs, i), fs.h(i), fs.h1(i), fs.h2(i)) *
                         g.areap(i) * a;
        } else {
            const float dh = fs.h(i) - fs.h1(i);
            s.storage += dh * g.areap(i) * a;
        }
        double out = 0.0;
        for (int k = 1; k <= g.ncface(i); ++k) out += fs.flux(k, i);
        s.outflow_cells += dt * out;
    }
    for (int b = 1; b <= bs.nbndstr; ++b) {
        const bnd_string& str = bs.bndstr(b);
        for (int j = 1; j <= str.nbcells; ++j) s.outflow_bnd += dt * fs.flux(str.bfaces(j), str.bcells(j));
    }
    // The rain the cells took and the water evaporation took from them
    // (flow_rain, flow_evap): a cell that stores no water takes none and loses
    // none, a cell evaporates no more than it holds.
    if (met.precip_on && fs.rain_got.size() == static_cast<std::size_t>(n)) {
        for (int i = 1; i <= n; ++i) {
            s.precip += static_cast<double>(g.areap(i)) * fs.rain_got(i);
            s.evap -= static_cast<double>(g.areap(i)) * fs.evap_got(i);
        }
    }
    return s;
}

void wb_add(flow_state& fs, const wb_step& s, bool precip_on) {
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
}

std::array<std::string, 6> wb_lines(const flow_state& fs, const wb_step& s) {
    const auto& t = fs.wb_totals;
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

std::array<std::string, 6> wb_accumulate(flow_state& fs, const wb_step& s, bool precip_on) {
    wb_add(fs, s, precip_on);
    return wb_lines(fs, s);
}

void flow_mass_balance(const grid_geom& g, const flow_ctrl& fc, flow_state& fs, const bnd_state& bs,
                       const met_state& met, std::span<const float> share, bool report) {
    const wb_step s = wb_step_sums(g, fc, fs, bs, met, share);
    wb_add(fs, s, met.precip_on);
    wb_exchange_add(fc, fs, bs, s, fs.wb_in, fs.wb_out);
    if (!report) return;
    const std::array<std::string, 6> l = wb_lines(fs, s);
    if (!fs.wb_heading_done) {
        diag_message(" ", wb_heading());
        fs.wb_heading_done = true;
    }
    diag_message(" ", l[0], l[1], l[2], l[3], l[4], l[5]);
}

}  // namespace qel
