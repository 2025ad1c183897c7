// Cell-based Green-Gauss coefficients: the gradient of a cell is the sum
// over its faces of the linearly interpolated face value times the face's
// outward normal length vector, over the cell area.
#include <array>
#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "numerics/der_op.hpp"

namespace qel {

namespace {

std::string candidate_line(const char* label, const float* w, int n) {
    std::string line = label;
    for (int m = 0; m <= n; ++m) line += free_field(w[m]);
    return line;
}

}  // namespace

void der_coef_cbgg(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    const int nmax = g.nmaxfaces;
    if (nmax + 1 > der_max_candidates)
        diag_error("Problem calculating gradient coefficients", "  Too many faces");
    std::array<float, der_max_candidates> wx{}, wy{};
    std::array<int, der_max_candidates> c{};
    for (const int i : cells) {
        if (op.wet_only == 1 && in.iwet(i) == 0) {
            op.nstenx(i) = 0;
            op.nsteny(i) = 0;
            continue;
        }
        for (int m = 0; m <= nmax; ++m) wx[m] = wy[m] = 0.0f, c[m] = i;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            const float f = in.fintp(k, i);
            c[k] = nb;
            if (in.iwet(nb) == 1 || op.wet_only == 0) {
                wx[0] += (1.0f - f) * g.dsx(k, i);
                wy[0] += (1.0f - f) * g.dsy(k, i);
                wx[k] = f * g.dsx(k, i);
                wy[k] = f * g.dsy(k, i);
            } else {
                // A dry neighbour in the wet-only operator: the face takes the
                // cell's own value.
                wx[0] += g.dsx(k, i);
                wy[0] += g.dsy(k, i);
            }
        }
        const float a = g.areap(i);
        float sumwx = 0.0f, sumwy = 0.0f;
        for (int m = 0; m <= nmax; ++m) {
            wx[m] /= a;
            wy[m] /= a;
            sumwx += wx[m];
            sumwy += wy[m];
        }
        // Also catches NaN sums (a zero area).
        if (!(std::fabs(sumwx) <= 1.0e-5f) || !(std::fabs(sumwy) <= 1.0e-5f)) {
            diag_error("Problem calculating gradient coefficients", free_line(i, sumwx, sumwy),
                       candidate_line("wcxt: ", wx.data(), nmax), candidate_line("wcyt: ", wy.data(), nmax),
                       "  In " + grid_source_file(g) + ": " + cell_text(g, i) +
                           " is concave, degenerate or wrongly linked (its faces do not close around it)");
        }
        der_coef_helper(op, i, nmax, wx.data(), wy.data(), c.data());
    }
}

}  // namespace qel
