/*
 * Completes the state a hot start leaves partly filled. One function picks the restart time in
 * hours and the clock setter uses it, stopping the run before any clock field changes if that time
 * is too late. The state function treats pressure as the source: depth, wet state and level are
 * worked out from it and the bed, whatever level was read. It works through the cells first and
 * the open boundaries second, since ghost cells copy finished inner cells.
 */
#include "io/hotstart_init.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {
constexpr float eta_dry = -999.0f;
}  // namespace

float hotstart_restart_time(const hotstart_ctl& hs) {
    // The bound sits just below zero so that a time of 0 counts as set, while -1 falls through to
    // the next choice.
    if (hs.ic_time > -1.0e-20f) return hs.ic_time;
    if (hs.last_out_time > -1.0e-20f) return hs.last_out_time;
    return 0.0f;
}

void hotstart_set_clock(hotstart_ctl& hs, flow_ctrl& fc) {
    // In hours, while time_end is in seconds; the negated test below also stops a time that is not
    // a number.
    const float t = hotstart_restart_time(hs);
    // A run that starts at or after its own end computes no step and writes
    // nothing: the run it would continue is as it was.
    if (!(3600.0f * t < fc.time_end))
        diag_error("The hot start time is not before the end of the run: " +
                       std::string(text_trimmed(hs.ic_file)),
                   "  Hot start time: " + free_number(t) + " hrs, end of the run: " +
                       free_number(fc.time_end / 3600.0f) + " hrs (DURATION_RUN)",
                   "  The run would compute no step: give a DURATION_RUN past the hot start time");
    fc.timehrs = t;
    fc.timesecs = 3600.0f * t;
    fc.timesecs_dbl = static_cast<double>(fc.timesecs);
    fc.time_start = fc.timesecs;
    hs.restart_hrs = t;
    diag_message(" ", "  Hot Start Time:   " + format_f(t, 10, 3) + " hours", " ",
                 "  Last Output Time: " + format_f(hs.last_out_time, 10, 3) + " hours");
}

void hotstart_derive_state(const hotstart_ctl& hs, float hmin, grid_geom& g, flow_state& fs,
                           const vec1<int>& obcells, const vec1<int>& obfaces) {
    const int n = g.ncells_total;
    const bool pres_read = hs.pres_read;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        float p = fs.p(i);
        // D = p/g - zb
        float d = flow_grav_inv * p - g.zb(i);
        if (d < hmin + 1.0e-5f) {
            fs.iwet(i) = 0;
            fs.h(i) = hmin;
            fs.u(i) = 0.0f;
            fs.v(i) = 0.0f;
            fs.eta(i) = eta_dry;
            d = hmin;
            // This pressure gives a depth of hmin - 1e-4, so the cell tests dry again: hmin 0.05
            // and zb -2 give p/g = -1.9501, a depth of 0.0499.
            if (!pres_read) {
                // p = g (hmin - 1e-4 + zb)
                p = flow_grav * (hmin - 1.0e-4f + g.zb(i));
                fs.p(i) = p;
            }
        } else {
            fs.eta(i) = flow_grav_inv * p;
            fs.iwet(i) = 1;
            fs.h(i) = d;
        }
        fs.uv(i) = std::sqrt(fs.u(i) * fs.u(i) + fs.v(i) * fs.v(i));
        fs.u1(i) = fs.u(i);
        fs.v1(i) = fs.v(i);
        fs.h1(i) = d;
        fs.p1(i) = p;
        fs.iwet1(i) = fs.iwet(i);
        // Filled only where iwet2 has the size of iwet.
        if (fs.iwet2.size() == fs.iwet.size()) fs.iwet2(i) = fs.iwet(i);
    });
    // Ghost cells of the open boundaries take the state of their inner cell.
    for (std::size_t j = 1; j <= obcells.size(); ++j) {
        const int i = obcells(j);
        const int gc = g.cell2cell(obfaces(j), i);
        // Skips a face whose neighbour is not a ghost cell, numbered ncells + 1 to n.
        if (gc <= g.ncells || gc > n) continue;
        fs.u(gc) = fs.u(i);
        fs.v(gc) = fs.v(i);
        fs.p(gc) = fs.p(i);
        fs.eta(gc) = fs.eta(i);
        g.zb(gc) = g.zb(i);
        const float h = std::max(hmin, flow_grav_inv * fs.p(i) - g.zb(i));
        fs.h(i) = h;
        fs.h(gc) = h;
    }
}

}  // namespace qel
