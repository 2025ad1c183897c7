// Weighted least-squares coefficients: the gradient of a cell is the
// least-squares fit of the differences to its face neighbours (and, on
// meshes, the cells that share a node with it), each difference weighted by
// an inverse power of the centre distance. An ill-conditioned cell takes
// the Green-Gauss stencils instead.
#include <array>
#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "numerics/der_op.hpp"

namespace qel {

namespace {

int ext_count(const grid_geom& g, int i) {
    // An extension list that is empty or shorter than i means no extra neighbours, which leaves
    // the fit to the face neighbours.
    if (g.ncell_ext.size() < static_cast<std::size_t>(i)) return 0;
    return g.ncell_ext(i);
}

}  // namespace

void der_coef_cbwls(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    const int p = in.idw_power;
    std::array<float, der_max_candidates> w{}, a{}, b{}, wx{}, wy{};
    std::array<int, der_max_candidates> c{};
    std::array<bool, der_max_candidates> used{};
    for (const int i : cells) {
        if (op.wet_only == 1 && in.iwet(i) == 0) {
            // Zero counts make the stencil sums of a dry cell 0, whatever its columns still hold.
            op.nstenx(i) = 0;
            op.nsteny(i) = 0;
            continue;
        }
        const int nface = g.ncface(i);
        const int n = nface + ext_count(g, i);
        // Slot 0 holds the cell itself, so n neighbours take n + 1 slots.
        if (n + 1 > der_max_candidates) {
            diag_error("Problem calculating gradient coefficients",
                       "  Cell " + std::to_string(i) + " has too many neighbours");
        }
        // The work arrays are shared by all cells of the loop; without this reset a skipped
        // neighbour would keep the weight of an earlier cell.
        for (int m = 0; m <= n; ++m) w[m] = a[m] = b[m] = wx[m] = wy[m] = 0.0f, used[m] = false;
        c[0] = i;
        for (int k = 1; k <= nface; ++k) c[k] = g.cell2cell(k, i);
        for (int k = nface + 1; k <= n; ++k) c[k] = g.cell2cell_ext(k - nface, i);

        float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
        for (int m = 1; m <= n; ++m) {
            const int nb = c[m];
            // A dry neighbour stays listed in c but keeps weight 0 and adds nothing to the matrix.
            if (!(in.iwet(nb) == 1 || op.wet_only == 0)) continue;
            const float dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
            const float d = std::sqrt(dx * dx + dy * dy);
            double dp = 1.0;
            // Power p = 0 leaves dp at 1, an unweighted fit; p = 2 at distance 10 gives w = 0.01.
            for (int e = 0; e < p; ++e) dp *= static_cast<double>(d);
            used[m] = true;
            w[m] = 1.0f / static_cast<float>(dp);
            a[m] = w[m] * dx;
            b[m] = w[m] * dy;
            sxx += a[m] * a[m];
            syy += b[m] * b[m];
            sxy += a[m] * b[m];
        }
        // Determinant of the 2x2 normal matrix. It vanishes when the used neighbours lie on one
        // line through the centre, as with only an east and a west one, where syy = sxy = 0. The
        // negated test also sends a NaN to the fallback.
        const float det = sxx * syy - sxy * sxy;
        if (!(std::fabs(det) >= 1.0e-10f)) {
            const bool full_ids = g.grid_type != 2 && g.cell_id.size() >= static_cast<std::size_t>(i);
            const int id = full_ids ? g.cell_id(i) : i;
            diag_warning("Problem in Cell-based weighted least-squares method", "  Ill conditioned matrix",
                         "  Cell: " + std::to_string(id), "  Calculating using CBGG");
            const int one[1] = {i};
            // This call writes both stencils of the cell itself, so the rest of the loop body must
            // be skipped.
            der_coef_cbgg(op, in, std::span<const int>(one, 1));
            continue;
        }
        for (int m = 1; m <= n; ++m) {
            if (!used[m]) continue;
            // Cramer's rule; the last w[m] is there because the weights apply to plain differences
            // of phi. Four neighbours 10 away along the axes with p = 1 give sxx = syy = 2, sxy =
            // 0 and det = 4, so east gets 2 * 1 * 0.1 / 4 = 0.05 and west -0.05, the central
            // difference over 20.
            wx[m] = (syy * a[m] - sxy * b[m]) * w[m] / det;
            wy[m] = (sxx * b[m] - sxy * a[m]) * w[m] / det;
            // The own weight is minus the sum of the others, so a constant field has zero
            // gradient.
            wx[0] -= wx[m];
            wy[0] -= wy[m];
        }
        float sumwx = 0.0f, sumwy = 0.0f, mx = 0.0f, my = 0.0f;
        for (int m = 0; m <= n; ++m) {
            sumwx += wx[m];
            sumwy += wy[m];
            mx = std::fmax(mx, std::fabs(wx[m]));
            my = std::fmax(my, std::fabs(wy[m]));
        }
        // The sum is measured against the largest weight, since weights shrink as spacing grows;
        // testing mx first avoids dividing by 0.
        const bool bad_x = mx > 0.0f && !(std::fabs(sumwx / mx) <= 1.0e-5f);
        const bool bad_y = my > 0.0f && !(std::fabs(sumwy / my) <= 1.0e-5f);
        if (bad_x || bad_y) {
            std::string cand;
            for (int m = 0; m <= n; ++m) cand += free_field(wx[m]);
            for (int m = 0; m <= n; ++m) cand += free_field(wy[m]);
            diag_error("Problem calculating gradient coefficients", free_line(i, sumwx, sumwy), cand,
                       "  In " + grid_source_file(g) + ": " + cell_text(g, i) +
                           " is concave, degenerate or wrongly linked (its faces do not close around it)");
        }
        der_coef_helper(op, i, n, wx.data(), wy.data(), c.data());
    }
}

}  // namespace qel
