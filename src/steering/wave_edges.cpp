/*
 * Finds where breaking waves meet the limits of the wave grid and reports it. wave_edge_cells is
 * pure geometry: for the cells of both side edges it looks up the flow cell one row outside.
 * wave_edge_check combines that table with depth, dissipation and the wet state and warns;
 * xshore_wave_check applies the same breaking test to a boundary's cells, reached through the
 * interpolation table, and raises an error. Both checks read the wave-grid fields, so these must
 * be filled first. Arrays of unusable size lead to a silent return.
 */
#include "steering/wave_edges.hpp"

#include <algorithm>
#include <string>

#include "control/messages.hpp"
#include "numerics/interp_coef_flwav.hpp"

namespace qel {

void wave_edge_cells(const grid_geom& g, const wave_grid_frame& w, std::vector<int>& beyond) {
    beyond.clear();
    const int ni = w.ni, nj = w.nj;
    // Returning here leaves the list empty; used as wg.edge_beyond, it then fails the size test in
    // wave_edge_check, which skips both edges.
    if (ni < 1 || nj < 1 || w.xc.size() < static_cast<std::size_t>(ni) ||
        w.yc.size() < static_cast<std::size_t>(nj) || w.dy.size() < static_cast<std::size_t>(nj))
        return;
    // one row beyond the edge: yc(1) - dy(1) and yc(nj) + dy(nj)
    const double yl[2] = {static_cast<double>(w.yc(1)) - w.dy(1), static_cast<double>(w.yc(nj)) + w.dy(nj)};
    std::vector<double> xm(2 * static_cast<std::size_t>(ni)), ym(xm.size());
    for (int e = 0; e < 2; ++e)
        for (int i = 1; i <= ni; ++i) {
            // Edge j = 1 fills the first ni places and j = nj the next ni: with ni = 3, column 2
            // of the second edge lands at 1 * 3 + 1 = 4. wave_edge_check computes the same index,
            // so the two must change together.
            const std::size_t k = static_cast<std::size_t>(e) * ni + (i - 1);
            wave_point_map(w, w.xc(i), yl[e], xm[k], ym[k]);
        }
    beyond = flow_cells_at(g, xm, ym);
}

void wave_edge_check(const steer_ctrl& sc, const grid_geom& g, const vec1<int>& iwet, float hdry,
                     wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.wdiss_wg.size1()), nj = static_cast<int>(wg.wdiss_wg.size2());
    if (ni < 1 || nj < 1 || wg.edge_beyond.size() != 2 * static_cast<std::size_t>(ni)) return;
    const int nc = std::min(g.ncells, static_cast<int>(iwet.size()));
    for (int e = 0; e < 2; ++e) {
        // The mark is set only along with a warning, so an edge with nothing to report is tested
        // again at the next call.
        if (wg.edge_warned[e]) continue;
        const int j = e == 0 ? 1 : nj;
        // the edge's breaking cells with a wet flow cell beyond them: the
        // first and last such column and the flow cells, each counted once
        int ilo = ni + 1, ihi = 0;
        std::vector<int> cells;
        for (int i = 1; i <= ni; ++i) {
            const int c = wg.edge_beyond[static_cast<std::size_t>(e) * ni + (i - 1)];
            if (c < 1 || c > nc || iwet(c) != 1) continue;
            // The negated comparisons also leave out a cell whose depth or dissipation is NaN.
            if (!(wg.htot_wg(i, j) > hdry) || !(wg.wdiss_wg(i, j) > sc.brk_diss_min)) continue;
            ilo = std::min(ilo, i);
            ihi = std::max(ihi, i);
            cells.push_back(c);
        }
        if (cells.empty()) continue;
        // Several columns can share one flow cell, and std::unique drops only adjacent duplicates,
        // hence the sort: 9, 7, 7 counts as 2.
        std::sort(cells.begin(), cells.end());
        const auto count = std::unique(cells.begin(), cells.end()) - cells.begin();
        wg.edge_warned[e] = true;
        diag_warning("The wave grid's side edge j = " + std::to_string(j) + " cuts through the surf zone",
                     "  Waves break in its cells i = " + std::to_string(ilo) + " to " + std::to_string(ihi) +
                         ", and " + std::to_string(count) + " wet flow cells lie beyond it",
                     "  The wave forcing stops abruptly there; a wider wave grid carries the waves past it");
    }
}

void xshore_wave_check(const steer_ctrl& sc, const wave_forcing& wf, const wave_wgrid& wg,
                       const vec1<int>& iwet, float hdry, const std::string& name, const vec1<int>& cells) {
    const intp_coef_ij& t = wf.coef_wavfl;
    const int ni = static_cast<int>(wg.wdiss_wg.size1()), nj = static_cast<int>(wg.wdiss_wg.size2());
    if (ni < 1 || nj < 1 || wg.htot_wg.size1() != wg.wdiss_wg.size1() ||
        wg.htot_wg.size2() != wg.wdiss_wg.size2())
        return;
    // the string's wet cells outside the wave grid whose nearest wave cell
    // breaks (dissipation above brk_diss_min in water above hdry)
    int count = 0, first = 0, last = 0;
    for (int c : cells) {
        if (c < 1 || c > t.ntarget || c > static_cast<int>(iwet.size()) || iwet(c) != 1) continue;
        // A cell outside the wave grid carries its nearest wave cell with negated indices: (-4,
        // -1) gives (4, 1). Positive entries turn negative here and zeros stay zero, so the range
        // test below drops both.
        const int i = -t.intp_ij(1, c), j = -t.intp_ij(2, c);
        if (i < 1 || j < 1 || i > ni || j > nj) continue;
        if (!(wg.htot_wg(i, j) > hdry) || !(wg.wdiss_wg(i, j) > sc.brk_diss_min)) continue;
        if (count++ == 0) first = c;
        last = c;
    }
    if (count == 0) return;
    diag_error("The cross-shore boundary (" + name + ") lies outside the wave grid beside the surf zone",
               "  " + std::to_string(count) + " of its wet cells (" + std::to_string(first) + " to " +
                   std::to_string(last) + ") lie beyond the wave grid, next to its breaking cells",
               "  Its waves fade there while the waves beside it break: the boundary takes the forcing",
               "  along its cells for that along the shore beside them, here they part, and the flow",
               "  would not settle (its time step falling without end)",
               "  Widen the wave grid over the cross-shore boundaries");
}

}  // namespace qel
