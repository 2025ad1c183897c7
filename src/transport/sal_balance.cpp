#include "transport/sal_balance.hpp"

#include <cmath>
#include <cstddef>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "transport/sal_step.hpp"

namespace qel {

namespace {

// The share of the exchange (%) above which the balance warns.
constexpr double warn_percent = 0.1;

std::string value(double v) {
    return format_es(static_cast<float>(v), 10, 3);
}

// A run total: eleven digits, so that the error row can be checked from the
// rows above it.
std::string total(double v) {
    return format_es(v, 18, 10);
}

}  // namespace

void sal_balance_step(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const sal_params& sp,
                      sal_state& ss) {
    sal_budget& b = ss.budget;
    sal_boundary_salt(g, fs.flux, fc.dtime, sp, ss, &b);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const bool three = fc.time_levels == 2 && ss.sal2.size() >= nt && fs.h2.size() >= nt;
    double stored = 0.0, content = 0.0, content1 = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        const double now = static_cast<double>(fs.h(i)) * ss.sal(i);
        content += g.areap(i) * now;
        const double before = static_cast<double>(fs.h1(i)) * ss.sal1(i);
        content1 += g.areap(i) * before;
        const double d = three ? fc.tcoef_new * now - fc.tcoef_old * before +
                                     fc.tcoef_older * static_cast<double>(fs.h2(i)) * ss.sal2(i)
                               : now - before;
        stored += g.areap(i) * d;
    }
    b.stored += stored;
    b.content = content;
    b.content_max = std::fmax(b.content_max, std::fmax(std::fabs(content1), std::fabs(content)));
}

std::vector<std::string> sal_balance_lines(const sal_budget& b, bool& above) {
    const double error = b.stored - b.in + b.out;
    const double exchange = b.in > b.out ? b.in : b.out;
    std::vector<std::string> l{
        " Salt balance of the run (ppt m^3):", "   In (open boundaries):                 " + total(b.in),
        "   Out (open boundaries):                " + total(b.out),
        "   Stored (change of content):           " + total(b.stored),
        "   Error (stored - in + out):            " + total(error)};
    above = false;
    if (exchange > 1.0e-10) {
        const double share = 100.0 * error / exchange;
        l.push_back("   Error share of the exchange (%):      " + value(share));
        above = !(std::fabs(share) <= warn_percent);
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
    diag_message(" ", l[0], l[1], l[2], l[3], l[4], l[5]);
    if (!above) return;
    const sal_budget& b = ss.budget;
    const double error = b.stored - b.in + b.out;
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
