#include "transport/sal_balance.hpp"

#include <cmath>
#include <cstddef>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/time_weights.hpp"
#include "transport/sal_step.hpp"

namespace qel {

namespace {

// The share of the exchange (%) above which the balance warns.
constexpr double warn_percent = 0.1;

// What the rounding of the single-precision fields leaves in a run's
// content, as a share of the most salt its water held: a salinity and a
// depth of 24 bits each, summed over the cells and the steps, keep the
// content to a few millionths (a closed basin 1.2e-6 in a day of 30 s
// steps). An error within this share is rounding, however small the
// exchange beside it (a tide that carries out 1e-3 of the content).
constexpr double rounding_share = 5.0e-6;

std::string value(double v) {
    return format_es(static_cast<float>(v), 10, 3);
}

// A run total: eleven digits, so that the error row can be checked from the
// rows above it.
std::string total(double v) {
    return format_es(v, 18, 10);
}

// The run's error, stored - in + out - bed: the bed's line being the salt of
// the water the bed updates gave the cells, with the drying depth's.
double salt_error(const sal_budget& b) {
    return b.stored - b.in + b.out - b.bed - b.floor;
}

}  // namespace

void sal_balance_step(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const sal_params& sp,
                      sal_state& ss, const struct_state* st) {
    sal_budget& b = ss.budget;
    sal_boundary_salt(g, fs.flux, fc.dtime, sp, ss, &b);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    // each cell's form in every step of a three-level run (wb_step_sums)
    const bool three =
        (fc.time_levels == 2 || fc.weighting > 1.0e-4f) && ss.sal2.size() >= nt && fs.h2.size() >= nt;
    const rubblemound* rm = st != nullptr && st->rm.nrubble > 0 ? &st->rm : nullptr;
    double stored = 0.0, content = 0.0, content1 = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        // A, the area that holds the water: n A in a rubble mound
        const double a = rm != nullptr ? g.areap(i) * rm_pore_share(*rm, i) : g.areap(i);
        const double now = static_cast<double>(fs.h(i)) * ss.sal(i);
        content += a * now;
        const double before = static_cast<double>(fs.h1(i)) * ss.sal1(i);
        content1 += a * before;
        const time_weights w = cell_time_weights(fc, fs, i);
        const double d = three
                             ? w.t0 * now - w.t1 * before + w.t2 * static_cast<double>(fs.h2(i)) * ss.sal2(i)
                             : now - before;
        stored += a * d;
    }
    // The bed update's water V_P, at the salinity S_P of the step: sum V_P S_P
    const std::size_t n = static_cast<std::size_t>(g.ncells);
    if (fs.bed_step && fs.bed_water.size() >= n && fs.floor_water.size() >= n) {
        double bed = 0.0, floor = 0.0;
        for (int i = 1; i <= g.ncells; ++i) {
            bed += static_cast<double>(fs.bed_water(i)) * ss.sal(i);
            floor += static_cast<double>(fs.floor_water(i)) * ss.sal(i);
        }
        b.bed += bed;
        b.floor += floor;
    }
    b.stored += stored;
    b.content = content;
    b.content_max = std::fmax(b.content_max, std::fmax(std::fabs(content1), std::fabs(content)));
}

std::vector<std::string> sal_balance_lines(const sal_budget& b, bool& above) {
    const double error = salt_error(b);
    const double exchange = b.in > b.out ? b.in : b.out;
    std::vector<std::string> l{" Salt balance of the run (ppt m^3):",
                               "   In (open boundaries):                 " + total(b.in),
                               "   Out (open boundaries):                " + total(b.out)};
    if (b.bed != 0.0 || b.floor != 0.0) {
        l.push_back("   Bed change (salt of its water):       " + total(b.bed));
        if (b.floor != 0.0) l.push_back("   Drying depth kept (salt of its water):" + total(b.floor));
        l.push_back("   Stored (change of content):           " + total(b.stored));
        l.push_back("   Error (stored - in + out - bed):      " + total(error));
    } else {
        l.push_back("   Stored (change of content):           " + total(b.stored));
        l.push_back("   Error (stored - in + out):            " + total(error));
    }
    above = false;
    if (exchange > 1.0e-10) {
        const double share = 100.0 * error / exchange;
        l.push_back("   Error share of the exchange (%):      " + value(share));
        above = !(std::fabs(share) <= warn_percent) && !(std::fabs(error) <= rounding_share * b.content_max);
    } else if (b.content_max > 1.0e-10) {
        // Nothing crossed a boundary: the error is weighed against the most
        // salt the water held in the run (at its start, or later), so that a
        // content that falls towards nothing is weighed against what it was.
        const double share = 100.0 * error / b.content_max;
        l.push_back("   No exchange; error share of the content (%): " + value(share));
        above = !(std::fabs(share) <= warn_percent);
    } else {
        l.emplace_back("   No salt came in or went out: the error is the change of content");
    }
    return l;
}

void sal_balance_summary(const sal_state& ss, const std::string& span) {
    bool above = false;
    std::vector<std::string> l = sal_balance_lines(ss.budget, above);
    if (!span.empty()) l[0] = " Salt balance of the run" + span + " (ppt m^3):";
    l.insert(l.begin(), " ");
    diag_message_lines(l);
    if (!above) return;
    const sal_budget& b = ss.budget;
    const double error = salt_error(b);
    const double exchange = b.in > b.out ? b.in : b.out;
    const bool closed = !(exchange > 1.0e-10);
    diag_warning(closed ? "The run's salt balance is off by more than 0.1 % of the salt its water holds"
                        : "The run's salt balance is off by more than 0.1 % of the salt exchanged",
                 "  Error: " + std::string(text_trimmed(value(error))) + " ppt m^3, " +
                     (closed ? "content (the most of the run): " + std::string(text_trimmed(value(b.content_max)))
                             : "exchange (the larger of in and out): " +
                                   std::string(text_trimmed(value(exchange)))) +
                     " ppt m^3",
                 "  The salinity of this run does not keep its salt: check the time step, wetting and drying "
                 "and the boundaries");
}

}  // namespace qel
