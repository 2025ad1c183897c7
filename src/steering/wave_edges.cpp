#include "steering/wave_edges.hpp"

#include <algorithm>
#include <string>

#include "control/messages.hpp"

namespace qel {

void wave_edge_check(const steer_ctrl& sc, const grid_geom& g, const vec1<int>& iwet, float hdry,
                     const wave_forcing& wf, wave_wgrid& wg) {
    const intp_coef_ij& set = wf.coef_wavfl;
    const int ni = static_cast<int>(wg.wdiss_wg.size1()), nj = static_cast<int>(wg.wdiss_wg.size2());
    if (ni < 1 || nj < 1 || set.ntarget < 1) return;
    const int nc = std::min({g.ncells, set.ntarget, static_cast<int>(iwet.size())});
    // per edge (0: j = 1, 1: j = nj): flow cells served beyond it where the
    // edge cell breaks, and the first and last such column
    int count[2] = {0, 0}, ilo[2] = {ni + 1, ni + 1}, ihi[2] = {0, 0};
    for (int c = 1; c <= nc; ++c) {
        const int i = -set.intp_ij(1, c), j = -set.intp_ij(2, c);
        if (i < 1 || j < 1 || i > ni || j > nj || iwet(c) != 1) continue;
        if (j != 1 && j != nj) continue;
        if (!(set.intp_wt(1, c) > 0.0f)) continue;  // beyond the taper's reach
        if (!(wg.htot_wg(i, j) > hdry) || !(wg.wdiss_wg(i, j) > sc.brk_diss_min)) continue;
        for (int e = 0; e < 2; ++e) {
            if (j != (e == 0 ? 1 : nj)) continue;
            ++count[e];
            ilo[e] = std::min(ilo[e], i);
            ihi[e] = std::max(ihi[e], i);
        }
    }
    for (int e = 0; e < 2; ++e) {
        if (count[e] == 0 || wg.edge_warned[e]) continue;
        wg.edge_warned[e] = true;
        diag_warning("The wave grid's side edge j = " + std::to_string(e == 0 ? 1 : nj) +
                         " cuts through the surf zone",
                     "  Waves break in its cells i = " + std::to_string(ilo[e]) + " to " +
                         std::to_string(ihi[e]) + ", and " + std::to_string(count[e]) +
                         " wet flow cells lie beyond it",
                     "  The wave forcing stops abruptly there; a wider wave grid carries the waves past it");
    }
}

}  // namespace qel
