// Finite-difference coefficients: three-point differences on the actual
// spacing of the centres through the west, own and east cells (x) and the
// south, own and north cells (y); one-sided next to dry cells in the
// wet-only operator. Only for grids whose every active cell is regular.
#include <array>
#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "numerics/der_op.hpp"

namespace qel {

namespace {

std::string weights_line(const char* label, const std::array<float, 5>& w, int n) {
    std::string line = label;
    for (int m = 0; m <= n; ++m) line += free_field(w[static_cast<std::size_t>(m)]);
    return line;
}

}  // namespace

void der_coef_cbfd(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    if (g.ncells_regular != g.ncells || g.grid_type == 2) {
        diag_error("Cannot use CBFD scheme for Telescoping or Unstructured Grids");
    }
    for (const int i : cells) {
        if (op.wet_only == 1 && in.iwet(i) == 0) {
            op.nstenx(i) = 0;
            op.nsteny(i) = 0;
            continue;
        }
        // Neighbours by side (1 north, 2 east, 3 south, 4 west); a side
        // without a face (a closed side of a telescoping cell) has none and
        // is treated like a dry neighbour.
        const std::array<int, 5> c = der_side_neighbours(g, i);
        std::array<int, 5> cand = c;
        cand[0] = i;
        for (int s = 1; s <= 4; ++s)
            if (cand[s] == 0) cand[s] = i;
        auto usable = [&](int nb) { return nb != 0 && (op.wet_only == 0 || in.iwet(nb) == 1); };
        std::array<float, 5> wx{}, wy{};

        const int e = c[side_east], w = c[side_west];
        if (usable(e) && usable(w)) {
            const float he = g.x(e) - g.x(i), hw = g.x(i) - g.x(w);
            wx[2] = hw / (he * (he + hw));
            wx[4] = -he / (hw * (he + hw));
            wx[0] = -(wx[2] + wx[4]);
        } else if (usable(e)) {
            const float he = g.x(e) - g.x(i);
            wx[2] = 1.0f / he;
            wx[0] = -1.0f / he;
        } else if (usable(w)) {
            const float hw = g.x(i) - g.x(w);
            wx[4] = -1.0f / hw;
            wx[0] = 1.0f / hw;
        }

        const int nn = c[side_north], ss = c[side_south];
        if (usable(nn) && usable(ss)) {
            const float hn = g.y(nn) - g.y(i), hs = g.y(i) - g.y(ss);
            wy[1] = hs / (hn * (hn + hs));
            wy[3] = -hn / (hs * (hn + hs));
            wy[0] = -(wy[1] + wy[3]);
        } else if (usable(nn)) {
            const float hn = g.y(nn) - g.y(i);
            wy[1] = 1.0f / hn;
            wy[0] = -1.0f / hn;
        } else if (usable(ss)) {
            const float hs = g.y(i) - g.y(ss);
            wy[3] = -1.0f / hs;
            wy[0] = 1.0f / hs;
        }

        float sumwx = 0.0f, sumwy = 0.0f, mx = 0.0f, my = 0.0f;
        for (int m = 0; m <= 4; ++m) {
            sumwx += wx[m];
            sumwy += wy[m];
            mx = std::fmax(mx, std::fabs(wx[m]));
            my = std::fmax(my, std::fabs(wy[m]));
        }
        const bool bad_x = mx > 0.0f && !(std::fabs(sumwx / mx) <= 1.0e-5f);
        const bool bad_y = my > 0.0f && !(std::fabs(sumwy / my) <= 1.0e-5f);
        if (bad_x || bad_y) {
            const int nf = g.ncface(i) < 4 ? g.ncface(i) : 4;
            diag_error("Problem calculating gradient coefficients", "Cell: " + free_line(i).substr(1),
                       "sumwx,sumwy: " + free_line(sumwx, sumwy).substr(1),
                       weights_line("wcxt(0:ncface(i)):", wx, nf), weights_line("wcyt(0:ncface(i)):", wy, nf),
                       "  In " + grid_source_file(g) + ": " + cell_text(g, i) +
                           " has neighbors that do not stand around it as its faces say");
        }
        der_coef_helper(op, i, 4, wx.data(), wy.data(), cand.data());
    }
}

}  // namespace qel
