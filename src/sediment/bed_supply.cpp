/*
 * Works out how much sand each cell's bed can give in a step, cuts erosion back to that amount,
 * and keeps a record of cells flagged as out of sand. bed_sand_held fills sand_held and class_held
 * from the start-of-step bed, so it has to run before bed_supply_limit, which compares the bed
 * change with them and books what was cut in owed. The sand_short flags it clears are read by
 * sand_out_note, which has to run before the next clearing; sand_out_summary then words the totals
 * gathered over the run.
 */
#include "sediment/bed_supply.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "grid/grid_maps.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/sed_balance_log.hpp"

namespace qel {

namespace {

// The sand above cell i's hard bottom (m), or infinity without one.
double above_hard_bottom(const sed_state& ss, int i) {
    // A level of -900 or lower, or a NaN, counts as no hard bottom, as does an hb_zb too short to
    // reach cell i.
    if (ss.hb_zb.size() < static_cast<std::size_t>(i) || !(ss.hb_zb(i) > -900.0f))
        return std::numeric_limits<double>::infinity();
    // The low part is added in double; in float, an amount below the rounding of zb1 would be
    // lost.
    const double z = ss.zb_low.size() >= static_cast<std::size_t>(i)
                         ? static_cast<double>(ss.zb1(i)) + ss.zb_low(i)
                         : static_cast<double>(ss.zb1(i));
    // A bed at or below its hard bottom holds 0, never a negative amount.
    return std::max(z - ss.hb_zb(i), 0.0);
}

std::string hours_text(float t) {
    return number_text(static_cast<double>(t), 6);
}

}  // namespace

void bed_sand_held(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    const int n = g.ncells, nsed = sp.nsed;
    const bool graded = !sp.single_size && ss.db1.size1() > 0 && ss.pbk.size() >= 2;
    const bool hard = ss.hb_cells.size() > 0;
    // With neither layers nor a hard bottom nothing is sized here; while sand_held stays empty,
    // bed_supply_limit returns without cutting anything.
    if (!graded && !hard) return;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    // Infinity stands for no limit. It is filled in only when the size changes, and the one-size
    // branch below rewrites just the hard-bottom cells, so the others rely on it staying there.
    if (ss.sand_held.size() != nt) ss.sand_held.assign(nt, std::numeric_limits<float>::infinity());
    if (ss.class_held.size1() != nt || ss.class_held.size2() != static_cast<std::size_t>(nsed))
        ss.class_held.resize(nt, static_cast<std::size_t>(nsed), std::numeric_limits<float>::infinity());
    if (ss.supply_cap.size1() != nt || ss.supply_cap.size2() != static_cast<std::size_t>(nsed))
        ss.supply_cap.resize(nt, static_cast<std::size_t>(nsed), -1.0f);
    // sand_short starts clear at each call, while sand_out keeps its marks from call to call, so
    // that a cell is counted once.
    ss.sand_short.assign(static_cast<std::size_t>(n), 0);
    if (ss.sand_out.size() != static_cast<std::size_t>(n)) ss.sand_out.assign(static_cast<std::size_t>(n), 0);

    if (!graded) {
        // One size: the sand above the hard bottom, without limit elsewhere.
        for (std::size_t j = 1; j <= ss.hb_cells.size(); ++j) {
            const int i = ss.hb_cells(static_cast<std::ptrdiff_t>(j));
            const float s = static_cast<float>(above_hard_bottom(ss, i));
            ss.sand_held(i) = s;
            // Each class gets the whole thickness; the one-size branch of bed_supply_limit reads
            // class 1.
            for (int k = 1; k <= nsed; ++k) ss.class_held(i, k) = s;
        }
        return;
    }
    const int nl = static_cast<int>(std::min(ss.pbk.size(), ss.db1.size2()));
    const bool lows = ss.db_low.size1() == ss.db1.size1() && ss.db_low.size2() == ss.db1.size2();
    // S = sum_l db1(l), at most zb1 - zhb; class k: the top S of the layers,
    // pbk1 in the mixing layer, pbk(l) below
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        // Layers are taken from the top down until the sand above the hard bottom is used up. With
        // 0.5 m above it and layers of 0.2, 0.4 and 0.6 m, the cell takes 0.2 m, then 0.3 m, and
        // the third layer adds nothing. Without a hard bottom, left stays infinite and all nl
        // layers count in full.
        double left = above_hard_bottom(ss, i), held = 0.0;
        for (int k = 1; k <= nsed; ++k) ss.class_held(i, k) = 0.0f;
        for (int l = 1; l <= nl && left > 0.0; ++l) {
            double d = ss.db1(i, l);
            if (lows) d += ss.db_low(i, l);
            const double t = std::min(left, std::max(d, 0.0));
            if (!(t > 0.0)) continue;
            // pbk counts layers from 0, so layer l is pbk[l - 1].
            const mat1<float>& P = l == 1 ? ss.pbk1 : ss.pbk[static_cast<std::size_t>(l - 1)];
            for (int k = 1; k <= nsed; ++k) ss.class_held(i, k) += static_cast<float>(t * P(i, k));
            held += t;
            left -= t;
        }
        ss.sand_held(i) = static_cast<float>(held);
    });
}

