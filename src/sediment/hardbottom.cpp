/*
 * Turns a dataset of hard bottom depths into the elevation below which the bed of a cell cannot
 * erode, and the list of cells that have one. The read step fills and checks a depth per cell,
 * then hands it to the apply step, which needs the bed elevations g.zb already set, since it caps
 * each hard bottom at the bed.
 */
#include "sediment/hardbottom.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_value_check.hpp"
#include "grid/grid_geom.hpp"
#include "io/kolf_dataset_readers.hpp"

namespace qel {

void hardbottom_read(const grid_geom& g, sed_params& sp, sed_state& ss) {
    int status = 0;
    // Starting at -999 makes a cell that the reader leaves unset count as one without a hard
    // bottom.
    vec1<float> depth(static_cast<std::size_t>(g.ncells_total), -999.0f);
    read_kolf_scal(g, sp.hardbottom_file, sp.hardbottom_path, depth, status, "HARDBOTTOM_DATASET");
    if (status != 0) {
        diag_error("Could not open hardbottom dataset: ", free_line("  File: ", sp.hardbottom_file),
                   free_line("  Path: ", sp.hardbottom_path));
    }
    // Depths positive down, -999 for a cell without a hard bottom; no bed
    // lies 100 km from the datum.
    check_cell_values(g, depth, sp.hardbottom_file, sp.hardbottom_path, "hard bottom depth (m)",
                      card_range::between(-1.0e5, 1.0e5));
    hardbottom_apply(g, depth, sp, ss);
}

void hardbottom_apply(const grid_geom& g, const vec1<float>& depth, sed_params& sp, sed_state& ss) {
    std::vector<int> cells;
    for (int i = 1; i <= g.ncells; ++i) {
        const float v = depth(i);
        // Such a cell keeps whatever hb_zb it had and stays off the list.
        if (std::fabs(v + 999.0f) <= 1.0e-4f) continue;  // no value
        // elevation = -depth, never above the bed
        ss.hb_zb(i) = -v;
        cells.push_back(i);
        // An excess of up to 1 mm is capped below without a warning. With depth 2.0 and bed -2.5,
        // -2.0 exceeds -2.499, so it warns and stores -2.5.
        if (-v > g.zb(i) + 0.001f) {
            diag_warning("Specified hard bottom above bed elevation", free_line("  Cell: ", i),
                         free_line("  Hard bottom depth: ", v, " m"),
                         free_line("  Water Depth: ", -g.zb(i), " m"),
                         "  Setting bed elevation as hard bottom");
        }
        ss.hb_zb(i) = std::min(ss.hb_zb(i), g.zb(i));
    }
    sp.n_hardbottom += static_cast<int>(cells.size());
    sp.hardbottom_on = !cells.empty();
    // Cleared before the early return, so a dataset without values leaves no earlier list behind.
    ss.hb_cells.clear();
    if (cells.empty()) return;
    ss.hb_cells.assign(cells.size(), 0);
    for (std::size_t j = 0; j < cells.size(); ++j) {
        const int c = cells[j];
        // The list counts from 1 and holds cell numbers in increasing order.
        ss.hb_cells(static_cast<std::ptrdiff_t>(j + 1)) = c;
        // Tests the elevation after the cap: a depth of 950 m gives at most -950 and raises the
        // error.
        if (ss.hb_zb(c) < -900.0f) {
            diag_error("Could not calculate hard bottom ID", free_line("  Cell: ", c),
                       free_line("  Hard bottom: ", ss.hb_zb(c)));
        }
    }
}

}  // namespace qel