// owed[0] takes the total and owed[k] class k. Both add up over calls, since owed is zeroed only
// when its size is wrong. A cell holding 0.03 m with dzb = -0.05 is set to -0.03; with solid_frac
// 0.6, morfac 10 and a bed area of 50 m^2, the missing 0.02 m adds 0.02 * 0.06 * 50 = 0.06 m^3.
void bed_supply_limit(const grid_geom& g, const sed_params& sp, const struct_state* st, sed_state& ss,
                      std::vector<double>& owed) {
    const int nsed = sp.nsed;
    const std::size_t ne = static_cast<std::size_t>(nsed) + 1;
    if (owed.size() != ne) owed.assign(ne, 0.0);
    if (ss.sand_held.size() < static_cast<std::size_t>(g.ncells)) return;
    const bool graded = nsed > 1 && ss.dzbk.size1() > 0;
    // m^3 of solid sediment, as the balance counts a bed change: (1 - n) A_b dz / max(morfac, 1)
    const double per_m = sp.solid_frac / std::max(static_cast<double>(sp.morfac), 1.0);
    // in the cells' order, for sums that do not depend on the threads
    for (int i = 1; i <= g.ncells; ++i) {
        // Cells without a limit are passed over.
        if (!(ss.sand_held(i) < std::numeric_limits<float>::infinity())) continue;
        if (!graded) {
            const float most = -ss.class_held(i, 1);
            if (ss.dzb(i) < most) {
                const double v = (static_cast<double>(most) - ss.dzb(i)) * per_m * sed_bed_area(g, st, i);
                owed[1] += v;
                owed[0] += v;
                ss.dzb(i) = most;
            }
            continue;
        }
        bool cut = false;
        // Classes are limited one by one: a class that has run out is cut even where the others
        // have plenty left, and deposition is never touched, as most is at or below 0.
        for (int k = 1; k <= nsed; ++k) {
            const float most = -ss.class_held(i, k);
            if (!(ss.dzbk(i, k) < most)) continue;
            const double v = (static_cast<double>(most) - ss.dzbk(i, k)) * per_m * sed_bed_area(g, st, i);
            owed[static_cast<std::size_t>(k)] += v;
            owed[0] += v;
            ss.dzbk(i, k) = most;
            cut = true;
        }
        if (cut) {
            // dzb is summed anew so that it still equals the sum of its classes; cells with no cut
            // keep their dzb to the last bit.
            float dzb = 0.0f;
            for (int k = 1; k <= nsed; ++k) dzb += ss.dzbk(i, k);
            ss.dzb(i) = dzb;
        }
    }
}

void sand_out_note(const grid_geom& g, float hours, sed_state& ss) {
    const std::size_t n = ss.sand_short.size();
    if (n == 0 || ss.sand_out.size() != n) return;
    for (std::size_t j = 0; j < n; ++j) {
        // Only a cell's first shortage passes; later ones find its sand_out mark set.
        if (ss.sand_short[j] == 0 || ss.sand_out[j] != 0) continue;
        ss.sand_out[j] = 1;
        const int i = static_cast<int>(j) + 1;
        // The count is tested before it is raised, so the warning appears once, for the first cell
        // found.
        if (ss.sand_out_cells++ == 0) {
            ss.sand_out_first = i;
            ss.sand_out_first_hrs = hours;
            diag_warning("A cell's bed has run out of sand: it gives the flow no more than it holds",
                         "  Cell " + std::to_string(cell_id_of_active(g, i)) + " at " + hours_text(hours) +
                             " h (the first; the end of the run counts them all)");
        }
        // Set for the first cell too. Among cells noted in the same call, the highest index ends
        // up as the last.
        ss.sand_out_last = i;
        ss.sand_out_last_hrs = hours;
    }
}

std::vector<std::string> sand_out_summary(const grid_geom& g, const sed_state& ss) {
    if (ss.sand_out_cells == 0) return {};
    std::string l = " Cells whose bed ran out of sand: " + std::to_string(ss.sand_out_cells) +
                    ", the first cell " + std::to_string(cell_id_of_active(g, ss.sand_out_first)) + " at " +
                    hours_text(ss.sand_out_first_hrs) + " h";
    // With a single cell, first and last are the same, so the last is left out.
    if (ss.sand_out_cells > 1)
        l += ", the last cell " + std::to_string(cell_id_of_active(g, ss.sand_out_last)) + " at " +
             hours_text(ss.sand_out_last_hrs) + " h";
    return {l};
}

}  // namespace qel
